#pragma once
// The plug-in's module object and the language resource library it loads.

#include <afxwin.h>

#include <string>

// The application object of the plug-in module: loads the build's language
// resource library when the module is attached and frees it when detached.
class CMfcdll1App : public CWinApp {
 public:
  CMfcdll1App();
  BOOL InitInstance() override;
  int ExitInstance() override;

  DECLARE_MESSAGE_MAP()
};

// The handle of the language resource library; null before a successful
// InitInstance (and again after ExitInstance).
HMODULE GetResourceModule();

namespace zv {

// The resource library's path for the plug-in at `modulePath`: the path cut
// before the last "." of its file name, followed by "Res.dll". A file name
// without "." gives "Res.dll" in the plug-in's own folder, never a bare name
// that the loader would look up along the library path.
[[nodiscard]] std::u16string ResourceLibraryPath(const std::u16string& modulePath);

// The whole path of a loaded module, however long; empty when the loader
// cannot answer it. A path cut at a fixed buffer would name a library in
// another folder.
[[nodiscard]] std::u16string ModuleFileName(HMODULE module);

// Loads the resource library for the plug-in at `modulePath` into the
// module's handle; on failure shows the build's resource-missing message and
// answers false. An empty path fails the same way (there is no folder to
// look in). Frees a library loaded before.
bool LoadResourceModule(const std::u16string& modulePath);
// Frees the resource library; true when one was loaded.
bool FreeResourceModule();

}  // namespace zv
