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

std::u16string ModuleFileName(HMODULE module) {
  // The system's limit for wide paths bounds the growth.
  constexpr std::size_t kMaxChars = 32768;
  std::u16string path(MAX_PATH, u'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // An answer that fills the buffer may have been cut.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= kMaxChars) return {};
    path.resize(path.size() * 2);
  }
}

bool LoadResourceModule(const std::u16string& modulePath) {
  FreeResourceModule();
  // Without the plug-in's own path a bare "Res.dll" would be searched along
  // the library path.
  if (!modulePath.empty())
    g_resource_module = LoadLibraryW(ResourceLibraryPath(modulePath).c_str());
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
