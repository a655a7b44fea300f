// Test application module: the frame of a regular MFC shared library. Every
// step it takes is reported as a message box captioned "testapp".
#include <stdexcept>
#include <string>

#include "afxwin.h"

namespace {

HMODULE gResource = nullptr;

class CTestApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    char16_t path[MAX_PATH];
    GetModuleFileNameW(m_hInstance, path, MAX_PATH);
    std::u16string name(path);
    const std::size_t dot = name.rfind(u'.');
    name = (dot == std::u16string::npos ? std::u16string() : name.substr(0, dot)) + u"Res.dll";
    gResource = LoadLibraryW(name.c_str());
    if (gResource == nullptr) {
      MessageBoxW(nullptr, u"DLL not found: ZVHPGL9Res.dll", nullptr, MB_OK);
      return FALSE;
    }
    MessageBoxW(nullptr, u"InitInstance", u"testapp", MB_OK);
    return CWinApp::InitInstance();
  }

  int ExitInstance() override {
    if (gResource == nullptr) return 0;
    MessageBoxW(nullptr, u"ExitInstance", u"testapp", MB_OK);
    FreeLibrary(gResource);
    gResource = nullptr;
    return 1;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
END_MESSAGE_MAP()

CTestApp theApp;

}  // namespace

extern "C" {

// The module's own instance handle, as its entries see it.
__attribute__((visibility("default"))) HMODULE TestAppInstance() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxGetInstanceHandle();
}

__attribute__((visibility("default"))) BOOL TestAppIsCurrent() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxGetApp() == &theApp && theApp.m_hInstance == AfxGetResourceHandle();
}

__attribute__((visibility("default"))) HMODULE TestAppResource() { return gResource; }

__attribute__((visibility("default"))) void TestAppThrowInsideState() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  throw std::runtime_error("from inside the module state");
}

}  // extern "C"
