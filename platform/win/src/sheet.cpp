// Property sheets: a dialog with a tab control, the pages as child dialogs
// and the stock buttons.
#include <algorithm>

#include "internal.h"
#include "ui_internal.h"

namespace zvwin::ui {

namespace {

// Layout in dialog units.
constexpr int kMargin = 7;
constexpr int kTabHeight = 14;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

// Fills an NMHDR with the sheet as sender, id 0 and the given code, and sends it to the page at
// once. The page's answer comes back as it is: for PSN_KILLACTIVE, nonzero means the page refuses
// to be left.
LRESULT notifyPage(HWND sheet, HWND page, UINT code) {
  NMHDR header{sheet, 0, code};
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

// Lists only the pages whose window still exists, in page order. Pages never shown have no window,
// so they get no PSN_APPLY or PSN_RESET. The list is empty when the sheet itself is gone.
std::vector<HWND> createdPages(HWND sheet) {
  std::vector<HWND> out;
  if (Window* s = find(sheet)) {
    for (const SheetPage& p : s->pages) {
      if (find(p.window) != nullptr) out.push_back(p.window);
    }
  }
  return out;
}

// The index is not range-checked here; activateSheetPage checks it before calling. A page that
// already has a window is returned as it is, so each page is built once and keeps its state across
// tab switches.
HWND createPage(HWND sheet, int index) {
  Window* s = find(sheet);
  if (s == nullptr) return nullptr;
  SheetPage& p = s->pages[static_cast<std::size_t>(index)];
  if (find(p.window) != nullptr) return p.window;
  if ((p.page.dwFlags & PSP_USECALLBACK) != 0 && p.page.pfnCallback != nullptr) {
    // The page's PSPCB_CREATE callback runs before its dialog exists, on the sheet's own copy of
    // the page description.
    p.page.pfnCallback(nullptr, PSPCB_CREATE, &p.page);
  }
  // The callback can run any code, so the sheet and its page entry are looked up again rather than
  // trusting the earlier pointer and reference.
  s = find(sheet);
  if (s == nullptr) return nullptr;
  SheetPage& page = s->pages[static_cast<std::size_t>(index)];
  const POINT at = sheetPageOrigin();
  // The page is a child dialog at the fixed page origin, run by the page's own dialog procedure.
  const HWND h = createDialogWindow(page.page.hInstance, *page.dialogTemplate, sheet,
                                    page.page.pfnDlgProc, true, at);
  if (h == nullptr) return nullptr;
  // Hidden until activateSheetPage has sent PSN_SETACTIVE and shows it.
  if (Window* w = find(h)) w->style &= ~WS_VISIBLE;
  // Making the dialog sends messages and calls hooks, so the sheet is found again before it is
  // changed.
  s = find(sheet);
  if (s == nullptr) return nullptr;
  s->pages[static_cast<std::size_t>(index)].window = h;
  // Every page stands right after the tab strip in the sheet's tab order,
  // whatever the sheet was given before the page was made (its stock
  // buttons, buttons of its own): Tab goes from the strip through the page
  // to the buttons and back to the strip, on every page alike.
  std::erase(s->children, h);
  const auto strip = std::find(s->children.begin(), s->children.end(), s->tabControl);
  // With no tab strip among the children, the page goes to the end of the tab order.
  s->children.insert(strip == s->children.end() ? strip : strip + 1, h);
  // A page's WM_INITDIALOG carries its page description.
  initDialog(h, reinterpret_cast<LPARAM>(&s->pages[static_cast<std::size_t>(index)].page), false);
  // Null when the page destroyed itself during WM_INITDIALOG.
  return find(h) != nullptr ? h : nullptr;
}

void endSheet(HWND sheet, INT_PTR result) { EndDialog(sheet, result); }

}  // namespace

// The page origin sits one margin in and below the tab strip: (7×2, (7+14)×2) = (14, 42) pixels.
POINT sheetPageOrigin() { return {kMargin * kPixelsPerUnitX, (kMargin + kTabHeight) * kPixelsPerUnitY}; }

// Runs in this order: PSN_KILLACTIVE to the old page, hide it, create the new page if needed,
// record the index in the sheet and the tab strip, PSN_SETACTIVE, then show and paint.
BOOL activateSheetPage(HWND sheet, int index) {
  Window* s = find(sheet);
  if (s == nullptr || s->kind != Kind::Sheet || index < 0 ||
      index >= static_cast<int>(s->pages.size())) {
    return FALSE;
  }
  // Choosing the current page sends no notifications; WM_INITDIALOG clears activePage so the start
  // page does not take this shortcut.
  if (index == s->activePage) return TRUE;
  const HWND old = zvwin::ActivePage(sheet);
  if (old != nullptr) {
    if (notifyPage(sheet, old, PSN_KILLACTIVE) != 0) return FALSE;
    ShowWindow(old, SW_HIDE);
    // Focus on a control of the hidden page moves to the tab strip.
    if (state().focus != nullptr && isAncestor(old, state().focus)) {
      if (Window* again = find(sheet)) SetFocus(again->tabControl);
    }
  }
  const HWND page = createPage(sheet, index);
  s = find(sheet);
  if (page == nullptr || s == nullptr) return FALSE;
  // The new index is recorded before PSN_SETACTIVE, so the page's handler already finds itself
  // current. The handler's answer is not used.
  s->activePage = index;
  if (Window* tab = find(s->tabControl)) tab->tabSelection = index;
  notifyPage(sheet, page, PSN_SETACTIVE);
  if (find(page) != nullptr && find(sheet) != nullptr) {
    // Visibility is set on the style directly, after checking that neither window was destroyed by
    // PSN_SETACTIVE.
    if (Window* p = find(page)) p->style |= WS_VISIBLE;
    if (reallyVisible(page)) paintOwnerDrawn(page);
  }
  return TRUE;
}

LRESULT sheetProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  switch (m) {
    case WM_INITDIALOG: {
      // The start page is created and activated inside the sheet's own
      // initialisation, so code that runs after the base initialisation
      // finds it.
      const int start = w->activePage;
      // The stored start page is cleared so activateSheetPage really creates and shows it.
      w->activePage = -1;
      activateSheetPage(h, start);
      return TRUE;
    }
    case WM_COMMAND: {
      if (HIWORD(wp) != BN_CLICKED) return 0;
      switch (LOWORD(wp)) {
        case IDOK: {
          // The active page can veto OK through PSN_KILLACTIVE, and the sheet then stays open.
          // Otherwise every created page is applied in page order, whatever its answer, and the
          // sheet ends with IDOK.
          if (HWND active = zvwin::ActivePage(h); active != nullptr &&
                                                   notifyPage(h, active, PSN_KILLACTIVE) != 0) {
            return 0;
          }
          for (HWND page : createdPages(h)) notifyPage(h, page, PSN_APPLY);
          endSheet(h, IDOK);
          return 0;
        }
        case IDCANCEL:
          // Cancel cannot be refused: each created page gets PSN_RESET.
          for (HWND page : createdPages(h)) notifyPage(h, page, PSN_RESET);
          endSheet(h, IDCANCEL);
          return 0;
        case IDHELP:
          if (HWND active = zvwin::ActivePage(h)) notifyPage(h, active, PSN_HELP);
          return 0;
        case ID_APPLY_NOW:
          // Apply runs without asking the active page first and keeps the sheet open.
          for (HWND page : createdPages(h)) notifyPage(h, page, PSN_APPLY);
          return 0;
        default: return 0;
      }
    }
    // wParam carries the page index; the answer is activateSheetPage's TRUE or FALSE.
    case PSM_SETCURSEL: return activateSheetPage(h, static_cast<int>(wp));
    case PSM_GETCURRENTPAGEHWND: return reinterpret_cast<LRESULT>(zvwin::ActivePage(h));
    case PSM_GETTABCONTROL: return reinterpret_cast<LRESULT>(w->tabControl);
    case WM_CLOSE:
      // Closing the window takes the Cancel path, so pages are reset and the result is IDCANCEL.
      SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    default: return DefDlgProcW(h, m, wp, lp);
  }
}

}  // namespace zvwin::ui

using namespace zvwin::ui;

extern "C" {

void InitCommonControls() {}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  // Answers -1 for no header, no page array or no pages, and (below) for any page whose template
  // cannot be found.
  if (header == nullptr || header->ppsp == nullptr || header->nPages == 0) return -1;
  // Every page's template is found before anything is shown.
  std::vector<SheetPage> pages;
  int widest = 0;
  int tallest = 0;
  for (UINT i = 0; i < header->nPages; ++i) {
    SheetPage p;
    p.page = header->ppsp[i];
    // A template is taken from memory with PSP_DLGINDIRECT, or looked up by integer resource id. A
    // template named by a string leaves it null, which fails the whole sheet.
    if ((p.page.dwFlags & PSP_DLGINDIRECT) != 0) {
      p.dialogTemplate = p.page.pResource;
    } else if (IS_INTRESOURCE(p.page.pszTemplate)) {
      p.dialogTemplate = findDialogTemplate(
          p.page.hInstance, static_cast<int>(reinterpret_cast<ULONG_PTR>(p.page.pszTemplate)));
    }
    if (p.dialogTemplate == nullptr) return -1;
    const char16_t* title = (p.page.dwFlags & PSP_USETITLE) != 0 && p.page.pszTitle != nullptr
                                ? p.page.pszTitle
                                : p.dialogTemplate->caption;
    if (title != nullptr) p.title = title;
    // The sheet is sized for the widest and tallest page, whichever pages those are.
    widest = std::max<int>(widest, p.dialogTemplate->cx);
    tallest = std::max<int>(tallest, p.dialogTemplate->cy);
    pages.push_back(std::move(p));
  }
  const int cx = widest + 2 * kMargin;
  // For pages of at most 200×120 units, the sheet is 214×169 units, which makes a window of 428 by
  // 338+24 = 362 pixels.
  const int cy = tallest + kTabHeight + 3 * kMargin + kButtonHeight;
  const HWND parent = header->hwndParent;
  const HWND sheet =
      CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, u"#32770",
                      header->pszCaption != nullptr ? header->pszCaption : u"",
                      WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, cx * kPixelsPerUnitX,
                      cy * kPixelsPerUnitY + kCaptionHeight, nullptr, nullptr, header->hInstance,
                      nullptr);
  Window* w = find(sheet);
  if (w == nullptr) return -1;
  w->kind = Kind::Sheet;
  // The owner is kept only when it is a window this code knows.
  w->parent = find(parent) != nullptr ? parent : nullptr;
  w->pages = std::move(pages);
  // A start page out of range falls back to the first: nStartPage 5 with 3 pages gives 0.
  w->activePage = static_cast<int>(header->nStartPage < header->nPages ? header->nStartPage : 0);
  const HFONT font = stockDialogFont();
  SendMessageW(sheet, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  // Builds one child of the sheet, converting dialog units to pixels, passing the id as the menu
  // handle, and giving it the dialog font.
  auto control = [&](const char16_t* cls, const char16_t* text, DWORD style, int id, int x, int y,
                     int width, int height) {
    const HWND c = CreateWindowExW(0, cls, text, style | WS_CHILD, x * kPixelsPerUnitX,
                                   y * kPixelsPerUnitY, width * kPixelsPerUnitX,
                                   height * kPixelsPerUnitY, sheet,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                                   header->hInstance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  const HWND tab = control(WC_TABCONTROLW, u"", WS_VISIBLE | WS_TABSTOP, ID_PSTAB, 4, 4,
                           widest + kMargin, tallest + kTabHeight + kMargin);
  if (Window* t = find(tab)) {
    // One tab per page, labelled with the title chosen above, in page order.
    for (const SheetPage& p : find(sheet)->pages) t->tabs.push_back(p.title);
  }
  if (Window* again = find(sheet)) again->tabControl = tab;
  // Stock buttons, right-aligned: OK, Cancel, Apply, Help.
  struct Stock {
    int id;
    const char16_t* text;
    bool present;
    DWORD style;
  };
  const bool help = (header->dwFlags & PSH_HASHELP) != 0;
  // Apply is present unless PSH_NOAPPLYNOW is set, and it starts disabled. Help is present only
  // with PSH_HASHELP.
  const bool apply = (header->dwFlags & PSH_NOAPPLYNOW) == 0;
  const Stock stock[] = {{IDOK, u"OK", true, BS_DEFPUSHBUTTON},
                         {IDCANCEL, u"Cancel", true, BS_PUSHBUTTON},
                         {ID_APPLY_NOW, u"&Apply", apply, BS_PUSHBUTTON | WS_DISABLED},
                         {IDHELP, u"Help", help, BS_PUSHBUTTON}};
  int count = 0;
  for (const Stock& b : stock) count += b.present ? 1 : 0;
  // The buttons present are packed against the right margin. With OK, Cancel and Apply in a
  // 214-unit sheet, x starts at 214-7-150-8 = 49 and the last button ends at 207.
  int x = cx - kMargin - count * kButtonWidth - (count - 1) * kButtonGap;
  const int y = cy - kMargin - kButtonHeight;
  for (const Stock& b : stock) {
    if (!b.present) continue;
    control(u"BUTTON", b.text, b.style | WS_VISIBLE | WS_TABSTOP, b.id, x, y, kButtonWidth,
            kButtonHeight);
    x += kButtonWidth + kButtonGap;
  }
  if ((header->dwFlags & PSH_USECALLBACK) != 0 && header->pfnCallback != nullptr) {
    // The callback sees the finished sheet before the modal loop and before any page exists; it
    // may destroy the sheet, which then answers -1.
    header->pfnCallback(sheet, PSCB_INITIALIZED, 0);
  }
  if (find(sheet) == nullptr) return -1;
  // The result is the one passed to EndDialog: IDOK or IDCANCEL from the buttons.
  return runModal(sheet, parent, 0);
}

}  // extern "C"
