#pragma once
// C run-time calls of the Windows tool set that glibc lacks or that tests
// must control: 64-bit time over a settable clock and time zone, wide file
// names, and path splitting that accepts both "\" and "/".

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "zvwin/export.h"

typedef std::int64_t __time64_t;
typedef int errno_t;

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// ---- time ---------------------------------------------------------------
// The clock is the real one unless zvwin::SetClock fixed it; local time uses
// the fixed offset of zvwin::SetTimeZoneOffsetMinutes (no daylight saving).
ZVWIN_API __time64_t _time64(__time64_t* result);
// 0 on success, EINVAL on a null argument or a time the run-time cannot break
// down (negative, or beyond the year 3000); the tm is then filled with -1.
ZVWIN_API errno_t _localtime64_s(struct tm* result, const __time64_t* time);
ZVWIN_API errno_t _gmtime64_s(struct tm* result, const __time64_t* time);
// Local broken-down time to calendar time: normalises the fields (and sets
// tm_wday, tm_yday, tm_isdst = 0); -1 when not representable (before 1970 UTC).
ZVWIN_API __time64_t _mktime64(struct tm* time);

// ---- files --------------------------------------------------------------
// The UTF-16 path is converted to UTF-8 and "\" becomes "/" ("C:" drive
// prefixes are kept as they stand and mean a relative folder named "C:").
// The mode is the run-time's ("r", "wb", "a+", ... ; "t", "b" and ",ccs=" are
// accepted and ignored).
ZVWIN_API std::FILE* _wfopen(const char16_t* fileName, const char16_t* mode);
ZVWIN_API errno_t _wfopen_s(std::FILE** file, const char16_t* fileName, const char16_t* mode);
// Removes a file by its wide name; 0 on success, -1 with errno set.
ZVWIN_API int _wremove(const char16_t* fileName);

// The run-time's narrow file calls take names in the ANSI code page; on this
// system names are UTF-8. Narrow names built for the run-time (spool and
// colour-table files in the temporary folder) are opened through these.
namespace zvwin {
// A wide file name as the file system takes it: UTF-8, "\" read as "/".
[[nodiscard]] ZVWIN_API std::string NativePath(std::u16string_view path);
// A narrow file name in the ANSI code page as the file system takes it.
[[nodiscard]] ZVWIN_API std::string NativePathFromAnsi(const char* path);
// fopen with the run-time's meaning of a narrow name.
ZVWIN_API std::FILE* OpenAnsiFile(const char* path, const char* mode);
// remove with the run-time's meaning of a narrow name; 0 on success.
ZVWIN_API int RemoveAnsiFile(const char* path);
}  // namespace zvwin

// ---- paths --------------------------------------------------------------
// Splits into drive ("X:" only when the path starts with a letter and ":"),
// folder (up to and including the last "\" or "/"), file name and extension
// (from the last "." of the name part). Null outputs are skipped.
// _wsplitpath copies without limit (callers give _MAX_* buffers); the "_s"
// form answers ERANGE and empties every output when one is too small,
// EINVAL on a null path or a null buffer with a non-zero size.
ZVWIN_API void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir,
                           char16_t* fname, char16_t* ext);
ZVWIN_API errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, std::size_t driveChars,
                                char16_t* dir, std::size_t dirChars, char16_t* fname,
                                std::size_t fnameChars, char16_t* ext, std::size_t extChars);

// Wide number parsing as the run-time does it ("C" rules, base 0/2..36).
ZVWIN_API long wcstol(const char16_t* text, char16_t** end, int base);
