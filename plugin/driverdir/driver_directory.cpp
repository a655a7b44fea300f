#include "zv/driver_directory.h"

#include <windows.h>

#include <algorithm>
#include <string>

bool get_printer_driver_directory(std::span<char16_t, kDriverDirectoryChars> wide,
                                  std::span<char, kDriverDirectoryChars> narrow) {
  char16_t directory[kDriverDirectoryChars] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                  sizeof directory, &needed))
    return false;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return false;

  // The answer is terminated when the call succeeds; the search is bounded
  // all the same.
  const char16_t* end = std::find(directory, directory + kDriverDirectoryChars, u'\0');
  std::u16string path(static_cast<const char16_t*>(directory), end);
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    if (version.dwMajorVersion == 4)
      path += u"\\2";
    else if (version.dwMajorVersion > 4)
      path += u"\\3";
  }
  // The version folder can push a long directory past the buffers; such a
  // folder is refused rather than cut.
  if (path.empty() || path.size() >= kDriverDirectoryChars) return false;

  char bytes[kDriverDirectoryChars] = {};
  const int n = WideCharToMultiByte(1252, 0, path.data(), static_cast<int>(path.size()), bytes,
                                    static_cast<int>(kDriverDirectoryChars) - 1, nullptr,
                                    nullptr);
  if (n <= 0) return false;

  std::copy(path.begin(), path.end(), wide.begin());
  wide[path.size()] = u'\0';
  std::copy(bytes, bytes + n, narrow.begin());
  narrow[static_cast<std::size_t>(n)] = '\0';
  return true;
}
