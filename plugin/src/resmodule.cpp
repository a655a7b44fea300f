// The language resource library: its name and its handle.
#include <windows.h>

#include "mfcdll1.h"
#include "zv/build.h"

namespace {
HMODULE g_resource_module = nullptr;
}

HMODULE GetResourceModule() { return g_resource_module; }

namespace zv {

std::u16string ResourceLibraryPath(const std::u16string& modulePath) {
  const std::size_t slash = modulePath.find_last_of(u"\\/");
  const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  const std::size_t dot = modulePath.rfind(u'.');
  if (dot != std::u16string::npos && dot >= nameStart) {
    return modulePath.substr(0, dot) + u"Res.dll";
  }
  // No extension: the library is "Res.dll" in the plug-in's own folder. A
  // bare "Res.dll" would make the loader search the library path and could
  // pick up an unrelated file.
  return modulePath.substr(0, nameStart) + u"Res.dll";
}

bool LoadResourceModule(const std::u16string& modulePath) {
  FreeResourceModule();
  const std::u16string path = ResourceLibraryPath(modulePath);
  g_resource_module = LoadLibraryW(path.c_str());
  if (!g_resource_module) {
    MessageBoxW(nullptr, ThisBuild().resourceMissing, nullptr, MB_OK);
    return false;
  }
  return true;
}

bool FreeResourceModule() {
  if (!g_resource_module) return false;
  FreeLibrary(g_resource_module);
  g_resource_module = nullptr;
  return true;
}

}  // namespace zv
