// Application objects, module states and the resource chain.
#include "afxwin.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "internal.h"
#include "zvwin/control.h"
#include "zvwin/module.h"

namespace {

struct MfcState {
  std::mutex mutex;
  // Application objects constructed but not yet given to a module: a module's
  // static objects are built inside dlopen, before the loader knows the
  // module's record, so the attach notification picks them up afterwards.
  std::vector<CWinApp*> pending;
  std::map<HMODULE, std::unique_ptr<AFX_MODULE_STATE>> modules;
  // Application objects of modules that were detached but whose image stayed
  // in memory (the dynamic linker keeps some images for good): a new attach
  // of the same module starts them again.
  std::map<HMODULE, CWinApp*> detached;
  AFX_MODULE_STATE mainProgram;
};

MfcState& state() {
  // This library may be loaded only as a dependency of a plug-in and go away
  // with it, so its state goes with it too. Every module that uses the state
  // depends on this library and is finished before it.
  static MfcState s;
  return s;
}

thread_local AFX_MODULE_STATE* tCurrent = nullptr;

AFX_MODULE_STATE* stateForModule(HMODULE module) {
  MfcState& s = state();
  if (module == nullptr || module == GetModuleHandleW(nullptr)) return &s.mainProgram;
  std::lock_guard lock(s.mutex);
  auto& slot = s.modules[module];
  if (!slot) {
    slot = std::make_unique<AFX_MODULE_STATE>();
    slot->m_hCurrentInstanceHandle = module;
    slot->m_hCurrentResourceHandle = module;
  }
  return slot.get();
}

BOOL onAttach(HMODULE module) {
  MfcState& s = state();
  CWinApp* app = nullptr;
  {
    std::lock_guard lock(s.mutex);
    for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
      if (zvwin::ModuleFromAddress(*it) == module) {
        app = *it;
        s.pending.erase(it);
        break;
      }
    }
    if (app == nullptr) {
      const auto it = s.detached.find(module);
      if (it != s.detached.end()) {
        app = it->second;
        s.detached.erase(it);
      }
    }
  }
  if (app == nullptr) return TRUE;  // not an MFC module
  AFX_MODULE_STATE* ms = stateForModule(module);
  ms->m_pCurrentWinApp = app;
  app->m_hInstance = module;
  AFX_MAINTAIN_STATE2 scope(ms);
  return app->InitInstance();
}

void onDetach(HMODULE module) {
  MfcState& s = state();
  std::unique_ptr<AFX_MODULE_STATE> ms;
  bool last = false;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.modules.find(module);
    if (it == s.modules.end()) return;
    ms = std::move(it->second);
    s.modules.erase(it);
    last = s.modules.empty();
  }
  if (CWinApp* app = ms->m_pCurrentWinApp) {
    {
      AFX_MAINTAIN_STATE2 scope(ms.get());
      app->ExitInstance();
    }
    std::lock_guard lock(s.mutex);
    s.detached[module] = app;
  }
  if (tCurrent == ms.get()) tCurrent = nullptr;
  // The last module's windows are gone with it: the maps go too.
  if (last) zvmfc::detail::releaseWindowMaps();
}

BOOL notify(HMODULE module, DWORD reason) {
  if (reason == DLL_PROCESS_ATTACH) return onAttach(module);
  if (reason == DLL_PROCESS_DETACH) onDetach(module);
  return TRUE;
}

struct NotifierRegistration {
  NotifierRegistration() { zvwin::AddModuleNotifier(&notify); }
  ~NotifierRegistration() { zvwin::RemoveModuleNotifier(&notify); }
} gNotifierRegistration;

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() {
  return tCurrent != nullptr ? tCurrent : &state().mainProgram;
}

AFX_MODULE_STATE* AfxGetStaticModuleStateFor(const void* anchorInModule) {
  return stateForModule(zvwin::ModuleFromAddress(anchorInModule));
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* moduleState) : m_previous(tCurrent) {
  tCurrent = moduleState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { tCurrent = m_previous; }

CWinApp::CWinApp(const char16_t* appName) {
  if (appName != nullptr) m_appName = appName;
  MfcState& s = state();
  HMODULE home = zvwin::ModuleFromAddress(this);
  if (home != nullptr && home == GetModuleHandleW(nullptr)) {
    // The main program's own application object.
    s.mainProgram.m_pCurrentWinApp = this;
    s.mainProgram.m_hCurrentInstanceHandle = home;
    s.mainProgram.m_hCurrentResourceHandle = home;
    m_hInstance = home;
    return;
  }
  std::lock_guard lock(s.mutex);
  s.pending.push_back(this);
}

CWinApp::~CWinApp() {
  MfcState& s = state();
  std::lock_guard lock(s.mutex);
  std::erase(s.pending, this);
  std::erase_if(s.detached, [this](const auto& entry) { return entry.second == this; });
  if (s.mainProgram.m_pCurrentWinApp == this) s.mainProgram.m_pCurrentWinApp = nullptr;
  for (auto& [module, ms] : s.modules) {
    if (ms->m_pCurrentWinApp == this) ms->m_pCurrentWinApp = nullptr;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE resource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = resource;
}

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) {
  AFX_MODULE_STATE* ms = AfxGetModuleState();
  for (HINSTANCE module : {ms->m_hCurrentResourceHandle, ms->m_hCurrentInstanceHandle,
                           GetModuleHandleW(nullptr)}) {
    if (module != nullptr && FindResourceW(module, name, type) != nullptr) return module;
  }
  return ms->m_hCurrentResourceHandle;
}

const char16_t* AfxGetAppName() {
  static std::u16string name;
  const CWinApp* app = AfxGetApp();
  if (app != nullptr && !app->m_appName.empty()) return app->m_appName.c_str();
  const std::string path = zvwin::ModulePath(app != nullptr ? app->m_hInstance : nullptr);
  std::string file = path.substr(path.rfind('/') + 1);
  file = file.substr(0, file.rfind('.'));
  name = zvwin::FromUtf8(file);
  return name.c_str();
}
