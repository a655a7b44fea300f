// printf-style formatting with the Windows meaning of "%s"/"%S" in wide and
// narrow formats. Numbers are formatted by the C library under the "C" locale
// set for the calling thread only, so the process locale never shows through
// (decimal point ".", no grouping).
#include <cstdio>
#include <cstring>
#include <locale.h>

#include <string>
#include <type_traits>

#include "internal.h"
#include "zvwin/format.h"

namespace {

// The "C" locale for the duration of one number.
class ClassicLocale {
 public:
  // The classic locale is created once and shared. uselocale installs it for the calling thread
  // only, and the destructor restores whatever locale that thread had before, so nested uses and
  // other threads are unaffected.
  ClassicLocale() {
    static locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    previous_ = uselocale(classic);
  }
  ~ClassicLocale() { uselocale(previous_); }
  ClassicLocale(const ClassicLocale&) = delete;
  ClassicLocale& operator=(const ClassicLocale&) = delete;

 private:
  locale_t previous_;
};

// Formats one C conversion under the classic locale into a 64-byte stack buffer. When snprintf
// reports a longer result, it formats again into a string of exactly that length. A negative
// result gives an empty string. Example: "%.100f" of 1.0 needs 102 characters, so it takes the
// second pass.
template <typename... Args>
std::string cFormat(const char* spec, Args... args) {
  ClassicLocale classic;
  char small[64];
  const int n = std::snprintf(small, sizeof small, spec, args...);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  // The buffer is n + 1 long so snprintf has room for its terminator, which the resize then drops.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec, args...);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// The argument sizes that length prefixes select. Pointer covers z, j, t and a bare I, and each of
// these reads a pointer-sized integer.
enum class Size { Default, Char, Short, Long32, Long64, Pointer, LongDouble };

// One parsed conversion specification; width and precision stay -1 when they are absent.
struct Spec {
  std::string flags;  // subset of "-+ #0"
  int width = -1;
  int precision = -1;
  Size size = Size::Default;
  bool hPrefix = false;  // "h": the narrow form of c/s
  bool lPrefix = false;  // "l"/"w": the wide form of c/s
};

template <typename CharT>
std::basic_string<CharT> fromAscii(const std::string& text) {
  return std::basic_string<CharT>(text.begin(), text.end());
}

// Text of the other width, converted to this format's width.
template <typename CharT>
std::basic_string<CharT> convertNarrow(std::string_view text) {
  // In a narrow format the text passes through unchanged; in a wide format it is converted from
  // the ANSI code page.
  if constexpr (std::is_same_v<CharT, char>) {
    return std::string(text);
  } else {
    return zvwin::detail::ansiToWide(text);
  }
}

template <typename CharT>
std::basic_string<CharT> convertWide(std::u16string_view text) {
  if constexpr (std::is_same_v<CharT, char16_t>) {
    return std::u16string(text);
  } else {
    return zvwin::detail::wideToAnsi(text);
  }
}

// Reads at most `limit` units (all up to the terminator when negative), so a
// precision lets callers pass arrays without a terminator.
template <typename Unit>
std::basic_string_view<Unit> boundedView(const Unit* text, int limit) {
  std::size_t n = 0;
  while ((limit < 0 || n < static_cast<std::size_t>(limit)) && text[n] != Unit(0)) ++n;
  return std::basic_string_view<Unit>(text, n);
}

template <typename CharT>
void pad(std::basic_string<CharT>& out, const std::basic_string<CharT>& body, const Spec& spec) {
  const bool left = spec.flags.find('-') != std::string::npos;
  const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
  const std::size_t fill = body.size() < width ? width - body.size() : 0;
  if (!left) out.append(fill, CharT(' '));
  out += body;
  if (left) out.append(fill, CharT(' '));
}

// Which width a "c"/"s" argument has: the format's own for the lower-case
// conversion, the other one for "C"/"S"; "l"/"w" force wide, else "h" narrow.
bool wideArgument(bool lowerCase, bool wideFormat, const Spec& spec) {
  if (spec.lPrefix) return true;
  if (spec.hPrefix) return false;
  // In a wide format, %s reads a wide string and %S a narrow one; in a narrow format it is the
  // reverse.
  return lowerCase == wideFormat;
}

// Rebuilds a C format for one number from the flags, width and precision, followed by the given
// length and conversion. Values taken from '*' arrive here already as digits. Example: flags "-",
// width 8, precision 3, "ll" and 'd' give "%-8.3lld".
std::string numberSpec(const Spec& spec, const char* length, char conversion) {
  std::string s = "%" + spec.flags;
  if (spec.width >= 0) s += std::to_string(spec.width);
  if (spec.precision >= 0) s += "." + std::to_string(spec.precision);
  s += length;
  s += conversion;
  return s;
}

// Walks the format once, copying plain text and consuming one argument per conversion, in order.
// Numbers are rebuilt as C specifications and formatted by cFormat; characters and strings are
// converted to the format's width and padded here. args is a pointer so that va_arg advances the
// caller's list.
template <typename CharT>
std::basic_string<CharT> formatImpl(const CharT* format, va_list* args) {
  std::basic_string<CharT> out;
  if (format == nullptr) return out;
  constexpr bool kWide = std::is_same_v<CharT, char16_t>;
  const CharT* p = format;
  while (*p != CharT(0)) {
    if (*p != CharT('%')) {
      out += *p++;
      continue;
    }
    const CharT* start = p++;
    if (*p == CharT('%')) {
      out += CharT('%');
      ++p;
      continue;
    }
    Spec spec;
    // A flag that repeats is stored only once.
    while (*p == CharT('-') || *p == CharT('+') || *p == CharT(' ') || *p == CharT('#') ||
           *p == CharT('0')) {
      if (spec.flags.find(static_cast<char>(*p)) == std::string::npos) {
        spec.flags += static_cast<char>(*p);
      }
      ++p;
    }
    if (*p == CharT('*')) {
      spec.width = va_arg(*args, int);
      if (spec.width < 0) {  // a negative width means left-justified
        if (spec.flags.find('-') == std::string::npos) spec.flags += '-';
        // Negating INT_MIN would overflow, so it becomes INT_MAX instead.
        spec.width = spec.width == -2147483647 - 1 ? 2147483647 : -spec.width;
      }
      ++p;
    } else {
      while (*p >= CharT('0') && *p <= CharT('9')) {
        spec.width = (spec.width < 0 ? 0 : spec.width);
        // Digits after the value reaches 100000000 are skipped rather than added, which keeps
        // width * 10 + 9 inside an int.
        if (spec.width < 100000000) spec.width = spec.width * 10 + (*p - CharT('0'));
        ++p;
      }
    }
    if (*p == CharT('.')) {
      ++p;
      spec.precision = 0;
      if (*p == CharT('*')) {
        spec.precision = va_arg(*args, int);
        if (spec.precision < 0) spec.precision = -1;  // as if none were given
        ++p;
      } else {
        while (*p >= CharT('0') && *p <= CharT('9')) {
          if (spec.precision < 100000000) spec.precision = spec.precision * 10 + (*p - CharT('0'));
          ++p;
        }
      }
    }
    // Length: Windows sizes ("l" is 32 bits, like LONG and DWORD).
    for (bool more = true; more;) {
      // Prefixes can stack: "hh" gives Char and "ll" gives Long64. 'w' only selects wide text and
      // leaves the number size unchanged.
      switch (*p) {
        case CharT('h'):
          spec.size = spec.size == Size::Short ? Size::Char : Size::Short;
          spec.hPrefix = true;
          ++p;
          break;
        case CharT('l'):
          spec.size = spec.size == Size::Long32 ? Size::Long64 : Size::Long32;
          spec.lPrefix = true;
          ++p;
          break;
        case CharT('w'):
          spec.lPrefix = true;
          ++p;
          break;
        case CharT('L'):
          spec.size = Size::LongDouble;
          ++p;
          break;
        case CharT('z'):
        case CharT('j'):
        case CharT('t'):
          spec.size = Size::Pointer;
          ++p;
          break;
        case CharT('I'):
          if (p[1] == CharT('6') && p[2] == CharT('4')) {
            spec.size = Size::Long64;
            p += 3;
          } else if (p[1] == CharT('3') && p[2] == CharT('2')) {
            spec.size = Size::Long32;
            p += 3;
          } else {
            spec.size = Size::Pointer;
            ++p;
          }
          break;
        default:
          more = false;
      }
    }
    const CharT conv = *p;
    if (conv == CharT(0)) {  // a cut-off conversion is copied as it stands
      out.append(start, p);
      break;
    }
    ++p;
    switch (conv) {
      case CharT('d'):
      case CharT('i'): {
        // Each size reads the type the argument was promoted to and then narrows it, and every
        // size is printed through one "lld" specification. Example: %hhd with 300 reads the int
        // 300, keeps the signed char 44, and prints 44.
        long long v;
        switch (spec.size) {
          case Size::Char: v = static_cast<signed char>(va_arg(*args, int)); break;
          case Size::Short: v = static_cast<short>(va_arg(*args, int)); break;
          case Size::Long64: v = va_arg(*args, long long); break;
          case Size::Pointer: v = static_cast<long long>(va_arg(*args, std::intptr_t)); break;
          default: v = va_arg(*args, int); break;
        }
        out += fromAscii<CharT>(cFormat(numberSpec(spec, "ll", 'd').c_str(), v));
        break;
      }
      case CharT('u'):
      case CharT('x'):
      case CharT('X'):
      case CharT('o'): {
        unsigned long long v;
        switch (spec.size) {
          // Unsigned values narrow the same way: %hx with 0x12345 prints 2345.
          case Size::Char: v = static_cast<unsigned char>(va_arg(*args, unsigned)); break;
          case Size::Short: v = static_cast<unsigned short>(va_arg(*args, unsigned)); break;
          case Size::Long64: v = va_arg(*args, unsigned long long); break;
          case Size::Pointer: v = va_arg(*args, std::uintptr_t); break;
          default: v = va_arg(*args, unsigned); break;
        }
        out += fromAscii<CharT>(cFormat(numberSpec(spec, "ll", static_cast<char>(conv)).c_str(), v));
        break;
      }
      case CharT('e'):
      case CharT('E'):
      case CharT('f'):
      case CharT('F'):
      case CharT('g'):
      case CharT('G'):
      case CharT('a'):
      case CharT('A'): {
        // A float is promoted to double in a variadic call, so without L a double is read; L reads
        // a long double.
        std::string text;
        if (spec.size == Size::LongDouble) {
          text = cFormat(numberSpec(spec, "L", static_cast<char>(conv)).c_str(),
                         va_arg(*args, long double));
        } else {
          text = cFormat(numberSpec(spec, "", static_cast<char>(conv)).c_str(),
                         va_arg(*args, double));
        }
        out += fromAscii<CharT>(text);
        break;
      }
      case CharT('p'): {
        // A pointer prints as 16 zero-filled upper-case hex digits whatever flags and precision
        // the caller gave; only the caller's width then pads the result with spaces. Example: 0x1A
        // prints 000000000000001A.
        Spec hex = spec;
        hex.width = 16;
        hex.precision = -1;
        hex.flags = "0";
        const std::string text = cFormat(numberSpec(hex, "ll", 'X').c_str(),
                                         static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(*args, void*))));
        pad(out, fromAscii<CharT>(text), spec);
        break;
      }
      case CharT('c'):
      case CharT('C'): {
        const bool wideArg = wideArgument(conv == CharT('c'), kWide, spec);
        // A character arrives promoted to int and is cut to one unit of the chosen width before it
        // is converted.
        const int value = va_arg(*args, int);
        std::basic_string<CharT> body;
        if (wideArg) {
          const char16_t ch = static_cast<char16_t>(value);
          body = convertWide<CharT>(std::u16string_view(&ch, 1));
        } else {
          const char ch = static_cast<char>(value);
          body = convertNarrow<CharT>(std::string_view(&ch, 1));
        }
        pad(out, body, spec);
        break;
      }
      case CharT('s'):
      case CharT('S'): {
        const bool wideArg = wideArgument(conv == CharT('s'), kWide, spec);
        std::basic_string<CharT> body;
        if (wideArg) {
          const char16_t* s = va_arg(*args, const char16_t*);
          body = s == nullptr ? fromAscii<CharT>("(null)")
                              : convertWide<CharT>(boundedView(s, spec.precision));
        } else {
          const char* s = va_arg(*args, const char*);
          body = s == nullptr ? fromAscii<CharT>("(null)")
                              : convertNarrow<CharT>(boundedView(s, spec.precision));
        }
        // boundedView limits how many units are read from the argument. This cut limits the
        // converted text to precision units of the format's own width.
        if (spec.precision >= 0 && body.size() > static_cast<std::size_t>(spec.precision)) {
          body.resize(static_cast<std::size_t>(spec.precision));
        }
        pad(out, body, spec);
        break;
      }
      case CharT('n'):
        // Writing through an argument is disabled (as in the Windows run-time
        // by default); the pointer is consumed.
        (void)va_arg(*args, void*);
        break;
      default:
        // An unknown conversion is copied as written, from '%' through the conversion character,
        // and no argument is consumed.
        out.append(start, p);
        break;
    }
  }
  return out;
}

template <typename CharT>
int toBuffer(CharT* buffer, std::size_t count, const std::basic_string<CharT>& text) {
  if (buffer == nullptr || count == 0) return -1;
  if (text.size() < count) {
    std::memcpy(buffer, text.data(), text.size() * sizeof(CharT));
    buffer[text.size()] = CharT(0);
    return static_cast<int>(text.size());
  }
  std::size_t keep = count - 1;
  // Do not leave half of a surrogate pair at the cut.
  if constexpr (std::is_same_v<CharT, char16_t>) {
    // If the last unit kept is a high surrogate, it is dropped as well, so the buffer ends before
    // the pair.
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  }
  std::memcpy(buffer, text.data(), keep * sizeof(CharT));
  buffer[keep] = CharT(0);
  return -1;
}

}  // namespace

namespace zvwin {

// Works on a copy of args, so the caller's va_list is not advanced by the formatting.
std::u16string FormatWV(const char16_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::u16string out = formatImpl(format, &copy);
  va_end(copy);
  return out;
}

// The list is started here and ended after formatting, so no copy is needed.
std::u16string FormatW(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string out = formatImpl(format, &args);
  va_end(args);
  return out;
}

std::string FormatAV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::string out = formatImpl(format, &copy);
  va_end(copy);
  return out;
}

std::string FormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = formatImpl(format, &args);
  va_end(args);
  return out;
}

}  // namespace zvwin

// A null buffer or a zero count returns -1 without reading the format or any argument.
int _vsnwprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, va_list args) {
  if (buffer == nullptr || count == 0) return -1;
  return toBuffer(buffer, count, zvwin::FormatWV(format, args));
}

// Both wide entries go through _vsnwprintf_s, so a result that does not fit is cut and -1 is
// returned.
int swprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = _vsnwprintf_s(buffer, count, format, args);
  va_end(args);
  return n;
}

int _snwprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = _vsnwprintf_s(buffer, count, format, args);
  va_end(args);
  return n;
}

int vsprintf_s(char* buffer, std::size_t count, const char* format, va_list args) {
  if (buffer == nullptr || count == 0) return -1;
  return toBuffer(buffer, count, zvwin::FormatAV(format, args));
}

// The narrow counterpart of swprintf_s: it cuts a result that does not fit and returns -1.
int sprintf_s(char* buffer, std::size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsprintf_s(buffer, count, format, args);
  va_end(args);
  return n;
}
