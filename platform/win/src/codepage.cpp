// Code-page conversion: the one place where byte text and UTF-16 meet.
//
// The single- and double-byte code pages are read from glibc's iconv once,
// into lookup tables, so that each call behaves exactly as Windows does for
// flags, invalid input and buffer sizes. glibc's tables differ from the
// Windows ones in a few bytes; the override table below gives those the
// Windows meaning in both directions. UTF-8 is converted here directly.
#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "internal.h"
#include "zvwin/control.h"

namespace {

constexpr char16_t kUndefined = 0xFFFF;
constexpr char16_t kReplacement = 0xFFFD;

struct CodePageInfo {
  UINT id;
  const char* iconvName;
  char16_t unicodeDefault;  // answer for byte sequences without a character
};

constexpr CodePageInfo kCodePages[] = {
    {932, "CP932", 0x30FB},
    {936, "CP936", 0x003F},
    {949, "CP949", 0x003F},
    {1251, "CP1251", 0x003F},
    {1252, "CP1252", 0x003F},
};

// Single bytes that Windows maps but glibc leaves undefined (or maps
// otherwise). They convert in both directions.
struct ByteOverride {
  UINT codePage;
  std::uint8_t byte;
  char16_t ch;
};

constexpr ByteOverride kByteOverrides[] = {
    // 1252: the five holes of the 0x80-0x9F block map to the C1 controls.
    {1252, 0x81, 0x0081},
    {1252, 0x8D, 0x008D},
    {1252, 0x8F, 0x008F},
    {1252, 0x90, 0x0090},
    {1252, 0x9D, 0x009D},
    // 1251: the one hole.
    {1251, 0x98, 0x0098},
    // 932: the bytes outside the lead-byte ranges.
    {932, 0x80, 0x0080},
    {932, 0xA0, 0xF8F0},
    {932, 0xFD, 0xF8F1},
    {932, 0xFE, 0xF8F2},
    {932, 0xFF, 0xF8F3},
    // 936: 0x80 is the euro sign (glibc agrees), 0xFF a private-use character.
    {936, 0xFF, 0xF8F5},
    // 949.
    {949, 0x80, 0x0080},
    {949, 0xFF, 0xF8F7},
};

struct Encoded {
  std::uint16_t bytes = 0;  // first byte in the high half when length is 2
  std::uint8_t length = 0;  // 0: no mapping
  bool bestFit = false;     // maps to bytes that do not convert back to it
};

struct CodePageTable {
  const CodePageInfo* info = nullptr;
  bool doubleByte = false;
  std::array<bool, 256> lead{};
  std::array<char16_t, 256> single{};
  std::vector<char16_t> pair;  // (lead << 8 | trail), double-byte pages only
  std::vector<Encoded> encode;  // by UTF-16 unit (surrogates never map)
};

// Converts `in` with iconv; answers the output length, -1 for an illegal
// sequence, -2 for an incomplete one.
int runIconv(iconv_t cd, const char* in, std::size_t inLength, char* out, std::size_t outSize) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char* dst = out;
  std::size_t left = inLength;
  std::size_t room = outSize;
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) {
    return errno == EINVAL ? -2 : -1;
  }
  return static_cast<int>(outSize - room);
}

char16_t decodedUnit(const char* utf16le, int length) {
  if (length != 2) return kUndefined;  // nothing, or more than one unit
  const auto* b = reinterpret_cast<const unsigned char*>(utf16le);
  return static_cast<char16_t>(b[0] | (b[1] << 8));
}

std::unique_ptr<CodePageTable> buildTable(const CodePageInfo& info) {
  auto table = std::make_unique<CodePageTable>();
  table->info = &info;
  iconv_t toUnicode = iconv_open("UTF-16LE", info.iconvName);
  iconv_t fromUnicode = iconv_open(info.iconvName, "UTF-16LE");
  if (toUnicode == reinterpret_cast<iconv_t>(-1) || fromUnicode == reinterpret_cast<iconv_t>(-1)) {
    if (toUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(toUnicode);
    if (fromUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUnicode);
    return nullptr;
  }
  char out[16];
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    const int n = runIconv(toUnicode, &in, 1, out, sizeof out);
    table->single[b] = n >= 0 ? decodedUnit(out, n) : kUndefined;
    table->lead[b] = n == -2;
    if (table->lead[b]) table->doubleByte = true;
  }
  for (const ByteOverride& o : kByteOverrides) {
    if (o.codePage != info.id) continue;
    table->single[o.byte] = o.ch;
    table->lead[o.byte] = false;
  }
  if (table->doubleByte) {
    table->pair.assign(65536, kUndefined);
    for (int l = 0; l < 256; ++l) {
      if (!table->lead[l]) continue;
      for (int t = 0; t < 256; ++t) {
        const char in[2] = {static_cast<char>(l), static_cast<char>(t)};
        const int n = runIconv(toUnicode, in, 2, out, sizeof out);
        if (n >= 0) table->pair[(l << 8) | t] = decodedUnit(out, n);
      }
    }
  }
  // Encoding: glibc's choice for every BMP character (it picks the same
  // bytes as Windows where several sequences decode to one character);
  // answers that do not decode back are best-fit mappings.
  table->encode.assign(65536, Encoded{});
  for (int c = 0; c < 65536; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    const int n = runIconv(fromUnicode, in, 2, out, sizeof out);
    if (n < 1 || n > 2) continue;
    Encoded e;
    e.length = static_cast<std::uint8_t>(n);
    const auto* o = reinterpret_cast<const unsigned char*>(out);
    e.bytes = n == 1 ? o[0] : static_cast<std::uint16_t>((o[0] << 8) | o[1]);
    const char16_t back = n == 1 ? table->single[o[0]]
                          : table->doubleByte && table->lead[o[0]] ? table->pair[e.bytes]
                                                                   : kUndefined;
    e.bestFit = back != static_cast<char16_t>(c);
    table->encode[c] = e;
  }
  for (const ByteOverride& o : kByteOverrides) {
    if (o.codePage != info.id) continue;
    // The override byte now means this character; a character glibc gave
    // this byte before no longer maps to it.
    for (Encoded& e : table->encode) {
      if (e.length == 1 && e.bytes == o.byte) e = Encoded{};
    }
    table->encode[o.ch] = Encoded{o.byte, 1, false};
  }
  iconv_close(toUnicode);
  iconv_close(fromUnicode);
  return table;
}

const CodePageTable* tableFor(UINT codePage) {
  static std::once_flag once[std::size(kCodePages)];
  static std::unique_ptr<CodePageTable> tables[std::size(kCodePages)];
  for (std::size_t i = 0; i < std::size(kCodePages); ++i) {
    if (kCodePages[i].id != codePage) continue;
    std::call_once(once[i], [i] { tables[i] = buildTable(kCodePages[i]); });
    return tables[i].get();
  }
  return nullptr;
}

std::atomic<UINT> gAnsiCodePage{1252};

// ---- UTF-8 ----------------------------------------------------------------

// Decodes UTF-8; invalid sequences (overlong forms, surrogates, values above
// U+10FFFF, cut sequences) give U+FFFD per maximal invalid part, or stop with
// false when `strict`.
bool decodeUtf8(std::string_view in, std::u16string& out, bool strict) {
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    std::size_t used = 1;
    bool valid = length != 0;
    for (int k = 1; valid && k < length; ++k) {
      if (i + k >= in.size()) {
        valid = false;
        break;
      }
      const auto b = static_cast<unsigned char>(in[i + k]);
      const unsigned char min = k == 1 ? lo : 0x80;
      const unsigned char max = k == 1 ? hi : 0xBF;
      if (b < min || b > max) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      ++used;
    }
    if (!valid) {
      if (strict) return false;
      out += kReplacement;
      i += used;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += used;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Whether a high and a low surrogate, one character together, start at `i`.
bool surrogatePairAt(std::u16string_view in, std::size_t i) {
  return in[i] >= 0xD800 && in[i] <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
         in[i + 1] <= 0xDFFF;
}

// Lone surrogates give U+FFFD, or stop with false when `strict`.
bool encodeUtf8(std::u16string_view in, std::string& out, bool strict) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char16_t u = in[i];
    if (surrogatePairAt(in, i)) {
      appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      if (strict) return false;
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  return true;
}

// ---- table code pages -----------------------------------------------------

bool decodeTable(const CodePageTable& t, std::string_view in, std::u16string& out, bool strict) {
  const char16_t fallback = t.info->unicodeDefault;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (t.doubleByte && t.lead[b]) {
      if (i + 1 < in.size()) {
        const auto trail = static_cast<unsigned char>(in[i + 1]);
        const char16_t c = t.pair[(b << 8) | trail];
        if (c != kUndefined) {
          out += c;
          i += 2;
          continue;
        }
        if (strict) return false;
        out += fallback;
        // A trail below 0x40 cannot belong to a pair: read it again on its
        // own (this keeps a terminator after a stray lead byte).
        i += trail < 0x40 ? 1 : 2;
        continue;
      }
      if (strict) return false;
      out += fallback;
      ++i;
      continue;
    }
    const char16_t c = t.single[b];
    if (c == kUndefined) {
      if (strict) return false;
      out += fallback;
    } else {
      out += c;
    }
    ++i;
  }
  return true;
}

void encodeTable(const CodePageTable& t, std::u16string_view in, std::string& out,
                 std::string_view defaultBytes, bool noBestFit, bool& usedDefault) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char16_t u = in[i];
    const Encoded& e = t.encode[u];
    if (e.length != 0 && !(e.bestFit && noBestFit)) {
      if (e.length == 2) out += static_cast<char>(e.bytes >> 8);
      out += static_cast<char>(e.bytes & 0xFF);
      continue;
    }
    // A surrogate pair is one character: one default character for both.
    if (surrogatePairAt(in, i)) ++i;
    for (const char b : defaultBytes) out.push_back(b);
    usedDefault = true;
  }
}

bool knownCodePage(UINT codePage) {
  return codePage == CP_UTF8 || tableFor(codePage) != nullptr;
}

// Decodes in a known code page.
bool decode(UINT codePage, std::string_view in, std::u16string& out, bool strict) {
  return codePage == CP_UTF8 ? decodeUtf8(in, out, strict)
                             : decodeTable(*tableFor(codePage), in, out, strict);
}

// Answers the count written (or needed) and sets the last error like Windows.
template <typename Unit>
int deliver(const std::basic_string<Unit>& result, Unit* dst, int dstSize) {
  if (dstSize == 0) return static_cast<int>(result.size());
  if (result.size() > static_cast<std::size_t>(dstSize)) {
    std::memcpy(dst, result.data(), static_cast<std::size_t>(dstSize) * sizeof(Unit));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, result.data(), result.size() * sizeof(Unit));
  return static_cast<int>(result.size());
}

}  // namespace

namespace zvwin::detail {

UINT resolveCodePage(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_THREAD_ACP) return gAnsiCodePage.load();
  return codePage;
}

void resetCodePageState() { gAnsiCodePage.store(1252); }

std::u16string ansiToWide(std::string_view text) {
  const UINT cp = gAnsiCodePage.load();
  std::u16string out;
  if (knownCodePage(cp)) decode(cp, text, out, false);
  return out;
}

std::string wideToAnsi(std::u16string_view text) {
  const UINT cp = gAnsiCodePage.load();
  std::string out;
  if (cp == CP_UTF8) {
    encodeUtf8(text, out, false);
  } else if (const CodePageTable* table = tableFor(cp)) {
    bool usedDefault = false;
    encodeTable(*table, text, out, "?", false, usedDefault);
  }
  return out;
}

}  // namespace zvwin::detail

namespace zvwin {

bool SetAnsiCodePage(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_OEMCP) return false;
  if (!knownCodePage(codePage)) return false;
  gAnsiCodePage.store(codePage);
  return true;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  encodeUtf8(text, out, false);
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  decodeUtf8(text, out, false);
  return out;
}

}  // namespace zvwin

extern "C" {

UINT GetACP() { return gAnsiCodePage.load(); }

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars) {
  if (src == nullptr || srcBytes == 0 || srcBytes < -1 || dstChars < 0 ||
      (dst == nullptr && dstChars != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT cp = zvwin::detail::resolveCodePage(codePage);
  if (!knownCodePage(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  constexpr DWORD kTableFlags =
      MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  const DWORD allowed = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : kTableFlags;
  if ((flags & ~allowed) != 0 ||
      ((flags & MB_PRECOMPOSED) != 0 && (flags & MB_COMPOSITE) != 0)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::size_t length =
      srcBytes == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(srcBytes);
  const std::string_view in(src, length);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  std::u16string out;
  out.reserve(length);
  if (!decode(cp, in, out, strict)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return deliver(out, dst, dstChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (src == nullptr || srcChars == 0 || srcChars < -1 || dstBytes < 0 ||
      (dst == nullptr && dstBytes != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const UINT cp = zvwin::detail::resolveCodePage(codePage);
  if (!knownCodePage(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::size_t length = srcChars == -1 ? std::char_traits<char16_t>::length(src) + 1
                                            : static_cast<std::size_t>(srcChars);
  const std::u16string_view in(src, length);
  std::string out;
  out.reserve(length * 2);
  if (cp == CP_UTF8) {
    if (defaultChar != nullptr || usedDefaultChar != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    if (!encodeUtf8(in, out, (flags & WC_ERR_INVALID_CHARS) != 0)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    return deliver(out, dst, dstBytes);
  }
  constexpr DWORD kAllowed = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                             WC_NO_BEST_FIT_CHARS;
  if ((flags & ~kAllowed) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const CodePageTable& table = *tableFor(cp);
  // The default character is one character of the code page: one byte, or
  // two when the first is a lead byte.
  char defaultBytes[2] = {'?', '\0'};
  std::size_t defaultLength = 1;
  if (defaultChar != nullptr && defaultChar[0] != '\0') {
    const auto first = static_cast<unsigned char>(defaultChar[0]);
    defaultBytes[0] = defaultChar[0];
    if (table.doubleByte && table.lead[first] && defaultChar[1] != '\0') {
      defaultBytes[1] = defaultChar[1];
      defaultLength = 2;
    }
  }
  bool used = false;
  encodeTable(table, in, out, std::string_view(defaultBytes, defaultLength), (flags & WC_NO_BEST_FIT_CHARS) != 0, used);
  if (usedDefaultChar != nullptr) *usedDefaultChar = used ? TRUE : FALSE;
  return deliver(out, dst, dstBytes);
}

}  // extern "C"
