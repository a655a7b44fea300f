// The controls: buttons, statics, drop-down-list combo boxes, edits, track
// bars, tree views and tab controls, with the answers the dialogs rely on.
#include <algorithm>

#include "internal.h"
#include "ui_internal.h"

namespace zvwin::ui {

namespace {

// Masks the style down to the button-type bits, so flags outside BS_TYPEMASK never affect the type
// comparisons below.
DWORD buttonType(const Window& w) { return w.style & BS_TYPEMASK; }

// Sends WM_COMMAND to the parent, with the control id in the low word and the code in the high
// word. Nothing is sent when either the control or its parent is not a known window.
void notifyCommand(HWND control, int code) {
  Window* c = find(control);
  if (c == nullptr || find(c->parent) == nullptr) return;
  SendMessageW(c->parent, WM_COMMAND, MAKEWPARAM(c->id, code), reinterpret_cast<LPARAM>(control));
}

// Fills hwndFrom and idFrom, so callers only set the code, then returns the parent's answer. The
// answer is 0 when the control or its parent is unknown; paintTree reads that answer as the
// custom-draw flags.
LRESULT notify(HWND control, NMHDR& header) {
  Window* c = find(control);
  if (c == nullptr || find(c->parent) == nullptr) return 0;
  header.hwndFrom = control;
  header.idFrom = static_cast<UINT_PTR>(c->id);
  return SendMessageW(c->parent, WM_NOTIFY, static_cast<WPARAM>(c->id),
                      reinterpret_cast<LPARAM>(&header));
}

// Clears only radio buttons in the clicked button's group. Other buttons in the same group, such
// as check boxes, keep their check state.
void uncheckGroupRadios(HWND button) {
  for (HWND member : groupMembers(button)) {
    Window* r = find(member);
    if (member != button && r != nullptr && isRadioButton(*r)) r->check = BST_UNCHECKED;
  }
}

// Returns null for any item the tree does not hold. Callers use that null as their test for a bad
// item handle.
TreeNode* node(Window& tree, std::uintptr_t item) {
  const auto it = tree.nodes.find(item);
  return it == tree.nodes.end() ? nullptr : &it->second;
}

// Tree item handles are the item numbers themselves cast to pointers, so number 0 and a null
// handle are the same thing.
std::uintptr_t itemValue(HTREEITEM item) { return reinterpret_cast<std::uintptr_t>(item); }
HTREEITEM itemHandle(std::uintptr_t item) { return reinterpret_cast<HTREEITEM>(item); }

// Resets `out` first, so an unknown item (such as a caret of 0 with nothing selected) still yields
// its handle, with zero state and lParam. The mask 0xFFFF reports every low state bit.
void fillTreeItem(const Window& tree, std::uintptr_t item, TVITEMW& out) {
  out = {};
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out.hItem = itemHandle(item);
  const auto it = tree.nodes.find(item);
  if (it == tree.nodes.end()) return;
  out.state = it->second.state;
  out.stateMask = 0xFFFF;
  out.lParam = it->second.data;
}

// Erases depth first, children before the item itself. It also clears caret, firstVisible and
// dropHighlight when they name an erased item. It does not remove the item from its parent's child
// list; TVM_DELETEITEM does that first.
void eraseSubtree(Window& tree, std::uintptr_t item) {
  TreeNode* n = node(tree, item);
  if (n == nullptr) return;
  const std::vector<std::uintptr_t> children = n->children;
  for (std::uintptr_t child : children) eraseSubtree(tree, child);
  if (tree.caret == item) tree.caret = 0;
  if (tree.firstVisible == item) tree.firstVisible = 0;
  if (tree.dropHighlight == item) tree.dropHighlight = 0;
  tree.nodes.erase(item);
}

// Where a key moves the selection among the items `shown` (display order):
// one up or down, the first or last item, or a page: PageDown first goes to
// the last item in view and from there a page on, PageUp likewise up.
// shown.size() for a key the tree does not take.
std::size_t treeKeyTarget(const Window& tree, const std::vector<std::uintptr_t>& shown, WPARAM key) {
  // Requires a non-empty `shown`, as treeProc ensures; for an empty list `last` would wrap around.
  const std::size_t last = shown.size() - 1;
  const auto at = std::find(shown.begin(), shown.end(), tree.caret);
  // Without a selection every moving key starts at the first item.
  if (at == shown.end()) {
    const bool moves = key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END ||
                       key == VK_PRIOR || key == VK_NEXT;
    return moves ? 0 : shown.size();
  }
  const auto index = static_cast<std::size_t>(at - shown.begin());
  const std::size_t top = treeTopIndex(tree, shown);
  const auto rows = static_cast<std::size_t>(treeRowsShown(tree));
  // Example: with rows 5, top 10 and the caret at 12, page is 4 and bottom is 14. PageDown goes to
  // 14, and from 14 to 18 (capped at last). PageUp goes to 10, and from 10 to 6. With a single
  // row, page stays 1.
  const std::size_t page = std::max<std::size_t>(rows - 1, 1);
  const std::size_t bottom = std::min(top + rows - 1, last);
  switch (key) {
    // Up on the first item and Down on the last both return the caret's own index; selectTreeCaret
    // then sends no notification because nothing changed.
    case VK_UP: return index > 0 ? index - 1 : 0;
    case VK_DOWN: return std::min(index + 1, last);
    case VK_HOME: return 0;
    case VK_END: return last;
    case VK_PRIOR:
      if (index > top) return top;
      return index > page ? index - page : 0;
    case VK_NEXT:
      if (index < bottom) return bottom;
      return std::min(index + page, last);
    default: return shown.size();
  }
}

// The upper bound is max(rangeMin, rangeMax), which keeps std::clamp's low <= high rule. If the
// maximum is below the minimum, e.g. 10 and 5, every position becomes 10.
int clampPosition(const Window& w, int position) {
  return std::clamp(position, w.rangeMin, std::max(w.rangeMin, w.rangeMax));
}

}  // namespace

// Counts both automatic and plain radio buttons, so group unchecking and grouping treat them
// alike.
bool isRadioButton(const Window& w) {
  return w.kind == Kind::Button &&
         (buttonType(w) == BS_AUTORADIOBUTTON || buttonType(w) == BS_RADIOBUTTON);
}

// Returns just the control when it, its parent, or its place among the parent's children cannot be
// found. Example: for children A(WS_GROUP), B, C, D(WS_GROUP), E, asking for C walks back to A and
// collects A, B and C, stopping at D. Unknown handles in the list are skipped, and a control that
// has WS_GROUP starts its own group.
std::vector<HWND> groupMembers(HWND control) {
  Window* c = find(control);
  Window* p = c != nullptr ? find(c->parent) : nullptr;
  if (p == nullptr) return {control};
  // The group runs from the last WS_GROUP control at or before this one to
  // the control before the next WS_GROUP control.
  const std::vector<HWND>& siblings = p->children;
  const auto at = std::find(siblings.begin(), siblings.end(), control);
  if (at == siblings.end()) return {control};
  auto first = at;
  while (first != siblings.begin()) {
    Window* f = find(*first);
    if (f != nullptr && (f->style & WS_GROUP) != 0) break;
    --first;
  }
  std::vector<HWND> out;
  for (auto it = first; it != siblings.end(); ++it) {
    Window* m = find(*it);
    if (m == nullptr) continue;
    if (it != first && (m->style & WS_GROUP) != 0) break;
    out.push_back(*it);
  }
  return out;
}

bool isPushButton(const Window& w) {
  return w.kind == Kind::Button &&
         (buttonType(w) == BS_PUSHBUTTON || buttonType(w) == BS_DEFPUSHBUTTON);
}

bool isOwnerDrawn(const Window& w) {
  return w.kind == Kind::Button && buttonType(w) == BS_OWNERDRAW;
}

// Draws only owner-drawn buttons that are really visible. rcItem is the button's size in client
// coordinates, taken from its window rect. The DC is released once the parent returns, so the
// parent must draw during WM_DRAWITEM.
void drawButton(HWND button, UINT action) {
  Window* b = find(button);
  if (b == nullptr || !isOwnerDrawn(*b) || !reallyVisible(button)) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(b->id);
  dis.itemAction = action;
  dis.itemState = (b->pushed ? ODS_SELECTED : 0u) | (state().focus == button ? ODS_FOCUS : 0u) |
                  ((b->style & WS_DISABLED) != 0 ? ODS_DISABLED : 0u);
  dis.hwndItem = button;
  dis.rcItem = {0, 0, b->rect.right - b->rect.left, b->rect.bottom - b->rect.top};
  const HWND parent = b->parent;
  const int id = b->id;
  dis.hDC = GetDC(button);
  SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
  ReleaseDC(button, dis.hDC);
}

// Walks visible windows depth first. Owner-drawn buttons get a full draw, and trees are handed to
// paintTree without their children being walked. The child list is copied so that handlers
// changing it during drawing do not disturb the loop.
void paintOwnerDrawn(HWND root) {
  Window* r = find(root);
  if (r == nullptr || !reallyVisible(root)) return;
  if (isOwnerDrawn(*r)) {
    drawButton(root, ODA_DRAWENTIRE);
    return;
  }
  if (r->kind == Kind::Tree) {
    paintTree(root);
    return;
  }
  const std::vector<HWND> children = r->children;
  for (HWND child : children) paintOwnerDrawn(child);
}

// Draws the pressed and then the released look with ODA_SELECT. After each draw it looks the
// window up again, since the WM_DRAWITEM handler may destroy it. An auto 3-state button cycles
// unchecked, checked, indeterminate, back to unchecked (0, 1, 2, 0). Other types keep their check
// state. BN_CLICKED is sent last, after the new state is in place.
void clickButton(HWND button) {
  Window* b = find(button);
  if (b == nullptr || b->kind != Kind::Button || buttonType(*b) == BS_GROUPBOX) return;
  b->pushed = true;
  drawButton(button, ODA_SELECT);
  b = find(button);
  if (b == nullptr) return;
  b->pushed = false;
  drawButton(button, ODA_SELECT);
  b = find(button);
  if (b == nullptr) return;
  switch (buttonType(*b)) {
    case BS_AUTOCHECKBOX: b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    case BS_AUTO3STATE: b->check = (b->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      uncheckGroupRadios(button);
      b->check = BST_CHECKED;
      break;
    default: break;
  }
  notifyCommand(button, BN_CLICKED);
}

// Stores the index as given and tells the parent. The keyboard path in comboProc checks the range
// before calling this.
void userSelectCombo(HWND combo, int index) {
  Window* c = find(combo);
  if (c == nullptr) return;
  c->selection = index;
  notifyCommand(combo, CBN_SELCHANGE);
}

// Example: with range 0..10, position 9 and line size 2, Right asks for 11, which is clamped to
// 10. The parent then gets TB_LINEDOWN with 10, followed by TB_ENDTRACK.
void userSlide(HWND trackbar, int position, int code) {
  Window* t = find(trackbar);
  if (t == nullptr) return;
  t->position = clampPosition(*t, position);
  const HWND parent = t->parent;
  const int pos = t->position;
  SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(trackbar));
  SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackbar));
}

// Integer division, so a partly shown row does not count. Example: a height of 100 with an item
// height of 16 gives 6 rows. The result is never below 1.
int treeRowsShown(const Window& tree) {
  return std::max(1, static_cast<int>((tree.rect.bottom - tree.rect.top) / kTreeItemHeight));
}

// The tree scrolls no further than its scroll range: the last row stays
// full, so a tree whose items all fit never leaves its first item.
namespace {
// Example: with 10 items and 4 rows the top can be at most 6, so asking for 8 gives 6. With 3
// items and 4 rows the top is always 0.
std::size_t clampTreeTop(std::size_t wanted, std::size_t items, std::size_t rows) {
  return std::min(wanted, items > rows ? items - rows : 0);
}
}  // namespace

// A firstVisible that is not displayed (0, hidden under a collapsed parent, or deleted) reads as
// top 0. A firstVisible past the scroll range reads as the clamped top.
std::size_t treeTopIndex(const Window& tree, const std::vector<std::uintptr_t>& shown) {
  const auto at = std::find(shown.begin(), shown.end(), tree.firstVisible);
  const std::size_t wanted = at == shown.end() ? 0 : static_cast<std::size_t>(at - shown.begin());
  return clampTreeTop(wanted, shown.size(), static_cast<std::size_t>(treeRowsShown(tree)));
}

// Stores the item at the clamped index, not the index itself, so firstVisible always names a
// displayed item while any are shown.
void scrollTreeTo(Window& tree, const std::vector<std::uintptr_t>& shown, std::size_t index) {
  if (shown.empty()) return;
  tree.firstVisible =
      shown[clampTreeTop(index, shown.size(), static_cast<std::size_t>(treeRowsShown(tree)))];
}

// An item that is not displayed (collapsed away, or 0) leaves the scroll as it is. An item below
// the view becomes the last row: with top 0, 5 rows and index 7, the new top is 3. An item already
// in view re-stores the current top, which normalises firstVisible to its clamped value.
void ensureTreeItemVisible(Window& tree, std::uintptr_t item) {
  const std::vector<std::uintptr_t> shown = visibleTreeItems(tree);
  const auto at = std::find(shown.begin(), shown.end(), item);
  if (at == shown.end()) return;
  const auto index = static_cast<std::size_t>(at - shown.begin());
  const std::size_t top = treeTopIndex(tree, shown);
  const auto rows = static_cast<std::size_t>(treeRowsShown(tree));
  if (index < top) {
    scrollTreeTo(tree, shown, index);
  } else if (index >= top + rows) {
    scrollTreeTo(tree, shown, index + 1 - rows);
  } else {
    scrollTreeTo(tree, shown, top);
  }
}

// Item 0 is accepted and clears the selection; an unknown non-zero item gives FALSE.
BOOL selectTreeCaret(HWND tree, std::uintptr_t item, UINT action) {
  Window* t = find(tree);
  if (t == nullptr || (item != 0 && node(*t, item) == nullptr)) return FALSE;
  // Whatever moves the selection brings it into view, as the platform's
  // tree does, so the user always sees what is selected.
  ensureTreeItemVisible(*t, item);
  // Selecting the current caret again still scrolls it into view but sends no TVN_SELCHANGEDW.
  if (t->caret == item) return TRUE;
  NMTREEVIEWW nm{};
  nm.action = action;
  // itemOld is filled before the state bits change, so it still carries the old item's
  // TVIS_SELECTED bit.
  fillTreeItem(*t, t->caret, nm.itemOld);
  if (TreeNode* old = node(*t, t->caret)) old->state &= ~TVIS_SELECTED;
  t->caret = item;
  if (TreeNode* n = node(*t, item)) n->state |= TVIS_SELECTED;
  fillTreeItem(*t, item, nm.itemNew);
  nm.hdr.code = TVN_SELCHANGEDW;
  notify(tree, nm.hdr);
  return TRUE;
}

// Lists items in display order: depth first, descending only into expanded items. An id whose node
// is missing is skipped together with its subtree. The lambda takes itself as an argument so it
// can recurse.
std::vector<std::uintptr_t> visibleTreeItems(const Window& tree) {
  std::vector<std::uintptr_t> out;
  auto walk = [&](auto& self, const std::vector<std::uintptr_t>& items) -> void {
    for (std::uintptr_t item : items) {
      const auto it = tree.nodes.find(item);
      if (it == tree.nodes.end()) continue;
      out.push_back(item);
      if ((it->second.state & TVIS_EXPANDED) != 0) self(self, it->second.children);
    }
  };
  walk(walk, tree.roots);
  return out;
}

// Counts parent links until a root (parent 0) or an unknown parent is reached, so roots are at
// level 0.
int treeLevel(const Window& tree, std::uintptr_t item) {
  int level = 0;
  for (auto it = tree.nodes.find(item); it != tree.nodes.end() && it->second.parent != 0;
       it = tree.nodes.find(it->second.parent)) {
    ++level;
  }
  return level;
}

// Sends CDDS_PREPAINT, then resets every node's drawnBackground to CLR_DEFAULT. Per-item
// notifications follow only if the parent answered CDRF_NOTIFYITEMDRAW. The tree and each node are
// looked up again after every notification, because a handler may destroy the tree or delete
// items. Items deleted mid-loop are skipped.
void paintTree(HWND tree) {
  Window* t = find(tree);
  if (t == nullptr || t->kind != Kind::Tree) return;
  NMTVCUSTOMDRAW nm{};
  nm.nmcd.hdr.code = NM_CUSTOMDRAW;
  nm.nmcd.dwDrawStage = CDDS_PREPAINT;
  const LRESULT answer = notify(tree, nm.nmcd.hdr);
  t = find(tree);
  if (t == nullptr) return;
  for (auto& [item, n] : t->nodes) n.drawnBackground = CLR_DEFAULT;
  if ((static_cast<DWORD>(answer) & CDRF_NOTIFYITEMDRAW) == 0) return;
  for (std::uintptr_t item : visibleTreeItems(*t)) {
    t = find(tree);
    if (t == nullptr) return;
    TreeNode* n = node(*t, item);
    if (n == nullptr) continue;
    const bool selected = (n->state & TVIS_SELECTED) != 0;
    const bool focused = state().focus == tree;
    // The default background is the highlight colour only for a selected item in a focused tree;
    // otherwise it is the window colour.
    const COLORREF own = selected && focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW);
    NMTVCUSTOMDRAW item_nm{};
    item_nm.nmcd.hdr.code = NM_CUSTOMDRAW;
    item_nm.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    item_nm.nmcd.dwItemSpec = item;
    item_nm.nmcd.uItemState = (selected ? CDIS_SELECTED : 0u) | (focused && t->caret == item ? CDIS_FOCUS : 0u);
    item_nm.nmcd.lItemlParam = n->data;
    item_nm.clrText = GetSysColor(COLOR_WINDOWTEXT);
    item_nm.clrTextBk = own;
    item_nm.iLevel = treeLevel(*t, item);
    notify(tree, item_nm.nmcd.hdr);
    t = find(tree);
    if (t == nullptr) return;
    // Only a background the handler actually changed is recorded; an unchanged one leaves
    // CLR_DEFAULT.
    if (TreeNode* after = node(*t, item); after != nullptr && item_nm.clrTextBk != own) {
      after->drawnBackground = item_nm.clrTextBk;
    }
  }
}

LRESULT staticProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  switch (m) {
    // Stores the icon handle from wParam and returns the previous one; nothing is redrawn.
    case STM_SETICON: {
      const HICON old = w->icon;
      w->icon = reinterpret_cast<HICON>(wp);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(w->icon);
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT editProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

LRESULT buttonProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  switch (m) {
    case BM_GETCHECK: return w->check;
    // Any value other than checked or indeterminate becomes unchecked, e.g. 5 becomes 0. Other
    // radios in the group are not touched here.
    case BM_SETCHECK:
      w->check = static_cast<int>(wp) == BST_CHECKED || static_cast<int>(wp) == BST_INDETERMINATE
                     ? static_cast<int>(wp)
                     : BST_UNCHECKED;
      return 0;
    case BM_GETSTATE:
      return w->check | (w->pushed ? BST_PUSHED : 0) | (state().focus == h ? BST_FOCUS : 0);
    case BM_SETSTATE:
      w->pushed = wp != 0;
      drawButton(h, ODA_SELECT);
      return 0;
    // Replaces only the low 16 bits of the style, so window style bits such as WS_GROUP and
    // WS_DISABLED survive.
    case BM_SETSTYLE:
      w->style = (w->style & ~0xFFFFu) | static_cast<DWORD>(wp & 0xFFFF);
      return 0;
    case BM_CLICK:
      if (reallyEnabled(h)) clickButton(h);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && buttonType(*w) != BS_GROUPBOX) clickButton(h);
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT comboProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  // Count and index are worked out once for every message. The INT_PTR cast keeps a wParam of -1
  // as -1.
  const auto count = static_cast<int>(w->entries.size());
  const auto index = static_cast<int>(static_cast<INT_PTR>(wp));
  const bool valid = index >= 0 && index < count;
  switch (m) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      ComboEntry e;
      if (lp != 0) e.text = zvwin::detail::terminatedView(reinterpret_cast<const char16_t*>(lp));
      // Inserting at or before the selected entry shifts the selection: with selection 2,
      // inserting at 1 makes it 3. An index of -1 appends, and any other out-of-range index gives
      // CB_ERR. CB_ADDSTRING ignores wParam and returns the old count, which is the new entry's
      // index.
      if (m == CB_INSERTSTRING && index >= 0 && index <= count) {
        w->entries.insert(w->entries.begin() + index, std::move(e));
        if (w->selection >= index) ++w->selection;
        return index;
      }
      if (m == CB_INSERTSTRING && index != -1) return CB_ERR;
      w->entries.push_back(std::move(e));
      return count;
    }
    case CB_DELETESTRING:
      if (!valid) return CB_ERR;
      w->entries.erase(w->entries.begin() + index);
      // Deleting the selected entry clears the selection; deleting an earlier one moves it down by
      // one. The return value is the new count.
      if (w->selection == index) {
        w->selection = -1;
      } else if (w->selection > index) {
        --w->selection;
      }
      return count - 1;
    case CB_RESETCONTENT:
      w->entries.clear();
      w->selection = -1;
      return 0;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return w->selection;
    case CB_SETCURSEL:
      // A bad index clears the selection and answers CB_ERR, as the platform does.
      w->selection = valid ? index : -1;
      return valid ? index : CB_ERR;
    case CB_GETITEMDATA: return valid ? w->entries[static_cast<std::size_t>(index)].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid) return CB_ERR;
      w->entries[static_cast<std::size_t>(index)].data = lp;
      return TRUE;
    case CB_GETLBTEXTLEN:
      return valid ? static_cast<LRESULT>(w->entries[static_cast<std::size_t>(index)].text.size())
                   : CB_ERR;
    case CB_GETLBTEXT: {
      // There is no size argument, so the buffer must hold the text plus its terminator,
      // text.size() + 1 characters.
      auto* buffer = reinterpret_cast<char16_t*>(lp);
      if (!valid || buffer == nullptr) return CB_ERR;
      const std::u16string& text = w->entries[static_cast<std::size_t>(index)].text;
      std::copy(text.begin(), text.end(), buffer);
      buffer[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      // A drop-down list shows its selected entry.
      const std::u16string shown =
          w->selection >= 0 && w->selection < count
              ? w->entries[static_cast<std::size_t>(w->selection)].text
              : std::u16string();
      if (m == WM_GETTEXTLENGTH) return static_cast<LRESULT>(shown.size());
      return static_cast<LRESULT>(zvwin::detail::copyTruncated(
          shown, reinterpret_cast<char16_t*>(lp), static_cast<std::size_t>(wp)));
    }
    // Moves the selection by one only while it stays in range. From no selection (-1), Down picks
    // entry 0, while Up reaches -2 and is ignored. At either end nothing happens and no
    // notification is sent.
    case WM_KEYDOWN:
      if (wp == VK_DOWN || wp == VK_UP) {
        const int next = w->selection + (wp == VK_DOWN ? 1 : -1);
        if (next >= 0 && next < count) userSelectCombo(h, next);
      }
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT trackbarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  switch (m) {
    case TBM_GETPOS: return w->position;
    case TBM_GETRANGEMIN: return w->rangeMin;
    case TBM_GETRANGEMAX: return w->rangeMax;
    case TBM_SETPOS:
      w->position = clampPosition(*w, static_cast<int>(lp));
      return 0;
    // The low and high words of lParam are read as signed 16-bit values, so a low word of 0xFFFB
    // gives a minimum of -5. After every range change the position is clamped again.
    case TBM_SETRANGE:
      w->rangeMin = static_cast<short>(LOWORD(lp));
      w->rangeMax = static_cast<short>(HIWORD(lp));
      w->position = clampPosition(*w, w->position);
      return 0;
    case TBM_SETRANGEMIN:
      w->rangeMin = static_cast<int>(lp);
      w->position = clampPosition(*w, w->position);
      return 0;
    case TBM_SETRANGEMAX:
      w->rangeMax = static_cast<int>(lp);
      w->position = clampPosition(*w, w->position);
      return 0;
    // The page size is only stored and returned; the arrow keys move by lineSize.
    case TBM_SETPAGESIZE: {
      const int old = w->pageSize;
      w->pageSize = static_cast<int>(lp);
      return old;
    }
    case TBM_GETPAGESIZE: return w->pageSize;
    case TBM_SETLINESIZE: {
      const int old = w->lineSize;
      w->lineSize = static_cast<int>(lp);
      return old;
    }
    case WM_KEYDOWN:
      if (wp == VK_LEFT || wp == VK_UP) userSlide(h, w->position - w->lineSize, TB_LINEUP);
      if (wp == VK_RIGHT || wp == VK_DOWN) userSlide(h, w->position + w->lineSize, TB_LINEDOWN);
      return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT treeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  switch (m) {
    // A null or TVI_ROOT parent makes a root item, and an unknown parent gives 0. The new id comes
    // from the counter in state(), which each insert advances. Every hInsertAfter other than
    // TVI_FIRST appends.
    case TVM_INSERTITEMW: {
      const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
      if (ins == nullptr) return 0;
      std::uintptr_t parent = 0;
      if (ins->hParent != nullptr && ins->hParent != TVI_ROOT) {
        parent = itemValue(ins->hParent);
        if (node(*w, parent) == nullptr) return 0;
      }
      TreeNode n;
      n.parent = parent;
      if ((ins->item.mask & TVIF_TEXT) != 0 && ins->item.pszText != nullptr) {
        n.text = zvwin::detail::terminatedView(ins->item.pszText);
      }
      if ((ins->item.mask & TVIF_PARAM) != 0) n.data = ins->item.lParam;
      if ((ins->item.mask & TVIF_STATE) != 0) n.state = ins->item.state & ins->item.stateMask;
      const std::uintptr_t item = state().nextItem++;
      auto& siblings = parent == 0 ? w->roots : node(*w, parent)->children;
      // Items are appended; TVI_FIRST puts one in front.
      if (ins->hInsertAfter == TVI_FIRST) {
        siblings.insert(siblings.begin(), item);
      } else {
        siblings.push_back(item);
      }
      w->nodes.emplace(item, std::move(n));
      return static_cast<LRESULT>(item);
    }
    case TVM_DELETEITEM: {
      const std::uintptr_t item = itemValue(reinterpret_cast<HTREEITEM>(lp));
      // TVI_ROOT or 0 empties the whole tree. Otherwise the item is first removed from its
      // parent's list and then erased with its subtree. Neither path sends any notification, even
      // when the selection is cleared.
      if (reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT || lp == 0) {
        w->nodes.clear();
        w->roots.clear();
        w->caret = w->firstVisible = w->dropHighlight = 0;
        return TRUE;
      }
      TreeNode* n = node(*w, item);
      if (n == nullptr) return FALSE;
      auto& siblings = n->parent == 0 ? w->roots : node(*w, n->parent)->children;
      std::erase(siblings, item);
      eraseSubtree(*w, item);
      return TRUE;
    }
    // The low two bits of wParam choose the action. Only the flag changes: nothing scrolls,
    // nothing is notified, and the caret may end up inside a collapsed subtree.
    case TVM_EXPAND: {
      TreeNode* n = node(*w, itemValue(reinterpret_cast<HTREEITEM>(lp)));
      if (n == nullptr) return FALSE;
      switch (wp & 3) {
        case TVE_EXPAND: n->state |= TVIS_EXPANDED; break;
        case TVE_COLLAPSE: n->state &= ~TVIS_EXPANDED; break;
        case TVE_TOGGLE: n->state ^= TVIS_EXPANDED; break;
        default: return FALSE;
      }
      return TRUE;
    }
    case TVM_GETCOUNT: return static_cast<LRESULT>(w->nodes.size());
    case TVM_GETNEXTITEM: {
      const std::uintptr_t item = itemValue(reinterpret_cast<HTREEITEM>(lp));
      TreeNode* n = node(*w, item);
      auto firstOf = [](const std::vector<std::uintptr_t>& v) -> LRESULT {
        return v.empty() ? 0 : static_cast<LRESULT>(v.front());
      };
      // Caret, first-visible and drop-highlight answers return the stored value, 0 when none. The
      // first-visible answer is the stored item, not the clamped top.
      switch (wp) {
        case TVGN_ROOT: return firstOf(w->roots);
        case TVGN_CARET: return static_cast<LRESULT>(w->caret);
        case TVGN_FIRSTVISIBLE: return static_cast<LRESULT>(w->firstVisible);
        case TVGN_DROPHILITE: return static_cast<LRESULT>(w->dropHighlight);
        case TVGN_CHILD:
          if (lp == 0 || reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT) return firstOf(w->roots);
          return n != nullptr ? firstOf(n->children) : 0;
        case TVGN_PARENT: return n != nullptr ? static_cast<LRESULT>(n->parent) : 0;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          if (n == nullptr) return 0;
          const auto& siblings = n->parent == 0 ? w->roots : node(*w, n->parent)->children;
          const auto at = std::find(siblings.begin(), siblings.end(), item);
          if (wp == TVGN_NEXT) return at + 1 < siblings.end() ? static_cast<LRESULT>(*(at + 1)) : 0;
          return at != siblings.begin() ? static_cast<LRESULT>(*(at - 1)) : 0;
        }
        default: return 0;
      }
    }
    // Item 0 is accepted: it clears the caret or the drop highlight. For TVGN_FIRSTVISIBLE it
    // gives FALSE, since 0 is never displayed.
    case TVM_SELECTITEM: {
      const std::uintptr_t item = itemValue(reinterpret_cast<HTREEITEM>(lp));
      if (item != 0 && node(*w, item) == nullptr) return FALSE;
      switch (wp) {
        case TVGN_CARET: return selectTreeCaret(h, item, TVC_UNKNOWN);
        case TVGN_FIRSTVISIBLE: {
          // Scrolling only: the selection stays where it is. The item goes
          // to the top as far as the scroll range lets it.
          const std::vector<std::uintptr_t> shown = visibleTreeItems(*w);
          const auto at = std::find(shown.begin(), shown.end(), item);
          if (at == shown.end()) return FALSE;
          scrollTreeTo(*w, shown, static_cast<std::size_t>(at - shown.begin()));
          return TRUE;
        }
        case TVGN_DROPHILITE:
          if (TreeNode* old = node(*w, w->dropHighlight)) old->state &= ~TVIS_DROPHILITED;
          w->dropHighlight = item;
          if (TreeNode* n = node(*w, item)) n->state |= TVIS_DROPHILITED;
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_GETITEMSTATE: {
      // wParam carries the item and lParam the mask of state bits to report.
      TreeNode* n = node(*w, itemValue(reinterpret_cast<HTREEITEM>(wp)));
      return n != nullptr ? static_cast<LRESULT>(n->state & static_cast<UINT>(lp)) : 0;
    }
    case TVM_GETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(lp);
      if (item == nullptr) return FALSE;
      TreeNode* n = node(*w, itemValue(item->hItem));
      if (n == nullptr) return FALSE;
      // Fills only the fields the mask asks for. cChildren is 1 or 0 from the real child list, and
      // text is cut to cchTextMax.
      if ((item->mask & TVIF_STATE) != 0) item->state = n->state & item->stateMask;
      if ((item->mask & TVIF_PARAM) != 0) item->lParam = n->data;
      if ((item->mask & TVIF_CHILDREN) != 0) item->cChildren = n->children.empty() ? 0 : 1;
      if ((item->mask & TVIF_TEXT) != 0 && item->cchTextMax > 0) {
        zvwin::detail::copyTruncated(n->text, item->pszText,
                                     static_cast<std::size_t>(item->cchTextMax));
      }
      return TRUE;
    }
    case TVM_SETITEMW: {
      const auto* item = reinterpret_cast<const TVITEMW*>(lp);
      if (item == nullptr) return FALSE;
      const std::uintptr_t id = itemValue(item->hItem);
      TreeNode* n = node(*w, id);
      if (n == nullptr) return FALSE;
      if ((item->mask & TVIF_STATE) != 0) {
        // Only the bits in stateMask change. Clearing TVIS_DROPHILITED on the drop item also
        // clears dropHighlight, but setting the bit does not move dropHighlight. TVIS_SELECTED
        // likewise does not move the caret.
        n->state = (n->state & ~item->stateMask) | (item->state & item->stateMask);
        if ((n->state & TVIS_DROPHILITED) == 0 && w->dropHighlight == id) w->dropHighlight = 0;
      }
      if ((item->mask & TVIF_PARAM) != 0) n->data = item->lParam;
      if ((item->mask & TVIF_TEXT) != 0 && item->pszText != nullptr) {
        n->text = zvwin::detail::terminatedView(item->pszText);
      }
      return TRUE;
    }
    case WM_KEYDOWN: {
      const std::vector<std::uintptr_t> shown = visibleTreeItems(*w);
      // An empty tree ignores keys. Otherwise treeKeyTarget picks the target, and an index equal
      // to the size means the key is not handled.
      if (shown.empty()) return 0;
      const std::size_t next = treeKeyTarget(*w, shown, wp);
      if (next < shown.size()) selectTreeCaret(h, shown[next], TVC_BYKEYBOARD);
      return 0;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

LRESULT tabProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Window* w = find(h);
  if (w == nullptr) return 0;
  switch (m) {
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(w->tabs.size());
    case TCM_GETCURSEL: return w->tabSelection;
    case TCM_SETCURSEL: {
      const int old = w->tabSelection;
      const auto index = static_cast<int>(static_cast<INT_PTR>(wp));
      // An out-of-range index gives -1 and keeps the old selection; otherwise the previous index
      // is returned.
      if (index < 0 || index >= static_cast<int>(w->tabs.size())) return -1;
      w->tabSelection = index;
      return old;
    }
    case WM_KEYDOWN: {
      // Left and right on the tabs switch pages of the sheet that owns them.
      if ((wp == VK_LEFT || wp == VK_RIGHT) && find(w->parent) != nullptr &&
          find(w->parent)->kind == Kind::Sheet) {
        // Passes the neighbouring index, which can be -1 or the tab count, to activateSheetPage.
        // The tab control's own tabSelection is not changed here.
        activateSheetPage(w->parent, w->tabSelection + (wp == VK_RIGHT ? 1 : -1));
      }
      return 0;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

}  // namespace zvwin::ui

extern "C" {

// Gives TRUE whenever the item exists, whatever the check value. BM_SETCHECK turns unknown values
// into unchecked.
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND button = GetDlgItem(dialog, id);
  if (button == nullptr) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}

// Returns the button's BM_GETCHECK answer, which for a known button is its stored check value 0, 1
// or 2.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

}  // extern "C"
