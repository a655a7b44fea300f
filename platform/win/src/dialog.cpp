// The dialog manager: dialogs from templates, the modal loop with its queue,
// timers and input driver, EndDialog, and the dialog keyboard (Tab, Enter,
// Esc, Alt+mnemonic, Ctrl+Tab in a property sheet).
#include <algorithm>

#include "internal.h"
#include "ui_internal.h"

namespace zvwin::ui {

namespace {

// Shown and enabled inside its dialog, whether or not the dialog itself is
// shown yet (focus is set while a dialog initialises).
bool shownInDialog(HWND control) {
  for (Window* w = find(control); w != nullptr && (w->style & WS_CHILD) != 0; w = find(w->parent)) {
    if ((w->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) return false;
  }
  return find(control) != nullptr;
}

// Statics and group boxes name other controls and never take the focus.
bool isLabel(const Window& c) {
  return c.kind == Kind::Static || (c.kind == Kind::Button && (c.style & BS_TYPEMASK) == BS_GROUPBOX);
}

bool canTakeFocus(HWND control) {
  Window* c = find(control);
  return c != nullptr && shownInDialog(control) && !isLabel(*c);
}

bool isTabStop(HWND control) {
  Window* c = find(control);
  return c != nullptr && (c->style & WS_TABSTOP) != 0 && canTakeFocus(control);
}

// A radio button's group is entered at its checked button (the control
// itself when none of the group is checked or can take the focus).
HWND groupEntry(HWND control) {
  Window* c = find(control);
  if (c == nullptr || !isRadioButton(*c)) return control;
  for (HWND member : groupMembers(control)) {
    Window* m = find(member);
    if (m != nullptr && isRadioButton(*m) && m->check == BST_CHECKED && canTakeFocus(member)) {
      return member;
    }
  }
  return control;
}

bool sameRadioGroup(HWND a, HWND b) {
  Window* wa = find(a);
  Window* wb = find(b);
  if (wa == nullptr || wb == nullptr || !isRadioButton(*wa) || !isRadioButton(*wb)) return false;
  const std::vector<HWND> group = groupMembers(a);
  return std::find(group.begin(), group.end(), b) != group.end();
}

HWND firstTabStop(HWND dialog) {
  std::vector<HWND> controls;
  collectControls(dialog, controls);
  for (HWND c : controls) {
    if (isTabStop(c)) return groupEntry(c);
  }
  return nullptr;
}

// The arrow keys on a radio button move the focus through the radio buttons
// of its group, wrapping at either end, and click the one they land on: a
// button that is not automatic is checked by its dialog's handler, as on the
// platform. False when the focus is on no radio button.
bool moveInRadioGroup(HWND focus, bool forward) {
  Window* f = find(focus);
  if (f == nullptr || !isRadioButton(*f)) return false;
  std::vector<HWND> radios;
  for (HWND member : groupMembers(focus)) {
    Window* m = find(member);
    if (member == focus || (m != nullptr && isRadioButton(*m) && canTakeFocus(member))) {
      radios.push_back(member);
    }
  }
  const auto at = std::find(radios.begin(), radios.end(), focus);
  const auto n = static_cast<std::ptrdiff_t>(radios.size());
  const std::ptrdiff_t next = ((at - radios.begin()) + (forward ? 1 : n - 1)) % n;
  const HWND target = radios[static_cast<std::size_t>(next)];
  if (target != focus) {
    SetFocus(target);
    clickButton(target);
  }
  return true;
}

// The control a label's letter focuses: the control right after the label
// in the dialog's tab order (other labels' texts passed over), entered at
// its checked button when it opens a radio group; null when that control
// cannot take the focus.
HWND labelTarget(HWND dialog, HWND label) {
  std::vector<HWND> controls;
  collectControls(dialog, controls);
  auto at = std::find(controls.begin(), controls.end(), label);
  if (at == controls.end()) return nullptr;
  for (++at; at != controls.end(); ++at) {
    Window* n = find(*at);
    if (n == nullptr || n->kind == Kind::Static) continue;
    return canTakeFocus(*at) ? groupEntry(*at) : nullptr;
  }
  return nullptr;
}

// What an Alt+letter does to the control whose text carries the letter.
// `act` when no other control carries it: a button is then clicked too;
// where the letter is shared, pressing it again moves on to the next one.
void runMnemonic(HWND dialog, HWND control, bool act) {
  Window* c = find(control);
  if (c == nullptr) return;
  if (isLabel(*c)) {
    // A label's letter goes to the control it names.
    if (HWND target = labelTarget(dialog, control)) SetFocus(target);
    return;
  }
  // Any other control takes the focus, and a button is clicked too, except
  // an owner-drawn one: it decides itself what its letter does.
  const bool click = act && c->kind == Kind::Button && !isOwnerDrawn(*c);
  SetFocus(control);
  if (click) clickButton(control);
}

void sendCommand(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool fireDueTimer() {
  UiState& s = state();
  const std::uint64_t t = now();
  auto due = s.timers.end();
  for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
    if (it->due <= t && (due == s.timers.end() || it->due < due->due)) due = it;
  }
  if (due == s.timers.end()) return false;
  due->due = t + std::max<UINT>(due->interval, 1);
  MSG msg{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc),
          static_cast<DWORD>(t), {0, 0}};
  PostMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  return true;
}

void applyKeyState(const MSG& msg) {
  BYTE* keys = state().keys;
  const auto vk = static_cast<std::size_t>(msg.wParam & 0xFF);
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if ((keys[vk] & 0x80) == 0) keys[vk] ^= 1;
      keys[vk] |= 0x80;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP: keys[vk] &= static_cast<BYTE>(~0x80); break;
    default: break;
  }
}

void processMessage(HWND dialog, MSG msg) {
  if (msg.hwnd != nullptr && find(msg.hwnd) == nullptr) return;
  applyKeyState(msg);
  if (MessageFilter filter = state().filter; filter != nullptr && filter(&msg)) return;
  if (IsDialogMessageW(dialog, &msg)) return;
  // A disabled or hidden control takes no keys.
  const bool key = msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR;
  if (key && (!reallyEnabled(msg.hwnd) || !reallyVisible(msg.hwnd))) return;
  DispatchMessageW(&msg);
}

LRESULT dialogDefault(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  switch (m) {
    case WM_CLOSE:
      // The close box and the system menu's Close act as Cancel.
      sendCommand(h, IDCANCEL);
      return 0;
    case WM_NEXTDLGCTL: {
      HWND target = nullptr;
      if (LOWORD(lp) != 0) {
        target = reinterpret_cast<HWND>(wp);
      } else {
        target = GetNextDlgTabItem(h, GetFocus(), wp != 0 ? TRUE : FALSE);
      }
      if (find(target) != nullptr) SetFocus(target);
      return 0;
    }
    case DM_GETDEFID: return MAKELONG(w->defaultId, DC_HASDEFID);
    case DM_SETDEFID: w->defaultId = static_cast<int>(wp); return TRUE;
    case WM_INITDIALOG: return TRUE;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace

void collectControls(HWND parent, std::vector<HWND>& out, bool hiddenDialogs) {
  Window* p = find(parent);
  if (p == nullptr) return;
  for (HWND child : p->children) {
    Window* c = find(child);
    if (c == nullptr) continue;
    if (c->kind == Kind::Dialog) {
      if (hiddenDialogs || (c->style & WS_VISIBLE) != 0) collectControls(child, out, hiddenDialogs);
      continue;
    }
    out.push_back(child);
  }
}

bool carriesMnemonic(HWND dialog, HWND control, char16_t letter) {
  Window* c = find(control);
  if (c == nullptr || c->kind == Kind::Combo || c->kind == Kind::Edit) return false;
  if (!shownInDialog(control) || mnemonicOf(c->text) != letter) return false;
  // A label whose letter would lead nowhere is passed over, so that the
  // search goes on to the controls that can act on it.
  return !isLabel(*c) || labelTarget(dialog, control) != nullptr;
}

const DialogTemplate* findDialogTemplate(HINSTANCE instance, int id) {
  const HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_DIALOG);
  return DialogTemplateOf(res);
}

HWND createDialogWindow(HINSTANCE instance, const DialogTemplate& tmpl, HWND parent, DLGPROC proc,
                        bool child, POINT position) {
  const HFONT font = stockDialogFont();
  const DWORD style = (tmpl.style & ~(WS_CHILD | WS_POPUP | WS_VISIBLE)) |
                      (child ? WS_CHILD : WS_POPUP | WS_CAPTION | WS_SYSMENU);
  const int width = tmpl.cx * kPixelsPerUnitX;
  const int height = tmpl.cy * kPixelsPerUnitY + (child ? 0 : kCaptionHeight);
  const HWND h = CreateWindowExW(child ? WS_EX_CONTROLPARENT : WS_EX_DLGMODALFRAME, u"#32770",
                                 tmpl.caption, style, position.x, position.y, width, height,
                                 child ? parent : nullptr, nullptr, instance, nullptr);
  Window* w = find(h);
  if (w == nullptr) return nullptr;
  w->dlgProc = proc;
  w->templateId = tmpl.id;
  if (!child) w->parent = find(parent) != nullptr ? parent : nullptr;
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const DialogItem& item : tmpl.items) {
    if (find(h) == nullptr) return nullptr;
    if (item.className == nullptr) continue;
    const bool icon = std::u16string_view(item.className) == u"STATIC" &&
                      (item.style & SS_TYPEMASK) == SS_ICON;
    const HWND c = CreateWindowExW(
        item.exStyle, item.className, icon ? u"" : item.text, item.style | WS_CHILD,
        item.x * kPixelsPerUnitX, item.y * kPixelsPerUnitY, item.cx * kPixelsPerUnitX,
        item.cy * kPixelsPerUnitY, h,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(static_cast<short>(item.id))), instance,
        nullptr);
    if (c == nullptr) continue;
    if (icon && item.text != nullptr && item.text[0] == u'#') {
      int id = 0;
      for (const char16_t* p = item.text + 1; *p >= u'0' && *p <= u'9' && id < 0x10000; ++p) {
        id = id * 10 + (*p - u'0');
      }
      SendMessageW(c, STM_SETICON, reinterpret_cast<WPARAM>(loadIconResource(instance, id)), 0);
    }
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (std::u16string_view(item.className) == u"BUTTON" &&
        (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      if (Window* d = find(h)) d->defaultId = static_cast<short>(item.id);
    }
  }
  return find(h) != nullptr ? h : nullptr;
}

void initDialog(HWND dialog, LPARAM initParam, bool takeFocus) {
  const HWND first = firstTabStop(dialog);
  const LRESULT r = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (r != 0 && takeFocus && find(dialog) != nullptr) {
    ModalLoop* loop = loopOf(dialog);
    if (loop == nullptr || !loop->ended) {
      const HWND target = firstTabStop(dialog);
      if (target != nullptr) SetFocus(target);
    }
  }
}

INT_PTR runModal(HWND window, HWND owner, LPARAM initParam) {
  UiState& s = state();
  ModalLoop loop;
  loop.window = window;
  // The focus goes back where it was once the dialog is gone.
  const HWND focusBefore = s.focus;
  s.loops.push_back(&loop);
  const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  initDialog(window, initParam, true);
  if (!loop.ended && find(window) != nullptr) {
    ShowWindow(window, SW_SHOW);
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  }
  while (!loop.ended) {
    if (!loop.queue.empty()) {
      const MSG msg = loop.queue.front();
      loop.queue.pop_front();
      processMessage(window, msg);
      continue;
    }
    if (fireDueTimer()) continue;
    InputDriver* driver = s.driver;
    if (driver == nullptr || !driver->Idle(window)) {
      // Nobody left to act: the dialog ends as a failed run instead of waiting forever.
      if (!loop.ended) {
        loop.ended = true;
        loop.result = -1;
      }
    }
  }
  std::erase(s.loops, &loop);
  if (find(window) != nullptr) DestroyWindow(window);
  // Messages still queued for the ended loop go to the one below it.
  for (const MSG& msg : loop.queue) {
    if (find(msg.hwnd) != nullptr) PostMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (find(focusBefore) != nullptr && s.focus == nullptr) SetFocus(focusBefore);
  return loop.result;
}

}  // namespace zvwin::ui

using namespace zvwin::ui;

namespace zvwin {

int DialogTemplateId(HWND window) {
  Window* w = find(window);
  if (w == nullptr) return 0;
  if (w->kind == Kind::Sheet) {
    Window* page = find(ActivePage(window));
    return page != nullptr ? page->templateId : 0;
  }
  return w->templateId;
}

HWND ActivePage(HWND sheet) {
  Window* w = find(sheet);
  if (w == nullptr || w->kind != Kind::Sheet || w->activePage < 0 ||
      w->activePage >= static_cast<int>(w->pages.size())) {
    return nullptr;
  }
  return w->pages[static_cast<std::size_t>(w->activePage)].window;
}

}  // namespace zvwin

extern "C" {

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
  if (dialogTemplate == nullptr) return -1;
  const HWND h = createDialogWindow(instance, *dialogTemplate, parent, proc, false, {0, 0});
  if (h == nullptr) return -1;
  return runModal(h, parent, initParam);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
  if (!IS_INTRESOURCE(templateName)) return -1;
  const zvwin::DialogTemplate* t =
      findDialogTemplate(instance, static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)));
  if (t == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return -1;
  }
  return DialogBoxIndirectParamW(instance, t, parent, proc, initParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
  if (dialogTemplate == nullptr) return nullptr;
  const bool child = (dialogTemplate->style & WS_CHILD) != 0;
  const HWND h = createDialogWindow(instance, *dialogTemplate, parent, proc, child, {0, 0});
  if (h == nullptr) return nullptr;
  initDialog(h, initParam, !child);
  if (find(h) == nullptr) return nullptr;
  if ((dialogTemplate->style & WS_VISIBLE) != 0) ShowWindow(h, SW_SHOW);
  return h;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
  if (!IS_INTRESOURCE(templateName)) return nullptr;
  const zvwin::DialogTemplate* t =
      findDialogTemplate(instance, static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)));
  if (t == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogIndirectParamW(instance, t, parent, proc, initParam);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* w = find(dialog);
  if (w == nullptr) return FALSE;
  // A page ends the sheet it belongs to.
  HWND target = dialog;
  if (Window* p = find(w->parent); p != nullptr && p->kind == Kind::Sheet && (w->style & WS_CHILD)) {
    target = w->parent;
  }
  ModalLoop* loop = loopOf(target);
  if (loop == nullptr) {
    // A modeless dialog is only hidden, as on the platform.
    ShowWindow(target, SW_HIDE);
    return TRUE;
  }
  if (!loop->ended) {
    loop->ended = true;
    loop->result = result;
  }
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find(dialog);
  if (w == nullptr) return 0;
  if (DLGPROC proc = w->dlgProc) {
    w->msgResult = 0;
    const INT_PTR handled = proc(dialog, message, wParam, lParam);
    w = find(dialog);
    if (w == nullptr) return 0;
    if (message == WM_INITDIALOG) return handled;
    if (handled != 0) return w->msgResult;
  }
  return dialogDefault(dialog, message, wParam, lParam);
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (msg == nullptr || find(dialog) == nullptr) return FALSE;
  if (msg->hwnd != dialog && !isAncestor(dialog, msg->hwnd)) return FALSE;
  Window* d = find(dialog);
  const HWND focus = GetFocus();
  const bool ctrl = (state().keys[VK_CONTROL] & 0x80) != 0;
  const bool shift = (state().keys[VK_SHIFT] & 0x80) != 0;
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_TAB:
        if (ctrl && d->kind == Kind::Sheet) {
          const int n = static_cast<int>(d->pages.size());
          if (n > 0) activateSheetPage(dialog, (d->activePage + (shift ? n - 1 : 1)) % n);
          return TRUE;
        }
        if (HWND next = GetNextDlgTabItem(dialog, focus, shift ? TRUE : FALSE)) SetFocus(next);
        return TRUE;
      case VK_ESCAPE:
        sendCommand(dialog, IDCANCEL);
        return TRUE;
      case VK_UP:
      case VK_LEFT:
      case VK_DOWN:
      case VK_RIGHT:
        return moveInRadioGroup(focus, msg->wParam == VK_DOWN || msg->wParam == VK_RIGHT) ? TRUE
                                                                                           : FALSE;
      case VK_RETURN: {
        Window* f = find(focus);
        if (f != nullptr && isPushButton(*f) && isAncestor(dialog, focus) && reallyEnabled(focus)) {
          clickButton(focus);
          return TRUE;
        }
        // Elsewhere Enter is the dialog's default button, by id, whether or
        // not that button is shown.
        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        const int id = HIWORD(def) == DC_HASDEFID ? static_cast<short>(LOWORD(def)) : IDOK;
        sendCommand(dialog, id);
        return TRUE;
      }
      default: return FALSE;
    }
  }
  if (msg->message == WM_SYSCHAR) {
    // The search starts after the focused control and wraps round, so that
    // each press of a shared letter reaches the next control carrying it.
    const char16_t letter = foldCase(static_cast<char16_t>(msg->wParam));
    std::vector<HWND> controls;
    collectControls(dialog, controls);
    const auto at = std::find(controls.begin(), controls.end(), focus);
    const std::size_t start =
        at == controls.end() ? 0 : static_cast<std::size_t>(at - controls.begin()) + 1;
    HWND first = nullptr;
    int carriers = 0;
    for (std::size_t i = 0; i < controls.size() && carriers < 2; ++i) {
      const HWND c = controls[(start + i) % controls.size()];
      if (!carriesMnemonic(dialog, c, letter)) continue;
      if (carriers++ == 0) first = c;
    }
    if (first != nullptr) runMnemonic(dialog, first, carriers == 1);
    return TRUE;
  }
  return FALSE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (find(dialog) == nullptr || rect == nullptr) return FALSE;
  rect->left *= kPixelsPerUnitX;
  rect->right *= kPixelsPerUnitX;
  rect->top *= kPixelsPerUnitY;
  rect->bottom *= kPixelsPerUnitY;
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(4 * kPixelsPerUnitX, 8 * kPixelsPerUnitY); }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls;
  collectControls(dialog, controls);
  // The other buttons of the focused radio button's group are no stops:
  // Tab leaves the group.
  std::vector<HWND> stops;
  for (HWND c : controls) {
    if (c == control || (isTabStop(c) && !sameRadioGroup(control, c))) stops.push_back(c);
  }
  if (stops.empty()) return nullptr;
  const auto at = std::find(stops.begin(), stops.end(), control);
  const auto n = static_cast<std::ptrdiff_t>(stops.size());
  std::ptrdiff_t i = at == stops.end() ? (previous ? 0 : n - 1) : at - stops.begin();
  for (std::ptrdiff_t step = 0; step < n; ++step) {
    i = (i + (previous ? n - 1 : 1)) % n;
    // A radio group is entered at its checked button.
    if (isTabStop(stops[static_cast<std::size_t>(i)])) return groupEntry(stops[static_cast<std::size_t>(i)]);
  }
  return nullptr;
}

}  // extern "C"
