#pragma once
// What tests and the test host set in the Windows stand-in. Every value is
// process-wide (one copy in libzv_win.so shared by the host and each plug-in).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "zvwin/export.h"

namespace zvwin {

// ANSI code page answered by GetACP and used for CP_ACP/CP_THREAD_ACP.
// Default 1252. Accepts 932, 936, 949, 1251, 1252 and 65001; false otherwise.
ZVWIN_API bool SetAnsiCodePage(UINT codePage);

// Printer-driver directory. Default: the environment variable ZV_DRIVER_DIR,
// else the folder compiled in as ZVWIN_DEFAULT_DRIVER_DIR, else empty, which
// makes GetPrinterDriverDirectoryW fail.
ZVWIN_API void SetPrinterDriverDirectory(std::u16string directory);
// Temporary folder. Default: ZV_TEMP_DIR, else the user's private folder
// "/tmp/zvplot-<uid>/". The default (and ZV_TEMP_DIR) is created 0700 when
// missing and answered only while it is a folder, not a link, owned by the
// user, writable by no one else and one the user can write into and enter;
// GetTempPathW fails otherwise. A folder set here is answered as it is. A
// missing final separator is added (GetTempPathW always answers one). Files
// opened for writing in the temporary folder (_wfopen, OpenAnsiFile)
// replace an old file of the name and are created 0600, exclusively and
// never through a link.
ZVWIN_API void SetTempPath(std::u16string directory);
// Why GetTempPathW fails for the folder it would answer now, in words that
// follow the folder's name ("cannot be made (Not a directory)", "belongs to
// another user (uid 1000), not to uid 0", ...), or empty when it answers
// it; the default and ZV_TEMP_DIR are made when missing, as GetTempPathW
// makes them. `folder` (when given) receives the folder's path.
[[nodiscard]] ZVWIN_API std::string TempPathFault(std::string* folder = nullptr);
ZVWIN_API void SetUserName(std::u16string name);          // default: $USER or "user"
ZVWIN_API void SetComputerName(std::u16string name);      // default: host name, upper case
ZVWIN_API void SetWindowsVersion(DWORD major, DWORD minor);  // default 6.1, NT platform

// What GetModuleFileNameW(NULL, ...) answers, as if the program lay there
// (the program's own path when empty, the default). Loading by that path is
// not affected.
ZVWIN_API void SetMainModuleFileName(std::u16string path);

// Clock for _time64/_localtime64_s: fixed, or the real one (default).
ZVWIN_API void SetClock(std::int64_t unixSeconds);
ZVWIN_API void UseRealClock();
// Offset of local time from UTC, east positive (default 0).
ZVWIN_API void SetTimeZoneOffsetMinutes(int minutes);

// Message boxes: every MessageBoxW is recorded with its owner, optionally
// echoed to stderr as "[<caption>] <text>" in UTF-8, and answers what an
// installed input driver answers (zvwin/ui.h), else the set answer (0, the
// default, means the box's first button: IDOK, IDABORT, IDYES or IDRETRY).
struct RecordedMessageBox {
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  HWND owner = nullptr;
};
[[nodiscard]] ZVWIN_API std::vector<RecordedMessageBox> TakeMessageBoxes();
ZVWIN_API void SetMessageBoxAnswer(int answer);
ZVWIN_API void SetMessageBoxEcho(bool echo);

// Back to the defaults above (clears recorded boxes and the last error; does
// not touch loaded modules).
ZVWIN_API void ResetForTests();

// UTF-8 <-> UTF-16 for the host and tests (invalid input becomes U+FFFD).
[[nodiscard]] ZVWIN_API std::string ToUtf8(std::u16string_view text);
[[nodiscard]] ZVWIN_API std::u16string FromUtf8(std::string_view text);

}  // namespace zvwin
