/*
 * Checks MultiByteToWideChar and WideCharToMultiByte for code pages 932, 936, 949, 1251, 1252 and
 * UTF-8 against tables of texts and expected bytes, in both directions. Further tests cover size
 * queries, buffer errors, argument and flag errors, invalid input, default and best-fit
 * characters, the settable ANSI code page and the UTF-8 helpers. Expected bytes are written as hex
 * and turned into bytes by bytesFromHex, and toWide and toNarrow wrap the two-call protocol so
 * each case stays one line. The fixture resets the platform state around each test, so a code page
 * set in one test does not reach the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "zvwin/control.h"

namespace {

// Reads two hex digits per byte; the loop stops once fewer than two digits remain, so an odd last
// digit is ignored, e.g. "abc" gives one byte 0xAB.
std::string bytesFromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::u16string u16(const char8_t* text) {
  // char8_t text is passed to FromUtf8 reinterpreted as plain char bytes.
  return zvwin::FromUtf8(reinterpret_cast<const char*>(text));
}

// The two-call protocol as callers use it: size first, then the conversion.
std::u16string toWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  // With a null buffer the call returns the needed length. A result of 0 means failure, so the
  // string stays empty and the second call is skipped.
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  if (n > 0) {
    // The writing call must return the same length as the size query; EXPECT records a mismatch
    // without stopping the test.
    EXPECT_EQ(n, MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n));
  }
  return out;
}

std::string toNarrow(UINT cp, const std::u16string& text, DWORD flags = 0, BOOL* usedDefault = nullptr,
                     const char* defaultChar = nullptr) {
  // The default character and the flag pointer go to both calls, so the size query counts the same
  // substitutions the conversion makes.
  const int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    defaultChar, usedDefault);
  std::string out(static_cast<std::size_t>(n), '\0');
  if (n > 0) {
    EXPECT_EQ(n, WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n,
                                     defaultChar, usedDefault));
  }
  return out;
}

class CodePageTest : public ::testing::Test {
 protected:
  // Reset on both sides, so the ANSI code page and other state start at their defaults.
  void SetUp() override { zvwin::ResetForTests(); }
  void TearDown() override { zvwin::ResetForTests(); }
};

struct RoundTrip {
  UINT codePage;
  const char8_t* text;
  const char* bytes;  // hex, from the code page's published table
};

// The build texts of each language and the characters where code pages are
// known to differ between implementations.
constexpr RoundTrip kRoundTrips[] = {
    {932, u8"リソースＤＬＬが不明です: ZVHPGL9Res.dll",
     "838a835c815b83588263826b826b82aa957396be82c582b73a205a564850474c395265732e646c6c"},
    {932, u8"カスタムプロパティ ～＼①", "834a8358835e83808376838d837083658342208160815f8740"},
    {932, u8"\\~", "5c7e"},
    {932, u8"ⅰ≒∵", "fa4081e081e6"},
    {936, u8"自定义特性", "d7d4b6a8d2e5ccd8d0d4"},
    {936, u8"打印机 €", "b4f2d3a1bbfa2080"},
    {949, u8"사용자 특성", "bbe7bfebc0da20c6afbcba"},
    {1251, u8"Дополнительные свойства", "c4eeefeeebede8f2e5ebfcedfbe520f1e2eee9f1f2e2e0"},
    {1252, u8"Propriétés personnalisées", "50726f707269e974e97320706572736f6e6e616c6973e96573"},
    {1252, u8"Personalizza proprietà", "506572736f6e616c697a7a612070726f7072696574e0"},
    {1252, u8"Größe €‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ",
     "4772f6df65208082838485868788898a8b8c8e9192939495969798999a9b9c9e9f"},
    {65001, u8"Дж 日本 😀", "d094d0b620e697a5e69cac20f09f9880"},
};

// Each text must give exactly its bytes with no default character used, and the bytes must give
// the text back under the strict flag.
TEST_F(CodePageTest, RoundTripsRealTexts) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(::testing::Message() << "code page " << c.codePage << ": " << c.bytes);
    const std::string bytes = bytesFromHex(c.bytes);
    const std::u16string text = u16(c.text);
    BOOL usedDefault = TRUE;
    // A usedDefault pointer is passed only for non-UTF-8 pages, because CP_UTF8 rejects one (see
    // BadArgumentsAndFlags). It starts TRUE, so FALSE proves it was written.
    EXPECT_EQ(toNarrow(c.codePage, text, 0, c.codePage == CP_UTF8 ? nullptr : &usedDefault), bytes);
    if (c.codePage != CP_UTF8) {
      EXPECT_FALSE(usedDefault);
    }
    EXPECT_EQ(toWide(c.codePage, bytes, MB_ERR_INVALID_CHARS), text);
  }
}

struct ByteCase {
  UINT codePage;
  const char* bytes;
  char16_t ch;
};

// Bytes where the platform's tables and glibc's differ: the platform's answer
// is expected, in both directions.
constexpr ByteCase kPlatformBytes[] = {
    {1252, "81", 0x0081}, {1252, "8d", 0x008D}, {1252, "8f", 0x008F}, {1252, "90", 0x0090},
    {1252, "9d", 0x009D}, {1251, "98", 0x0098}, {932, "80", 0x0080},  {932, "a0", 0xF8F0},
    {932, "fd", 0xF8F1},  {932, "fe", 0xF8F2},  {932, "ff", 0xF8F3},  {936, "80", 0x20AC},
    {936, "ff", 0xF8F5},  {949, "80", 0x0080},  {949, "ff", 0xF8F7},
};

// Each byte must give its single character and come back with best fit turned off, so only an
// exact table entry can pass.
TEST_F(CodePageTest, PlatformMeaningOfBytesGlibcDiffersOn) {
  for (const ByteCase& c : kPlatformBytes) {
    SCOPED_TRACE(::testing::Message() << "code page " << c.codePage << " byte " << c.bytes);
    const std::string bytes = bytesFromHex(c.bytes);
    EXPECT_EQ(toWide(c.codePage, bytes, MB_ERR_INVALID_CHARS), std::u16string(1, c.ch));
    EXPECT_EQ(toNarrow(c.codePage, std::u16string(1, c.ch), WC_NO_BEST_FIT_CHARS), bytes);
  }
}

// The upper halves of the two Western pages, byte 0x80 first, as the
// platform's tables publish them; the unassigned bytes (five in 1252, one in
// 1251) stand for the C1 control of the same value. The lower halves are
// ASCII.
struct UpperHalf {
  UINT codePage;
  std::u16string_view chars;
};

// chars is indexed by byte minus 0x80, and its size is asserted to be 128 before use.
constexpr UpperHalf kUpperHalves[] = {
    {1251,
     u"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"
     u"ђ‘’“”•–—\u0098™љ›њќћџ"
     u"\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"
     u"°±Ііґµ¶·ё№є»јЅѕї"
     u"АБВГДЕЖЗИЙКЛМНОП"
     u"РСТУФХЦЧШЩЪЫЬЭЮЯ"
     u"абвгдежзийклмноп"
     u"рстуфхцчшщъыьэюя"},
    {1252,
     u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F"
     u"\u0090‘’“”•–—˜™š›œ\u009DžŸ"
     u"\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯"
     u"°±²³´µ¶·¸¹º»¼½¾¿"
     u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"
     u"ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß"
     u"àáâãäåæçèéêëìíîï"
     u"ðñòóôõö÷øùúûüýþÿ"},
};

TEST_F(CodePageTest, EverySingleByteOfTheWesternPagesAsPublished) {
  for (const UpperHalf& c : kUpperHalves) {
    ASSERT_EQ(c.chars.size(), 128u) << c.codePage;
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      // Below 0x80 a byte maps to the same value; byte 0x80 takes chars[0] and byte 0xFF takes
      // chars[127].
      const char16_t ch = b < 0x80 ? static_cast<char16_t>(b) : c.chars[static_cast<std::size_t>(b - 0x80)];
      EXPECT_EQ(toWide(c.codePage, byte, MB_ERR_INVALID_CHARS), std::u16string(1, ch))
          << c.codePage << " byte " << b;
      EXPECT_EQ(toNarrow(c.codePage, std::u16string(1, ch), WC_NO_BEST_FIT_CHARS), byte)
          << c.codePage << " byte " << b;
    }
  }
}

TEST_F(CodePageTest, SizeQueriesAndTerminator) {
  // -1: the terminator is converted and counted.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  char16_t wide[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
  // Each of the two characters takes two bytes in 932, plus one byte for the terminator when the
  // length is -1.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", 2, nullptr, 0, nullptr, nullptr), 4);
}

// Three units cannot hold "abc" plus its terminator. The call returns 0 with
// ERROR_INSUFFICIENT_BUFFER, while an exact-size buffer succeeds and leaves the last error at 0.
TEST_F(CodePageTest, TooSmallBufferFailsWithInsufficientBuffer) {
  char16_t wide[3] = {};
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[4] = {};
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", 2, narrow, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", 2, narrow, 4, nullptr, nullptr), 4);
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(CodePageTest, BadArgumentsAndFlags) {
  struct Case {
    UINT cp;
    DWORD flags;
    const char* src;
    int srcLength;
    DWORD error;
  };
  // The cases are a null source, zero length, unsupported page 437, MB_PRECOMPOSED with UTF-8,
  // precomposed together with composite, and an undefined flag bit.
  const Case cases[] = {
      {1252, 0, nullptr, -1, ERROR_INVALID_PARAMETER},
      {1252, 0, "a", 0, ERROR_INVALID_PARAMETER},
      {437, 0, "a", 1, ERROR_INVALID_PARAMETER},
      {CP_UTF8, MB_PRECOMPOSED, "a", 1, ERROR_INVALID_FLAGS},
      {1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, ERROR_INVALID_FLAGS},
      {1252, 0x100, "a", 1, ERROR_INVALID_FLAGS},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    // With no output buffer only the argument and flag checks can fail here.
    EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.src, c.srcLength, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), c.error) << c.cp << " flags " << c.flags;
  }
  BOOL used = FALSE;
  SetLastError(0);
  // A usedDefault pointer with UTF-8 is an invalid parameter, and WC_ERR_INVALID_CHARS is refused
  // for 1252 though UTF-8 accepts it.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(CodePageTest, InvalidInput) {
  struct Case {
    UINT cp;
    const char* bytes;
    std::u16string lenient;  // without MB_ERR_INVALID_CHARS
  };
  // Lenient UTF-8 turns each invalid part into U+FFFD, one per byte for the overlong and surrogate
  // forms; in 932 a lead byte without a valid trail gives U+30FB.
  const Case cases[] = {
      {CP_UTF8, "61c3", u"a\uFFFD"},            // cut sequence
      {CP_UTF8, "c0af", u"\uFFFD\uFFFD"},       // overlong form
      {CP_UTF8, "eda080", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {932, "8120", u"\u30FB "},                // lead byte, trail not of a pair
      {932, "82", u"\u30FB"},                   // lead byte at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string bytes = bytesFromHex(c.bytes);
    EXPECT_EQ(toWide(c.cp, bytes), c.lenient);
    SetLastError(0);
    // The strict size query alone must fail with ERROR_NO_UNICODE_TRANSLATION.
    EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                  nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
}

TEST_F(CodePageTest, UnmappableCharactersUseTheDefaultCharacter) {
  BOOL used = FALSE;
  // Without a given default the replacement is '?', and usedDefault is set.
  EXPECT_EQ(toNarrow(1252, u"a\u4E00b", 0, &used), "a?b");
  EXPECT_TRUE(used);
  EXPECT_EQ(toNarrow(1252, u"a\u4E00b", 0, &used, "#"), "a#b");
  // A surrogate pair is one character, so it becomes a single default, and a lone surrogate also
  // becomes one default.
  EXPECT_EQ(toNarrow(932, u"\U0001F600", 0, &used), "?");  // one default for a pair
  EXPECT_EQ(toNarrow(1251, u"\xD800x", 0, &used), "?x");     // lone surrogate
  EXPECT_EQ(toNarrow(932, u"\uAC00", 0, &used, "\x81\x45"), "\x81\x45");  // double-byte default
  // Set to TRUE first, so FALSE after a fully mapped text proves the call clears it.
  used = TRUE;
  EXPECT_EQ(toNarrow(1251, u"Да", 0, &used), "\xc4\xe0");
  EXPECT_FALSE(used);
}

TEST_F(CodePageTest, BestFitOnlyWithoutNoBestFitFlag) {
  BOOL used = FALSE;
  // The yen sign has no place of its own in 932; its best fit is 0x5C.
  EXPECT_EQ(toNarrow(932, u"\u00A5", 0, &used), "\x5c");
  // Best fit does not count as using the default character.
  EXPECT_FALSE(used);
  EXPECT_EQ(toNarrow(932, u"\u00A5", WC_NO_BEST_FIT_CHARS, &used), "?");
  EXPECT_TRUE(used);
}

TEST_F(CodePageTest, Utf8LoneSurrogates) {
  // In lenient mode a lone surrogate becomes the UTF-8 form of U+FFFD; in strict mode it is
  // rejected.
  EXPECT_EQ(toNarrow(CP_UTF8, u"a\xDC00"), "a\xef\xbf\xbd");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xDC00", 2, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

// The default is 1252 and 932 is accepted. Code page 437 and CP_ACP itself are refused and leave
// the page as it was; CP_THREAD_ACP follows the same setting, and ResetForTests restores 1252.
TEST_F(CodePageTest, AnsiCodePageIsSettable) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(toNarrow(CP_ACP, u"é"), "\xe9");
  ASSERT_TRUE(zvwin::SetAnsiCodePage(932));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(toNarrow(CP_ACP, u"日本"), "\x93\xfa\x96\x7b");
  EXPECT_EQ(toNarrow(CP_THREAD_ACP, u"日本"), "\x93\xfa\x96\x7b");
  EXPECT_FALSE(zvwin::SetAnsiCodePage(437));
  EXPECT_FALSE(zvwin::SetAnsiCodePage(CP_ACP));
  EXPECT_EQ(GetACP(), 932u);
  zvwin::ResetForTests();
  EXPECT_EQ(GetACP(), 1252u);
}

TEST_F(CodePageTest, Utf8Helpers) {
  EXPECT_EQ(zvwin::ToUtf8(u"Grüße 😀"), reinterpret_cast<const char*>(u8"Grüße 😀"));
  EXPECT_EQ(zvwin::FromUtf8(reinterpret_cast<const char*>(u8"Grüße 😀")), u"Grüße 😀");
  // An invalid UTF-8 byte becomes U+FFFD rather than failing the conversion.
  EXPECT_EQ(zvwin::FromUtf8("a\xff"), u"a\uFFFD");
}

}  // namespace
