// Whole jobs of the sample printer in the test program's build: the job
// stream against golden token files, the refusals, the names of the record
// in the build's charset, abort and the failures around the port and the
// temporary folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "picture_fixture.h"
#include "zv/build.h"
#include "zv/hpgl2_job.h"
#include "zv/tables.h"

namespace picture_test {
namespace {

using zv::JobNameCharset;

// Counts only Write events; Open and Close events are ignored.
std::size_t PortWrites(const std::vector<htctl::PortEvent>& events) {
  std::size_t n = 0;
  for (const auto& e : events) n += e.kind == htctl::PortEvent::Kind::Write ? 1 : 0;
  return n;
}

// Substring test, used on rendered token text where each token ends with a newline.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- the job stream ---------------------------------------------------------------

struct StreamCase {
  const char* name;
  const char16_t* media;
  const char16_t* resolution;
  long clipId;
  // When false, the case adds an Emulation override of 0 to the plot set-up.
  bool emulation;
};

TEST_F(PictureTest, JobStreamsMatchTheirGoldenTokens) {
  const StreamCase cases[] = {
      {"a4_plain_colour", u"ISO_A4", u"600 x 600 dpi, colour", 0x100, true},
      {"a4_plain_mono", u"ISO_A4", u"600 x 600 dpi, monochrome", 0x100, true},
      {"a0_glossy_colour", u"ISO_A0", u"600 x 600 dpi, colour", 0x300, true},
      {"a0_glossy_mono", u"ISO_A0", u"600 x 600 dpi, monochrome", 0x300, true},
      // Without emulation the frame, the tables, the set-up and the start
      // text stay; the end of page goes.
      {"a4_plain_colour_emulation0", u"ISO_A4", u"600 x 600 dpi, colour", 0x100, false},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    htplot::PlotSetup setup = SamplePlot(c.media, c.resolution, c.clipId);
    if (!c.emulation) setup.overrides.push_back({u"Emulation", 0L});
    // One drawing command through its writer, which emulation silences.
    const std::string tokens = Tokens(Job(setup, [](HPGL2_Driver& d) { d.emit_pen_down(); }));
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
    // Every case, with or without emulation, must carry these pen set-up lines in this order.
    EXPECT_TRUE(Contains(tokens, "HPGL SP 1\nHPGL PU\nHPGL PA 0,0\n")) << tokens;
    EXPECT_EQ(Contains(tokens, "HPGL PG"), c.emulation) << tokens;
    // Every build sends the same stream; only the record differs.
    const fs::path golden = fs::path(ZV_GOLDEN_DIR) / (std::string(c.name) + ".tokens");
    EXPECT_EQ(jobcheck::checkGolden(golden, tokens), "") << golden;
  }
}

TEST_F(PictureTest, ThePortSeesOneOpenItsBlocksAndOneClose) {
  const std::string sent = Job();
  const auto events = htctl::TakePortEvents();
  // At least an Open, one Write and a Close.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, htctl::PortEvent::Kind::Open);
  EXPECT_EQ(events.front().document, u"C:\\drawings\\plan.dwg");
  EXPECT_EQ(events.back().kind, htctl::PortEvent::Kind::Close);
  // The block depends on the job's size; SendBlocksFollowTheFileSize shows 4096 bytes for files up
  // to 65536 bytes and 65536 above.
  const std::size_t block = zv::sendBlockSize(sent.size());
  std::size_t total = 0;
  // Events between the first and last must all be writes; every write but the last must be one
  // full block, and the last may be shorter. With 4096-byte blocks, for example, a 10000-byte job
  // gives 4096, 4096, 1808.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i].kind, htctl::PortEvent::Kind::Write);
    if (i + 2 < events.size()) {
      EXPECT_EQ(events[i].bytes, block);
    }
    total += events[i].bytes;
  }
  // Nothing is lost or repeated: the write sizes add up to the bytes in the port file.
  EXPECT_EQ(total, sent.size());
  // The spool and the job file stay in the temporary folder.
  EXPECT_TRUE(fs::exists(temp / "Vemo.dat"));
  // The job file left in the temporary folder is byte for byte what reached the port.
  EXPECT_EQ(ReadFile(temp / "JTAX.dat"), sent);
}

// ---- refusals -------------------------------------------------------------------------

TEST_F(PictureTest, APortThatDoesNotOpenThrows104AndMakesNothing) {
  // The stub port refuses to open, so begin_picture_all must throw before anything is spooled.
  htctl::SetPlotterRefuseOpen(true);
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(SamplePlot());
  HT_Document_Info info{HT_String(u"plan.dwg"), HT_String()};
  try {
    d->begin_picture_all(info);
    ADD_FAILURE() << "no exception";
  } catch (const HT_Error& e) {
    EXPECT_EQ(e.code(), 104);
  }
  // end_picture_all is still called after the failed begin, as the host would call it, and it must
  // create no files and make no writes.
  d->end_picture_all();
  EXPECT_FALSE(fs::exists(temp / "Vemo.dat"));
  EXPECT_FALSE(fs::exists(temp / "JTAX.dat"));
  EXPECT_EQ(PortWrites(htctl::TakePortEvents()), 0u);
}

TEST_F(PictureTest, RefusedJobsShowOneBoxAndSendNothing) {
  // The expected captions come from this build's own message tables, so they match whatever this
  // build carries.
  const std::u16string_view warning = zv::tables::thisBuildTables().message(
      zv::tables::Message::WarningCaption);
  const std::u16string_view invalid = zv::tables::thisBuildTables().message(
      zv::tables::Message::InvalidSettingsCaption);
  // Set by the locking case and closed at the end of each pass, so a held lock never leaks into
  // the next case.
  int lockFd = -1;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    long clipId;
    std::u16string caption;
  } cases[] = {
      // The media database hides this paper: the colour tables refuse it.
      {"hidden paper", [] {}, 0x700, std::u16string(invalid)},
      {"spool cannot be made", [&] { fs::create_directories(temp / "Vemo.dat"); }, 0x100,
       std::u16string(warning)},
      // Another job that does not let go within the patience (here none).
      {"files locked by another job",
       [&] {
         // Holds an exclusive, non-blocking flock on the lock file, as another running job would.
         lockFd = ::open((temp / "Vemo.lck").c_str(), O_RDWR | O_CREAT, 0600);
         ASSERT_GE(lockFd, 0);
         ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
       },
       0x100, std::u16string(warning)},
      // Names planted in a shared folder: the lock is never taken through them.
      {"lock name is a link",
       [&] {
         // Each link case points the lock name at a file or path in the same folder; the job must
         // refuse rather than lock or create through it.
         std::ofstream(temp / "elsewhere") << "x";
         fs::create_symlink(temp / "elsewhere", temp / "Vemo.lck");
       },
       0x100, std::u16string(warning)},
      {"lock name is a dangling link",
       [&] { fs::create_symlink(temp / "created-through-the-link", temp / "Vemo.lck"); }, 0x100,
       std::u16string(warning)},
      {"lock name is a second name of another file",
       [&] {
         std::ofstream(temp / "elsewhere") << "x";
         fs::create_hard_link(temp / "elsewhere", temp / "Vemo.lck");
       },
       0x100, std::u16string(warning)},
      {"lock name is a folder", [&] { fs::create_directories(temp / "Vemo.lck"); }, 0x100,
       std::u16string(warning)},
  };
  // Zero patience makes a held lock fail at once instead of waiting; the default is put back after
  // the loop.
  zv::setJobLockPatience(std::chrono::milliseconds(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty temporary folder and no port file, so leftovers from an
    // earlier case cannot decide its result.
    fs::remove_all(temp);
    fs::create_directories(temp);
    fs::remove(port);
    c.prepare();
    HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot(u"ISO_A4", u"600 x 600 dpi, colour", c.clipId));
    // Every refusal is decided at begin: output is already suppressed before any drawing.
    EXPECT_EQ(d->m_output_suppressed, 1);
    d->end_picture_all();
    const auto boxes = zvwin::TakeMessageBoxes();
    // Exactly one box per refusal, with an error icon and the case's caption.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(ReadFile(port), "");
    EXPECT_FALSE(fs::is_regular_file(temp / "JTAX.dat"));
    // A paper the tables refuse is refused before the spool is made.
    if (c.clipId == 0x700) {
      EXPECT_FALSE(fs::exists(temp / "Vemo.dat"));
    }
    if (lockFd >= 0) {
      ::close(lockFd);
      lockFd = -1;
    }
    // Checked after every case: the dangling-link case must not create the file its link points
    // to.
    EXPECT_FALSE(fs::exists(temp / "created-through-the-link"));
  }
  zv::setJobLockPatience(zv::kJobLockPatience);
}

TEST_F(PictureTest, AJobWaitsForAnotherJobOfTheUserThenRuns) {
  // A job run alone first gives the reference that the queued job is compared with.
  const std::string alone = Job();
  (void)htctl::TakePortEvents();
  // This descriptor plays the user's other job by holding the lock file.
  const int other = ::open((temp / "Vemo.lck").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  // The other job ends a while after this one started.
  std::thread ending([other] {
    // After 300 ms the thread closes the descriptor and releases the flock, so the waiting job can
    // go on within the normal patience.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(other);
  });
  ::testing::internal::CaptureStderr();
  const std::string queued = Job();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ending.join();
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  // The wait is announced once on stderr, and no box is shown.
  EXPECT_EQ(said, "zvplot: waiting for another job of this user to finish\n");
  // The same job as alone (the record's time aside).
  EXPECT_EQ(queued.size(), alone.size());
  EXPECT_EQ(Tokens(queued), Tokens(alone));
}

TEST_F(PictureTest, AnUnusablePageIsRefusedAtTheStart) {
  // The host definition is edited before it is handed to the device: the printable area is set to
  // values that the driver refuses as unusable.
  HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
  HT_Smart_Pointer<HT_Plotter_Definition> def =
      HostDefinition(SamplePlot(), [](HT_Plotter_Definition& plot) {
        plot.get_plotter_configuration()->get_media_configuration()->set_printable_area(200, 10, 5,
                                                                                       290);
      });
  d->set_plotter_definition(def.get());
  d->establish_all();
  d->begin_picture_all({HT_String(u"plan.dwg"), HT_String()});
  // Both flags are set, and no spool is made: output is suppressed and the job counts as failed.
  EXPECT_EQ(d->m_output_suppressed, 1);
  EXPECT_EQ(d->m_output_failed, 1);
  d->end_picture_all();
  const auto boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, zv::tables::thisBuildTables().message(
                                  zv::tables::Message::InvalidSettingsCaption));
  EXPECT_FALSE(fs::exists(temp / "Vemo.dat"));
  EXPECT_EQ(ReadFile(port), "");
}

TEST_F(PictureTest, AnExceptionAfterThePortOpenedClosesItAndSilencesTheJob) {
  // A driver folder that is gone is the severe error of the colour tables.
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(SamplePlot());
  d->establish_all();
  // Clearing the driver directory after establish makes the failure happen inside begin, after the
  // port has opened.
  zvwin::SetPrinterDriverDirectory(u"");
  EXPECT_THROW(d->begin_picture_all({HT_String(u"plan.dwg"), HT_String()}), HT_Severe_Error);
  EXPECT_EQ(d->m_output_suppressed, 1);
  EXPECT_EQ(d->m_output_failed, 1);
  const auto events = htctl::TakePortEvents();
  ASSERT_FALSE(events.empty());
  // The port was opened and then closed again by the failure path.
  EXPECT_EQ(events.back().kind, htctl::PortEvent::Kind::Close);
  d->end_picture_all();
  EXPECT_EQ(ReadFile(port), "");
  // The lock went with it: the next job runs.
  zvwin::SetPrinterDriverDirectory(zvtest::Wide(sandbox.driverDir()));
  (void)zvwin::TakeMessageBoxes();
  // A following job produces output, which works only if the failed job let go of its lock.
  EXPECT_NE(Job(), "");
}

// ---- names -------------------------------------------------------------------------------

struct NameCase {
  const char* what;
  std::u16string document;
  std::u16string jobName;
};

// jobNameOf keeps the last path component, with either slash as a separator, and drops only the
// final extension. A trailing separator or an empty name gives an empty job name, and long names
// are not cut at this stage.
TEST_F(PictureTest, JobNamesFromDocumentNames) {
  const NameCase cases[] = {
      {"path and extension", u"C:\\drawings\\plan.dwg", u"plan"},
      {"no extension", u"C:\\drawings\\plan", u"plan"},
      {"several dots", u"plan.v2.final.dwg", u"plan.v2.final"},
      {"forward slashes", u"/home/me/site/plan.dwg", u"plan"},
      {"a folder", u"C:\\drawings\\", u""},
      {"empty", u"", u""},
      {"300 characters", std::u16string(300, u'p') + u".dwg", std::u16string(300, u'p')},
      {"non-Latin", u"D:\\図面\\平面図.dwg", u"平面図"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zv::jobNameOf(c.document), c.jobName);
  }
}

// Names that are empty, folder-like, long, mixed-separator or outside the BMP (the emoji is a
// surrogate pair) must each still give a complete job and no box.
TEST_F(PictureTest, EveryDocumentNameGivesAJob) {
  const std::u16string docs[] = {
      u"",
      u"C:\\drawings\\",
      u"plan",
      u"plan.v2.final.dwg",
      u"a/b\\\\c/plan.dwg",
      std::u16string(300, u'p'),
      std::u16string(300, u'図') + u".dwg",
      u"\U0001F600 plan.dwg",
  };
  for (const std::u16string& doc : docs) {
    // Traced as UTF-8 so that non-Latin names show in failure output.
    SCOPED_TRACE(zvwin::ToUtf8(doc));
    const std::string tokens = Tokens(Job(SamplePlot(), [](HPGL2_Driver&) {}, doc.c_str()));
    EXPECT_TRUE(Contains(tokens, "PJL @PJL EOJ\n")) << tokens;
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  }
}

// The record's name field: its bytes up to the first zero (a UCS-2 field to
// its first zero unit).
std::vector<std::uint8_t> FieldBytes(const char (&field)[40], bool ucs2) {
  // In UCS-2 mode the loop steps by two and stops only at a zero unit, so the zero high byte of
  // 0x00 'a' does not end it. In byte mode any zero byte ends it. With no zero, all 40 bytes are
  // read.
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < 40; i += ucs2 ? 2 : 1) {
    if (ucs2 ? field[i] == 0 && field[i + 1] == 0 : field[i] == 0) break;
    out.push_back(static_cast<std::uint8_t>(field[i]));
    if (ucs2) out.push_back(static_cast<std::uint8_t>(field[i + 1]));
  }
  return out;
}

// Concatenates `unit` `times` times; for example, Repeat({0x82, 0xA0}, 2) gives four bytes.
std::vector<std::uint8_t> Repeat(std::initializer_list<std::uint8_t> unit, int times) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit);
  return out;
}

TEST_F(PictureTest, NamesAreCutOnCharactersInTheBuildsCharset) {
  const zv::BuildConstants& b = zv::ThisBuild();
  struct Case {
    std::u16string name;
    std::vector<std::uint8_t> bytes;
  };
  // Shared cases: an empty name gives no bytes, and 40 ASCII letters are cut to 32 bytes, the
  // name's limit in the field.
  std::vector<Case> cases = {
      {u"", {}},
      {std::u16string(40, u'a'), Repeat({'a'}, 32)},
  };
  switch (b.jobNameCharset) {
    case JobNameCharset::ShiftJis: {
      // Seventeen two-byte characters would take 34 bytes; only 16 fit in 32.
      cases.push_back({std::u16string(17, u'あ'), Repeat({0x82, 0xA0}, 16)});
      // Byte 31 would open a character: the cut comes before it.
      std::vector<std::uint8_t> odd = Repeat({'a'}, 1);
      const auto rest = Repeat({0x82, 0xA0}, 15);
      odd.insert(odd.end(), rest.begin(), rest.end());
      // The full name would take 1 + 16×2 = 33 bytes and overflow; 1 + 15×2 = 31 bytes are kept,
      // and byte 32 stays zero.
      cases.push_back({u"a" + std::u16string(16, u'あ'), odd});
      break;
    }
    case JobNameCharset::Ascii:
      // The non-ASCII letter becomes a single byte in this charset.
      cases.push_back({u"Übersicht", {0xDC, 'b', 'e', 'r', 's', 'i', 'c', 'h', 't'}});
      break;
    case JobNameCharset::Utf16BigEndian: {
      // One character of the build's own code page, seventeen times.
      const char16_t c = b.ansiCodePage == 936 ? u'中' : b.ansiCodePage == 949 ? u'한' : u'Ж';
      // Bytes are expected high byte first, matching the big-endian charset.
      const std::uint8_t hi = static_cast<std::uint8_t>(c >> 8);
      const std::uint8_t lo = static_cast<std::uint8_t>(c & 0xFF);
      // In UTF-16 the 32-byte limit is 16 units, so the 40-letter case becomes 16 pairs, each with
      // a zero high byte.
      cases[1].bytes = Repeat({0, 'a'}, 16);
      cases.push_back({std::u16string(17, c), Repeat({hi, lo}, 16)});
      break;
    }
  }
  const bool ucs2 = b.jobNameCharset == JobNameCharset::Utf16BigEndian;
  for (const Case& c : cases) {
    SCOPED_TRACE(zvwin::ToUtf8(c.name));
    char field[40];
    // Filled with 0x55 so that any byte putRecordName leaves unwritten shows up in the zero check
    // below.
    std::memset(field, 0x55, sizeof field);
    EXPECT_TRUE(zv::putRecordName(b.jobNameCharset, b.ansiCodePage, c.name, field));
    EXPECT_EQ(FieldBytes(field, ucs2), c.bytes);
    // Everything behind the name is zero: no stale bytes of the block.
    for (std::size_t i = c.bytes.size(); i < 40; ++i) EXPECT_EQ(field[i], 0) << i;
  }
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
}

// ---- abort, port and folder failures --------------------------------------------------------

TEST_F(PictureTest, AnAbortSendsWhatWasSpooledWithTheEndAndDropsTheRest) {
  HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot());
  // One command is spooled before the abort and one after it; only the first may reach the port.
  zv::spoolCommand(*d, u"PD1234,5678;");
  d->abort_job();
  zv::spoolCommand(*d, u"PD8765,4321;");
  d->end_picture_all();
  const std::string tokens = Tokens(ReadFile(port));
  EXPECT_TRUE(Contains(tokens, "HPGL PD 1234,5678\n")) << tokens;
  EXPECT_FALSE(Contains(tokens, "8765")) << tokens;
  // The abort still finishes the job with the closing sequence.
  EXPECT_TRUE(Contains(tokens, "HPGL PU\nHPGL SP 0\nHPGL PG\nUEL\nPJL @PJL EOJ\n")) << tokens;
  const auto events = htctl::TakePortEvents();
  // The host's own end after the abort only closes the port again.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back().kind, htctl::PortEvent::Kind::Close);
  // The abort closes the port itself and the host's end closes it a second time, so the last two
  // events are both Close.
  EXPECT_EQ(events[events.size() - 2].kind, htctl::PortEvent::Kind::Close);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
}

TEST_F(PictureTest, ASecondEndOnlyClosesThePort) {
  HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot());
  d->end_picture_all();
  const std::string sent = ReadFile(port);
  (void)htctl::TakePortEvents();
  // The second end must add a single Close and leave the port file unchanged.
  d->end_picture_all();
  const auto events = htctl::TakePortEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, htctl::PortEvent::Kind::Close);
  EXPECT_EQ(ReadFile(port), sent);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
}

TEST_F(PictureTest, APortThatWritesShortOrReportsMoreAbortsTheJob) {
  // Two faulty ports are tried: one accepts fewer bytes than asked (limit 100), and one reports
  // one byte more than asked.
  for (const bool excess : {false, true}) {
    SCOPED_TRACE(excess);
    htctl::SetPlotterOutput(port.string());
    if (excess)
      htctl::SetPlotterWriteExcess(1);
    else
      htctl::SetPlotterWriteLimit(100);
    HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot());
    // The job is taken before end_picture_all and held in its own smart pointer so that it can
    // still be asked whether it was aborted.
    HT_Job* job = d->m_job.get();
    ASSERT_NE(job, nullptr);
    HT_Smart_Pointer<HT_Job> keep(job);
    d->end_picture_all();
    EXPECT_TRUE(job->aborted());
    EXPECT_EQ(d->m_output_failed, 1);
    // The first bad write aborts the job, so no second block is tried.
    EXPECT_EQ(PortWrites(htctl::TakePortEvents()), 1u);
    // Clears the limit or excess before the next pass; SetPlotterOutput at the top points the port
    // back at the file.
    htctl::ResetForTests();
  }
}

TEST_F(PictureTest, WrapFailuresShowTheBoxAndSendNothing) {
  // A lone job's spool and job file: a disk that takes the one whole and
  // not the other fails the wrapping half-way.
  const std::size_t wrapped = Job().size();
  const std::uintmax_t spooled = fs::file_size(temp / "Vemo.dat");
  ASSERT_GT(wrapped, spooled);
  const std::u16string warning(
      zv::tables::thisBuildTables().message(zv::tables::Message::WarningCaption));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, writes past RLIMIT_FSIZE fail with an error instead of ending the
  // process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    const char* what;
    std::function<void()> between;
    std::u16string caption;
  } cases[] = {
      {"job file path is a folder", [&] { fs::create_directories(temp / "JTAX.dat"); }, u"Debug"},
      {"spool vanished", [&] { fs::remove(temp / "Vemo.dat"); }, u"Debug"},
      // A write failure, told as the spool's write failures are.
      {"disk full while wrapping",
       [&] {
         rlimit full = saved;
         // The limit sits halfway between the two sizes. A 1000-byte spool and a 1200-byte wrap,
         // for example, give a 1100-byte limit, so the spool fits and the job file breaks partway.
         full.rlim_cur = spooled + (wrapped - spooled) / 2;
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
       },
       warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(temp);
    fs::create_directories(temp);
    fs::remove(port);
    HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot());
    HT_Smart_Pointer<HT_Job> job(d->m_job.get());
    // The fault is planted after begin, so spooling succeeds and only the wrapping at end fails.
    c.between();
    d->end_picture_all();
    (void)::setrlimit(RLIMIT_FSIZE, &saved);
    const auto boxes = zvwin::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(ReadFile(port), "");
    EXPECT_TRUE(job->aborted());
    EXPECT_EQ(d->m_output_failed, 1);
    // Checked with is_regular_file because one case makes JTAX.dat a folder on purpose.
    EXPECT_FALSE(fs::is_regular_file(temp / "JTAX.dat"));
  }
  std::signal(SIGXFSZ, previous);
}

TEST_F(PictureTest, TemporaryFolders) {
  // A folder named outside every code page still takes the job.
  const fs::path wide = sandbox_root() / "временные 一時";
  fs::create_directories(wide);
  zvwin::SetTempPath(zvtest::Wide(wide) + u"/");
  // The job still completes and reaches the job-end line.
  EXPECT_NE(Tokens(Job()).find("PJL @PJL EOJ"), std::string::npos);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());

  // A file where the folder should be.
  struct Case {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"a file", [&] {
         std::ofstream(sandbox_root() / "plainfile") << "x";
         zvwin::SetTempPath(zvtest::Wide(sandbox_root() / "plainfile") + u"/");
       }},
      {"missing", [&] { zvwin::SetTempPath(zvtest::Wide(sandbox_root() / "gone") + u"/"); }},
  };
  // Each broken temporary path must be reported with at least one box and must leave the port
  // empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(port);
    c.prepare();
    HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot());
    d->end_picture_all();
    EXPECT_FALSE(zvwin::TakeMessageBoxes().empty());
    EXPECT_EQ(ReadFile(port), "");
  }
}

TEST_F(PictureTest, ASpoolThatFillsTheDiskIsToldAtTheEndAndNotSent) {
  HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot());
  // Begin succeeded and a spool exists; its size sets the limit below.
  ASSERT_EQ(d->m_output_suppressed, 0);
  // The disk fills while the picture is drawn: the file size limit stands in
  // for it (the signal it raises is turned off, so the write fails instead).
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // This leaves 100000 bytes of room above the current spool, far less than the 1 MiB written
  // next.
  small.rlim_cur = static_cast<rlim_t>(fs::file_size(temp / "Vemo.dat") + 100000);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string picture(1 << 20, ';');
  d->write_spool(picture.data(), static_cast<int>(picture.size()));
  // Whatever the device still gathers meets the limit too.
  (void)zv::flushSpool();
  // Restored before the checks, so later tests write freely.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, oldSignal);
  // The failed write is recorded at once but is reported only at end.
  EXPECT_EQ(d->m_output_failed, 1);

  d->end_picture_all();
  const auto boxes = zvwin::TakeMessageBoxes();
  // At end: one box with the warning caption, and nothing at the port.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption,
            zv::tables::thisBuildTables().message(zv::tables::Message::WarningCaption));
  EXPECT_EQ(ReadFile(port), "");
}

}  // namespace
}  // namespace picture_test
