// Header and trailer packets: the sequence and the value encodings, worked
// out by hand from the packet tables, and the whole-packet buffer protocol.
#include "fixtures.h"

#include <functional>
#include <numeric>

namespace jobattr_test {
namespace {

using Lines = std::vector<std::string>;

// Seconds since the epoch. The date tests set the clock to this, so a record that takes the
// current time encodes the same date bytes as fullRecord's explicit mode-2 fields (12:30:45 on
// 2024-07-01).
constexpr std::int64_t k20240701_123045 = 1719837045;  // UTC, a Monday

// Every optional field set, with values whose encodings can be told apart.
JobAttrRecordM2 fullRecord() {
  // Starting from openRecord keeps the library's defaults for every field not set below. For
  // example, plainMediaCode stays unset, so the media type goes out in its long form.
  JobAttrRecordM2 r = openRecord();
  r.identValue = 0x12345678;
  r.ext4017 = 96;
  r.ext4018 = -3;
  r.outputMode = 1;
  r.boxListKind = 3;
  r.boxListCount = 1;
  r.boxListValue1 = 0x01020304;
  r.boxNumber = 256;
  r.boxListValue2 = 0x0A0B0C0D;
  setText(r.jobName, "Job");
  setText(r.jobOwner, "Me");
  // Only the value 1 sends the 64-byte block, as entry 0118 (see
  // JobInfoEntriesFollowTheirConditions).
  r.senderBlockFlag = 1;
  // Bytes 00 to 3F in order, which senderHex rebuilds for the expected description.
  for (int i = 0; i < 64; ++i) r.senderBlock[i] = static_cast<std::uint8_t>(i);
  r.saveMode = 4;
  r.attr2007 = 5;
  r.docCharset = 17;
  setText(r.docName, "Doc");
  // 201 = 0xC9, seen as "24/2158 01 C9 00 00".
  r.mediaSource = 201;
  r.mediaClass = 5;
  r.printMethod = 3;
  r.jobOptMode = 2;
  r.attr2217 = 2;
  r.attr2355 = 7;
  // Count mode 2 also puts countValue into the trailer as attribute 275.
  r.countMode = 2;
  r.countValue = 1;
  r.attr2006 = 0xCAFE;
  r.dateMode = 2;
  r.year = 2024;
  r.month = 7;
  r.day = 1;
  r.hour = 12;
  r.minute = 30;
  r.second = 45;
  r.dryPageCode = 5;
  r.dryScanCode = 6;
  r.leadMarginCode = 2;
  r.ext4006Sel7 = 8;
  r.cutSpeedCode = 3;
  // Only the low byte goes out: 0x1FF shows as FF in "29/4006 01 04 FF".
  r.ext4006Sel4 = 0x1FF;
  r.ext400B = 1;
  r.ecoMode = 2;
  r.attr2015 = 0;
  // 300 = 0x12C, so attribute 2303 carries its low byte 2C.
  r.attr2303 = 300;
  // 132 selects the long form of attribute 46, "84 04 4A 54 41 58 00"; a value such as 123 would
  // give the short "7B 00 00".
  r.formatType = 132;
  r.colorMode = 4;
  // In the long media-type form the code keeps its low byte 34. The width 6100 = 0x17D4 and height
  // 9000 = 0x2328 follow as u32 values.
  r.mediaCode = 0x1234;
  r.mediaAux = 254;
  r.paperSizeCode = 19;
  r.paperWidth = 6100;
  r.paperHeight = 9000;
  r.mediaFlag = 1;
  return r;
}

// Hex text of the 64 bytes fullRecord writes into senderBlock, for comparing entry 0118.
std::string senderHex() {
  Bytes b(64);
  std::iota(b.begin(), b.end(), 0);
  return hex(b);
}

TEST_F(JobAttrTest, FreshRecordHeaderIsTheMinimalSequence) {
  zvwin::SetClock(k20240701_123045);
  const JobAttrRecordM2 r = openRecord();
  const Bytes h = header(r);
  EXPECT_EQ(h.size(), 219u);  // 48 + 24 + 24 + 24 + 25 + 25 + 24 + 25
  EXPECT_EQ(describeAll(h), (Lines{
                                "107 {0004:00 03 00, 0006:00 03 00, 0009:7E 87 09 00 0C 1E AF C8}",
                                "20 00 00 00 00",
                                "21/2007 00 01",
                                "23 00 00 00 00",
                                "24/2140 00 03 00",
                                "24/46 7B 00 00",
                                "24/2007 00 01",
                                "24/2214 01 FF FE",
                            }));
}

// Checks the raw bytes of the first packet of a fresh header, rather than its description.
TEST_F(JobAttrTest, FreshRecordHeaderBytes) {
  zvwin::SetClock(k20240701_123045);
  const Bytes h = header(openRecord());
  ASSERT_GE(h.size(), 48u);
  // Op 107 head: mark, 10, flags 0, op 00 6B, 00 01, body length 28, ten zeros.
  const Bytes head(h.begin(), h.begin() + 20);
  // Body length 0x1C = 28. With the 20-byte head that makes 48, the first term of the size sum in
  // the test above.
  EXPECT_EQ(hex(head), "CD CA 10 00 00 6B 00 01 00 1C 00 00 00 00 00 00 00 00 00 00");
  // The body is a u16 entry count (3), then each entry as tag, u16 length and data. The entries
  // are 0004 and 0006 with 3 bytes each and 0009 with 8, so 2 + 7 + 7 + 12 = 28.
  const Bytes body(h.begin() + 20, h.begin() + 48);
  EXPECT_EQ(hex(body),
            "00 03 00 04 00 03 00 03 00 00 06 00 03 00 03 00 00 09 00 08 "
            "7E 87 09 00 0C 1E AF C8");
}

// No clock is set, because the mode-2 date fields of fullRecord fix the date bytes.
TEST_F(JobAttrTest, FullRecordFollowsTheHeaderOrder) {
  const Bytes h = header(fullRecord());
  EXPECT_EQ(describeAll(h),
            (Lines{
                "107 {00F0:01, 0130:03 00 01 01 02 03 04 01 00 0A 0B 0C 0D, 0004:00 03 03 4A 6F 62, "
                "0006:00 03 02 4D 65, 000D:04, 0118:" +
                    senderHex() + ", 0009:7E 87 09 00 0C 1E AF C8}",
                "18/2007 00 05",
                "29/4011 12 34 56 78",
                "29/4017 00 60",
                "29/4018 FF FD",
                "29/401D 04",
                "20 00 00 00 00",
                "21/2007 00 01",
                "23 00 00 00 00",
                "24/2140 00 11 03 44 6F 63",
                "24/46 84 04 4A 54 41 58 00",
                "24/2007 00 01",
                "24/2042 03",
                "24/2217 02",
                "24/2158 01 C9 00 00",
                "24/2029 34 FE 00 13 00 00 17 D4 00 00 23 28 01",
                "24/2214 01 00 05",
                "24/2343 02",
                "24/2355 07",
                "29/4006 01 01 05",
                "29/4006 01 02 06",
                "29/4006 01 03 02",
                "29/4006 01 07 08",
                "29/4006 01 09 03",
                "29/4006 01 04 FF",
                "29/400B 01",
                "29/4014 02",
                "24/2015 00",
                "24/2303 2C",
            }));
  // The job-information packet stays within 256 bytes.
  const auto packets = decodePackets(h);
  ASSERT_TRUE(packets);
  // Each packet has a 20-byte head, so head plus body is the packet's full size.
  EXPECT_LT((*packets)[0].body.size() + 20, 256u);
}

// One field changed on a fresh record, and the packets that show it.
struct EncodingCase {
  // Becomes the test's name through caseName.
  const char* name;
  // Changes the fresh record before the header is built.
  std::function<void(JobAttrRecordM2&)> fill;
  std::string prefix;  // packets whose description starts with this
  Lines expected;
};

// An empty expected list means no packet with that prefix may appear.
const EncodingCase kEncodings[] = {
    {"format 123 short", [](JobAttrRecordM2& r) { r.formatType = 123; }, "24/46", {"24/46 7B 00 00"}},
    {"format 379 has low byte 123", [](JobAttrRecordM2& r) { r.formatType = 379; }, "24/46",
     {"24/46 7B 00 00"}},
    {"format 132 long", [](JobAttrRecordM2& r) { r.formatType = 132; }, "24/46",
     {"24/46 84 04 4A 54 41 58 00"}},
    {"format -1 long", [](JobAttrRecordM2& r) { r.formatType = -1; }, "24/46",
     {"24/46 FF 04 4A 54 41 58 00"}},
    {"media source", [](JobAttrRecordM2& r) { r.mediaSource = 18; }, "24/2158",
     {"24/2158 01 12 00 00"}},
    {"media source low byte", [](JobAttrRecordM2& r) { r.mediaSource = 0x1C9; }, "24/2158",
     {"24/2158 01 C9 00 00"}},
    {"no media type by default", [](JobAttrRecordM2&) {}, "24/2029", {}},
    {"media type short form", [](JobAttrRecordM2& r) { r.plainMediaCode = 7; }, "24/2029",
     {"24/2029 07 FE FF FE 00 00 00 00 00 00 00 00 01"}},
    {"short form wins over long",
     [](JobAttrRecordM2& r) {
       // With both codes set, plainMediaCode decides, and mediaCode 9 leaves no trace in the
       // packet.
       r.plainMediaCode = 7;
       r.mediaCode = 9;
     },
     "24/2029", {"24/2029 07 FE FF FE 00 00 00 00 00 00 00 00 01"}},
    {"long form defaults", [](JobAttrRecordM2& r) { r.mediaCode = 9; }, "24/2029",
     {"24/2029 09 FE FF FE 00 00 00 00 00 00 00 00 01"}},
    {"long form values",
     [](JobAttrRecordM2& r) {
       r.mediaCode = 0x0311;
       r.mediaAux = 254;
       r.paperSizeCode = 6;
       r.paperWidth = 0x01020304;
       r.paperHeight = 0x0A0B0C0D;
       // 0x101 goes out as its low byte 01.
       r.mediaFlag = 0x101;
     },
     "24/2029", {"24/2029 11 FE 00 06 01 02 03 04 0A 0B 0C 0D 01"}},
    {"media class", [](JobAttrRecordM2& r) { r.mediaClass = 0x0102; }, "24/2214",
     {"24/2214 01 01 02"}},
    {"attribute 2007 absent at 0", [](JobAttrRecordM2&) {}, "18/", {}},
    {"attribute 2007 as u16", [](JobAttrRecordM2& r) { r.attr2007 = 0xABCD; }, "18/",
     {"18/2007 AB CD"}},
    {"ident value -1 absent", [](JobAttrRecordM2&) {}, "29/4011", {}},
    {"ident value zero is sent", [](JobAttrRecordM2& r) { r.identValue = 0; }, "29/4011",
     {"29/4011 00 00 00 00"}},
    {"extended 4017 and 4018 negative",
     [](JobAttrRecordM2& r) {
       r.ext4017 = -1;
       r.ext4018 = 0x7FFF;
     },
     "29/401", {"29/4017 FF FF", "29/4018 7F FF"}},
    {"settings in selector order",
     [](JobAttrRecordM2& r) {
       r.ext4006Sel4 = 4;
       r.dryPageCode = 1;
       r.cutSpeedCode = 9;
     },
     "29/4006", {"29/4006 01 01 01", "29/4006 01 09 09", "29/4006 01 04 04"}},
    {"one-byte fields send their low byte",
     [](JobAttrRecordM2& r) {
       r.printMethod = 0x0104;
       r.jobOptMode = -2;
     },
     "24/2", {"24/2140 00 03 00", "24/2007 00 01", "24/2042 04", "24/2214 01 FF FE", "24/2343 FE"}},
    {"document name UCS-2",
     [](JobAttrRecordM2& r) {
       r.docCharset = 1000;
       // The UCS-2 units 3042 and 0041 are sent, with a byte count of 04. The zero unit ends the
       // name, so the trailing 5555 never reaches the packet.
       const char text[] = {0x30, 0x42, 0x00, 0x41, 0x00, 0x00, 0x55, 0x55};
       std::memcpy(r.docName, text, sizeof text);
     },
     "24/2140", {"24/2140 03 E8 04 30 42 00 41"}},
};

class Encoding : public JobAttrTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(Encoding, ShowsInItsPackets) {
  zvwin::SetClock(k20240701_123045);
  JobAttrRecordM2 r = openRecord();
  GetParam().fill(r);
  Lines found;
  // rfind at position 0 is a starts-with test on each description.
  for (const std::string& line : describeAll(header(r))) {
    if (line.rfind(GetParam().prefix, 0) == 0) found.push_back(line);
  }
  EXPECT_EQ(found, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, Encoding, ::testing::ValuesIn(kEncodings),
                         caseName<EncodingCase>);

// Keeps the entry order, so the tests also check the order in which entries appear.
std::vector<std::uint16_t> tags(const std::vector<InfoEntry>& entries) {
  std::vector<std::uint16_t> t;
  for (const InfoEntry& e : entries) t.push_back(e.tag);
  return t;
}

TEST_F(JobAttrTest, JobInfoEntriesFollowTheirConditions) {
  JobAttrRecordM2 r = openRecord();
  // A date mode of -1 drops the 0009 date entry.
  r.dateMode = -1;
  EXPECT_EQ(tags(jobInfo(r)), (std::vector<std::uint16_t>{0x0004, 0x0006}));

  r.senderBlockFlag = 2;  // only exactly 1 sends the block
  r.boxListKind = 0;      // present with an empty list
  EXPECT_EQ(tags(jobInfo(r)), (std::vector<std::uint16_t>{0x0130, 0x0004, 0x0006}));
  // An empty box list still gives entry 0130 with three zero bytes.
  EXPECT_EQ(hex(jobInfo(r)[0].data), "00 00 00");

  // UCS-2 names: an empty owner is left out, the name counts whole units.
  r.nameCharset = 1000;
  // The units 0041 and 0042 precede a zero unit. The 0043 after it is not counted, hence length 04
  // in the entry.
  const char name[] = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00, 0x00, 0x43};
  std::memcpy(r.jobName, name, sizeof name);
  const auto entries = jobInfo(r);
  // The owner field is all zero, so under UCS-2 entry 0006 is left out.
  EXPECT_EQ(tags(entries), (std::vector<std::uint16_t>{0x0130, 0x0004}));
  EXPECT_EQ(hex(entries[1].data), "03 E8 04 00 41 00 42");

  // An owner whose first unit is not zero is kept even when it is short.
  r.jobOwner[0] = 0x30;
  EXPECT_EQ(tags(jobInfo(r)), (std::vector<std::uint16_t>{0x0130, 0x0004, 0x0006}));
}

TEST_F(JobAttrTest, LongestNamesCountUpToTheirLimit) {
  JobAttrRecordM2 r = openRecord();
  // The job name fills 32 bytes, and the counted text must report all 32.
  setText(r.jobName, std::string(32, 'x'));
  r.docCharset = 1000;
  // Under charset 1000 these 32 bytes are 16 units. The zero unit at bytes 32 and 33 ends the
  // name.
  for (int i = 0; i < 32; ++i) r.docName[i] = static_cast<char>(0x20 + i);
  r.docName[32] = r.docName[33] = 0;
  r.docName[34] = 'y';  // after the zero unit: not sent
  const auto packets = decodePackets(header(r));
  ASSERT_TRUE(packets);
  const auto info = readJobInfo((*packets)[0]);
  ASSERT_TRUE(info);
  const auto name = readCountedText((*info)[0].data);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text.size(), 32u);
  for (const Packet& p : *packets) {
    const auto a = readAttribute(p);
    if (!a || a->id != 2140) continue;
    const auto doc = readCountedText(a->value);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->charset, 1000);
    EXPECT_EQ(doc->text.size(), 32u);
    // The last byte sent is 0x20 + 31 = 0x3F, the final byte before the zero unit.
    EXPECT_EQ(doc->text.back(), 0x20 + 31);
  }
}

// ---- dates ------------------------------------------------------------------

struct DateCase {
  const char* name;
  int mode;
  // The zone offset in minutes given to the system time (e.g. 540 is nine hours east of UTC).
  int zoneMinutes;
  int y, mo, d, h, mi, s;
  // Read only in mode 1, which ignores the date fields.
  std::int64_t clock;
  std::string expected;
};

const DateCase kDates[] = {
    {"mode 2 worked example", 2, 0, 2024, 7, 1, 12, 30, 45, 0, "7E 87 09 00 0C 1E AF C8"},
    {"mode 2 keeps local fields", 2, 540, 2024, 7, 1, 12, 30, 45, 0, "7E 87 09 00 0C 1E AF C8"},
    {"mode 3 converts to UTC", 3, 540, 2024, 7, 1, 12, 30, 45, 0, "7E 87 09 00 03 1E AF C8"},
    {"mode 3 back to Sunday", 3, 540, 2024, 7, 1, 5, 0, 0, 0, "7E 86 F7 00 14 00 00 00"},
    {"mode 3 into the new year", 3, -300, 2024, 12, 31, 22, 0, 0, 0, "7E 91 0B 00 03 00 00 00"},
    {"mode 2 upper end", 2, 0, 2036, 2, 7, 0, 0, 0, 0, "7F 42 3C 00 00 00 00 00"},
    {"mode 3 lower end east of UTC", 3, 840, 1970, 1, 2, 0, 0, 0, 0, "7B 21 0C 00 0A 00 00 00"},
    {"mode 2 leap day", 2, 0, 2000, 2, 29, 23, 59, 59, 0, "7D 02 EA 00 17 3B E6 78"},
    {"mode 1 current time as UTC", 1, 540, 0, 0, 0, 0, 0, 0, k20240701_123045,
     "7E 87 09 00 0C 1E AF C8"},
};

class Dates : public JobAttrTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(Dates, EncodeAsTheTableSays) {
  const DateCase& c = GetParam();
  // Rows 1 and 2 differ only in the zone and give the same bytes. Mode 2 ignores the zone, while
  // mode 3 shifts local fields to UTC.
  zvwin::SetTimeZoneOffsetMinutes(c.zoneMinutes);
  zvwin::SetClock(c.clock);
  JobAttrRecordM2 r = openRecord();
  // Mode 1 leaves every date field zero, so only the clock can supply the date.
  if (c.mode != 1) setDate(r, c.y, c.mo, c.d, c.h, c.mi, c.s);
  r.dateMode = static_cast<std::int16_t>(c.mode);
  const auto entries = jobInfo(r);
  ASSERT_FALSE(entries.empty());
  // The date entry is expected last in the job-information packet.
  ASSERT_EQ(entries.back().tag, 0x0009);
  EXPECT_EQ(hex(entries.back().data), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, Dates, ::testing::ValuesIn(kDates), caseName<DateCase>);

TEST_F(JobAttrTest, DecodedDateMatchesTheFields) {
  JobAttrRecordM2 r = openRecord();
  setDate(r, 2031, 11, 30, 7, 8, 9);
  const auto d = readDate(jobInfo(r).back().data);
  ASSERT_TRUE(d);
  // The weekday counts Sunday as 7, and millis holds the seconds times 1000 (9 s gives 9000).
  EXPECT_EQ((std::vector<int>{d->year, d->month, d->day, d->weekday, d->hour, d->minute, d->millis}),
            (std::vector<int>{2031, 11, 30, 7, 7, 8, 9000}));  // a Sunday
}

TEST_F(JobAttrTest, DateWithoutCalendarTimeFailsTheHeader) {
  // A zone more than a day east puts 1970-01-02 00:00 local before the
  // calendar's start.
  zvwin::SetTimeZoneOffsetMinutes(25 * 60);
  JobAttrRecordM2 r = openRecord();
  setDate(r, 1970, 1, 2, 0, 0, 0);
  Bytes buffer(512, 0xEE);
  std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
  // The failure leaves the size and every byte of the buffer unchanged.
  EXPECT_EQ(JTAXLib_CreateHeader(&r, buffer.data(), &size), JTAX_ERR_DATE_RANGE);
  EXPECT_EQ(size, buffer.size());
  EXPECT_EQ(buffer, Bytes(512, 0xEE));
  size = 0;
  // A size query fails in the same way, before any size is reported.
  EXPECT_EQ(JTAXLib_CreateHeader(&r, nullptr, &size), JTAX_ERR_DATE_RANGE);
  EXPECT_EQ(size, 0u);
  r.year = 1971;  // a year later it converts again
  // BUFFER_SMALL is the normal answer to a size query, so the date now converts.
  EXPECT_EQ(JTAXLib_CreateHeader(&r, nullptr, &size), JTAX_ERR_BUFFER_SMALL);
}

// ---- trailer -----------------------------------------------------------------

TEST_F(JobAttrTest, TrailerSequences) {
  JobAttrRecordM2 r = openRecord();
  Bytes t = trailer(r);
  // Three packets: two with empty bodies and one with a one-byte body, so 20 + 20 + 21 = 61.
  EXPECT_EQ(t.size(), 61u);
  EXPECT_EQ(describeAll(t), (Lines{"25", "22", "19 00"}));

  r.countMode = 2;
  t = trailer(r);
  // The added attribute packet is a 20-byte head plus a 6-byte body, so 61 + 26 = 87.
  EXPECT_EQ(t.size(), 87u);
  EXPECT_EQ(describeAll(t), (Lines{"25", "22", "18/275 00 00 00 01", "19 00"}));
  // Op 18 body: attribute 275 = 01 13, then the u32 count.
  const auto packets = decodePackets(t);
  ASSERT_TRUE(packets);
  EXPECT_EQ(hex((*packets)[2].body), "01 13 00 00 00 01");

  r.countMode = 1;  // the count goes in the trailer only in mode 2
  r.attr2006 = 0x01020304;
  EXPECT_EQ(describeAll(trailer(r)), (Lines{"25", "22", "18/2006 01 02 03 04", "19 00"}));

  r.countMode = 2;
  // -2 goes out as the u32 two's-complement FF FF FF FE.
  r.countValue = -2;
  EXPECT_EQ(describeAll(trailer(r)),
            (Lines{"25", "22", "18/275 FF FF FF FE", "18/2006 01 02 03 04", "19 00"}));
}

// ---- buffer protocol ---------------------------------------------------------

void checkEveryCapacity(BuildFn fn, const JobAttrRecordM2& r) {
  // Runs the size query, fill, partial-fill cycle for one record.
  std::uint32_t total = 0;
  ASSERT_EQ(fn(&r, nullptr, &total), JTAX_ERR_BUFFER_SMALL);
  Bytes full(total);
  std::uint32_t size = total;
  ASSERT_EQ(fn(&r, full.data(), &size), JTAX_OK);
  ASSERT_EQ(size, total);
  const auto packets = decodePackets(full);
  ASSERT_TRUE(packets);
  std::vector<std::size_t> ends;
  // Each packet ends at its offset plus the 20-byte head and its body. The ends are where a
  // partial write may stop.
  for (const Packet& p : *packets) ends.push_back(p.offset + 20 + p.body.size());
  ASSERT_EQ(ends.back(), total);

  constexpr std::size_t kGuard = 64;
  // Every capacity from 0 to the full size is tried. Each call reports the full size in got, but
  // only whole packets that fit are written. For fullRecord's trailer the ends are 20, 40, 66, 92
  // and 113, so capacity 65 writes 40 bytes.
  for (std::uint32_t capacity = 0; capacity <= total; ++capacity) {
    Bytes buffer(capacity + kGuard, 0xEE);
    std::uint32_t got = capacity;
    const int rc = fn(&r, buffer.data(), &got);
    EXPECT_EQ(rc, capacity == total ? JTAX_OK : JTAX_ERR_BUFFER_SMALL) << "capacity " << capacity;
    EXPECT_EQ(got, total) << "capacity " << capacity;
    std::size_t whole = 0;  // the longest run of whole packets that fits
    for (std::size_t e : ends) {
      if (e <= capacity) whole = e;
    }
    ASSERT_TRUE(std::equal(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(whole),
                           buffer.begin()))
        << "capacity " << capacity;
    // Past the last whole packet, the guard bytes beyond the capacity must stay 0xEE too.
    for (std::size_t i = whole; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], 0xEE) << "capacity " << capacity << " byte " << i;
    }
  }
}

TEST_F(JobAttrTest, HeaderWritesWholePacketsForEveryCapacity) {
  zvwin::SetClock(k20240701_123045);
  // Both the minimal and the full sequence are checked, since their packet boundaries differ.
  checkEveryCapacity(JTAXLib_CreateHeader, openRecord());
  checkEveryCapacity(JTAXLib_CreateHeader, fullRecord());
}

TEST_F(JobAttrTest, TrailerWritesWholePacketsForEveryCapacity) {
  checkEveryCapacity(JTAXLib_CreateTrailer, fullRecord());
}

TEST_F(JobAttrTest, SizeQueryAndFillAgree) {
  zvwin::SetClock(k20240701_123045);
  const JobAttrRecordM2 r = fullRecord();
  std::uint32_t size = 0;
  Bytes scratch(8, 0xEE);
  // Capacity 0 with a buffer is still a size query and writes nothing.
  EXPECT_EQ(JTAXLib_CreateHeader(&r, scratch.data(), &size), JTAX_ERR_BUFFER_SMALL);
  EXPECT_EQ(scratch, Bytes(8, 0xEE));
  Bytes a(size);
  std::uint32_t sizeA = size;
  ASSERT_EQ(JTAXLib_CreateHeader(&r, a.data(), &sizeA), JTAX_OK);
  EXPECT_EQ(sizeA, size);
  // A larger buffer: the same bytes, the same length.
  Bytes b(size + 100);
  std::uint32_t sizeB = static_cast<std::uint32_t>(b.size());
  ASSERT_EQ(JTAXLib_CreateHeader(&r, b.data(), &sizeB), JTAX_OK);
  EXPECT_EQ(sizeB, size);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}

TEST_F(JobAttrTest, OperationsLeaveTheRecordUnchanged) {
  zvwin::SetClock(k20240701_123045);
  const JobAttrRecordM2 r = fullRecord();
  // The operations run on a copy, and the byte-wise compare below checks the whole record, padding
  // included.
  JobAttrRecordM2 copy = r;
  (void)header(copy);
  (void)trailer(copy);
  std::uint8_t packet[64];
  const std::uint8_t byte = 1;
  const std::uint8_t* data = &byte;
  std::uint32_t count = 1;
  std::uint32_t cap = sizeof packet;
  // A one-byte payload with the last flag set, so a single packet answers OK.
  EXPECT_EQ(JTAXLib_GetData(&copy, &data, &count, packet, &cap, 1), JTAX_OK);
  EXPECT_EQ(std::memcmp(&copy, &r, sizeof r), 0);
}

}  // namespace
}  // namespace jobattr_test
