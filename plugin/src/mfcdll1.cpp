// The plug-in's application object. Only the plug-in module itself links this
// file: its one instance is created when the module is loaded, and the
// loader's attach notification runs InitInstance.
#include "mfcdll1.h"

BEGIN_MESSAGE_MAP(CMfcdll1App, CWinApp)
END_MESSAGE_MAP()

CMfcdll1App::CMfcdll1App() : CWinApp(nullptr) {}

BOOL CMfcdll1App::InitInstance() {
  if (!zv::LoadResourceModule(zv::ModuleFileName(m_hInstance))) return FALSE;
  return CWinApp::InitInstance();
}

int CMfcdll1App::ExitInstance() {
  // The base class's exit processing is not wanted here: it has nothing of
  // ours to tidy.
  return zv::FreeResourceModule() ? 1 : 0;
}

CMfcdll1App theApp;
