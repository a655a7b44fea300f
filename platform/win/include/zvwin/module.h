#pragma once
// The stand-in loader's hooks. LoadLibraryW runs, after dlopen, every
// registered notifier with DLL_PROCESS_ATTACH and then the module's own
// exported "DllMain" (a C function of type ZvDllMainProc), if any; when one
// answers FALSE the load fails: the ones already attached get
// DLL_PROCESS_DETACH, the module is closed and LoadLibraryW answers null with
// ERROR_DLL_INIT_FAILED. FreeLibrary of the last reference runs the detach
// notifications (module's DllMain first, notifiers in reverse order), then
// dlclose.
//
// File names: "\" and "/" both separate folders; a name without an
// extension gets ".dll" (a final "." means "no extension"), as on the real
// platform. A name with a folder part is taken relative to the current
// folder. A bare name is looked for in the program's folder, then in the
// current folder; the system library folders are never searched, so a bare
// "Res.dll" never finds some library of the system. Loading a file that is
// already loaded adds a reference (one attach per load into the process).
//
// The file is read before it is mapped: one that is not a complete module of
// this machine's ELF class and byte order (cut short, loadable segments
// reaching past its end, a damaged header) fails with ERROR_BAD_EXE_FORMAT,
// as the platform fails it, instead of faulting inside the system loader; one
// that cannot be read fails with ERROR_ACCESS_DENIED.
//
// A module linked into the program (not loaded through LoadLibraryW) gets no
// attach notification; tests that link such code call its start-up
// themselves.

#include <string>

#include <windows.h>

#include "zvwin/export.h"

namespace zvwin {

using ModuleNotifier = BOOL (*)(HMODULE module, DWORD reason);
ZVWIN_API void AddModuleNotifier(ModuleNotifier notifier);
ZVWIN_API void RemoveModuleNotifier(ModuleNotifier notifier);

// The module whose image holds the address (a function or object of it);
// the main program for addresses in it; null when no module holds it.
// Modules not loaded through LoadLibraryW get a record too (never unloaded
// by us).
[[nodiscard]] ZVWIN_API HMODULE ModuleFromAddress(const void* address);
// The full file path of the module (UTF-8 as the file system has it).
[[nodiscard]] ZVWIN_API std::string ModulePath(HMODULE module);

}  // namespace zvwin
