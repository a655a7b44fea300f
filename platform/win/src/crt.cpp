// Run-time calls: time over the settable clock, wide file names, path
// splitting, wide number parsing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <string>

#include <windows.h>

#include "internal.h"
#include "zvwin/crt.h"

namespace {

// The run-time's range: 1970-01-01 00:00:00 to 3000-12-31 23:59:59.
constexpr __time64_t kMaxTime = 32535215999LL;

// Every byte becomes 0xFF, so each int field of the tm reads -1 and a failed conversion never
// leaves a plausible date behind.
void invalidate(struct tm* out) { std::memset(out, 0xFF, sizeof *out); }

// `utc` is range-checked while `shifted` is what gets broken down. For local time, `shifted` is
// `utc` plus the zone offset, so it may run past kMaxTime by that offset.
errno_t breakDown(struct tm* out, __time64_t utc, __time64_t shifted) {
  if (out == nullptr) return EINVAL;
  // A negative `shifted` is refused even when `utc` is in range. For example, time 0 in a zone
  // with offset -60 minutes gives -3600 and fails with EINVAL.
  if (utc < 0 || utc > kMaxTime || shifted < 0) {
    invalidate(out);
    return EINVAL;
  }
  const std::time_t t = static_cast<std::time_t>(shifted);
  if (gmtime_r(&t, out) == nullptr) {
    invalidate(out);
    return EINVAL;
  }
  // The result always reports no daylight saving, in keeping with _mktime64, which ignores the
  // flag.
  out->tm_isdst = 0;
  return 0;
}

// The run-time's mode, wide or narrow, as the C library takes it.
template <typename Char>
std::string fopenMode(const Char* mode) {
  std::string out;
  // Copying stops at the end or at a comma, so "w, ccs=UTF-8" yields "w" and "rt" yields "r". An
  // input made only of dropped letters, such as "t", yields an empty string, which every caller in
  // this file rejects with EINVAL.
  for (const Char* p = mode; *p != Char('\0') && *p != Char(','); ++p) {
    // Keep what the C library knows; "t" and the Windows-only hints go.
    if (*p == Char('r') || *p == Char('w') || *p == Char('a') || *p == Char('+') ||
        *p == Char('b')) {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

struct PathParts {
  std::u16string_view drive, dir, fname, ext;
};

// For example, "C:\a.b\c.txt" gives drive "C:", dir "\a.b\", fname "c" and ext ".txt". The
// directory is cut off before the dot search, so a dot in a folder name is never taken as the
// extension.
PathParts split(std::u16string_view path) {
  PathParts parts;
  // The drive is taken only when the first character is an ASCII letter and the second is a colon,
  // so "1:x" keeps "1:" inside fname.
  if (path.size() >= 2 && path[1] == u':' &&
      ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  std::size_t lastSep = std::u16string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (isSeparator(path[i])) lastSep = i;
  }
  if (lastSep != std::u16string_view::npos) {
    parts.dir = path.substr(0, lastSep + 1);
    path.remove_prefix(lastSep + 1);
  }
  // Only the last dot counts. ".profile" gives an empty fname and ext ".profile", and "name."
  // gives ext ".".
  const std::size_t dot = path.rfind(u'.');
  if (dot != std::u16string_view::npos) {
    parts.fname = path.substr(0, dot);
    parts.ext = path.substr(dot);
  } else {
    parts.fname = path;
  }
  return parts;
}

// The function writes size()+1 characters, the terminator included, so the caller must supply that
// much room. A null buffer means the caller does not want this part.
void copyUnbounded(std::u16string_view text, char16_t* out) {
  if (out == nullptr) return;
  text.copy(out, text.size());
  out[text.size()] = u'\0';
}

// Letters cover bases up to 36.
int digitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // 99 is not below any accepted base, so a terminator or other character ends the digit loop in
  // wcstol.
  return 99;
}

}  // namespace

__time64_t _time64(__time64_t* result) {
  const __time64_t now = zvwin::detail::currentTime();
  if (result != nullptr) *result = now;
  return now;
}

errno_t _gmtime64_s(struct tm* result, const __time64_t* time) {
  if (time == nullptr) {
    if (result != nullptr) invalidate(result);
    return EINVAL;
  }
  // For UTC, the checked value and the broken-down value are the same.
  return breakDown(result, *time, *time);
}

errno_t _localtime64_s(struct tm* result, const __time64_t* time) {
  if (time == nullptr) {
    if (result != nullptr) invalidate(result);
    return EINVAL;
  }
  // The offset is in minutes. An offset of 120 adds 7200 seconds before the fields are filled.
  const __time64_t offset = static_cast<__time64_t>(zvwin::detail::timeZoneOffsetMinutes()) * 60;
  return breakDown(result, *time, *time + offset);
}

__time64_t _mktime64(struct tm* time) {
  if (time == nullptr) return -1;
  // Local fields -> seconds as if they were UTC, then back by the zone
  // offset. The zone has no daylight saving, so tm_isdst is not consulted.
  struct tm fields = *time;
  // timegm may normalise the copy; for example, January 32 becomes February 1. Working on a copy
  // leaves the caller's fields untouched when the call fails.
  fields.tm_isdst = 0;
  const std::time_t local = timegm(&fields);
  // -1 is also the true result for 1969-12-31 23:59:59, so it counts as an error only when the
  // year is not 69. That instant is still refused below because `local` is negative.
  if (local == static_cast<std::time_t>(-1) && fields.tm_year != 69) return -1;
  const __time64_t offset = static_cast<__time64_t>(zvwin::detail::timeZoneOffsetMinutes()) * 60;
  // Local seconds minus the zone offset give UTC. With offset 60 minutes, 12:00 local becomes
  // 11:00 UTC.
  const __time64_t utc = static_cast<__time64_t>(local) - offset;
  if (utc < 0 || utc > kMaxTime || local < 0) return -1;
  *time = fields;
  time->tm_isdst = 0;
  return utc;
}

namespace {

// A file created in the temporary folder (the job's files, under fixed
// names): an old file of the name is removed and the new one created
// exclusively, private to the user and never through a link, so that nothing
// planted under the name makes the write land in another file.
std::FILE* createInTemporaryFolder(const std::string& native, const std::string& mode) {
  // A missing file is fine. Any other unlink failure stops the open rather than reusing the
  // existing file.
  if (unlink(native.c_str()) != 0 && errno != ENOENT) return nullptr;
  const int access = mode.find('+') != std::string::npos ? O_RDWR : O_WRONLY;
  // O_EXCL makes the open fail if a file has appeared under the name since the unlink.
  const int fd = open(native.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode.c_str());
  // The descriptor is closed here because no FILE took ownership of it.
  if (file == nullptr) close(fd);
  return file;
}

// fopen with the run-time's modes; a write mode in the temporary folder
// creates the file as above.
std::FILE* openFile(const std::string& native, const std::string& mode) {
  if (!mode.empty() && mode[0] == 'w') {
    // The folder keeps its trailing slash and is compared as a whole string, so a file in a
    // subfolder of the temporary folder goes through plain fopen.
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    if (!folder.empty() && folder == zvwin::detail::temporaryFolder())
      return createInTemporaryFolder(native, mode);
  }
  return std::fopen(native.c_str(), mode.c_str());
}

}  // namespace

std::FILE* _wfopen(const char16_t* fileName, const char16_t* mode) {
  // An empty name counts as invalid, just like a null one.
  if (fileName == nullptr || mode == nullptr || *fileName == u'\0') {
    errno = EINVAL;
    return nullptr;
  }
  const std::string narrowMode = fopenMode(mode);
  if (narrowMode.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  return openFile(zvwin::detail::nativePath(fileName), narrowMode);
}

errno_t _wfopen_s(std::FILE** file, const char16_t* fileName, const char16_t* mode) {
  if (file == nullptr) return EINVAL;
  *file = _wfopen(fileName, mode);
  // If the failure left errno at 0, EINVAL is reported instead, so a failed open never returns
  // success.
  if (*file == nullptr) return errno != 0 ? errno : EINVAL;
  return 0;
}

int _wremove(const char16_t* fileName) {
  if (fileName == nullptr || *fileName == u'\0') {
    errno = EINVAL;
    return -1;
  }
  // Files only, as the run-time's remove: a folder of the name stays.
  return unlink(zvwin::detail::nativePath(fileName).c_str());
}

namespace zvwin {

std::string NativePath(std::u16string_view path) { return detail::nativePath(path); }

std::string NativePathFromAnsi(const char* path) {
  // An empty result stands for "no path"; OpenAnsiFile and RemoveAnsiFile turn it into EINVAL.
  if (path == nullptr || *path == '\0') return {};
  return detail::nativePath(detail::ansiToWide(path));
}

std::FILE* OpenAnsiFile(const char* path, const char* mode) {
  const std::string native = NativePathFromAnsi(path);
  if (native.empty() || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string narrowMode = fopenMode(mode);
  if (narrowMode.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  return openFile(native, narrowMode);
}

int RemoveAnsiFile(const char* path) {
  const std::string native = NativePathFromAnsi(path);
  if (native.empty()) {
    errno = EINVAL;
    return -1;
  }
  return std::remove(native.c_str());
}

}  // namespace zvwin

void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname,
                 char16_t* ext) {
  if (path == nullptr) return;
  // Each non-null buffer receives its part with no size check; null buffers are skipped.
  const PathParts parts = split(path);
  copyUnbounded(parts.drive, drive);
  copyUnbounded(parts.dir, dir);
  copyUnbounded(parts.fname, fname);
  copyUnbounded(parts.ext, ext);
}

errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, std::size_t driveChars,
                      char16_t* dir, std::size_t dirChars, char16_t* fname,
                      std::size_t fnameChars, char16_t* ext, std::size_t extChars) {
  struct Out {
    char16_t* buffer;
    std::size_t size;
  };
  // Each size counts the terminator. A drive "C:" needs at least 3 characters.
  const Out outs[] = {{drive, driveChars}, {dir, dirChars}, {fname, fnameChars}, {ext, extChars}};
  auto clearAll = [&] {
    for (const Out& o : outs) {
      if (o.buffer != nullptr && o.size > 0) o.buffer[0] = u'\0';
    }
  };
  bool bad = path == nullptr;
  for (const Out& o : outs) {
    // A buffer and its size must be both absent or both present; a mismatch in any pair fails the
    // whole call.
    if ((o.buffer == nullptr) != (o.size == 0)) bad = true;
  }
  if (bad) {
    clearAll();
    return EINVAL;
  }
  const PathParts parts = split(path);
  const std::u16string_view texts[] = {parts.drive, parts.dir, parts.fname, parts.ext};
  // Every size is checked before anything is copied, so ERANGE leaves all given buffers empty
  // rather than partly filled.
  for (int i = 0; i < 4; ++i) {
    if (outs[i].buffer != nullptr && texts[i].size() + 1 > outs[i].size) {
      clearAll();
      return ERANGE;
    }
  }
  for (int i = 0; i < 4; ++i) copyUnbounded(texts[i], outs[i].buffer);
  return 0;
}

long wcstol(const char16_t* text, char16_t** end, int base) {
  // Windows long is 32 bits: results are clamped to its range.
  constexpr long long kMax = INT_MAX;
  constexpr long long kMin = INT_MIN;
  // `end` starts at the text, so any early return leaves it pointing at the start.
  if (end != nullptr) *end = const_cast<char16_t*>(text);
  if (text == nullptr || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return 0;
  }
  const char16_t* p = text;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  // The 0x prefix is skipped only when a hex digit follows it. "0xg" therefore parses as 0, and
  // `end` points at the "x".
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
      digitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == u'0' ? 8 : 10;
  }
  const char16_t* digits = p;
  long long value = 0;
  bool overflow = false;
  // Digits are consumed even after an overflow, so `end` lands past the whole number.
  for (; digitValue(*p) < base; ++p) {
    if (!overflow) {
      value = value * base + digitValue(*p);
      // kMax + 1 is allowed so that "-2147483648" can reach INT_MIN. "2147483648" without a sign
      // passes here but is caught below and clamps to INT_MAX with ERANGE.
      if (value > kMax + 1) overflow = true;
    }
  }
  // A bare sign or a bare prefix is treated the same way, and errno is left unchanged.
  if (p == digits) return 0;  // no number: *end stays at the start
  if (end != nullptr) *end = const_cast<char16_t*>(p);
  if (negative) value = -value;
  if (overflow || value > kMax || value < kMin) {
    errno = ERANGE;
    return negative ? static_cast<long>(kMin) : static_cast<long>(kMax);
  }
  return static_cast<long>(value);
}
