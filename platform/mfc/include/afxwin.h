#pragma once
// Our stand-in for the MFC classes the plug-in uses: the application object
// with its InitInstance/ExitInstance run from the loader's attach and detach
// notifications, the module state switch, and window objects that can attach
// a host window handle. Dialogs and property sheets come with the user
// interface; they derive from CWnd below.

#include <string>

#include <windows.h>

#define ZVMFC_API __attribute__((visibility("default")))

class CWinApp;

// ---- module state -------------------------------------------------------
// One per module that holds an application object (plus one for the main
// program). Entries that show dialogs switch to their module's state.
struct ZVMFC_API AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
};

ZVMFC_API AFX_MODULE_STATE* AfxGetModuleState();
// The state of the module that holds `anchorInModule`.
ZVMFC_API AFX_MODULE_STATE* AfxGetStaticModuleStateFor(const void* anchorInModule);
// The state of the module this call is compiled into: the anchor has internal
// linkage, so it always lies in the calling module's own image.
static inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static const char anchor = 0;
  return AfxGetStaticModuleStateFor(&anchor);
}

// Switches the current module state and puts the previous one back on every
// way out of the scope.
class ZVMFC_API AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_previous;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

// ---- objects, windows ---------------------------------------------------
class ZVMFC_API CObject {
 public:
  virtual ~CObject() = default;
};

class ZVMFC_API CCmdTarget : public CObject {};

class ZVMFC_API CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Takes the handle without owning it; FALSE when this object already holds
  // one or the handle is null.
  BOOL Attach(HWND window);
  // Gives the handle back (not destroyed) and answers it.
  HWND Detach();
  [[nodiscard]] HWND GetSafeHwnd() const { return m_hWnd; }

  HWND m_hWnd = nullptr;
};

// ---- the application object ---------------------------------------------
// A CWinApp constructed while a module is being loaded (its static objects)
// is taken by the loader's attach notification: it gets the module handle
// (m_hInstance, also the module state's instance and resource handle) and
// InitInstance runs; FALSE fails the load. Detach runs ExitInstance.
class ZVMFC_API CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char16_t* appName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();

  std::u16string m_appName;
  HINSTANCE m_hInstance = nullptr;
};

ZVMFC_API CWinApp* AfxGetApp();
ZVMFC_API HINSTANCE AfxGetInstanceHandle();
ZVMFC_API HINSTANCE AfxGetResourceHandle();
ZVMFC_API void AfxSetResourceHandle(HINSTANCE resource);

// ---- message maps ---------------------------------------------------------
// Messages are not routed in this stand-in; the maps only keep the class
// declarations in their usual shape.
struct AFX_MSGMAP {
  const AFX_MSGMAP* pBaseMap;
};
#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  virtual const AFX_MSGMAP* GetMessageMap() const;  \
                                                    \
 public:
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
    static const AFX_MSGMAP map = {nullptr};                                      \
    return &map;                                                                  \
  }
#define END_MESSAGE_MAP()
