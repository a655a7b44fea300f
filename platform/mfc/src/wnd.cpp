// Run-time classes, message maps, window objects, data exchange, dialogs,
// buttons and combo boxes.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "afxcmn.h"
#include "afxwin.h"
#include "internal.h"
#include "zvmfc/control.h"
#include "zvwin/ui.h"

namespace {

// Window objects by handle: the permanent ones (attached) and the temporary
// ones FromHandle makes for windows nobody attached. Made on first use and
// never destroyed with the library's statics (window objects of the main
// program may detach after them); freed when the last module goes.
std::map<HWND, CWnd*>* gPermanent = nullptr;
// Owns its objects, unlike the permanent map, whose entries point at objects owned elsewhere.
std::map<HWND, std::unique_ptr<CWnd>>* gTemporary = nullptr;

std::map<HWND, CWnd*>& permanentMap() {
  // Both maps are created lazily, so they exist again after releaseWindowMaps if a later call
  // needs them.
  if (gPermanent == nullptr) gPermanent = new std::map<HWND, CWnd*>;
  return *gPermanent;
}
std::map<HWND, std::unique_ptr<CWnd>>& temporaryMap() {
  if (gTemporary == nullptr) gTemporary = new std::map<HWND, std::unique_ptr<CWnd>>;
  return *gTemporary;
}

// The message being handled, for Default().
struct CurrentMessage {
  // Filled in by AfxWndProc for each dispatched message. At thread start all fields are zero.
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
// Saved and restored around each dispatch, so a handler that triggers a nested message still sees
// its own message in Default afterwards.
thread_local CurrentMessage tCurrent;
// The object waiting for the next window this thread creates, or null when no hook is pending.
thread_local CWnd* tWndInit = nullptr;
// The creation hook that was installed before ours, put back once ours is used or taken back.
thread_local zvwin::CreationHook tPreviousHook = nullptr;
// A one-shot flag shared by all threads, cleared by the UpdateData call it fails.
bool gFailNextUpdate = false;

// Thrown by CDataExchange::Fail and caught only in UpdateData, which stops the rest of the
// exchange.
struct ExchangeFailed {};

// Takes the first window created after AfxHookWindowCreate, then steps aside
// for whatever hook was there before (nested runs hook in turn).
void creationHook(HWND window) {
  // Clearing tWndInit and restoring the earlier hook before subclassing means windows created
  // afterwards, such as a dialog's controls, go to that hook and not to this object. With nothing
  // pending, the window is left alone.
  CWnd* w = tWndInit;
  if (w == nullptr) return;
  tWndInit = nullptr;
  zvwin::SetCreationHook(tPreviousHook);
  tPreviousHook = nullptr;
  w->SubclassWindow(window);
}

// Base getter for CObject. Its null answer ends IsDerivedFrom's walk.
CRuntimeClass* noBase() { return nullptr; }

// A temporary object of the class that matches the window's, so that the
// usual cast of GetDlgItem's answer to the control's class names a real
// object of that class.
std::unique_ptr<CWnd> makeTemporary(HWND window) {
  // The zeroed buffer stops the view at the terminator. Names cut at 31 characters match none of
  // the listed classes, so they give a plain CWnd. For example, "BUTTON" gives a CButton.
  char16_t name[32] = {};
  GetClassNameW(window, name, 32);
  const std::u16string_view cls(name);
  if (cls == u"BUTTON") return std::make_unique<CButton>();
  if (cls == u"COMBOBOX") return std::make_unique<CComboBox>();
  if (cls == TRACKBAR_CLASSW) return std::make_unique<CSliderCtrl>();
  if (cls == WC_TREEVIEWW) return std::make_unique<CTreeCtrl>();
  return std::make_unique<CWnd>();
}

}  // namespace

// ---- run-time classes ------------------------------------------------------------

CObject* CRuntimeClass::CreateObject() const {
  // Classes without a factory give null.
  return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // Starts with the class itself, so CDialog counts as derived from CDialog. It then climbs
  // CDialog, CWnd, CCmdTarget and CObject until noBase answers null.
  for (const CRuntimeClass* c = this; c != nullptr;
       c = c->m_pfnGetBaseClass != nullptr ? c->m_pfnGetBaseClass() : nullptr) {
    if (c == base) return TRUE;
  }
  return FALSE;
}

CRuntimeClass* CObject::GetThisClass() {
  // CObject's entry has no factory and uses noBase as its base getter.
  static CRuntimeClass rc = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, &noBase};
  return &rc;
}
CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }
BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
  // Goes through the virtual GetRuntimeClass, so the object's own most derived class is checked.
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CDialog, CWnd)

// ---- message maps ------------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The only entry is the terminator with a null pfn. The null base map ends FindMessageEntry's
  // climb.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  // Searches from the most derived map toward the base maps and takes the first match, so a
  // derived class's entry hides a base entry for the same message.
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->pfn != nullptr; ++e) {
      if (e->nMessage != message) continue;
      if (message == WM_COMMAND || message == WM_NOTIFY) {
        // Commands and notifications also need a matching code and an id inside the entry's range.
        // For example, an entry covering ids 100 to 105 takes 103 but not 106. Other messages
        // match on the message alone.
        if (e->nCode != code || id < e->nID || id > e->nLastID) continue;
      }
      return e;
    }
  }
  return nullptr;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// ---- data exchange -------------------------------------------------------------------

void CDataExchange::Fail() { throw ExchangeFailed{}; }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // A control that already has a window is skipped, so each UpdateData can call this again without
  // subclassing twice. Both directions attach the control.
  if (pDX == nullptr || pDX->m_pDlgWnd == nullptr) return;
  if (rControl.m_hWnd != nullptr) return;
  const HWND control = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
  // A missing control or a failed subclass aborts the exchange through Fail, and UpdateData then
  // answers FALSE.
  if (control == nullptr || !rControl.SubclassWindow(control)) pDX->Fail();
}

namespace zvmfc {
// The next UpdateData answers FALSE without calling DoDataExchange.
void FailNextUpdateData() { gFailNextUpdate = true; }
}  // namespace zvmfc

// ---- window procedure and creation hook ----------------------------------------------------

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(window);
  // Windows with no permanent object get plain default processing.
  if (w == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  // The previous message is restored after the call, so nested dispatch leaves the outer handler's
  // Default working on its own message.
  const CurrentMessage saved = tCurrent;
  tCurrent = {message, wParam, lParam};
  const LRESULT result = w->WindowProc(message, wParam, lParam);
  tCurrent = saved;
  if (message == WM_NCDESTROY) {
    // The window is gone: the object lets go of it.
    if (CWnd* still = CWnd::FromHandlePermanent(window); still == w) {
      w->UnsubclassWindow();
      w->PostNcDestroy();
    }
  }
  return result;
}

void AfxHookWindowCreate(CWnd* window) {
  // Only one object can wait per thread. The hook it replaces is kept so creationHook or
  // AfxUnhookWindowCreate can restore it.
  tWndInit = window;
  tPreviousHook = zvwin::SetCreationHook(&creationHook);
}

BOOL AfxUnhookWindowCreate() {
  // TRUE means a window took the hook. FALSE means it was taken back unused, for example because
  // creation failed before any window existed.
  if (tWndInit == nullptr) return TRUE;
  // No window was created: the hook is taken back unused.
  tWndInit = nullptr;
  zvwin::SetCreationHook(tPreviousHook);
  tPreviousHook = nullptr;
  return FALSE;
}

// ---- CWnd ----------------------------------------------------------------------------------

CWnd::~CWnd() {
  // The window itself is never destroyed here. A subclassed window gets its earlier procedure
  // back, and a merely attached one just leaves the map.
  if (m_hWnd == nullptr) return;
  if (m_pfnSuper != nullptr) {
    UnsubclassWindow();
  } else {
    Detach();
  }
}

BOOL CWnd::Attach(HWND window) {
  // Refuses a null handle and an object that already holds a window.
  if (window == nullptr || m_hWnd != nullptr) return FALSE;
  m_hWnd = window;
  permanentMap()[window] = this;
  // This destroys any temporary object FromHandle made for the handle, so earlier FromHandle
  // answers for it must not be kept.
  temporaryMap().erase(window);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window != nullptr) {
    auto& map = permanentMap();
    // The entry is removed only if it names this object, so a stale object cannot remove another
    // object's mapping.
    if (auto it = map.find(window); it != map.end() && it->second == this) map.erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // Refuses handles that are not windows, windows that already have an object, and objects that
  // already hold a window. Attaching before swapping the procedure lets AfxWndProc find the object
  // for the very first message.
  if (!::IsWindow(window) || FromHandlePermanent(window) != nullptr || !Attach(window)) return FALSE;
  // The earlier procedure is kept for DefWindowProc and for restoring it later.
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr) return FALSE;
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
  // The procedure is put back only while the window still exists. In every case the object
  // detaches and answers the handle it held.
  if (m_pfnSuper != nullptr && ::IsWindow(m_hWnd)) {
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  return Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  const auto& map = permanentMap();
  const auto it = map.find(window);
  return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND window) {
  // Permanent objects win. Otherwise a temporary object is made or reused, one per handle.
  if (window == nullptr) return nullptr;
  if (CWnd* p = FromHandlePermanent(window)) return p;
  auto& temps = temporaryMap();
  // Entries for windows that no longer exist are purged first, so a reused handle does not get a
  // stale object of another class.
  std::erase_if(temps, [](const auto& entry) { return !::IsWindow(entry.first); });
  if (!::IsWindow(window)) return nullptr;
  auto& slot = temps[window];
  if (!slot) {
    // The temporary gets only its handle: it is neither in the permanent map nor subclassed, so
    // the window's messages never reach it.
    slot = makeTemporary(window);
    slot->m_hWnd = window;
  }
  return slot.get();
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, CCreateContext*) {
  // The parameters are gathered into a CREATESTRUCTW so PreCreateWindow can change any of them. A
  // rect from 10 to 110 gives cx 100, and the id goes in hMenu.
  CREATESTRUCTW cs{};
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.hwndParent = parent != nullptr ? parent->m_hWnd : nullptr;
  cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
  if (!PreCreateWindow(cs)) return FALSE;
  // The hook makes the window created next, this one, be subclassed to this object in
  // creationHook.
  AfxHookWindowCreate(this);
  const HWND h = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                 static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, AfxGetInstanceHandle(), nullptr);
  // After a failed creation this takes the unused hook back. After success the hook is already
  // gone.
  AfxUnhookWindowCreate();
  // Success needs both a window and this object holding it.
  return h != nullptr && m_hWnd == h ? TRUE : FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The message map goes first. Unhandled messages get default processing through the earlier
  // procedure.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  // The high word of wParam is the notification code and the low word the id.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
  if (e == nullptr) return FALSE;
  // The handler gets the dispatched message's parameters from tCurrent, and its answer is
  // discarded.
  e->pfn(this, tCurrent.wParam, tCurrent.lParam);
  return TRUE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr) return FALSE;
  // The handler's answer becomes the notification's result. A null header is left unhandled.
  const AFX_MSGMAP_ENTRY* e =
      FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
  if (e == nullptr) return FALSE;
  *result = e->pfn(this, 0, lParam);
  return TRUE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND: {
      // A handled command answers 0. An unhandled one goes on to default processing.
      if (!OnCommand(wParam, lParam)) return FALSE;
      *result = 0;
      return TRUE;
    }
    case WM_NOTIFY: return OnNotify(wParam, lParam, result);
    case WM_INITDIALOG:
      *result = HandleInitDialog(wParam, lParam);
      return TRUE;
    default: break;
  }
  // Other messages are looked up with code and id 0, which FindMessageEntry ignores for them.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (e == nullptr) return FALSE;
  *result = e->pfn(this, wParam, lParam);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window hands the message to the procedure it had before, such as its dialog or
  // control class procedure.
  if (m_pfnSuper != nullptr) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::HandleInitDialog(WPARAM, LPARAM) { return Default(); }

// The parameters are ignored: this replays the message AfxWndProc is dispatching, so it is only
// meaningful inside a handler.
LRESULT CWnd::Default() { return DefWindowProc(tCurrent.message, tCurrent.wParam, tCurrent.lParam); }

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  // An armed failure is used up here, so the following call exchanges normally.
  if (gFailNextUpdate) {
    gFailNextUpdate = false;
    return FALSE;
  }
  CDataExchange dx(this, saveAndValidate);
  // Any Fail during the exchange skips the rest of DoDataExchange and answers FALSE. Other
  // exceptions pass through.
  try {
    DoDataExchange(&dx);
  } catch (const ExchangeFailed&) {
    return FALSE;
  }
  return TRUE;
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
  // A null caption is replaced by the application name.
  return MessageBoxW(m_hWnd, text, caption != nullptr ? caption : AfxGetAppName(), type);
}

// These defaults ignore their arguments and hand the current message to default processing, so
// they only act correctly when called from their own message's handler.
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
int CWnd::OnCreate(LPCREATESTRUCTW) { return static_cast<int>(Default()); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnChildActivate() { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }

// The answer may be a temporary object that FromHandle owns.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
int CWnd::GetWindowText(LPWSTR buffer, int maxChars) const {
  return ::GetWindowTextW(m_hWnd, buffer, maxChars);
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(LPRECT rect) const {
  // Converts the top-left and bottom-right corners as two points. A null rect is ignored.
  if (rect == nullptr) return;
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
// Answers the window that had the focus before, as an object that may be temporary.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
  return ::SetTimer(m_hWnd, id, elapse, proc);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
void CWnd::SetFont(HFONT font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
HDC CWnd::GetDC() { return ::GetDC(m_hWnd); }
int CWnd::ReleaseDC(HDC dc) { return ::ReleaseDC(m_hWnd, dc); }

// ---- modal runs -----------------------------------------------------------------------

namespace {

// PreTranslateMessage from the message's window up to its top-level window.
BOOL preTranslate(MSG* msg) {
  // Offers the message to each window object from the target window up through its parents. The
  // first one that answers TRUE consumes the message, and windows without objects are passed over.
  for (HWND h = msg->hwnd; h != nullptr; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h); w != nullptr && w->PreTranslateMessage(msg)) {
      return TRUE;
    }
    // The climb stops at the first window without WS_CHILD, so it never passes a top-level window.
    if ((GetWindowLongPtrW(h, GWL_STYLE) & static_cast<LONG_PTR>(WS_CHILD)) == 0) break;
  }
  return FALSE;
}

}  // namespace

namespace zvmfc::detail {

// Runs `body` with our pre-translation in front of the modal loop.
INT_PTR runModal(CWnd* window, INT_PTR (*body)(void*), void* context) {
  // The filter and the hook are set before body runs, so the first window body creates is
  // subclassed to window. Afterwards both are undone in reverse order, which lets nested runs
  // unwind.
  const zvwin::MessageFilter previous = zvwin::SetMessageFilter(&preTranslate);
  AfxHookWindowCreate(window);
  const INT_PTR result = body(context);
  AfxUnhookWindowCreate();
  zvwin::SetMessageFilter(previous);
  return result;
}

}  // namespace zvmfc::detail

// ---- CDialog ------------------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

// The OK and Cancel buttons reach OnOK and OnCancel through the map.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

INT_PTR CDialog::DoModal() {
  const LPCWSTR name = MAKEINTRESOURCEW(m_nIDHelp);
  const HINSTANCE instance = AfxFindResourceHandle(name, RT_DIALOG);
  // A missing template answers -1 before any window or hook is made.
  if (zvwin::DialogTemplateOf(FindResourceW(instance, name, RT_DIALOG)) == nullptr) return -1;
  struct Context {
    CDialog* self;
    HINSTANCE instance;
    LPCWSTR name;
  } context{this, instance, name};
  return zvmfc::detail::runModal(
      this,
      [](void* c) -> INT_PTR {
        auto* ctx = static_cast<Context*>(c);
        const HWND parent = ctx->self->m_pParentWnd != nullptr ? ctx->self->m_pParentWnd->m_hWnd : nullptr;
        // No dialog procedure is passed: messages reach this object through the subclassing the
        // hook sets up.
        return DialogBoxParamW(ctx->instance, ctx->name, parent, nullptr, 0);
      },
      &context);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
  const LPCWSTR name = MAKEINTRESOURCEW(templateId);
  const HINSTANCE instance = AfxFindResourceHandle(name, RT_DIALOG);
  // Unlike DoModal, a modeless dialog gets no message filter. It answers TRUE once a window
  // exists.
  AfxHookWindowCreate(this);
  const HWND h = CreateDialogParamW(instance, name, parent != nullptr ? parent->m_hWnd : nullptr,
                                    nullptr, 0);
  AfxUnhookWindowCreate();
  return h != nullptr ? TRUE : FALSE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  // Fills the controls from the members when the dialog opens.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

void CDialog::OnOK() {
  // A failed save leaves the dialog open.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// ---- controls -------------------------------------------------------------------------

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The class is "BUTTON", the same name makeTemporary maps to CButton.
  return CWnd::Create(u"BUTTON", text, style, rect, parent, id);
}
// Each button and combo-box method forwards to the matching control message and answers the
// control's reply unchanged.
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  SendMessage(BM_SETSTYLE, style, redraw);
}

int CComboBox::AddString(LPCWSTR text) {
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::InsertString(int index, LPCWSTR text) {
  return static_cast<int>(
      SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) {
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
}
DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(
      SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CComboBox::GetLBText(int index, LPWSTR buffer) const {
  return static_cast<int>(
      SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}
int CComboBox::GetLBTextLen(int index) const {
  return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}

namespace zvmfc::detail {

void releaseWindowMaps() noexcept {
  // The maps are cleared in this order because temporary objects detach in their destructors,
  // which looks up the permanent map. Deleting the temporaries first means that lookup still finds
  // the existing map instead of making a new one. Permanent entries do not own their objects, so
  // those objects are not deleted. Nulling both pointers makes a later use create fresh maps.
  delete std::exchange(gTemporary, nullptr);
  delete std::exchange(gPermanent, nullptr);
}

}  // namespace zvmfc::detail
