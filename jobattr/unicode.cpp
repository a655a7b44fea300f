// Multibyte text of the system's code page to big-endian UTF-16 for the
// records' UCS-2 text fields.
#include "zv/jobattr.h"

#include <windows.h>

#include <new>
#include <vector>

namespace {

[[nodiscard]] UINT codePageFor(int selector) {
  switch (selector) {
    case 936:
    case 949:
    case 1251:
      return static_cast<UINT>(selector);
    default:
      return GetACP();
  }
}

[[nodiscard]] int conversionError() {
  switch (GetLastError()) {
    case ERROR_INVALID_PARAMETER:
      return JTAX_ERR_CONV_PARAMETER;
    case ERROR_INSUFFICIENT_BUFFER:
      return JTAX_ERR_BUFFER_SMALL;
    case ERROR_NO_UNICODE_TRANSLATION:
      return JTAX_ERR_CONV_NO_TRANSLATION;
    default:
      return JTAX_ERR_CONV_OTHER;
  }
}

}  // namespace

extern "C" int JTAXLib_ToUnicode(int codePage, const char* text, std::uint8_t* out,
                                 std::int32_t* outSize) {
  if (text == nullptr || outSize == nullptr) return JTAX_ERR_NULL_ARG;
  if (*outSize != 0 && out == nullptr) return JTAX_ERR_NULL_ARG;
  if (static_cast<const void*>(text) == static_cast<const void*>(out)) {
    return JTAX_ERR_CONV_PARAMETER;
  }
  if (*outSize < 0) return JTAX_ERR_BUFFER_SMALL;

  try {
    const UINT cp = codePageFor(codePage);
    constexpr DWORD kFlags = MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
    // The source length -1 converts the terminator too, so every success
    // answers at least one unit.
    const int needed = MultiByteToWideChar(cp, kFlags, text, -1, nullptr, 0);
    if (needed <= 0) return conversionError();
    std::vector<char16_t> wide(static_cast<std::size_t>(needed), u'\0');
    const int units = MultiByteToWideChar(cp, kFlags, text, -1, wide.data(), needed);
    if (units <= 0) return conversionError();

    const std::int64_t length = (static_cast<std::int64_t>(units) - 1) * 2;
    if (length > INT32_MAX) return JTAX_ERR_CONV_OTHER;
    if (length > *outSize || *outSize == 0 || out == nullptr) {
      *outSize = static_cast<std::int32_t>(length);
      return JTAX_ERR_BUFFER_SMALL;
    }
    // The whole text is converted by now, so the caller's buffer is written
    // only on success (and even a text that overlaps it was read already).
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(units); ++i) {
      out[2 * i] = static_cast<std::uint8_t>(wide[i] >> 8);
      out[2 * i + 1] = static_cast<std::uint8_t>(wide[i] & 0xFF);
    }
    *outSize = static_cast<std::int32_t>(length);
    return JTAX_OK;
  } catch (const std::bad_alloc&) {
    return JTAX_ERR_NO_MEMORY;
  }
}
