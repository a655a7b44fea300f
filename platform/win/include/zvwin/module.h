#pragma once
// The stand-in loader's hooks. LoadLibraryW runs, after dlopen, every
// registered notifier with DLL_PROCESS_ATTACH and then the module's own
// exported "DllMain" (a C function of type ZvDllMainProc), if any; when one
// answers FALSE the load fails: the ones already attached get
// DLL_PROCESS_DETACH, the module is closed and LoadLibraryW answers null with
// ERROR_DLL_INIT_FAILED. FreeLibrary of the last reference runs the detach
// notifications (module's DllMain first, notifiers in reverse order), then
// dlclose.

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
