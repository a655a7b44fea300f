#pragma once
// printf-style formatting with the Windows meaning of the conversions and
// without any dependence on the process locale (the decimal point is always
// ".", digits are never grouped).
//
// Wide formats (char16_t): "%s" and "%ls"/"%ws" take a wide string
// (const char16_t*), "%S" and "%hs" a narrow one (const char*, converted from
// the ANSI code page); "%c"/"%lc" a wide character (passed as int), "%C"/"%hc"
// a narrow one.
// Narrow formats (char): "%s"/"%hs" narrow, "%S"/"%ls"/"%ws" wide (converted to
// the ANSI code page); "%c" narrow, "%C"/"%lc" wide.
// Supported: flags "-+ #0", width and precision (also "*"), conversions
// d i u x X o c s S e E f F g G a A p n(ignored: consumes the argument) %,
// length modifiers h hh l ll L I32 I64 I z j t. A null string prints "(null)".
// An unknown conversion is copied through as it stands.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "zvwin/export.h"

namespace zvwin {

[[nodiscard]] ZVWIN_API std::u16string FormatW(const char16_t* format, ...);
[[nodiscard]] ZVWIN_API std::u16string FormatWV(const char16_t* format, va_list args);
[[nodiscard]] ZVWIN_API std::string FormatA(const char* format, ...);
[[nodiscard]] ZVWIN_API std::string FormatAV(const char* format, va_list args);

}  // namespace zvwin

// Run-time-shaped wrappers over caller buffers. All three have the same
// behaviour (the truncating "_s" shape): when the result and its terminator
// fit, they write it and answer the character count without the terminator;
// otherwise they write as much as fits, always terminate (when count > 0) and
// answer -1. A null buffer or a count of 0 answers -1 and writes nothing.
ZVWIN_API int swprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, ...);
ZVWIN_API int _snwprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, ...);
ZVWIN_API int sprintf_s(char* buffer, std::size_t count, const char* format, ...);
ZVWIN_API int _vsnwprintf_s(char16_t* buffer, std::size_t count, const char16_t* format,
                            va_list args);
ZVWIN_API int vsprintf_s(char* buffer, std::size_t count, const char* format, va_list args);
