#pragma once
// Our stand-in for the Windows calls the plug-in makes. Types are shaped as on
// the real platform (sizes included: DWORD and LONG are 32 bits), wide text is
// UTF-16 in char16_t. Only the calls the plug-in and its libraries use are here.

#include <cstddef>
#include <cstdint>

#include "zvwin/export.h"

// ---- basic types --------------------------------------------------------
typedef int BOOL;
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef unsigned int UINT;
typedef int INT;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef std::size_t SIZE_T;
typedef char CHAR;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef UINT* PUINT;
typedef LONG* PLONG;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* HANDLE;
// A loaded module: one record of ours per module (see LoadLibraryW).
struct ZvWinModule;
typedef ZvWinModule* HINSTANCE;
typedef HINSTANCE HMODULE;
// Windows are opaque to this layer; the user-interface stand-in gives them
// meaning.
struct ZvWinWindow;
typedef ZvWinWindow* HWND;
// An export found by GetProcAddress. Shaped as void(*)() so that the cast to
// the export's real type is the usual one and draws no cast warning.
typedef void (*FARPROC)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef APIENTRY
#define APIENTRY
#endif
#ifndef CALLBACK
#define CALLBACK
#endif

#define MAX_PATH 260
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFFu))
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(0xFFFFFFFFu))

// ---- error codes (GetLastError) -----------------------------------------
#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_DATA 13u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_HANDLE_EOF 38u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_INVALID_FLAGS 1004u
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#define ERROR_DLL_INIT_FAILED 1114u
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u

// ---- code pages ---------------------------------------------------------
#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define WC_COMPOSITECHECK 0x00000200u
#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// ---- message boxes ------------------------------------------------------
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---- module notifications -----------------------------------------------
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u

// ---- process heap -------------------------------------------------------
#define HEAP_ZERO_MEMORY 0x00000008u

// ---- files (narrow, read side) ------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

// ---- version information ------------------------------------------------
#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW has the platform's size");

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// The module's optional attach/detach entry; when a module exports a C
// function of this name and shape, LoadLibraryW and FreeLibrary call it.
typedef BOOL (*ZvDllMainProc)(HINSTANCE, DWORD, LPVOID);

extern "C" {

// Last error, per thread.
ZVWIN_API DWORD GetLastError();
ZVWIN_API void SetLastError(DWORD code);

// Code pages: 932, 936, 949, 1251, 1252, 65001 and CP_ACP/CP_THREAD_ACP (the
// settable ANSI code page, 1252 unless a test or the host sets another).
ZVWIN_API UINT GetACP();
ZVWIN_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes,
                                  LPWSTR dst, int dstChars);
ZVWIN_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars,
                                  LPSTR dst, int dstBytes, LPCSTR defaultChar,
                                  LPBOOL usedDefaultChar);

// Modules.
ZVWIN_API HMODULE LoadLibraryW(LPCWSTR fileName);
ZVWIN_API BOOL FreeLibrary(HMODULE module);
ZVWIN_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
ZVWIN_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
ZVWIN_API HMODULE GetModuleHandleW(LPCWSTR moduleName);

// Message boxes: recorded (see zvwin/control.h), never block.
ZVWIN_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// System information (all settable through zvwin/control.h).
ZVWIN_API DWORD GetTempPathW(DWORD bufferChars, LPWSTR buffer);
ZVWIN_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD sizeChars);
ZVWIN_API BOOL GetComputerNameW(LPWSTR buffer, LPDWORD sizeChars);
ZVWIN_API BOOL GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environment, DWORD level,
                                          LPBYTE driverDirectory, DWORD bufferBytes,
                                          LPDWORD neededBytes);
ZVWIN_API BOOL GetVersionExW(LPOSVERSIONINFOW info);

// Version resources (see zvwin/version.h for how a module carries its block).
ZVWIN_API DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
ZVWIN_API BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
ZVWIN_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);

// Process heap.
ZVWIN_API HANDLE GetProcessHeap();
ZVWIN_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
ZVWIN_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);

// Files: the narrow read side and the wide existence search.
ZVWIN_API HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPVOID security,
                             DWORD creation, DWORD flags, HANDLE templateFile);
ZVWIN_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                        LPVOID overlapped);
ZVWIN_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
ZVWIN_API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
ZVWIN_API BOOL CloseHandle(HANDLE object);
ZVWIN_API HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
ZVWIN_API BOOL FindClose(HANDLE find);

}  // extern "C"

// Windows, dialogs, controls, timers and GDI.
#include "zvwin/winuser.h"
