// The job-attribute record as the packets carry it (read with the packet
// decoder), the wrapping of spools of the sizes that matter, and the send
// blocks at the port.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "picture_fixture.h"
#include "zv/hpgl2_job.h"

namespace picture_test {
namespace {

using jobattr_test::describeAll;

// Zeroes the record before JTAXLib_Open, which must succeed; each case gets a fresh record of its
// own.
struct OpenRecord {
  OpenRecord() {
    std::memset(&r, 0, sizeof r);
    EXPECT_EQ(JTAXLib_Open(&r), 0);
  }
  JobAttrRecordM2 r;
};

std::vector<std::string> HeaderLines(const JobAttrRecordM2& r) {
  std::uint32_t size = 0;
  // The first call, with a null buffer, must answer JTAX_ERR_BUFFER_SMALL and set `size` to what
  // is needed; the second call fills a buffer of that size.
  EXPECT_EQ(JTAXLib_CreateHeader(&r, nullptr, &size), JTAX_ERR_BUFFER_SMALL);
  std::vector<std::uint8_t> bytes(size);
  EXPECT_EQ(JTAXLib_CreateHeader(&r, bytes.data(), &size), 0);
  // describeAll gives one text line per item, which the tests match as whole lines or by prefix.
  return describeAll(bytes);
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}
// rfind at position 0 matches only at the start, so this is a starts-with test.
bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// The baseline record: "roll 1" checks it unchanged, and every other case edits one or a few of
// its fields.
zv::RecordInputs BaseInputs() {
  zv::RecordInputs in;
  in.mediaSourceCode = 0;
  in.mediaOptionFlag = 1;
  in.paperSizeCode = 3;
  in.mediaType = 3;
  in.mediaClass = 1;
  in.optMode = 3;
  in.databaseCode = 0x0701;
  in.colourOutput = 1;
  in.mediaCount = 1;
  in.printMethod = 2;
  in.selectedColor = 1;
  in.jobName = u"plan";
  in.owner = u"plotter";
  in.computer = u"PC1";
  return in;
}

struct RecordCase {
  const char* what;
  void (*edit)(zv::RecordInputs&);
  std::vector<std::string> present;  // whole lines
  std::vector<std::string> absent;   // line prefixes
};

TEST(RecordTest, TheRecordAsThePacketsCarryIt) {
  const std::vector<RecordCase> cases = {
      {"roll 1", [](zv::RecordInputs&) {},
       {"24/2158 01 C9 00 00", "24/2217 02", "24/46 84 04 4A 54 41 58 00", "24/2042 02",
        "24/2343 03", "29/401D 03", "29/4011 5A 56 07 00", "29/4017 00 60", "29/4018 07 01",
        "18/2007 00 01", "24/2214 01 00 01",
        "24/2029 03 FE 00 03 00 00 00 00 00 00 00 00 01"},
       {"29/4014"}},
      {"roll 2", [](zv::RecordInputs& in) { in.mediaSourceCode = 1; },
       {"24/2158 01 12 00 00", "24/2217 01"}, {}},
      {"sheet feeder", [](zv::RecordInputs& in) { in.mediaSourceCode = 2; },
       {"24/2217 02"}, {"24/2158"}},
      {"option off", [](zv::RecordInputs& in) { in.mediaOptionFlag = 0; }, {"24/2217 01"}, {}},
      {"finest method", [](zv::RecordInputs& in) { in.printMethod = 4; }, {"24/2042 03"}, {}},
      {"economy", [](zv::RecordInputs& in) { in.printEco = 1; }, {"29/4014 02"}, {}},
      {"colour, CAD profile 2",
       [](zv::RecordInputs& in) { in.profile = 2; }, {"29/401D 05"}, {}},
      {"colour, matching", [](zv::RecordInputs& in) { in.selectedColor = 0; }, {"29/401D 01"},
       {}},
      {"mono", [](zv::RecordInputs& in) { in.colourOutput = 0; in.selectedMono = 1; },
       {"29/401D 01"}, {}},
      {"black", [](zv::RecordInputs& in) { in.colourOutput = 0; in.selectedMono = 0; },
       {"29/401D 02"}, {}},
      // 420.7 mm reaches the record as whole millimetres.
      {"custom size",
       [](zv::RecordInputs& in) {
         // A paperSizeCode of -1 sends the size as width and height: 420 mm and 594 mm appear as
         // 4200 (0x1068) and 5940 (0x1734) in the size line.
         in.paperSizeCode = -1;
         in.mediaWidthMm = 420;
         in.mediaHeightMm = 594;
       },
       {"24/2029 03 FE 00 13 00 00 10 68 00 00 17 34 01"}, {}},
      {"no media type", [](zv::RecordInputs& in) { in.mediaType = -1; }, {"24/2214 01 FF FE"},
       {"24/2029"}},
      {"detail rows",
       [](zv::RecordInputs& in) {
         in.dryPage = 2;
         in.dryScan = 1;
         in.leadMargin = 2;
         in.cutSpeed = 3;
       },
       {"29/4006 01 01 21", "29/4006 01 02 03", "29/4006 01 03 11", "29/4006 01 09 1B"}, {}},
      {"detail rows outside their tables",
       [](zv::RecordInputs& in) {
         // Each of these values falls outside its table, so no detail row is written at all.
         in.dryPage = 9;
         in.dryScan = -1;
         in.leadMargin = 3;
         in.cutSpeed = 100000;
       },
       {}, {"29/4006"}},
      {"optimisation mode none", [](zv::RecordInputs& in) { in.optMode = -1; }, {},
       {"24/2343"}},
      {"media count", [](zv::RecordInputs& in) { in.mediaCount = 3; }, {"18/2007 00 03"}, {}},
  };
  // Each case starts from the baseline, applies its edit and fills a fresh record. Present lines
  // must match exactly; absent ones are checked by prefix, so the key must be missing with any
  // value.
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    zv::RecordInputs in = BaseInputs();
    c.edit(in);
    OpenRecord rec;
    zv::fillJobAttrRecord(rec.r, in);
    const auto lines = HeaderLines(rec.r);
    for (const auto& p : c.present) EXPECT_TRUE(Has(lines, p)) << p;
    for (const auto& a : c.absent) EXPECT_FALSE(HasPrefix(lines, a)) << a;
  }
}

// The job-information packet's entries of a record filled from `in`.
std::vector<jobattr_test::InfoEntry> InfoOf(const zv::RecordInputs& in) {
  // The same two-call header build as HeaderLines, except that the first call's result is not
  // checked.
  OpenRecord rec;
  zv::fillJobAttrRecord(rec.r, in);
  std::uint32_t size = 0;
  (void)JTAXLib_CreateHeader(&rec.r, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  EXPECT_EQ(JTAXLib_CreateHeader(&rec.r, bytes.data(), &size), 0);
  const auto packets = jobattr_test::decodePackets(bytes);
  EXPECT_TRUE(packets && !packets->empty());
  // On a decoding failure the check above has already failed; an empty list makes every Entry read
  // "absent".
  if (!packets || packets->empty()) return {};
  const auto info = jobattr_test::readJobInfo(packets->front());
  EXPECT_TRUE(info.has_value());
  return info ? *info : std::vector<jobattr_test::InfoEntry>{};
}

// Returns the hex of the first entry with this tag, or the word "absent", so that a missing entry
// compares as a plain string.
std::string Entry(const std::vector<jobattr_test::InfoEntry>& info, std::uint16_t tag) {
  for (const auto& e : info)
    if (e.tag == tag) return jobattr_test::hex(e.data);
  return "absent";
}

TEST(RecordTest, OutputMethods) {
  struct Case {
    long savePrint, boxMode, boxId;
    const char* outputMode;
    const char* saveMode;
    const char* boxItem;  // the box list entry
  } cases[] = {
      {0, 0, 5, "02", "04", "03 00 01 00 00 00 00 01 00 00 00 00 00"},
      {0, 1, 5, "01", "04", "03 00 01 00 00 00 00 01 00 00 00 00 00"},
      {0, 2, 5, "03", "04", "03 00 01 00 00 00 00 00 05 00 00 00 00"},
      {1, 0, 5, "02", "07", "03 00 01 00 00 00 00 01 00 00 00 00 00"},
      {1, 1, 5, "01", "07", "03 00 01 00 00 00 00 01 00 00 00 00 00"},
      {1, 2, 5, "02", "07", "03 00 01 00 00 00 00 00 05 00 00 00 00"},
      {0, 5, 5, "01", "absent", "03 00 01 00 00 00 00 00 00 00 00 00 00"},
  };
  // From the table: boxMode 0 and 1 give output modes 02 and 01. boxMode 2 gives 03 without
  // save-print and 02 with it. Save-print switches the save mode from 04 to 07, and box id 5
  // reaches the box entry only with boxMode 2. boxMode 5 drops the save-mode entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.savePrint << "/" << c.boxMode);
    zv::RecordInputs in = BaseInputs();
    in.savePrint = c.savePrint;
    in.boxMode = c.boxMode;
    in.boxId = c.boxId;
    const auto info = InfoOf(in);
    EXPECT_EQ(Entry(info, 0x00F0), c.outputMode);
    EXPECT_EQ(Entry(info, 0x000D), c.saveMode);
    EXPECT_EQ(Entry(info, 0x0130), c.boxItem);
  }
}

TEST(RecordTest, TheSenderBlockCarriesTheComputerNameTwice) {
  // Fixed bytes at the head of the sender block, the same for every computer name.
  const std::string prefix = "5A 56 50 4C 4F 54 00 01 07 00 00 00 00 00 00 01";
  const std::string zero16 = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  struct Case {
    std::u16string computer;
    std::string nameBytes;
  } cases[] = {
      {u"DRAWING-OFFICE", "44 00 52 00 41 00 57 00 49 00 4E 00 47 00 2D 00"},
      // A shorter name after a longer one leaves nothing of the longer.
      {u"PC", "50 00 43 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {u"", zero16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zvwin::ToUtf8(c.computer));
    zv::RecordInputs in = BaseInputs();
    in.computer = c.computer;
    const auto info = InfoOf(in);
    // Expected: the prefix, sixteen zero bytes, then the name bytes twice, each copy 16 bytes
    // long.
    EXPECT_EQ(Entry(info, 0x0118),
              prefix + " " + zero16 + " " + c.nameBytes + " " + c.nameBytes);
  }
}

// ---- wrapping ------------------------------------------------------------------------

class WrapTest : public PictureTest {
 protected:
  // Wraps a spool of these bytes; the decoded packets of the job file.
  std::optional<std::vector<jobattr_test::Packet>> Wrap(const std::string& spool) {
    // The spool is written in binary mode so the payload can be compared byte for byte.
    std::ofstream(temp / "Vemo.dat", std::ios::binary) << spool;
    OpenRecord rec;
    EXPECT_EQ(zv::wrapJobWithAttributes(&rec.r, zvtest::Wide(temp / "Vemo.dat"),
                                        zvtest::Wide(temp / "JTAX.dat")),
              0);
    // Wrapping must leave the record closed even when it succeeds.
    EXPECT_EQ(rec.r.signature, kJobAttrTagClosed);
    return jobattr_test::decodePackets(Bytes(ReadFile(temp / "JTAX.dat")));
  }
};

TEST_F(WrapTest, ThePayloadIsTheSpoolAndOnlyTheLastPacketEndsIt) {
  // The fixed seed makes the random spool the same on every run.
  std::mt19937 random(15);
  std::string big(3 * 1024 * 1024 + 12345, '\0');
  for (char& c : big) c = static_cast<char>(random());
  // Sizes one below, at and one above 655340 bytes, twice 655340, plus a random spool of over 3
  // MiB that takes several reads.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"1", "x"},
      {"655339", std::string(655339, 'a')},
      {"655340", std::string(655340, 'b')},
      {"655341", std::string(655341, 'c')},
      {"1310680", std::string(2 * 655340, 'd')},
      {"random", big},
  };
  for (const auto& [what, spool] : cases) {
    SCOPED_TRACE(what);
    const auto packets = Wrap(spool);
    ASSERT_TRUE(packets.has_value());
    ASSERT_GE(packets->size(), 3u);
    EXPECT_EQ(packets->front().op, 107);
    EXPECT_EQ(packets->back().op, 19);
    const auto data = jobattr_test::joinData(*packets);
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->payload == Bytes(spool));
    ASSERT_GE(data->moreFlags.size(), 1u);
    // Every data packet but the last says that more follows; only the last one ends the payload.
    for (std::size_t i = 0; i + 1 < data->moreFlags.size(); ++i) EXPECT_TRUE(data->moreFlags[i]);
    EXPECT_FALSE(data->moreFlags.back());
    // A full read of the spool is ten whole packets; nothing is sent empty
    // but the one packet of an empty spool.
    if (spool.size() % 655340 == 0) {
      // For example, 1310680 bytes is two full reads and so 20 packets; 655340 bytes gives 10, and
      // an empty spool gives 1.
      EXPECT_EQ(data->packets, spool.empty() ? 1 : spool.size() / 655340 * 10);
    }
  }
}

TEST_F(WrapTest, FailuresAnswerTheirCodeWithFilesAndRecordClosed) {
  // A record the library refuses: its header fails validation.
  OpenRecord bad;
  // countMode 7 makes the library's header validation fail.
  bad.r.countMode = 7;
  std::ofstream(temp / "Vemo.dat") << "job";
  EXPECT_EQ(zv::wrapJobWithAttributes(&bad.r, zvtest::Wide(temp / "Vemo.dat"),
                                      zvtest::Wide(temp / "JTAX.dat")),
            JTAX_ERR_COUNT_MODE);
  EXPECT_EQ(bad.r.signature, kJobAttrTagClosed);

  OpenRecord noSpool;
  // A spool that does not exist returns 1, and the record is still closed.
  EXPECT_EQ(zv::wrapJobWithAttributes(&noSpool.r, zvtest::Wide(temp / "missing.dat"),
                                      zvtest::Wide(temp / "JTAX.dat")),
            1);
  EXPECT_EQ(noSpool.r.signature, kJobAttrTagClosed);
}

// ---- streaming -------------------------------------------------------------------------

TEST_F(PictureTest, SendBlocksFollowTheFileSize) {
  struct Case {
    std::size_t size;
    std::vector<unsigned long> writes;
  } cases[] = {
      {0, {}},
      {4097, {4096, 1}},
      {65536, std::vector<unsigned long>(16, 4096)},
      {65537, {65536, 1}},
      {3 * 65536, {65536, 65536, 65536}},
  };
  // From the cases: files up to 65536 bytes go out in 4096-byte blocks and larger ones in
  // 65536-byte blocks, with the last block carrying the remainder; an empty file writes nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string file(c.size, '\0');
    // Bytes vary with their position, so a block sent out of order or twice changes the port file.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7);
    std::ofstream(temp / "job.bin", std::ios::binary) << file;
    HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(SamplePlot());
    // The port is opened directly, without begin_picture_all, so only streamJobFile writes; the
    // events of the open are discarded.
    d->m_plotter_io->open({HT_String(u"x"), HT_String()});
    (void)htctl::TakePortEvents();
    EXPECT_TRUE(zv::streamJobFile(*d, zvtest::Wide(temp / "job.bin")));
    d->m_plotter_io->close();
    std::vector<unsigned long> writes;
    for (const auto& e : htctl::TakePortEvents())
      if (e.kind == htctl::PortEvent::Kind::Write) writes.push_back(e.bytes);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(ReadFile(port), file);
  }
}

// The stream answers for the file, not for the port: a block the port
// refuses ends the send with true, and the device has recorded the failure.
TEST_F(PictureTest, APortThatRefusesABlockEndsTheSendButTheFileWasRead) {
  std::ofstream(temp / "job.bin", std::ios::binary) << std::string(3 * 4096, 'x');
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(SamplePlot());
  d->m_plotter_io->open({HT_String(u"x"), HT_String()});
  (void)htctl::TakePortEvents();
  // The port takes only 100 bytes of a block, so the first 4096-byte block fails and no more are
  // sent.
  htctl::SetPlotterWriteLimit(100);
  EXPECT_TRUE(zv::streamJobFile(*d, zvtest::Wide(temp / "job.bin")));
  // -1 lifts the limit before the close.
  htctl::SetPlotterWriteLimit(-1);
  d->m_plotter_io->close();
  std::vector<unsigned long> writes;
  for (const auto& e : htctl::TakePortEvents())
    if (e.kind == htctl::PortEvent::Kind::Write) writes.push_back(e.bytes);
  EXPECT_EQ(writes, std::vector<unsigned long>{4096});
  EXPECT_EQ(d->m_output_failed, 1);
}

TEST_F(PictureTest, AJobFileThatCannotBeReadIsNotSent) {
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(SamplePlot());
  d->m_plotter_io->open({HT_String(u"x"), HT_String()});
  // A missing file and a folder both fail to read; each returns false and writes nothing.
  EXPECT_FALSE(zv::streamJobFile(*d, zvtest::Wide(temp / "missing.bin")));
  fs::create_directories(temp / "folder.bin");
  EXPECT_FALSE(zv::streamJobFile(*d, zvtest::Wide(temp / "folder.bin")));
  d->m_plotter_io->close();
  EXPECT_EQ(ReadFile(port), "");
}

TEST_F(PictureTest, LongUserAndComputerNamesLeaveTheirFieldsEmpty) {
  // A 100-character user name and a 20-character computer name are both too long for their fields.
  zvwin::SetUserName(std::u16string(100, u'u'));
  zvwin::SetComputerName(std::u16string(20, u'C'));
  const std::string sent = Job();
  const auto packets = jobattr_test::decodePackets(Bytes(sent));
  ASSERT_TRUE(packets && !packets->empty());
  const auto info = jobattr_test::readJobInfo(packets->front());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(Entry(*info, 0x0006).substr(0, 8), "00 11 00");  // Shift_JIS, no bytes
  // The job name entry is unaffected by the long names.
  EXPECT_EQ(Entry(*info, 0x0004), "00 11 04 70 6C 61 6E");    // "plan"
  std::string zero32;
  // 32 zero bytes in the same spaced hex form that Entry returns.
  for (int i = 0; i < 32; ++i) zero32 += i == 0 ? "00" : " 00";
  // Each byte takes three characters ("00 "), so substr(96) skips the block's first 32 bytes. The
  // rest, the two copies of the name, must be all zero.
  EXPECT_EQ(Entry(*info, 0x0118).substr(32 * 3), zero32);
}

TEST_F(PictureTest, ACustomSizeGoesOutInWholeMillimetres) {
  // A size no row of the paper-size table names, 420.7 by 594.2 mm.
  HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
  HT_Smart_Pointer<HT_Plotter_Definition> def =
      HostDefinition(SamplePlot(), [](HT_Plotter_Definition& plot) {
        // A size that no paper-size row names is added to the capabilities and then selected, so
        // the driver must send it as a custom size.
        HT_Media_Size size;
        size.name = HT_String(u"ZV_Banner");
        size.width_mm = 420.7f;
        size.height_mm = 594.2f;
        plot.get_plotter_capabilities()->get_media_capabilities()->add_media(size);
        plot.get_plotter_configuration()->get_media_configuration()->set_size_name(
            HT_String(u"ZV_Banner"));
      });
  d->set_plotter_definition(def.get());
  d->establish_all();
  d->begin_picture_all({HT_String(u"banner.dwg"), HT_String()});
  d->end_picture_all();
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  // The record is read straight from the port file.
  const auto lines = describeAll(Bytes(ReadFile(port)));
  // Media type 3 of the plain paper, code 19, 4200 and 5940 tenths.
  EXPECT_TRUE(Has(lines, "24/2029 03 FE 00 13 00 00 10 68 00 00 17 34 01"));
}

}  // namespace
}  // namespace picture_test
