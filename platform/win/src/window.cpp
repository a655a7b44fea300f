// Window objects: creation and destruction, messages, focus, visibility,
// geometry, timers on the tick clock and the keyboard state.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "internal.h"
#include "ui_internal.h"

namespace zvwin::ui {

namespace {

// Keeps every window in one process-wide UiState, keyed by handle, and implements the window calls
// on top of it. Each window's procedure is chosen from its class name at creation; SendMessageW
// calls that procedure directly, while PostMessageW queues onto the innermost modal loop or a
// loose queue. Parent links form the tree that destruction, visibility, enabled state and screen
// coordinates walk, mostly stopping at the top-level window so owners are not counted. Time comes
// from a tick counter advanced by hand, or from the steady clock once UseRealTicks is on. Handlers
// may destroy windows at any point, so the code looks a window up again after the messages it
// sends.
struct ClassEntry {
  const char16_t* name;
  Kind kind;
  WNDPROC proc;
};

// Dialogs and property sheets share the dialog class; a sheet's own
// behaviour sits in front of the dialog default.
LRESULT dialogClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // A window that is no longer registered falls through to the dialog default.
  Window* win = find(h);
  if (win != nullptr && win->kind == Kind::Sheet) return sheetProc(h, m, w, l);
  return DefDlgProcW(h, m, w, l);
}

// Class names are matched without regard to case by classEntry. Kind::Sheet has no entry of its
// own, so GetClassNameW reports "#32770" for it.
const ClassEntry kClasses[] = {
    {u"#32770", Kind::Dialog, dialogClassProc},
    {u"BUTTON", Kind::Button, buttonProc},
    {u"STATIC", Kind::Static, staticProc},
    {u"COMBOBOX", Kind::Combo, comboProc},
    {u"EDIT", Kind::Edit, editProc},
    {TRACKBAR_CLASSW, Kind::Trackbar, trackbarProc},
    {WC_TREEVIEWW, Kind::Tree, treeProc},
    {WC_TABCONTROLW, Kind::Tab, tabProc},
};

// Uses foldCase, so "button" and "BUTTON" match; the lengths must agree first.
bool sameClassName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

const ClassEntry* classEntry(std::u16string_view name) {
  for (const ClassEntry& c : kClasses) {
    if (sameClassName(name, c.name)) return &c;
  }
  return nullptr;
}

}  // namespace

// Leaves `kind` untouched when the name is unknown.
bool classKind(std::u16string_view name, Kind& kind) {
  const ClassEntry* entry = classEntry(name);
  if (entry == nullptr) return false;
  kind = entry->kind;
  return true;
}

std::uint64_t steadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// The first loop in `loops` whose window matches; null when the window runs no modal loop.
ModalLoop* loopOf(HWND window) {
  for (ModalLoop* loop : state().loops) {
    if (loop->window == window) return loop;
  }
  return nullptr;
}

namespace {

// Destroys the parent before its children in message order: WM_DESTROY on the way down,
// WM_NCDESTROY once the children are gone. The window is looked up again after each message
// because a handler may remove it, and `destroying` makes DestroyWindow refuse this window while
// the teardown runs.
void destroyTree(HWND h) {
  if (find(h) == nullptr) return;
  find(h)->destroying = true;
  SendMessageW(h, WM_DESTROY, 0, 0);
  Window* w = find(h);
  if (w == nullptr) return;
  // A copy, since each child's destruction erases that child from this vector while the loop is
  // still running.
  const std::vector<HWND> children = w->children;
  for (HWND child : children) destroyTree(child);
  SendMessageW(h, WM_NCDESTROY, 0, 0);
  UiState& s = state();
  w = find(h);
  if (w == nullptr) return;
  // The window leaves its parent's list, its timers are dropped, and a modal loop it ran ends with
  // result -1, all before the entry is erased; erasing frees the Window, so `w` is unusable
  // afterwards.
  if (Window* p = find(w->parent)) std::erase(p->children, h);
  std::erase_if(s.timers, [h](const Timer& t) { return t.window == h; });
  if (ModalLoop* loop = loopOf(h); loop != nullptr && !loop->ended) {
    loop->ended = true;
    loop->result = -1;
  }
  s.windows.erase(w->handle);
}

}  // namespace

// Allocated once and never freed, so it stays usable while other static objects are destroyed.
UiState& state() {
  static UiState* s = new UiState;
  return *s;
}

// Handles are the keys of `windows`; null or unknown handles give null, which is how callers test
// for a live window.
Window* find(HWND window) {
  if (window == nullptr) return nullptr;
  UiState& s = state();
  const auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(window));
  return it == s.windows.end() ? nullptr : it->second.get();
}

// In real mode the steady clock's progress since realStart is added to the frozen tick count:
// ticks 500, realStart 10000 and a clock reading 10250 give 750.
std::uint64_t now() {
  UiState& s = state();
  return s.realTicks ? steadyMilliseconds() - s.realStart + s.ticks : s.ticks;
}

namespace {

// The window and its containers up to its top-level window; an owner (the
// parent of a top-level window) is not one of them.
bool allContainers(HWND window, DWORD mask, DWORD wanted) {
  // Checks the window itself and each parent while the current window has WS_CHILD; the first
  // top-level window is checked and ends the walk. An unknown handle gives false.
  for (Window* w = find(window); w != nullptr; w = find(w->parent)) {
    if ((w->style & mask) != wanted) return false;
    if ((w->style & WS_CHILD) == 0) break;
  }
  return find(window) != nullptr;
}

}  // namespace

// A visible button inside a hidden dialog is not really visible.
bool reallyVisible(HWND window) { return allContainers(window, WS_VISIBLE, WS_VISIBLE); }

bool reallyEnabled(HWND window) { return allContainers(window, WS_DISABLED, 0); }

// A top-level window's client area starts kCaptionHeight below its rect; a child's rect is
// relative to its parent's client origin, added recursively. For a dialog at (100, 50) holding a
// button at (10, 20), the button's origin is (110, 50 + kCaptionHeight + 20).
POINT clientOrigin(const Window& w) {
  POINT origin{w.rect.left, w.rect.top};
  if ((w.style & WS_CHILD) == 0) origin.y += kCaptionHeight;
  if (const Window* p = find(w.parent); p != nullptr && (w.style & WS_CHILD) != 0) {
    const POINT base = clientOrigin(*p);
    origin.x += base.x;
    origin.y += base.y;
  }
  return origin;
}

// True when `ancestor` is the window itself or one of its containers up to the top-level window.
bool isAncestor(HWND ancestor, HWND window) {
  for (Window* w = find(window); w != nullptr; w = find(w->parent)) {
    if (handleOf(*w) == ancestor) return true;
    if ((w->style & WS_CHILD) == 0) break;
  }
  return false;
}

// Unlike isAncestor, this walks past top-level windows into their owners, and it returns the
// window itself when that window is a dialog or a sheet.
HWND owningDialog(HWND window) {
  for (Window* w = find(window); w != nullptr; w = find(w->parent)) {
    if (w->kind == Kind::Dialog || w->kind == Kind::Sheet) return handleOf(*w);
  }
  return nullptr;
}

// Maps upper case to lower case for ASCII, basic Cyrillic, Latin-1 (one code point in that range
// is left alone) and fullwidth Latin letters, so 'A' becomes 'a'; every other character is
// returned unchanged.
char16_t foldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);  // Cyrillic А-Я
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);  // Ѐ-Џ
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);  // fullwidth Ａ-Ｚ
  return c;
}

// "&&" is a literal ampersand and is skipped: "&Save" gives 's', "a&&b" gives 0, and a trailing
// '&' is ignored.
char16_t mnemonicOf(std::u16string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return foldCase(text[i + 1]);
  }
  return 0;
}

}  // namespace zvwin::ui

using namespace zvwin::ui;

namespace zvwin {

using ui::steadyMilliseconds;

// In real mode this still moves now() forward by the same amount.
void AdvanceTicks(DWORD milliseconds) { state().ticks += milliseconds; }

// Switching on records the clock so that now() continues from the current ticks; switching off
// freezes now() into ticks. Time therefore never jumps at either switch.
void UseRealTicks(bool real) {
  UiState& s = state();
  if (real == s.realTicks) return;
  if (real) {
    s.realStart = steadyMilliseconds();
  } else {
    s.ticks = ui::now();
  }
  s.realTicks = real;
}

// Returns the previous hook so a caller can restore it. CreateWindowExW runs the hook before
// WM_CREATE.
CreationHook SetCreationHook(CreationHook hook) {
  CreationHook previous = state().creationHook;
  state().creationHook = hook;
  return previous;
}

MessageFilter SetMessageFilter(MessageFilter filter) {
  MessageFilter previous = state().filter;
  state().filter = filter;
  return previous;
}

InputDriver* SetInputDriver(InputDriver* driver) {
  InputDriver* previous = state().driver;
  state().driver = driver;
  return previous;
}

// The innermost modal loop's window, which is the last one pushed onto `loops`.
HWND TopModalWindow() {
  UiState& s = state();
  return s.loops.empty() ? nullptr : s.loops.back()->window;
}

// An unknown window gives a default Surface.
Surface WindowSurface(HWND window) {
  Surface out;
  if (Window* w = find(window)) {
    out.width = w->surfaceWidth;
    out.height = w->surfaceHeight;
    out.pixels = w->surface;
  }
  return out;
}

// Modal loops are marked ended, then top-level windows (those without a live parent) are destroyed
// with the creation hook switched off. `tops` is collected first because destruction changes
// `windows`; the rest of the state, GDI included, is cleared afterwards.
void ResetWindowsForTests() {
  UiState& s = state();
  for (ModalLoop* loop : s.loops) loop->ended = true;
  std::vector<HWND> tops;
  for (const auto& [handle, w] : s.windows) {
    if (find(w->parent) == nullptr) tops.push_back(handleOf(*w));
  }
  const CreationHook hook = s.creationHook;
  s.creationHook = nullptr;
  for (HWND h : tops) DestroyWindow(h);
  s.creationHook = hook;
  s.windows.clear();
  s.looseQueue.clear();
  s.focus = nullptr;
  s.timers.clear();
  std::memset(s.keys, 0, sizeof s.keys);
  s.ticks = 0;
  s.realTicks = false;
  s.creationHook = nullptr;
  s.filter = nullptr;
  s.driver = nullptr;
  resetGdi();
}

}  // namespace zvwin

namespace zvwin::detail {

// Without a driver, every message box is answered 0.
int driverAnswer(const RecordedMessageBox& box) {
  InputDriver* driver = state().driver;
  return driver != nullptr ? driver->AnswerMessageBox(box) : 0;
}

}  // namespace zvwin::detail

extern "C" {

// The class name must be a string rather than an atom and must name a known class; a child window
// also needs a live parent.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  if (className == nullptr || IS_INTRESOURCE(className)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::u16string_view name = zvwin::detail::terminatedView(className);
  const ClassEntry* entry = classEntry(name);
  if (entry == nullptr || ((style & WS_CHILD) != 0 && find(parent) == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UiState& s = state();
  auto w = std::make_unique<Window>();
  w->handle = s.nextHandle++;
  w->kind = entry->kind;
  w->proc = entry->proc;
  w->style = style;
  w->exStyle = exStyle;
  // Only a child takes its id from `menu`; a top-level window gets 0.
  w->id = (style & WS_CHILD) != 0 ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
  if (windowName != nullptr) w->text = zvwin::detail::terminatedView(windowName);
  // Negative sizes are clamped to zero.
  w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // A non-child keeps a live parent as its owner but is not added to that window's children.
  w->parent = find(parent) != nullptr ? parent : nullptr;
  w->instance = instance;
  const HWND h = handleOf(*w);
  Window& created = *w;
  // Inserted before the hook and WM_CREATE so that both can find the window; `created` stays valid
  // because the map now holds the unique_ptr.
  s.windows.emplace(w->handle, std::move(w));
  if (Window* p = find(created.parent); p != nullptr && (style & WS_CHILD) != 0) {
    p->children.push_back(h);
  }
  if (s.creationHook != nullptr) s.creationHook(h);
  // The creation hook may destroy the window, and creation then fails.
  if (find(h) == nullptr) return nullptr;
  CREATESTRUCTW cs{param,     instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  // A WM_CREATE result of -1 destroys the window and fails creation.
  if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // A WM_CREATE handler may also have destroyed the window.
  return find(h) != nullptr ? h : nullptr;
}

BOOL DestroyWindow(HWND window) {
  Window* w = find(window);
  // Refuses an unknown window and a second call made while the window is being destroyed.
  if (w == nullptr || w->destroying) return FALSE;
  UiState& s = state();
  // Focus inside the destroyed subtree is cleared without sending WM_KILLFOCUS.
  if (s.focus != nullptr && isAncestor(window, s.focus)) s.focus = nullptr;
  destroyTree(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return find(window) != nullptr ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window) { return reallyVisible(window) ? TRUE : FALSE; }

// Only the window's own style counts here, unlike reallyEnabled.
BOOL IsWindowEnabled(HWND window) {
  Window* w = find(window);
  return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Returns TRUE when the window was disabled before the call; WM_ENABLE and the repaint follow only
// a real change of state.
BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = find(window);
  if (w == nullptr) return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
  }
  if (wasDisabled != (enable ? FALSE : TRUE)) {
    SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    paintOwnerDrawn(window);
  }
  return wasDisabled;
}

// Every command except SW_HIDE shows the window. The result is the previous visibility, and a
// repaint follows only when the window becomes shown.
BOOL ShowWindow(HWND window, int command) {
  Window* w = find(window);
  if (w == nullptr) return FALSE;
  const bool was = (w->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  if (show) {
    w->style |= WS_VISIBLE;
  } else {
    w->style &= ~WS_VISIBLE;
  }
  if (show != was) {
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (show) paintOwnerDrawn(window);
  }
  return was ? TRUE : FALSE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int maxChars) {
  Window* w = find(window);
  if (w == nullptr || buffer == nullptr || maxChars <= 0) return 0;
  std::u16string_view name = u"#32770";
  for (const ClassEntry& c : kClasses) {
    if (c.kind == w->kind) name = c.name;
  }
  return static_cast<int>(
      zvwin::detail::copyTruncated(name, buffer, static_cast<std::size_t>(maxChars)));
}

HWND GetParent(HWND window) {
  Window* w = find(window);
  return w != nullptr ? w->parent : nullptr;
}

// A window is not its own child, and owners don't count as parents here.
BOOL IsChild(HWND parent, HWND window) {
  return parent != window && find(parent) != nullptr && isAncestor(parent, window) ? TRUE : FALSE;
}

// Searches direct children only, in creation order; the first child with the id wins.
HWND GetDlgItem(HWND dialog, int id) {
  Window* d = find(dialog);
  if (d == nullptr) return nullptr;
  for (HWND child : d->children) {
    if (Window* c = find(child); c != nullptr && c->id == id) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  Window* w = find(window);
  return w != nullptr ? w->id : 0;
}

// Goes through WM_SETTEXT so a control's procedure can handle the text itself.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (find(window) == nullptr) return FALSE;
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int maxChars) {
  if (find(window) == nullptr || buffer == nullptr || maxChars <= 0) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxChars),
                                       reinterpret_cast<LPARAM>(buffer)));
}

// An unknown window gives 0, with ERROR_INVALID_HANDLE set by SendMessageW.
int GetWindowTextLengthW(HWND window) {
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  return SetWindowTextW(GetDlgItem(dialog, id), text);
}

// A missing item still leaves an empty string in the buffer.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxChars) {
  const HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) {
    if (buffer != nullptr && maxChars > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, buffer, maxChars));
}

// Gives screen coordinates: a child is offset by its parent's client origin, while a top-level
// rect already includes the caption.
BOOL GetWindowRect(HWND window, LPRECT rect) {
  Window* w = find(window);
  if (w == nullptr || rect == nullptr) return FALSE;
  POINT origin{w->rect.left, w->rect.top};
  if (const Window* p = find(w->parent); p != nullptr && (w->style & WS_CHILD) != 0) {
    const POINT base = clientOrigin(*p);
    origin.x += base.x;
    origin.y += base.y;
  }
  *rect = {origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
           origin.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  Window* w = find(window);
  if (w == nullptr || rect == nullptr) return FALSE;
  // For a top-level window the caption height is taken off the height, and the result is clamped
  // at zero.
  const int chrome = (w->style & WS_CHILD) == 0 ? kCaptionHeight : 0;
  *rect = {0, 0, w->rect.right - w->rect.left,
           std::max<LONG>(0, w->rect.bottom - w->rect.top - chrome)};
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  Window* w = find(window);
  if (w == nullptr || point == nullptr) return FALSE;
  const POINT origin = clientOrigin(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  Window* w = find(window);
  if (w == nullptr || point == nullptr) return FALSE;
  const POINT origin = clientOrigin(*w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

// Only the rect changes: no message is sent and the repaint flag is ignored.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  Window* w = find(window);
  if (w == nullptr) return FALSE;
  w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  return TRUE;
}

// A null window clears focus; an unknown window fails and changes nothing.
HWND SetFocus(HWND window) {
  UiState& s = state();
  if (window != nullptr && find(window) == nullptr) return nullptr;
  const HWND old = s.focus;
  if (old == window) return old;
  // Focus is set before the messages go out, so handlers already see the new focus.
  s.focus = window;
  if (find(old) != nullptr) {
    SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    drawButton(old, ODA_FOCUS);
  }
  // WM_SETFOCUS is skipped when the WM_KILLFOCUS handler has moved focus elsewhere.
  if (window != nullptr && s.focus == window) {
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    drawButton(window, ODA_FOCUS);
  }
  // The previous focus is returned only while it is still a live window.
  return find(old) != nullptr ? old : nullptr;
}

HWND GetFocus() { return state().focus; }

HWND GetActiveWindow() { return zvwin::TopModalWindow(); }

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Window* w = find(window);
  if (w == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_USERDATA: return w->userData;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID: return w->id;
    case DWLP_MSGRESULT: return w->msgResult;
    case DWLP_DLGPROC: return reinterpret_cast<LONG_PTR>(w->dlgProc);
    case DWLP_USER: return w->dlgUser;
    default: return 0;
  }
}

// Returns the old value read through GetWindowLongPtrW. An index missing from this switch,
// GWLP_HINSTANCE among them, is left unchanged and gives 0.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  Window* w = find(window);
  if (w == nullptr) return 0;
  const LONG_PTR old = GetWindowLongPtrW(window, index);
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is refused, since SendMessageW calls the procedure without checking it.
      if (value == 0) return 0;
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_ID: w->id = static_cast<int>(value); break;
    case DWLP_MSGRESULT: w->msgResult = value; break;
    case DWLP_DLGPROC: w->dlgProc = reinterpret_cast<DLGPROC>(value); break;
    case DWLP_USER: w->dlgUser = value; break;
    default: return 0;
  }
  return old;
}

BOOL InvalidateRect(HWND window, LPCRECT, BOOL) { return find(window) != nullptr ? TRUE : FALSE; }

BOOL UpdateWindow(HWND window) {
  if (find(window) == nullptr) return FALSE;
  paintOwnerDrawn(window);
  return TRUE;
}

// Calls the procedure directly and at once; nothing is queued.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find(window);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return w->proc(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is allowed and is queued like any other message.
  if (window != nullptr && find(window) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  UiState& s = state();
  MSG msg{window, message, wParam, lParam, static_cast<DWORD>(now()), {0, 0}};
  (s.loops.empty() ? s.looseQueue : s.loops.back()->queue).push_back(msg);
  return TRUE;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find(window);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_SETTEXT:
      w->text = lParam != 0 ? std::u16string(zvwin::detail::terminatedView(
                                  reinterpret_cast<const char16_t*>(lParam)))
                            : std::u16string();
      return TRUE;
    case WM_GETTEXT:
      return static_cast<LRESULT>(zvwin::detail::copyTruncated(
          w->text, reinterpret_cast<char16_t*>(lParam), static_cast<std::size_t>(wParam)));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before it is compared with SC_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default: return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(window, message, wParam, lParam);
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || find(msg->hwnd) == nullptr) return 0;
  // A WM_TIMER without a procedure goes to the window like any other message; one whose procedure
  // matches no timer is dropped.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a procedure given to SetTimer for this timer is called; a posted
    // WM_TIMER cannot make us jump to an address of its choosing.
    const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    for (const Timer& t : state().timers) {
      if (t.window == msg->hwnd && t.id == msg->wParam && t.proc == proc) {
        proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(now()));
        return 0;
      }
    }
    return 0;
  }
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A timer with the same window and id is replaced, which restarts its wait; the new timer is due
// at now() plus elapse.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (find(window) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  UiState& s = state();
  std::erase_if(s.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
  s.timers.push_back({window, id, elapse, now() + elapse, proc});
  return id != 0 ? id : 1;
}

// The window is not checked; the result is FALSE when no timer matched.
BOOL KillTimer(HWND window, UINT_PTR id) {
  UiState& s = state();
  const auto removed =
      std::erase_if(s.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
  return removed != 0 ? TRUE : FALSE;
}

// Truncated to 32 bits, so the value wraps once the tick count passes the range of a DWORD.
DWORD GetTickCount() { return static_cast<DWORD>(now()); }

BOOL GetKeyboardState(BYTE* keyState) {
  if (keyState == nullptr) return FALSE;
  // Copies all 256 key bytes, so the buffer must hold that many.
  std::memcpy(keyState, state().keys, 256);
  return TRUE;
}

// The key byte's 0x80 bit becomes the 0x8000 down bit and its low bit becomes the toggle bit: 0x81
// gives 0x8001, and out-of-range keys give 0.
short GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  const BYTE k = state().keys[virtualKey];
  return static_cast<short>(((k & 0x80) != 0 ? 0x8000 : 0) | (k & 1));
}

}  // extern "C"
