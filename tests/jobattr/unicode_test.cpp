// Multibyte text to big-endian UTF-16 for the UCS-2 record fields.
#include "fixtures.h"

#include <array>

namespace jobattr_test {
namespace {

// Result of one call: rc starts at -1, size goes in as the capacity and comes back as the reported
// size, and out holds only the bytes counted as written on success.
struct Conversion {
  int rc = -1;
  std::int32_t size = 0;
  Bytes out;
};

Conversion convert(int selector, const char* text, std::int32_t capacity = 64) {
  Conversion c;
  std::array<std::uint8_t, 64> buffer;
  // The 0xEE fill marks untouched bytes, so the loop below can catch any write past the reported
  // size.
  buffer.fill(0xEE);
  c.size = capacity;
  c.rc = JTAXLib_ToUnicode(selector, text, buffer.data(), &c.size);
  // On failure nothing counts as written, so the whole buffer must still hold 0xEE.
  const std::size_t written = c.rc == JTAX_OK ? static_cast<std::size_t>(c.size) : 0;
  c.out.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
  // Nothing past the converted text is touched.
  for (std::size_t i = written; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
  return c;
}

struct CodePageCase {
  const char* name;
  UINT ansiCodePage;
  int selector;
  const char* text;
  int expectedRc;
  std::string expectedHex;
};

// Each case sets the ANSI code page, then converts with the selector; expectedHex is big-endian
// UTF-16, so "A" shows as "00 41". Cases expecting a nonzero rc check the size instead of the
// output.
const CodePageCase kCodePages[] = {
    {"selector 1 uses the ANSI code page", 1252, 1, "A\xE9\x80", 0, "00 41 00 E9 20 AC"},
    {"selector 1 with ANSI 949", 949, 1, "\xB0\xA1", 0, "AC 00"},
    {"selector 936", 1252, 936, "\xC4\xE3\xBA\xC3", 0, "4F 60 59 7D"},
    {"selector 949", 1252, 949, "A\xB0\xA1", 0, "00 41 AC 00"},
    {"selector 1251", 1252, 1251, "\xC0\xFF", 0, "04 10 04 4F"},
    {"other selector falls back to ANSI 932", 932, 0, "\x82\xA0", 0, "30 42"},
    {"932 is not a selector of its own", 1251, 932, "\xC0", 0, "04 10"},
    {"lone trailing lead byte in 936", 1252, 936, "A\x81", 2002, ""},
    {"lone trailing lead byte in 949", 1252, 949, "\xB0", 2002, ""},
    {"lone trailing lead byte in ANSI 932", 932, 1, "AB\x82", 2002, ""},
    {"UTF-8 ANSI code page refuses the precomposed flag", 65001, 1, "A", 2003, ""},
};

class CodePages : public JobAttrTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(CodePages, ConvertOrRefuse) {
  const CodePageCase& c = GetParam();
  // A code page that cannot be set stops the case before any conversion.
  ASSERT_TRUE(zvwin::SetAnsiCodePage(c.ansiCodePage));
  const Conversion r = convert(c.selector, c.text);
  EXPECT_EQ(r.rc, c.expectedRc);
  if (c.expectedRc == JTAX_OK) {
    EXPECT_EQ(hex(r.out), c.expectedHex);
  } else {
    EXPECT_EQ(r.size, 64);  // a failed conversion leaves the size alone
  }
}

INSTANTIATE_TEST_SUITE_P(Selectors, CodePages, ::testing::ValuesIn(kCodePages),
                         caseName<CodePageCase>);

// "AB" needs 4 bytes, two UTF-16 units. A capacity of 3 or 0, or a null buffer, fails and sets
// size to that 4.
TEST_F(JobAttrTest, CapacityDecidesBetweenTextAndSize) {
  Conversion c = convert(1, "AB", 4);
  EXPECT_EQ(c.rc, JTAX_OK);
  EXPECT_EQ(c.size, 4);
  EXPECT_EQ(hex(c.out), "00 41 00 42");

  c = convert(1, "AB", 3);
  EXPECT_EQ(c.rc, JTAX_ERR_BUFFER_SMALL);
  EXPECT_EQ(c.size, 4);

  c = convert(1, "AB", 0);
  EXPECT_EQ(c.rc, JTAX_ERR_BUFFER_SMALL);
  EXPECT_EQ(c.size, 4);

  std::int32_t size = 0;
  EXPECT_EQ(JTAXLib_ToUnicode(1, "AB", nullptr, &size), JTAX_ERR_BUFFER_SMALL);
  EXPECT_EQ(size, 4);
}

TEST_F(JobAttrTest, EmptyTextHasLengthZero) {
  // Zero capacity fails even for empty text that needs zero bytes; a nonzero capacity succeeds
  // with nothing written.
  Conversion c = convert(1, "", 0);
  EXPECT_EQ(c.rc, JTAX_ERR_BUFFER_SMALL);
  EXPECT_EQ(c.size, 0);
  c = convert(1, "", 10);
  EXPECT_EQ(c.rc, JTAX_OK);
  EXPECT_EQ(c.size, 0);
  EXPECT_TRUE(c.out.empty());
}

TEST_F(JobAttrTest, ConvertedNameFillsARecordField) {
  // The way the UCS-2 builds fill a name: convert, copy at most 32 bytes.
  ASSERT_TRUE(zvwin::SetAnsiCodePage(936));
  std::string name;
  for (int i = 0; i < 20; ++i) name += "\xC4\xE3";  // 20 characters, 40 bytes as UCS-2
  std::array<std::uint8_t, 1024> buffer{};
  // Each two-byte 936 character becomes one two-byte UTF-16 unit, so 40 input bytes need exactly
  // 40 output bytes here.
  std::int32_t size = static_cast<std::int32_t>(name.size() * 2);
  ASSERT_EQ(JTAXLib_ToUnicode(1, name.c_str(), buffer.data(), &size), JTAX_OK);
  EXPECT_EQ(size, 40);
  JobAttrRecordM2 r = openRecord();
  r.nameCharset = kJobAttrCharsetUcs2;
  // Only the first 32 bytes (16 of the 20 characters) fit the field; the rest are dropped.
  std::memcpy(r.jobName, buffer.data(), 32);
  const auto info = jobInfo(r);
  ASSERT_FALSE(info.empty());
  const auto text = readCountedText(info[0].data);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->charset, 1000);
  // The counted text read back is exactly those 32 copied bytes.
  EXPECT_EQ(text->text, Bytes(buffer.begin(), buffer.begin() + 32));
}

}  // namespace
}  // namespace jobattr_test
