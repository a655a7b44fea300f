/*
 * Checks the zvwin printf-style formatters FormatW, for UTF-16, and FormatA, for narrow text,
 * together with the fixed-buffer wrappers swprintf_s, _snwprintf_s and sprintf_s. The tests fix
 * the Windows meaning of the string conversions, where %s follows the width of the format and %S
 * takes the other width, and conversion of that other width through the ANSI code page. They also
 * cover flags, widths, precisions, integer size prefixes, independence from the C locale, and
 * truncation that returns -1 and still leaves a terminated prefix. ResetForTests runs before and
 * after every test, so the code page changed in one of them does not reach the others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "comma_locale.h"
#include "zvwin/control.h"
#include "zvwin/format.h"

namespace {

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override { zvwin::ResetForTests(); }
  void TearDown() override { zvwin::ResetForTests(); }
};

TEST_F(FormatTest, StringsFollowTheWindowsMeaning) {
  // In FormatW, %s, %ls and %ws all take a wide argument, while %S and %hs take a narrow one.
  EXPECT_EQ(zvwin::FormatW(u"[%s]", u"wide"), u"[wide]");
  EXPECT_EQ(zvwin::FormatW(u"[%ls]", u"wide"), u"[wide]");
  EXPECT_EQ(zvwin::FormatW(u"[%ws]", u"wide"), u"[wide]");
  EXPECT_EQ(zvwin::FormatW(u"[%S]", "narrow"), u"[narrow]");
  EXPECT_EQ(zvwin::FormatW(u"[%hs]", "narrow"), u"[narrow]");
  // In FormatA the roles flip: %s and %hs read narrow text, and %S and %ls read wide text.
  EXPECT_EQ(zvwin::FormatA("[%s]", "narrow"), "[narrow]");
  EXPECT_EQ(zvwin::FormatA("[%hs]", "narrow"), "[narrow]");
  EXPECT_EQ(zvwin::FormatA("[%S]", u"wide"), "[wide]");
  EXPECT_EQ(zvwin::FormatA("[%ls]", u"wide"), "[wide]");
  EXPECT_EQ(zvwin::FormatW(u"%s%s", u"2.10", u" - CLIP DB"), u"2.10 - CLIP DB");
  // A null string argument prints as (null) instead of being read.
  EXPECT_EQ(zvwin::FormatW(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  EXPECT_EQ(zvwin::FormatA("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST_F(FormatTest, OtherWidthTextConvertsThroughTheAnsiCodePage) {
  // With the default code page, the conversion runs both ways and each character takes one byte.
  EXPECT_EQ(zvwin::FormatA("%S", u"Größe"), "Gr\xf6\xdf" "e");
  EXPECT_EQ(zvwin::FormatW(u"%S", "Gr\xf6\xdf" "e"), u"Größe");
  // SetAnsiCodePage answers true when it accepts the page; after that the same conversions produce
  // two bytes for each of these two characters.
  ASSERT_TRUE(zvwin::SetAnsiCodePage(932));
  EXPECT_EQ(zvwin::FormatA("%ls", u"日本"), "\x93\xfa\x96\x7b");
  EXPECT_EQ(zvwin::FormatW(u"%hs", "\x93\xfa\x96\x7b"), u"日本");
}

TEST_F(FormatTest, WideTable) {
  struct Case {
    std::u16string expected;
    std::u16string actual;
  };
  // A negative * width left-justifies, so -5 pads on the right. %u of -1 prints the 32-bit value,
  // and %hd of 70000 keeps the low 16 bits (70000 - 65536 = 4464). %I64d and %llu take 64-bit
  // arguments and %Iu takes a size_t. %p prints 16 upper-case hex digits, and an unknown %y or a
  // trailing % is copied through unchanged.
  const Case cases[] = {
      {u"  abc", zvwin::FormatW(u"%5s", u"abc")},
      {u"abc  |", zvwin::FormatW(u"%-5s|", u"abc")},
      {u"ab", zvwin::FormatW(u"%.2s", u"abc")},
      {u"   ab", zvwin::FormatW(u"%*.*s", 5, 2, u"abc")},
      {u"ab   |", zvwin::FormatW(u"%*s|", -5, u"ab")},
      {u"-5", zvwin::FormatW(u"%d", -5)},
      {u"+7", zvwin::FormatW(u"%+d", 7)},
      {u"00042", zvwin::FormatW(u"%05d", 42)},
      {u"   42", zvwin::FormatW(u"%*d", 5, 42)},
      {u"42   |", zvwin::FormatW(u"%-5i|", 42)},
      {u"ff FF 0xff 17", zvwin::FormatW(u"%x %X %#x %o", 255, 255, 255, 15)},
      {u"4294967295", zvwin::FormatW(u"%u", -1)},
      {u"-9223372036854775808", zvwin::FormatW(u"%I64d", INT64_MIN)},
      {u"18446744073709551615", zvwin::FormatW(u"%llu", UINT64_MAX)},
      {u"4464", zvwin::FormatW(u"%hd", 70000)},
      {u"-1", zvwin::FormatW(u"%ld", static_cast<std::int32_t>(-1))},
      {u"4294967295", zvwin::FormatW(u"%lu", static_cast<std::uint32_t>(0xFFFFFFFFu))},
      {u"123456789012", zvwin::FormatW(u"%Iu", static_cast<std::size_t>(123456789012ull))},
      {u"1.500000", zvwin::FormatW(u"%f", 1.5)},
      {u"3.14", zvwin::FormatW(u"%.2f", 3.14159)},
      {u"     3.142", zvwin::FormatW(u"%10.3f", 3.14159)},
      {u"1.234568e+04", zvwin::FormatW(u"%e", 12345.678)},
      {u"1.2E+04", zvwin::FormatW(u"%.1E", 12345.678)},
      {u"0.0001 1e-05", zvwin::FormatW(u"%g %g", 0.0001, 0.00001)},
      {u"é", zvwin::FormatW(u"%c", u'é')},
      {u"x", zvwin::FormatW(u"%C", 'x')},
      {u"100%", zvwin::FormatW(u"%d%%", 100)},
      {u"%y", zvwin::FormatW(u"%y")},
      {u"00000000000000FF", zvwin::FormatW(u"%p", reinterpret_cast<void*>(0xFF))},
      {u"end %", zvwin::FormatW(u"end %")},
  };
  // The expected text is printed as UTF-8 alongside any failure.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << zvwin::ToUtf8(c.expected);
}

TEST_F(FormatTest, NarrowTable) {
  // In FormatA, %C takes a wide character and converts it through the code page, and %05d of -12
  // puts the sign before the zero padding.
  const std::pair<std::string, std::string> cases[] = {
      {"PS1;", zvwin::FormatA("PS%d;", 1)},
      {"PW0.350;", zvwin::FormatA("PW%.3f;", 0.35)},
      {"x", zvwin::FormatA("%c", 'x')},
      {"\xe9", zvwin::FormatA("%C", u'é')},
      {"-0012", zvwin::FormatA("%05d", -12)},
      {"1e+100", zvwin::FormatA("%g", 1e100)},
  };
  for (const auto& [expected, actual] : cases) EXPECT_EQ(actual, expected);
}

TEST_F(FormatTest, PrecisionBoundsReadingOfUnterminatedText) {
  // Neither array has a terminator, so the precisions 3 and 2 must stop the read at the end of
  // each array.
  const char16_t wide[3] = {u'a', u'b', u'c'};  // no terminator
  const char narrow[2] = {'x', 'y'};
  EXPECT_EQ(zvwin::FormatW(u"%.3s|%.2S", wide, narrow), u"abc|xy");
}

TEST_F(FormatTest, NumbersIgnoreTheProcessLocale) {
  // CommaLocale switches the process to a locale with a decimal comma; the test is skipped when no
  // such locale is installed.
  zvtest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no German locale available";
  char viaC[32];
  // The C library really formats with a comma here, so the results below show zvwin ignores the
  // locale.
  std::snprintf(viaC, sizeof viaC, "%.1f", 1.5);
  EXPECT_STREQ(viaC, "1,5");  // the locale is really in force
  const std::u16string wide = zvwin::FormatW(u"%.1f %g %e", 1.5, 2.5, 1000.0);
  const std::string narrow = zvwin::FormatA("%.3f %d", 1234.5, 1234567);
  comma.restore();
  // Both strings were formatted while the comma locale was in force, yet they use a point and no
  // digit grouping.
  EXPECT_EQ(wide, u"1.5 2.5 1.000000e+03");
  EXPECT_EQ(narrow, "1234.500 1234567");
}

TEST_F(FormatTest, BufferWrappersTruncateAndTerminate) {
  char16_t wide[6];
  // Size 6 holds five characters plus the terminator, and the answer is the count, 5.
  EXPECT_EQ(swprintf_s(wide, 6, u"%s", u"abcde"), 5);
  EXPECT_EQ(std::u16string(wide), u"abcde");
  // One character too many gives -1, and the buffer keeps the terminated five-character prefix.
  EXPECT_EQ(swprintf_s(wide, 6, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(wide), u"abcde");
  // A count of 3 leaves room for two digits and the terminator.
  EXPECT_EQ(_snwprintf_s(wide, 3, u"%d", 12345), -1);
  EXPECT_EQ(std::u16string(wide), u"12");
  // A cut never leaves half of a surrogate pair.
  EXPECT_EQ(swprintf_s(wide, 3, u"a%s", u"\U0001F600"), -1);
  // 'a', the two-unit pair and the terminator would need 4 units; with only 3, the pair is dropped
  // whole.
  EXPECT_EQ(std::u16string(wide), u"a");
  // A null buffer or a size of zero is refused with -1.
  EXPECT_EQ(swprintf_s(nullptr, 6, u"x"), -1);
  EXPECT_EQ(swprintf_s(wide, 0, u"x"), -1);

  char narrow[4];
  // Four bytes hold the three digits and the terminator.
  EXPECT_EQ(sprintf_s(narrow, sizeof narrow, "%d", 123), 3);
  EXPECT_STREQ(narrow, "123");
  EXPECT_EQ(sprintf_s(narrow, sizeof narrow, "%s", "12345"), -1);
  EXPECT_STREQ(narrow, "123");
}

}  // namespace
