// Temporary: every entry answers failure until its implementation lands.
#include <windows.h>

#include "zvwin/control.h"
#include "zvwin/crt.h"
#include "zvwin/format.h"
#include "zvwin/module.h"
#include "zvwin/version.h"

#include <cerrno>

namespace {
// Each thread keeps its own last error. Nothing here sets it, so a failure below leaves whatever
// code was stored before.
thread_local DWORD tLastError = 0;
}

extern "C" {
DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }
// The code page is always 1252. SetAnsiCodePage answers false and stores nothing.
UINT GetACP() { return 1252; }
// Both conversions answer 0 characters, the Windows failure result, and write nothing to the
// output.
int MultiByteToWideChar(UINT, DWORD, LPCSTR, int, LPWSTR, int) { return 0; }
int WideCharToMultiByte(UINT, DWORD, LPCWSTR, int, LPSTR, int, LPCSTR, LPBOOL) { return 0; }
// No module is ever loaded or found, so GetProcAddress has nothing to look in and also answers
// null.
HMODULE LoadLibraryW(LPCWSTR) { return nullptr; }
BOOL FreeLibrary(HMODULE) { return FALSE; }
FARPROC GetProcAddress(HMODULE, LPCSTR) { return nullptr; }
DWORD GetModuleFileNameW(HMODULE, LPWSTR, DWORD) { return 0; }
HMODULE GetModuleHandleW(LPCWSTR) { return nullptr; }
// Nothing is shown or recorded, and every box type answers IDOK, so callers go on as if OK was
// pressed. TakeMessageBoxes is always empty.
int MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; }
// The folder, name and version queries answer failure without touching their buffers or size
// counts.
DWORD GetTempPathW(DWORD, LPWSTR) { return 0; }
BOOL GetUserNameW(LPWSTR, LPDWORD) { return FALSE; }
BOOL GetComputerNameW(LPWSTR, LPDWORD) { return FALSE; }
BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) { return FALSE; }
BOOL GetVersionExW(LPOSVERSIONINFOW) { return FALSE; }
DWORD GetTickCount() { return 0; }
DWORD GetFileVersionInfoSizeW(LPCWSTR, LPDWORD) { return 0; }
BOOL GetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) { return FALSE; }
BOOL VerQueryValueW(LPCVOID, LPCWSTR, LPVOID*, PUINT) { return FALSE; }
// With a null heap, HeapAlloc answers null for every size, so any allocation through it fails.
HANDLE GetProcessHeap() { return nullptr; }
LPVOID HeapAlloc(HANDLE, DWORD, SIZE_T) { return nullptr; }
BOOL HeapFree(HANDLE, DWORD, LPVOID) { return FALSE; }
// No handle is ever valid: opening gives INVALID_HANDLE_VALUE, and read, seek, size and close
// answer their failure values.
HANDLE CreateFileA(LPCSTR, DWORD, DWORD, LPVOID, DWORD, DWORD, HANDLE) { return INVALID_HANDLE_VALUE; }
BOOL ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPVOID) { return FALSE; }
DWORD SetFilePointer(HANDLE, LONG, PLONG, DWORD) { return INVALID_SET_FILE_POINTER; }
DWORD GetFileSize(HANDLE, LPDWORD) { return INVALID_FILE_SIZE; }
BOOL CloseHandle(HANDLE) { return FALSE; }
HANDLE FindFirstFileW(LPCWSTR, LPWIN32_FIND_DATAW) { return INVALID_HANDLE_VALUE; }
BOOL FindClose(HANDLE) { return FALSE; }
}

namespace zvwin {
// Formatting answers empty strings. The setters below discard their arguments, so the queries
// above never change.
std::u16string FormatW(const char16_t*, ...) { return {}; }
std::u16string FormatWV(const char16_t*, va_list) { return {}; }
std::string FormatA(const char*, ...) { return {}; }
std::string FormatAV(const char*, va_list) { return {}; }
bool SetAnsiCodePage(UINT) { return false; }
void SetPrinterDriverDirectory(std::u16string) {}
void SetTempPath(std::u16string) {}
void SetUserName(std::u16string) {}
void SetComputerName(std::u16string) {}
void SetWindowsVersion(DWORD, DWORD) {}
void SetClock(std::int64_t) {}
void UseRealClock() {}
void SetTimeZoneOffsetMinutes(int) {}
std::vector<RecordedMessageBox> TakeMessageBoxes() { return {}; }
void SetMessageBoxAnswer(int) {}
void SetMessageBoxEcho(bool) {}
void ResetForTests() {}
std::string ToUtf8(std::u16string_view) { return {}; }
std::u16string FromUtf8(std::string_view) { return {}; }
// Notifiers are not kept, no address maps to a module, and version tables are refused.
void AddModuleNotifier(ModuleNotifier) {}
void RemoveModuleNotifier(ModuleNotifier) {}
HMODULE ModuleFromAddress(const void*) { return nullptr; }
std::string ModulePath(HMODULE) { return {}; }
bool RegisterVersionInfo(const void*, std::span<const VersionTable>) { return false; }
void UnregisterVersionInfo(const void*) {}
}  // namespace zvwin

// The bounded printf family answers -1 and writes nothing, not even a terminator.
int swprintf_s(char16_t*, std::size_t, const char16_t*, ...) { return -1; }
int _snwprintf_s(char16_t*, std::size_t, const char16_t*, ...) { return -1; }
int sprintf_s(char*, std::size_t, const char*, ...) { return -1; }
int _vsnwprintf_s(char16_t*, std::size_t, const char16_t*, va_list) { return -1; }
int vsprintf_s(char*, std::size_t, const char*, va_list) { return -1; }

// The time is 0 and the pointer is not written. The conversions answer EINVAL with struct tm left
// as it was.
__time64_t _time64(__time64_t*) { return 0; }
errno_t _localtime64_s(struct tm*, const __time64_t*) { return EINVAL; }
errno_t _gmtime64_s(struct tm*, const __time64_t*) { return EINVAL; }
__time64_t _mktime64(struct tm*) { return -1; }
// Opening a file always fails; _wfopen_s does not write through its FILE** argument.
std::FILE* _wfopen(const char16_t*, const char16_t*) { return nullptr; }
errno_t _wfopen_s(std::FILE**, const char16_t*, const char16_t*) { return EINVAL; }
// The part buffers are not written and keep their previous contents.
void _wsplitpath(const char16_t*, char16_t*, char16_t*, char16_t*, char16_t*) {}
errno_t _wsplitpath_s(const char16_t*, char16_t*, std::size_t, char16_t*, std::size_t,
                      char16_t*, std::size_t, char16_t*, std::size_t) { return EINVAL; }
// Answers 0 and leaves the end pointer unset.
long wcstol(const char16_t*, char16_t**, int) { return 0; }
