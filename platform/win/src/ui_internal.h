#pragma once
// The window model shared by the window, dialog, control, GDI, input and
// text-screen sources of zv_win.
#include <commctrl.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zvwin/ui.h"

namespace zvwin::ui {

enum class Kind { Dialog, Sheet, Static, Button, Combo, Edit, Trackbar, Tree, Tab };

struct ComboEntry {
  std::u16string text;
  LPARAM data = 0;
};

struct TreeNode {
  std::uintptr_t parent = 0;  // 0: a root item
  std::vector<std::uintptr_t> children;
  std::u16string text;
  LPARAM data = 0;
  UINT state = 0;
  // Background the parent's custom draw answered at the last paint;
  // CLR_DEFAULT when it kept the tree's own.
  COLORREF drawnBackground = CLR_DEFAULT;
};

struct SheetPage {
  PROPSHEETPAGEW page{};
  const DialogTemplate* dialogTemplate = nullptr;
  HWND window = nullptr;
  std::u16string title;
};

struct Window {
  std::uintptr_t handle = 0;
  Kind kind = Kind::Static;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  RECT rect{};  // pixels: parent client coordinates; screen for top-level windows
  HWND parent = nullptr;
  std::vector<HWND> children;  // tab order: creation order, a sheet's pages after its tab strip
  HFONT font = nullptr;
  HINSTANCE instance = nullptr;
  WNDPROC proc = nullptr;
  DLGPROC dlgProc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR dlgUser = 0;
  LONG_PTR msgResult = 0;
  bool destroying = false;

  // Buttons.
  int check = BST_UNCHECKED;
  bool pushed = false;
  // Statics with SS_ICON.
  HICON icon = nullptr;
  // Combo boxes.
  std::vector<ComboEntry> entries;
  int selection = -1;
  // Track bars.
  int rangeMin = 0;
  int rangeMax = 100;
  int position = 0;
  int pageSize = 20;
  int lineSize = 1;
  // Tree views.
  std::map<std::uintptr_t, TreeNode> nodes;
  std::vector<std::uintptr_t> roots;
  std::uintptr_t caret = 0;
  std::uintptr_t firstVisible = 0;
  std::uintptr_t dropHighlight = 0;
  // Tab controls.
  std::vector<std::u16string> tabs;
  // Text screens: the most cells the control's text has asked for so far;
  // the screen never narrows under a person's eyes when a text gets shorter.
  int cellNeed = 0;
  int tabSelection = -1;
  // Dialogs.
  int templateId = 0;
  int defaultId = IDOK;
  // Property sheets.
  std::vector<SheetPage> pages;
  int activePage = -1;
  HWND tabControl = nullptr;
  // Own drawing surface (owner-drawn buttons), created by GetDC.
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  std::vector<COLORREF> surface;
};

struct ModalLoop {
  HWND window = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  std::deque<MSG> queue;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT interval;
  std::uint64_t due;
  TIMERPROC proc;
};

struct UiState {
  std::map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::uintptr_t nextHandle = 0x10000;
  std::uintptr_t nextItem = 0x20000;
  std::vector<ModalLoop*> loops;
  std::deque<MSG> looseQueue;  // posted while no modal loop runs
  HWND focus = nullptr;
  std::vector<Timer> timers;
  BYTE keys[256] = {};
  std::uint64_t ticks = 0;
  bool realTicks = false;
  std::uint64_t realStart = 0;
  CreationHook creationHook = nullptr;
  MessageFilter filter = nullptr;
  InputDriver* driver = nullptr;
};

UiState& state();
// The kind of window a class name (any case) makes; false for none of ours.
[[nodiscard]] bool classKind(std::u16string_view name, Kind& kind);
// Where a property sheet puts its pages (pixels in its client area).
[[nodiscard]] POINT sheetPageOrigin();
[[nodiscard]] Window* find(HWND window);
// The modal loop running the window, null when none does.
[[nodiscard]] ModalLoop* loopOf(HWND window);
[[nodiscard]] inline HWND handleOf(const Window& w) { return reinterpret_cast<HWND>(w.handle); }
[[nodiscard]] std::uint64_t now();
[[nodiscard]] std::uint64_t steadyMilliseconds();

// Base units and the caption height of top-level windows.
inline constexpr int kPixelsPerUnitX = 2;
inline constexpr int kPixelsPerUnitY = 2;
inline constexpr int kCaptionHeight = 24;

// Visible and enabled, the window and every ancestor.
[[nodiscard]] bool reallyVisible(HWND window);
[[nodiscard]] bool reallyEnabled(HWND window);
// The screen position of a window's client origin.
[[nodiscard]] POINT clientOrigin(const Window& w);
[[nodiscard]] bool isAncestor(HWND ancestor, HWND window);

// Class procedures.
LRESULT buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT trackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT treeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT tabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT sheetProc(HWND, UINT, WPARAM, LPARAM);

// Control behaviour shared by user actions and messages.
[[nodiscard]] bool isPushButton(const Window& w);
[[nodiscard]] bool isOwnerDrawn(const Window& w);
[[nodiscard]] bool isRadioButton(const Window& w);
// The controls of the group `control` is in, in tab order: from the last
// WS_GROUP control at or before it up to the next WS_GROUP control.
[[nodiscard]] std::vector<HWND> groupMembers(HWND control);
// Press, release, automatic check and BN_CLICKED.
void clickButton(HWND button);
// Selects an entry as a user does (with CBN_SELCHANGE).
void userSelectCombo(HWND combo, int index);
void userSlide(HWND trackbar, int position, int code);
// Moves the caret of a tree and tells the parent (TVN_SELCHANGED).
BOOL selectTreeCaret(HWND tree, std::uintptr_t item, UINT action);
// A tree shows one item per kTreeItemHeight pixels (a text line of 8
// vertical dialog units); `treeRowsShown` items fit in it, at least one.
inline constexpr int kTreeItemHeight = 8 * kPixelsPerUnitY;
[[nodiscard]] int treeRowsShown(const Window& tree);
// The index of the tree's first shown item among `shown` (0 when unset),
// held within the scroll range (see scrollTreeTo).
[[nodiscard]] std::size_t treeTopIndex(const Window& tree, const std::vector<std::uintptr_t>& shown);
// Scrolls the tree so that shown[index] is its first row, or as near as the
// scroll range allows: never so far that rows are left empty at the bottom.
// Every scroll of a tree goes through here.
void scrollTreeTo(Window& tree, const std::vector<std::uintptr_t>& shown, std::size_t index);
// Scrolls the tree so that the item (one in display order) is in view.
void ensureTreeItemVisible(Window& tree, std::uintptr_t item);
// Tree items in display order (every item whose ancestors are expanded).
[[nodiscard]] std::vector<std::uintptr_t> visibleTreeItems(const Window& tree);
[[nodiscard]] int treeLevel(const Window& tree, std::uintptr_t item);
// Sends the custom-draw notifications of a paint and keeps the answers.
void paintTree(HWND tree);
// What a paint of the window asks its parents: WM_DRAWITEM of every shown
// owner-drawn button under it, the custom-draw notifications of its trees.
void paintOwnerDrawn(HWND root);
void drawButton(HWND button, UINT action);
// Switches the active page of a sheet; FALSE when refused or out of range.
BOOL activateSheetPage(HWND sheet, int index);
// The dialog a control belongs to (its nearest dialog ancestor).
[[nodiscard]] HWND owningDialog(HWND window);

// The controls of a dialog in tab order: its children, with the controls of
// its shown child dialogs (property pages) in their place; of every child
// dialog with `hiddenDialogs`.
void collectControls(HWND parent, std::vector<HWND>& out, bool hiddenDialogs = false);
// Whether Alt+`letter` in `dialog` reaches `control` by the control's own
// text: shown and enabled, not a list or an edit (their text is content),
// and a label only when the control right after it can take the focus. The
// dialog keyboard looks for these, and the text screen marks their letters.
[[nodiscard]] bool carriesMnemonic(HWND dialog, HWND control, char16_t letter);
// Dialog creation from a template: the window and its controls (hook called
// for each), WM_SETFONT; WM_INITDIALOG is the caller's.
[[nodiscard]] HWND createDialogWindow(HINSTANCE instance, const DialogTemplate& tmpl, HWND parent,
                                      DLGPROC proc, bool child, POINT position);
// Sends WM_INITDIALOG and sets the first focus when it answers TRUE.
void initDialog(HWND dialog, LPARAM initParam, bool takeFocus);
// Runs the modal loop of a created dialog or sheet: initialisation through
// `init`, then messages, timers and the input driver, until ended; destroys
// the window and answers the result.
INT_PTR runModal(HWND window, HWND owner, LPARAM initParam);

[[nodiscard]] const DialogTemplate* findDialogTemplate(HINSTANCE instance, int id);
[[nodiscard]] const BitmapResource* findBitmapResource(HINSTANCE instance, int id, bool icon);
[[nodiscard]] HICON loadIconResource(HINSTANCE instance, int id);
[[nodiscard]] int iconResourceId(HICON icon);

// Parses "&x" mnemonics: the lower-cased character after a single "&", 0
// when none.
[[nodiscard]] char16_t mnemonicOf(std::u16string_view text);
[[nodiscard]] char16_t foldCase(char16_t c);

// The font of every dialog (one object, so tests can compare handles).
[[nodiscard]] HFONT stockDialogFont();
void resetGdi();

}  // namespace zvwin::ui
