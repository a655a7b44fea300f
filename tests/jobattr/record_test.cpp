// Records: layout and defaults, opening and closing, argument checks of every
// operation, and the validation of the header operation.
#include "fixtures.h"

#include <array>
#include <functional>

namespace jobattr_test {
namespace {

// Raw little-endian read of the block, independent of the struct's members.
std::int64_t rawField(const JobAttrRecordM2& r, std::size_t offset, int width, bool isSigned) {
  // Builds the value from the highest byte down, so the byte at offset ends up least significant.
  const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[offset + static_cast<std::size_t>(i)];
  // Sign extension by hand: a 2-byte field FF FF reads 0xFFFF, its top bit is set, and 0xFFFF -
  // 0x10000 = -1.
  if (isSigned && (v >> (8 * width - 1)) != 0) return static_cast<std::int64_t>(v) - (std::int64_t{1} << (8 * width));
  return static_cast<std::int64_t>(v);
}

// One expected field: byte offset into the record, width 2 or 4, whether it is read signed, and
// the value opening must leave there.
struct Default {
  std::size_t offset;
  int width;
  bool isSigned;
  std::int64_t value;
};

// The defaults that opening writes, by offset.
constexpr Default kDefaults[] = {
    {0, 4, false, 0xFFFFFFFF}, {4, 2, true, 0},      {6, 2, true, 0},     {8, 2, true, -1},
    {12, 2, true, -1},         {14, 2, false, 0},    {16, 4, false, 0},   {20, 2, false, 0},
    {22, 2, false, 0},         {24, 4, false, 0},    {28, 2, true, 3},    {30, 2, true, 3},
    {112, 2, true, -1},        {178, 2, true, -1},   {180, 2, false, 0},  {222, 2, true, -1},
    {224, 2, true, -1},        {226, 2, true, -2},   {228, 2, true, -1},  {230, 2, true, -1},
    {232, 2, true, -1},        {234, 2, true, -1},   {236, 2, true, -1},  {240, 4, true, 1},
    {244, 4, false, 0},        {248, 2, true, 1},    {250, 2, false, 2},  {252, 2, false, 1},
    {254, 2, false, 1970},     {256, 2, false, 0},   {258, 2, false, 0},  {260, 2, false, 0},
    {262, 2, true, -1},        {264, 2, true, -1},   {266, 2, true, -1},  {268, 2, true, -1},
    {270, 2, true, -1},        {272, 2, true, -1},   {274, 2, true, -1},  {276, 2, true, -1},
    {278, 2, true, -1},        {280, 2, true, -1},   {282, 2, true, 123}, {284, 2, true, -1},
    {288, 2, true, -1},        {290, 2, true, -2},   {292, 2, true, -2},  {296, 4, false, 0},
    {300, 4, false, 0},        {304, 2, true, 1},    {312, 4, true, -1},
};

TEST(JobAttrRecord, OpenWritesEveryDefaultAtItsOffset) {
  JobAttrRecordM2 r;
  std::memset(&r, 0x5A, sizeof r);  // a reused block: every default must be written
  // Only the signature is cleared. Every other byte keeps the fill, so each check below tells a
  // written default from a leftover.
  r.signature = 0;
  ASSERT_EQ(JTAXLib_Open(&r), JTAX_OK);
  for (const Default& d : kDefaults) {
    EXPECT_EQ(rawField(r, d.offset, d.width, d.isSigned), d.value) << "offset " << d.offset;
  }
  const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
  // Texts and the sender block start out empty.
  for (std::size_t i : {32u, 72u, 114u, 182u}) {
    // The blocks at 32, 72 and 182 are 40 bytes long; the one at 114 is 64.
    const std::size_t n = i == 114 ? 64 : 40;
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(b[i + k], 0) << "offset " << i + k;
  }
  // The version-2 tag is the text "  M2".
  EXPECT_EQ(std::memcmp(b + 308, "  M2", 4), 0);
  // Reserved slots the defaults do not cover keep what the caller had.
  for (std::size_t i : {10u, 238u, 286u, 294u, 306u}) EXPECT_EQ(b[i], 0x5A) << "offset " << i;
}

TEST(JobAttrRecord, OpenRefusesVersionOneTagAndWritesNothing) {
  JobAttrRecordM2 r{};
  std::memcpy(&r.signature, "  M1", 4);
  r.dateMode = 77;
  // Copied before the call so a byte-for-byte compare proves Open changed nothing, including the
  // planted dateMode.
  const JobAttrRecordM2 before = r;
  EXPECT_EQ(JTAXLib_Open(&r), JTAX_ERR_OTHER_VERSION);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(JobAttrRecord, OpenAcceptsOldVersionTwoTagAndReopensClosedRecord) {
  JobAttrRecordM2 r = openRecord();
  // Opening again writes the defaults again, so the 3 set here goes back to 1.
  r.dateMode = 3;
  EXPECT_EQ(JTAXLib_Open(&r), JTAX_OK);  // an old tag is accepted
  EXPECT_EQ(r.dateMode, 1);
  ASSERT_EQ(JTAXLib_Close(&r), JTAX_OK);
  EXPECT_EQ(JTAXLib_Open(&r), JTAX_OK);
  EXPECT_EQ(std::memcmp(&r.signature, "  M2", 4), 0);
}

TEST(JobAttrRecord, CloseMarksClosedAndSecondCloseFails) {
  JobAttrRecordM2 r = openRecord();
  EXPECT_EQ(JTAXLib_Close(&r), JTAX_OK);
  // Close writes an all-ones signature, and the second Close no longer finds an open tag.
  EXPECT_EQ(r.signature, 0xFFFFFFFFu);
  EXPECT_EQ(JTAXLib_Close(&r), JTAX_ERR_NOT_OPEN);
}

// ---- argument checks of every operation ---------------------------------

struct Env {
  // Open and valid, for the cases that must get past the record checks.
  JobAttrRecordM2 record = openRecord();
  JobAttrRecordM2 m1{};
  JobAttrRecordM2 closed{};
  JobAttrRecordM2 unopened{};  // zero-filled, never opened
  // Output area; each case fills it with 0xEE first, so any write shows.
  std::array<std::uint8_t, 4096> buffer{};
  // Capacity in and size out. It starts at 0, so a case that leaves it alone makes a size query.
  std::uint32_t size = 0;
  std::array<std::uint8_t, 100> payload{};
  // Points into payload and is passed by address to GetData.
  const std::uint8_t* data = payload.data();
  // The test demands this stays 100 after any refused call.
  std::uint32_t dataSize = 100;
  // In/out capacity for ToUnicode, which takes a signed size.
  std::int32_t outSize = 0;
  Env() {
    std::memcpy(&m1.signature, "  M1", 4);
    // Closed through the library so its signature is whatever Close writes, not a hand-made value.
    closed = openRecord();
    EXPECT_EQ(JTAXLib_Close(&closed), JTAX_OK);
  }
};

struct ArgCase {
  const char* name;
  int expected;
  std::function<int(Env&)> call;
  // For example, 219 for the header size query and 61 for the trailer one.
  std::int64_t expectedSize = -1;  // checked against Env::size when not -1
};

// Codes are given as numbers. Where a size follows the call, it is what env.size must hold
// afterwards.
const ArgCase kArgCases[] = {
    {"Open null", 104, [](Env&) { return JTAXLib_Open(nullptr); }},
    {"Close null", 104, [](Env&) { return JTAXLib_Close(nullptr); }},
    {"Close version-1", 101, [](Env& e) { return JTAXLib_Close(&e.m1); }},
    {"Header null record", 104,
     [](Env& e) { return JTAXLib_CreateHeader(nullptr, e.buffer.data(), &e.size); }},
    {"Header null size", 104,
     [](Env& e) { return JTAXLib_CreateHeader(&e.record, e.buffer.data(), nullptr); }},
    {"Header capacity without buffer", 104,
     [](Env& e) {
       // A non-zero capacity with no buffer is refused, and the capacity stays at 100.
       e.size = 100;
       return JTAXLib_CreateHeader(&e.record, nullptr, &e.size);
     },
     100},
    {"Header capacity 0 is a size query", 103,
     [](Env& e) { return JTAXLib_CreateHeader(&e.record, nullptr, &e.size); }, 219},
    {"Header capacity 0 with buffer", 103,
     [](Env& e) { return JTAXLib_CreateHeader(&e.record, e.buffer.data(), &e.size); }, 219},
    {"Header version-1 tag", 105,
     [](Env& e) { return JTAXLib_CreateHeader(&e.m1, nullptr, &e.size); }, 0},
    {"Header closed", 101,
     [](Env& e) { return JTAXLib_CreateHeader(&e.closed, nullptr, &e.size); }, 0},
    {"Header unopened", 101,
     [](Env& e) { return JTAXLib_CreateHeader(&e.unopened, nullptr, &e.size); }, 0},
    {"Trailer unopened", 101,
     [](Env& e) { return JTAXLib_CreateTrailer(&e.unopened, nullptr, &e.size); }, 0},
    {"GetData unopened", 101,
     [](Env& e) {
       // Preset so the expectedSize check proves that a refused GetData leaves the size as it was.
       e.size = 65555;
       return JTAXLib_GetData(&e.unopened, &e.data, &e.dataSize, e.buffer.data(), &e.size, 1);
     },
     65555},
    {"Close unopened", 101, [](Env& e) { return JTAXLib_Close(&e.unopened); }},
    {"Trailer null record", 104,
     [](Env& e) { return JTAXLib_CreateTrailer(nullptr, e.buffer.data(), &e.size); }},
    {"Trailer null size", 104,
     [](Env& e) { return JTAXLib_CreateTrailer(&e.record, e.buffer.data(), nullptr); }},
    {"Trailer capacity without buffer", 104,
     [](Env& e) {
       e.size = 1;
       return JTAXLib_CreateTrailer(&e.record, nullptr, &e.size);
     },
     1},
    {"Trailer capacity 0 is a size query", 103,
     [](Env& e) { return JTAXLib_CreateTrailer(&e.record, nullptr, &e.size); }, 61},
    {"Trailer version-1 tag", 105,
     [](Env& e) { return JTAXLib_CreateTrailer(&e.m1, nullptr, &e.size); }, 0},
    {"Trailer closed", 101,
     [](Env& e) { return JTAXLib_CreateTrailer(&e.closed, nullptr, &e.size); }, 0},
    {"GetData null record", 104,
     [](Env& e) {
       e.size = 65555;
       return JTAXLib_GetData(nullptr, &e.data, &e.dataSize, e.buffer.data(), &e.size, 1);
     }},
    {"GetData version-1 tag", 101,
     [](Env& e) {
       // Unlike the header and the trailer, GetData answers a version-1 tag with the same code as
       // a closed or unopened record.
       e.size = 65555;
       return JTAXLib_GetData(&e.m1, &e.data, &e.dataSize, e.buffer.data(), &e.size, 1);
     }},
    {"GetData closed", 101,
     [](Env& e) {
       e.size = 65555;
       return JTAXLib_GetData(&e.closed, &e.data, &e.dataSize, e.buffer.data(), &e.size, 1);
     }},
    {"GetData null packet size", 104,
     [](Env& e) {
       return JTAXLib_GetData(&e.record, &e.data, &e.dataSize, e.buffer.data(), nullptr, 1);
     }},
    {"GetData capacity 0 is a size query", 103,
     [](Env& e) { return JTAXLib_GetData(&e.record, nullptr, nullptr, nullptr, &e.size, 1); },
     65555},
    {"GetData null data pointer", 104,
     [](Env& e) {
       e.size = 4096;
       return JTAXLib_GetData(&e.record, nullptr, &e.dataSize, e.buffer.data(), &e.size, 1);
     }},
    {"GetData null data with bytes unread", 104,
     [](Env& e) {
       e.size = 4096;
       // The pointer to the data pointer is valid, but the data pointer is null while dataSize
       // still says 100 bytes.
       e.data = nullptr;
       return JTAXLib_GetData(&e.record, &e.data, &e.dataSize, e.buffer.data(), &e.size, 1);
     }},
    {"GetData null data size", 104,
     [](Env& e) {
       e.size = 4096;
       return JTAXLib_GetData(&e.record, &e.data, nullptr, e.buffer.data(), &e.size, 1);
     }},
    {"GetData null packet", 104,
     [](Env& e) {
       e.size = 4096;
       return JTAXLib_GetData(&e.record, &e.data, &e.dataSize, nullptr, &e.size, 1);
     }},
    {"GetData capacity 21", 103,
     [](Env& e) {
       // 21 bytes hold a 20-byte head and a lead byte but no data, so the call is refused.
       e.size = 21;
       return JTAXLib_GetData(&e.record, &e.data, &e.dataSize, e.buffer.data(), &e.size, 1);
     },
     65555},
    {"GetData capacity 22 carries one byte", 9001,
     [](Env& e) {
       // 22 bytes fit head, lead byte and one data byte, so one byte is sent and the size becomes
       // 22.
       e.size = 22;
       return JTAXLib_GetData(&e.record, &e.data, &e.dataSize, e.buffer.data(), &e.size, 1);
     },
     22},
    {"ToUnicode null text", 104,
     [](Env& e) { return JTAXLib_ToUnicode(1, nullptr, e.buffer.data(), &e.outSize); }},
    {"ToUnicode null size", 104,
     [](Env& e) { return JTAXLib_ToUnicode(1, "A", e.buffer.data(), nullptr); }},
    {"ToUnicode capacity without buffer", 104,
     [](Env& e) {
       e.outSize = 8;
       return JTAXLib_ToUnicode(1, "A", nullptr, &e.outSize);
     }},
    {"ToUnicode text and out the same", 2001,
     [](Env& e) {
       e.outSize = 8;
       // text and out are the same array, so the output would overwrite its input.
       char text[8] = "A";
       return JTAXLib_ToUnicode(1, text, reinterpret_cast<std::uint8_t*>(text), &e.outSize);
     }},
    {"ToUnicode negative capacity", 103,
     [](Env& e) {
       e.outSize = -5;
       const int rc = JTAXLib_ToUnicode(1, "A", e.buffer.data(), &e.outSize);
       // Turns any change to outSize into a return of -1, so the code check also covers the size.
       return e.outSize == -5 ? rc : -1;  // the size stays as it was
     }},
};

class ArgumentCheck : public JobAttrTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentCheck, GivesItsCode) {
  const ArgCase& c = GetParam();
  // A fresh Env per case, so state that one case changes does not reach the next.
  Env env;
  env.buffer.fill(0xEE);
  EXPECT_EQ(c.call(env), c.expected);
  if (c.expectedSize >= 0) {
    EXPECT_EQ(env.size, static_cast<std::uint32_t>(c.expectedSize));
  }
  // Only refused calls are held to this, since an OK or more-data result may legitimately write.
  if (c.expected != JTAX_OK && c.expected != JTAX_MORE_DATA) {
    // A refused call writes nothing into the caller's buffer.
    for (std::uint8_t b : env.buffer) ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(env.dataSize, 100u);
  }
}

// caseName names each instance after its case, so a failure shows which call it was.
INSTANTIATE_TEST_SUITE_P(AllOperations, ArgumentCheck, ::testing::ValuesIn(kArgCases),
                         caseName<ArgCase>);

// ---- validation -----------------------------------------------------------

// UCS-2 big-endian text of n units 'A', then zero bytes.
void setUcs2(char (&field)[40], int units) {
  // Each unit is big-endian, so 'A' goes in the odd byte and the even byte stays zero. The loop
  // guard stops at 20 units, where the field is full with no zero unit.
  std::memset(field, 0, sizeof field);
  for (int i = 0; i < units && 2 * i + 1 < 40; ++i) field[2 * i + 1] = 'A';
}

struct ValidationCase {
  const char* name;
  std::function<void(JobAttrRecordM2&)> fill;
  int expected;
};

// By the cases below, 32 bytes is the longest text accepted, 33 the shortest refused, and 40 fills
// the field with no NUL.
const std::string k32(32, 'n');
const std::string k33(33, 'n');
const std::string k40(40, 'n');

// Each case changes an open record and names the code CreateHeader must give; 0 means accepted.
// The accepted dates run from 1970-01-02 00:00:00 to 2036-02-07 00:00:00, both included, and the
// day is judged before the month, as day 32 in month 13 shows.
const ValidationCase kValidation[] = {
    {"fresh record", [](JobAttrRecordM2&) {}, 0},
    {"name 32 bytes", [](JobAttrRecordM2& r) { setText(r.jobName, k32); }, 0},
    {"name 33 bytes", [](JobAttrRecordM2& r) { setText(r.jobName, k33); }, 1001},
    {"name 40 bytes without NUL", [](JobAttrRecordM2& r) { setText(r.jobName, k40); }, 1001},
    {"owner 32 bytes", [](JobAttrRecordM2& r) { setText(r.jobOwner, k32); }, 0},
    {"owner 33 bytes", [](JobAttrRecordM2& r) { setText(r.jobOwner, k33); }, 1002},
    {"owner 40 bytes without NUL", [](JobAttrRecordM2& r) { setText(r.jobOwner, k40); }, 1002},
    {"document 32 bytes", [](JobAttrRecordM2& r) { setText(r.docName, k32); }, 0},
    {"document 33 bytes", [](JobAttrRecordM2& r) { setText(r.docName, k33); }, 1004},
    {"document 40 bytes without NUL", [](JobAttrRecordM2& r) { setText(r.docName, k40); }, 1004},
    {"UCS-2 name 16 units",
     [](JobAttrRecordM2& r) {
       // Charset 1000 makes the name UCS-2. The owner case below sets the same field, so it also
       // governs the owner, while the document has its own.
       r.nameCharset = 1000;
       setUcs2(r.jobName, 16);
     },
     0},
    {"UCS-2 name 17 units",
     [](JobAttrRecordM2& r) {
       r.nameCharset = 1000;
       setUcs2(r.jobName, 17);
     },
     1001},
    {"UCS-2 name without zero unit",
     [](JobAttrRecordM2& r) {
       r.nameCharset = 1000;
       setUcs2(r.jobName, 20);
     },
     1001},
    {"UCS-2 zero unit needs an even offset",
     [](JobAttrRecordM2& r) {
       // Units 0x0100 repeated: zero bytes only at odd offsets, so no zero unit.
       r.nameCharset = 1000;
       for (int i = 0; i < 40; ++i) r.jobName[i] = (i % 2 == 0) ? 1 : 0;
     },
     1001},
    {"UCS-2 owner 17 units",
     [](JobAttrRecordM2& r) {
       r.nameCharset = 1000;
       setUcs2(r.jobOwner, 17);
     },
     1002},
    {"UCS-2 document 17 units",
     [](JobAttrRecordM2& r) {
       r.docCharset = 1000;
       setUcs2(r.docName, 17);
     },
     1004},
    {"UCS-2 name ends at its first zero unit",
     [](JobAttrRecordM2& r) {
       r.nameCharset = 1000;
       // Units 0-2 hold 'A' and unit 3 at bytes 6-7 is zero, so the 'x' filler after it is never
       // counted.
       setUcs2(r.jobName, 3);
       for (int i = 8; i < 40; ++i) r.jobName[i] = 'x';
     },
     0},
    {"first failing check wins",
     [](JobAttrRecordM2& r) {
       // The owner check (1002) runs before the count-mode check (1005), so only the owner code
       // comes back.
       setText(r.jobOwner, k33);
       r.countMode = 0;
     },
     1002},
    {"countMode 0", [](JobAttrRecordM2& r) { r.countMode = 0; }, 1005},
    {"countMode 3", [](JobAttrRecordM2& r) { r.countMode = 3; }, 1005},
    {"countMode 2", [](JobAttrRecordM2& r) { r.countMode = 2; }, 0},
    {"box count 1",
     [](JobAttrRecordM2& r) {
       // With kind 3, only a count of 1 passes; kind 0 still refuses 65535, while the open
       // record's own kind ignores a count of 9.
       r.boxListKind = 3;
       r.boxListCount = 1;
     },
     0},
    {"box count 2",
     [](JobAttrRecordM2& r) {
       r.boxListKind = 3;
       r.boxListCount = 2;
     },
     1006},
    {"box count 6",
     [](JobAttrRecordM2& r) {
       r.boxListKind = 3;
       r.boxListCount = 6;
     },
     1006},
    {"box count 65535",
     [](JobAttrRecordM2& r) {
       r.boxListKind = 0;
       r.boxListCount = 65535;
     },
     1006},
    {"box count unused without box list", [](JobAttrRecordM2& r) { r.boxListCount = 9; }, 0},
    {"dateMode 0", [](JobAttrRecordM2& r) { r.dateMode = 0; }, 1011},
    {"dateMode 4", [](JobAttrRecordM2& r) { r.dateMode = 4; }, 1011},
    {"dateMode -1 ignores the fields",
     [](JobAttrRecordM2& r) {
       // Every field is out of range, yet modes -1 and 1 accept the record, so those modes skip
       // the date checks.
       setDate(r, 1800, 14, 40, 25, 61, 61);
       r.dateMode = -1;
     },
     0},
    {"dateMode 1 ignores the fields",
     [](JobAttrRecordM2& r) {
       setDate(r, 1800, 14, 40, 25, 61, 61);
       r.dateMode = 1;
     },
     0},
    {"2036-02-07 00:00:00", [](JobAttrRecordM2& r) { setDate(r, 2036, 2, 7, 0, 0, 0); }, 0},
    {"2036-02-07 00:00:01", [](JobAttrRecordM2& r) { setDate(r, 2036, 2, 7, 0, 0, 1); }, 1014},
    {"2036-02-07 01:00:00", [](JobAttrRecordM2& r) { setDate(r, 2036, 2, 7, 1, 0, 0); }, 1014},
    {"2036-02-08", [](JobAttrRecordM2& r) { setDate(r, 2036, 2, 8, 0, 0, 0); }, 1014},
    {"2036-03-01", [](JobAttrRecordM2& r) { setDate(r, 2036, 3, 1, 0, 0, 0); }, 1014},
    {"2036-01-31 23:59:59", [](JobAttrRecordM2& r) { setDate(r, 2036, 1, 31, 23, 59, 59); }, 0},
    {"2037-01-01", [](JobAttrRecordM2& r) { setDate(r, 2037, 1, 1, 0, 0, 0); }, 1014},
    {"1969-12-31", [](JobAttrRecordM2& r) { setDate(r, 1969, 12, 31, 0, 0, 0); }, 1014},
    {"1970-01-01 23:59:59", [](JobAttrRecordM2& r) { setDate(r, 1970, 1, 1, 23, 59, 59); }, 1014},
    {"1970-01-02 00:00:00", [](JobAttrRecordM2& r) { setDate(r, 1970, 1, 2, 0, 0, 0); }, 0},
    {"2000-02-29 (leap century)", [](JobAttrRecordM2& r) { setDate(r, 2000, 2, 29, 0, 0, 0); }, 0},
    {"2024-02-29", [](JobAttrRecordM2& r) { setDate(r, 2024, 2, 29, 0, 0, 0); }, 0},
    {"2023-02-29", [](JobAttrRecordM2& r) { setDate(r, 2023, 2, 29, 0, 0, 0); }, 1012},
    {"2024-02-30", [](JobAttrRecordM2& r) { setDate(r, 2024, 2, 30, 0, 0, 0); }, 1012},
    {"2023-04-31", [](JobAttrRecordM2& r) { setDate(r, 2023, 4, 31, 0, 0, 0); }, 1012},
    {"2023-11-31", [](JobAttrRecordM2& r) { setDate(r, 2023, 11, 31, 0, 0, 0); }, 1012},
    {"2023-12-31", [](JobAttrRecordM2& r) { setDate(r, 2023, 12, 31, 0, 0, 0); }, 0},
    {"day 0", [](JobAttrRecordM2& r) { setDate(r, 2023, 5, 0, 0, 0, 0); }, 1012},
    {"day 32 before month 13", [](JobAttrRecordM2& r) { setDate(r, 2023, 13, 32, 0, 0, 0); }, 1012},
    {"month 0", [](JobAttrRecordM2& r) { setDate(r, 2023, 0, 1, 0, 0, 0); }, 1013},
    {"month 13", [](JobAttrRecordM2& r) { setDate(r, 2023, 13, 1, 0, 0, 0); }, 1013},
    {"hour 24", [](JobAttrRecordM2& r) { setDate(r, 2023, 5, 1, 24, 0, 0); }, 1015},
    {"minute 60", [](JobAttrRecordM2& r) { setDate(r, 2023, 5, 1, 23, 60, 0); }, 1016},
    {"second 60", [](JobAttrRecordM2& r) { setDate(r, 2023, 5, 1, 23, 59, 60); }, 1017},
    {"mode 3 validates the same way",
     [](JobAttrRecordM2& r) {
       // Mode 3 checks the fields like the plain date cases, so 29 February in a common year gives
       // 1012.
       setDate(r, 2023, 2, 29, 0, 0, 0);
       r.dateMode = 3;
     },
     1012},
};

class Validation : public JobAttrTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, HeaderAnswersTheFirstFailingCheck) {
  JobAttrRecordM2 r = openRecord();
  GetParam().fill(r);
  std::array<std::uint8_t, 1024> buffer;
  buffer.fill(0xEE);
  // The full capacity; a refused call must hand back this same value.
  std::uint32_t size = buffer.size();
  const int rc = JTAXLib_CreateHeader(&r, buffer.data(), &size);
  EXPECT_EQ(rc, GetParam().expected);
  if (rc != JTAX_OK) {
    // A refused record leaves the buffer and the size as they were.
    EXPECT_EQ(size, buffer.size());
    for (std::uint8_t b : buffer) ASSERT_EQ(b, 0xEE);
  } else {
    // An accepted header must split into well-formed packets over exactly size bytes, so size now
    // holds the length written.
    EXPECT_TRUE(decodePackets({buffer.data(), size}).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, Validation, ::testing::ValuesIn(kValidation),
                         caseName<ValidationCase>);

TEST(JobAttrRecord, TrailerChecksOnlyTheCountMode) {
  JobAttrRecordM2 r = openRecord();
  // A 40-byte name with no NUL and a dateMode of 9 would both fail the header, yet the trailer
  // size query below still answers normally.
  setText(r.jobName, k40);
  r.dateMode = 9;
  std::uint32_t size = 0;
  EXPECT_EQ(JTAXLib_CreateTrailer(&r, nullptr, &size), JTAX_ERR_BUFFER_SMALL);
  // Only the count mode changes the trailer's answer, and when it does the size stays 0 instead of
  // becoming the trailer length.
  for (std::int16_t bad : {0, 3}) {
    r.countMode = bad;
    size = 0;
    EXPECT_EQ(JTAXLib_CreateTrailer(&r, nullptr, &size), JTAX_ERR_COUNT_MODE);
    EXPECT_EQ(size, 0u);
  }
}

}  // namespace
}  // namespace jobattr_test
