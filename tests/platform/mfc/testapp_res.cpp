// Resource library of the test application: reports its attach and detach.
#include <windows.h>

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) MessageBoxW(nullptr, u"res attach", u"testapp", MB_OK);
  if (reason == DLL_PROCESS_DETACH) MessageBoxW(nullptr, u"res detach", u"testapp", MB_OK);
  return TRUE;
}
