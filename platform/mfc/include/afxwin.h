#pragma once
// Our stand-in for the MFC classes the plug-in uses: the application object
// with its InitInstance/ExitInstance run from the loader's attach and detach
// notifications, the module state switch, run-time classes, message maps,
// window objects over the window model of the Windows stand-in, dialogs,
// buttons and combo boxes. Property sheets and pages are in afxdlgs.h,
// slider and tree controls in afxcmn.h.
//
// How messages reach a window object: a window created for an object (a
// dialog, a sheet, a page, a button made with Create) or bound to one
// (SubclassWindow, DDX_Control) gets our window procedure in front of its own;
// WindowProc looks the message up in the object's message map, base maps
// after it, and hands what no entry takes to the window's own procedure
// (Default). Before a modal loop dispatches a message it asks
// PreTranslateMessage of every object from the message's window up to its
// top-level window (a page before its sheet); TRUE consumes it.

#include <commctrl.h>

#include <map>
#include <string>

#include <windows.h>

#define ZVMFC_API __attribute__((visibility("default")))
#ifndef afx_msg
#define afx_msg
#endif

class CWinApp;
class CWnd;
class CObject;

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

// ---- run-time classes -------------------------------------------------------
struct ZVMFC_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();  // null: not dynamically creatable
  CRuntimeClass* (*m_pfnGetBaseClass)();
  // A new object of the class, null when the class cannot be created.
  CObject* CreateObject() const;
  [[nodiscard]] BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(theClass) (theClass::GetThisClass())

#define DECLARE_DYNAMIC(theClass)                      \
 public:                                               \
  static CRuntimeClass* GetThisClass();                \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass) \
  DECLARE_DYNAMIC(theClass)         \
  static CObject* CreateObject();

#define ZVMFC_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, creator)                            \
  CRuntimeClass* theClass::GetThisClass() {                                                    \
    static CRuntimeClass rc = {#theClass, static_cast<int>(sizeof(theClass)), creator,        \
                               &baseClass::GetThisClass};                                     \
    return &rc;                                                                               \
  }                                                                                           \
  CRuntimeClass* theClass::GetRuntimeClass() const { return theClass::GetThisClass(); }
#define IMPLEMENT_DYNAMIC(theClass, baseClass) \
  ZVMFC_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, nullptr)
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                   \
  CObject* theClass::CreateObject() { return new theClass; }       \
  ZVMFC_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, &theClass::CreateObject)

class ZVMFC_API CObject {
 public:
  virtual ~CObject() = default;
  static CRuntimeClass* GetThisClass();
  virtual CRuntimeClass* GetRuntimeClass() const;
  [[nodiscard]] BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;
};

// ---- message maps ---------------------------------------------------------
class CCmdTarget;
// One entry: the message, the notification code and control id range it
// takes (WM_COMMAND and WM_NOTIFY), and the handler as a thunk that unpacks
// the message's parameters for the member function.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  LRESULT (*pfn)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 public:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
    using ThisClass [[maybe_unused]] = theClass;                                                     \
    using TheBaseClass = baseClass;                                                    \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                               \
  {0, 0, 0, 0, nullptr}                                                                 \
  }                                                                                     \
  ;                                                                                     \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                   \
  }

#define ZVMFC_THUNK(body) \
  [](CCmdTarget * _t, WPARAM wParam, LPARAM lParam) -> LRESULT { \
    auto* self = static_cast<ThisClass*>(_t);                      \
    (void)self;                                                    \
    (void)wParam;                                                  \
    (void)lParam;                                                  \
    body                                                           \
  }

#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
   ZVMFC_THUNK(self->memberFxn(); return 0;)},
#define ON_COMMAND(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_NOTIFY(code, id, memberFxn)                                                    \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),     \
   ZVMFC_THUNK(LRESULT result = 0;                                                        \
               self->memberFxn(reinterpret_cast<NMHDR*>(lParam), &result); return result;)},
#define ON_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message), 0, 0, 0, ZVMFC_THUNK(return self->memberFxn(wParam, lParam);)},
#define ON_WM_HSCROLL()                                                                   \
  {WM_HSCROLL, 0, 0, 0,                                                                   \
   ZVMFC_THUNK(self->OnHScroll(LOWORD(wParam), HIWORD(wParam),                            \
                               CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));         \
               return 0;)},
#define ON_WM_TIMER() \
  {WM_TIMER, 0, 0, 0, ZVMFC_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, ZVMFC_THUNK(self->OnDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, ZVMFC_THUNK(self->OnClose(); return 0;)},
#define ON_WM_DRAWITEM()                                                                   \
  {WM_DRAWITEM, 0, 0, 0,                                                                   \
   ZVMFC_THUNK(self->OnDrawItem(static_cast<int>(wParam),                                  \
                                reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));               \
               return TRUE;)},
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, ZVMFC_THUNK(return self->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));)},
#define ON_WM_CANCELMODE() {WM_CANCELMODE, 0, 0, 0, ZVMFC_THUNK(self->OnCancelMode(); return 0;)},
#define ON_WM_CHILDACTIVATE() \
  {WM_CHILDACTIVATE, 0, 0, 0, ZVMFC_THUNK(self->OnChildActivate(); return 0;)},
#define ON_WM_ACTIVATE()                                                                     \
  {WM_ACTIVATE, 0, 0, 0,                                                                     \
   ZVMFC_THUNK(self->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                HIWORD(wParam) != 0 ? TRUE : FALSE);                         \
               return 0;)},
#define ON_WM_ACTIVATEAPP()                                                                   \
  {WM_ACTIVATEAPP, 0, 0, 0,                                                                   \
   ZVMFC_THUNK(self->OnActivateApp(wParam != 0 ? TRUE : FALSE, static_cast<DWORD>(lParam)); \
               return 0;)},
#define ON_WM_HELPINFO() \
  {WM_HELP, 0, 0, 0, ZVMFC_THUNK(return self->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));)},

class ZVMFC_API CCmdTarget : public CObject {
 public:
  static CRuntimeClass* GetThisClass();
  CRuntimeClass* GetRuntimeClass() const override;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

 public:
  // The first entry of this object's maps that takes the message.
  [[nodiscard]] const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
};

// ---- data exchange ------------------------------------------------------------
class ZVMFC_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  // Stops the exchange: UpdateData answers FALSE.
  [[noreturn]] void Fail();
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

// Binds the control on the first exchange (the window object then receives
// the control's messages); later exchanges leave it bound. A dialog without
// the control fails the exchange.
ZVMFC_API void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

struct CCreateContext {};

// The framework's scroll-bar argument of OnHScroll: the window object of the
// control that scrolled, whatever its class (compare it with the control's
// object or its handle).
using CScrollBar = CWnd;

// ---- windows ---------------------------------------------------------------
class ZVMFC_API CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  // A window still attached is given back its own procedure and left to
  // exist (the object's derived parts are gone, so it cannot take messages).
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  static CRuntimeClass* GetThisClass();
  CRuntimeClass* GetRuntimeClass() const override;

  // Takes the handle without owning it or seeing its messages; FALSE when
  // this object already holds one or the handle is null.
  BOOL Attach(HWND window);
  // Gives the handle back (not destroyed) and answers it.
  HWND Detach();
  // Attaches and puts our window procedure in front of the window's own.
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  [[nodiscard]] HWND GetSafeHwnd() const { return m_hWnd; }

  // The object of a handle: the attached one, else a temporary one that lives
  // until its window is destroyed, of the control's class (CButton,
  // CComboBox, CSliderCtrl, CTreeCtrl) or CWnd. Null for a null or unknown
  // handle.
  static CWnd* FromHandle(HWND window);
  static CWnd* FromHandlePermanent(HWND window);

  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id, CCreateContext* context = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual BOOL DestroyWindow();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void PostNcDestroy();

  // Runs DoDataExchange; FALSE when it failed (or a test asked the next one
  // to fail, see zvmfc/control.h).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // The window's own processing of the message being handled.
  LRESULT Default();

  // Null caption: the framework's default caption, the application's name
  // (AfxGetAppName).
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  void SetWindowText(LPCWSTR text);
  int GetWindowText(LPWSTR buffer, int maxChars) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int id, LPCWSTR text);
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc);
  BOOL KillTimer(UINT_PTR id);
  HFONT GetFont() const;
  void SetFont(HFONT font, BOOL redraw = TRUE);
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  HDC GetDC();
  int ReleaseDC(HDC dc);

  HWND m_hWnd = nullptr;
  WNDPROC m_pfnSuper = nullptr;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_INITDIALOG: dialogs, pages and sheets run their OnInitDialog.
  virtual LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

  afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* scrollBar);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT drawItem);
  afx_msg int OnCreate(LPCREATESTRUCTW create);
  afx_msg void OnCancelMode();
  afx_msg void OnChildActivate();
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnActivateApp(BOOL active, DWORD thread);
  afx_msg BOOL OnHelpInfo(HELPINFO* info);

  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

ZVMFC_API LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The next window created on this thread belongs to `window` (it is
// subclassed before it receives any message).
ZVMFC_API void AfxHookWindowCreate(CWnd* window);
ZVMFC_API BOOL AfxUnhookWindowCreate();

// ---- dialogs ----------------------------------------------------------------
class ZVMFC_API CDialog : public CWnd {
 public:
  CDialog() = default;
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  static CRuntimeClass* GetThisClass();
  CRuntimeClass* GetRuntimeClass() const override;

  // Runs the dialog modally from its template (found through
  // AfxFindResourceHandle); -1 when the template is missing.
  virtual INT_PTR DoModal();
  // Creates the dialog modeless; FALSE when the template is missing.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  using CWnd::Create;
  virtual BOOL OnInitDialog();
  void EndDialog(int result);

  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam) override;
  // IDOK: UpdateData(TRUE), then EndDialog(IDOK) when it succeeded.
  virtual void OnOK();
  // IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnCancel();
};

// ---- controls ---------------------------------------------------------------
class ZVMFC_API CButton : public CWnd {
 public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
  [[nodiscard]] int GetCheck() const;
  void SetCheck(int check);
  [[nodiscard]] UINT GetState() const;
  void SetState(BOOL highlight);
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
};

class ZVMFC_API CComboBox : public CWnd {
 public:
  int AddString(LPCWSTR text);
  int InsertString(int index, LPCWSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  [[nodiscard]] int GetCount() const;
  [[nodiscard]] int GetCurSel() const;
  int SetCurSel(int index);
  [[nodiscard]] DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int GetLBText(int index, LPWSTR buffer) const;
  [[nodiscard]] int GetLBTextLen(int index) const;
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
// The module that holds the resource: the current resource handle's, else
// the current instance's, else the main program's; the resource handle when
// none holds it.
ZVMFC_API HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);
// The application's name: the name given to its constructor, else the file
// name of its module without folder and extension ("zvplot_ja10" for the
// plug-in); the main program's file name when there is no application.
ZVMFC_API const char16_t* AfxGetAppName();
