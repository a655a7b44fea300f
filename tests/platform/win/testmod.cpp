// Test module: reports its attach and detach notifications as message boxes
// (captioned "testmod"), answers attach with the value of the environment
// variable ZVWIN_TESTMOD_ATTACH ("0" refuses), and carries a version block.
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "zvwin/version.h"

namespace {

const zvwin::VersionString kStrings[] = {
    {u"FileVersion", u"10.0.45.0.100"},
    {u"InternalName", u"HPGL2"},
    {u"ModuleType", u"00000001"},
};
const zvwin::VersionString kGermanStrings[] = {
    {u"FileVersion", u"10.0.45.0.100 (de)"},
};
const zvwin::VersionTable kTables[] = {
    {0x0409, 1200, kStrings},
    {0x0407, 1252, kGermanStrings},
};
zvwin::VersionRegistration gVersion(kTables);

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    MessageBoxW(nullptr, u"attach", u"testmod", MB_OK);
    const char* answer = std::getenv("ZVWIN_TESTMOD_ATTACH");
    return answer != nullptr && std::strcmp(answer, "0") == 0 ? FALSE : TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) MessageBoxW(nullptr, u"detach", u"testmod", MB_OK);
  return TRUE;
}

__attribute__((visibility("default"))) int TestModuleAnswer() { return 42; }

}  // extern "C"
