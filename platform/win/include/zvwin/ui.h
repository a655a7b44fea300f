#pragma once
// The window model of our Windows stand-in, as tests, the MFC stand-in and
// front ends (scripted users, the terminal) see it.
//
// Geometry: dialog units become pixels with fixed base units of 8 x 16
// pixels (GetDialogBaseUnits), so one horizontal dialog unit is 8/4 = 2
// pixels and one vertical unit 16/8 = 2 pixels. A top-level dialog's client
// area starts at the screen origin offset by its caption (0, 32) pixels;
// children are placed in their parent's client coordinates.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <windows.h>

#include "zvwin/control.h"
#include "zvwin/export.h"

// One control of a dialog template.
struct ZvDialogItem {
  int id;                  // -1 (0xFFFF) for statics nobody asks for
  const char16_t* className;  // "BUTTON", "STATIC", "COMBOBOX", "EDIT", TRACKBAR_CLASSW, WC_TREEVIEWW
  DWORD style;             // WS_CHILD is implied
  short x, y, cx, cy;      // dialog units
  const char16_t* text;    // for an SS_ICON static "#<icon id>"
  DWORD exStyle = 0;
};

// A dialog template: size in dialog units, caption, controls in tab order.
struct ZvDialogTemplate {
  int id;
  WORD language;
  DWORD style;
  short cx, cy;
  const char16_t* caption;
  std::span<const ZvDialogItem> items;
};

namespace zvwin {

using DialogItem = ZvDialogItem;
using DialogTemplate = ZvDialogTemplate;

// The first fault of a template, null when it is sound: a control without a
// class, two controls with the same id (-1 excepted), or a control reaching
// outside the dialog. Usable in
// a static_assert beside the template, so a fault stops the build at the
// template's file and line.
constexpr const char* TemplateFault(const DialogTemplate& t) {
  for (std::size_t i = 0; i < t.items.size(); ++i) {
    const DialogItem& a = t.items[i];
    if (a.className == nullptr) return "a control has no class";
    if (a.x < 0 || a.y < 0 || a.cx < 0 || a.cy < 0 || a.x + a.cx > t.cx || a.y + a.cy > t.cy) {
      return "a control lies outside its dialog";
    }
    if (static_cast<short>(a.id) == -1) continue;
    for (std::size_t j = i + 1; j < t.items.size(); ++j) {
      if (t.items[j].id == a.id) return "two controls have the same id";
    }
  }
  return nullptr;
}

// ---- resources of a module ------------------------------------------------------
// A bitmap: 8 bits per pixel through a palette (0x00BBGGRR entries), rows top
// to bottom; or an icon (the same shape; palette index `transparent` is the
// icon's mask, -1 for none).
struct BitmapResource {
  int id;
  WORD language;
  int width;
  int height;
  std::span<const COLORREF> palette;
  std::span<const BYTE> pixels;  // width * height palette indexes
  int transparent = -1;
};

struct ResourceSet {
  std::span<const DialogTemplate> dialogs;
  std::span<const BitmapResource> bitmaps;
  std::span<const BitmapResource> icons;
};

// Registers the resources of the module holding `anchor` (a static object of
// it); false when no module holds it. Entries with a bad shape (pixels not
// width * height, an index beyond the palette, an item outside its dialog,
// a duplicate id) are refused whole, with false. A module may hold several
// sets (one per anchor; registering the same anchor again replaces its set);
// an id found in more than one answers the set registered first.
ZVWIN_API bool RegisterResources(const void* anchor, const ResourceSet& resources);
ZVWIN_API void UnregisterResources(const void* anchor);
// The first problem of a resource set, empty when it is sound (what
// RegisterResources checks; the build's generators check the same).
[[nodiscard]] ZVWIN_API std::string CheckResources(const ResourceSet& resources);

class ResourceRegistration {
 public:
  explicit ResourceRegistration(const ResourceSet& resources) { RegisterResources(this, resources); }
  ~ResourceRegistration() { UnregisterResources(this); }
  ResourceRegistration(const ResourceRegistration&) = delete;
  ResourceRegistration& operator=(const ResourceRegistration&) = delete;
};

// The dialog template behind a FindResourceW(RT_DIALOG) answer.
[[nodiscard]] ZVWIN_API const DialogTemplate* DialogTemplateOf(HRSRC resource);

// ---- tick clock ------------------------------------------------------------------
// GetTickCount and the timers read it. Tests advance it by hand (it starts at
// 0 and stands still); a terminal front end switches it to real time.
ZVWIN_API void AdvanceTicks(DWORD milliseconds);
ZVWIN_API void UseRealTicks(bool real);

// ---- hooks for the MFC stand-in --------------------------------------------------
// Called for every new window right after it exists, before any message
// reaches it (a dialog's controls are created after the dialog's hook call).
using CreationHook = void (*)(HWND window);
ZVWIN_API CreationHook SetCreationHook(CreationHook hook);
// Asked first for every message a modal loop takes from its queue; TRUE
// consumes it (before the dialog's keyboard handling and dispatch).
using MessageFilter = BOOL (*)(MSG* msg);
ZVWIN_API MessageFilter SetMessageFilter(MessageFilter filter);

// ---- users -------------------------------------------------------------------------
// What a user does to the topmost modal window. Each answers an empty text
// when done, else why it could not be done (no such control, hidden,
// disabled, no such entry). Controls are looked for in the top window and,
// for a property sheet, in its active page; ids found twice name the page's.
struct UserAction {
  [[nodiscard]] ZVWIN_API static std::u16string Click(int id);
  [[nodiscard]] ZVWIN_API static std::u16string Select(int id, int index);
  // A tree item by its text (the first one in display order with that text).
  [[nodiscard]] ZVWIN_API static std::u16string SelectTreeItem(int id, std::u16string_view text);
  // A click on the tree item shown at `row` of the tree (0: the first one in
  // view), as the mouse does: the item the user sees there is selected.
  [[nodiscard]] ZVWIN_API static std::u16string ClickTreeRow(int id, int row);
  [[nodiscard]] ZVWIN_API static std::u16string Slide(int id, int position);
  // Keys as "Tab", "Shift+Tab", "Enter", "Esc", "Space", "Up", "Down",
  // "Left", "Right", "Home", "End", "PageUp", "PageDown", "Ctrl+Tab", "Alt+S", "Alt+ж" (letters of the Russian
  // layout type through their keys, e.g. "ж" is VK_OEM_1), "F1".
  [[nodiscard]] ZVWIN_API static std::u16string Keys(std::u16string_view chord);
  [[nodiscard]] ZVWIN_API static std::u16string CloseBox();
  [[nodiscard]] ZVWIN_API static std::u16string SystemMenuClose();
};

// The topmost modal window (a dialog or a property sheet), null when none runs.
[[nodiscard]] ZVWIN_API HWND TopModalWindow();
// The template id of a dialog window; for a sheet, that of its active page;
// 0 when none.
[[nodiscard]] ZVWIN_API int DialogTemplateId(HWND window);
// The active page of a property sheet, null otherwise.
[[nodiscard]] ZVWIN_API HWND ActivePage(HWND sheet);
// A control of the top window as UserAction finds it (null when absent).
[[nodiscard]] ZVWIN_API HWND FindUserControl(HWND top, int id);

// Asked by a modal loop whenever it has nothing to do (no queued message, no
// timer due). Idle performs at most one user action or clock step and
// answers true, or answers false when it has nothing left: the loop then ends
// its dialog with -1 (DoModal's failure answer), so a test never hangs.
class InputDriver {
 public:
  virtual ~InputDriver() = default;
  virtual bool Idle(HWND top) = 0;
  // Answers a message box raised while the driver is installed; 0 means the
  // box's first button.
  virtual int AnswerMessageBox(const RecordedMessageBox& box) {
    (void)box;
    return 0;
  }
};
// Installs the driver (null: none) and answers the previous one.
ZVWIN_API InputDriver* SetInputDriver(InputDriver* driver);

// A scripted user: steps done one per idle turn of the modal loop.
struct ScriptStep {
  enum class Kind { Click, Select, SelectTree, Slide, Keys, Tick, CloseBox, SystemClose, ExpectDialog };
  Kind kind;
  int id = 0;       // control id; template id for ExpectDialog
  int value = 0;    // index, position or milliseconds
  std::u16string text;  // tree item text or key chord
};
namespace step {
inline ScriptStep Click(int id) { return {ScriptStep::Kind::Click, id, 0, {}}; }
inline ScriptStep Select(int id, int index) { return {ScriptStep::Kind::Select, id, index, {}}; }
inline ScriptStep SelectTree(int id, std::u16string text) {
  return {ScriptStep::Kind::SelectTree, id, 0, std::move(text)};
}
inline ScriptStep Slide(int id, int position) { return {ScriptStep::Kind::Slide, id, position, {}}; }
inline ScriptStep Keys(std::u16string chord) { return {ScriptStep::Kind::Keys, 0, 0, std::move(chord)}; }
inline ScriptStep Esc() { return Keys(u"Esc"); }
inline ScriptStep Tick(int milliseconds) { return {ScriptStep::Kind::Tick, 0, milliseconds, {}}; }
inline ScriptStep CloseBox() { return {ScriptStep::Kind::CloseBox, 0, 0, {}}; }
inline ScriptStep SystemClose() { return {ScriptStep::Kind::SystemClose, 0, 0, {}}; }
inline ScriptStep ExpectDialog(int templateId) {
  return {ScriptStep::Kind::ExpectDialog, templateId, 0, {}};
}
}  // namespace step

class ZVWIN_API ScriptedUser : public InputDriver {
 public:
  explicit ScriptedUser(std::vector<ScriptStep> steps);
  ~ScriptedUser() override;
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;
  bool Idle(HWND top) override;
  // "step 3 (click 1037): control 1037 is disabled"; empty while all went well.
  [[nodiscard]] const std::string& Failure() const { return m_failure; }
  [[nodiscard]] bool Finished() const { return m_next >= m_steps.size(); }
  // The steps taken and done; a refused step is not one of them.
  [[nodiscard]] std::size_t StepsDone() const { return m_refused != 0 ? m_refused - 1 : m_next; }

 private:
  std::vector<ScriptStep> m_steps;
  std::size_t m_next = 0;
  std::size_t m_refused = 0;  // the 1-based number of the step refused, 0 for none
  std::string m_failure;
  InputDriver* m_previous = nullptr;
};

// ---- inspection ------------------------------------------------------------------
// The 32-bit surface of a window that has one (owner-drawn buttons): pixels
// 0x00BBGGRR, rows top to bottom; empty otherwise.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
};
[[nodiscard]] ZVWIN_API Surface WindowSurface(HWND window);

// The text screen of a window (normally TopModalWindow()): a row per 8
// dialog units, a column per 4 dialog units stretched at the right edge of
// every control (shown or hidden, and on a sheet every page's) whose text
// needs more cells, so that each text fits whole with a cell to spare for
// the focus mark of the control after it; UTF-8 lines ending in "\n". The
// caption line "= caption ===" ends in the close box "[X]" (upper case,
// unlike a check box) when the window has a caption with a system menu
// (dialogs and sheets, not pages), then the client area in a frame. Marks:
// "[ text ]" push button, "[x]"/"[ ]" check box, "(o)"/"( )" radio button,
// "[text  v]" combo box, "|--o--|" track bar, "[text ]" edit and sunken
// static, "----" etched line, "#134" icon, group boxes as frames; a disabled
// control's text is wrapped in "~", the focused control is preceded by ">";
// tree items are indented two cells per level with "-"/"+" for
// expanded/collapsed nodes, "*" before a bold one, "[text]" for the selected
// one, "{text}" where the parent's custom draw answered another background,
// "<text>" for a drop-highlighted one. East Asian wide and fullwidth
// characters take two cells (our own table). Content from outside (list
// entries, an edit's text, tree items) widens a control up to 48 cells;
// beyond that it is cut at the control's edge.
[[nodiscard]] ZVWIN_API std::string RenderTextScreen(HWND window);
// A cell of a text screen: row and column 0-based, the caption line and the
// frame counted.
struct ScreenCell {
  int row = 0;
  int column = 0;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};
// The same screen, and in `mnemonics` the cells where it shows a mnemonic
// letter (the letter after a single "&" of a label's or button's text, as
// Windows underlines it), row by row: the letter of every control Alt
// reaches, each of the controls sharing a letter included (each press goes
// on to the next); none of a disabled control, of a label whose next
// control cannot take the focus, of combo boxes, edits and tabs (they take
// none); and only where the letter is shown whole, not cut at its control's
// edge nor drawn over; a wide letter by its first cell.
[[nodiscard]] ZVWIN_API std::string RenderTextScreen(HWND window,
                                                    std::vector<ScreenCell>& mnemonics);
// What a mouse click on a cell of RenderTextScreen(window) lands on (column
// and row 0-based, the frame and caption line counted): the shown control
// drawn last over that cell, a page's over the sheet's, and on a tab control
// the tab whose label holds it (-1 elsewhere); or the close box. Null
// control when none.
struct ScreenHit {
  HWND control = nullptr;
  int tab = -1;
  bool closeBox = false;
  int treeRow = -1;  // in a tree: the row from its first shown item (0 on)
};
// The controls (and the window itself, for its caption) whose text its text
// screen does not show whole: cut at an edge, or written over by another
// control. Empty when every text can be read.
[[nodiscard]] ZVWIN_API std::vector<HWND> TextScreenFaults(HWND window);
[[nodiscard]] ZVWIN_API ScreenHit ControlAtCell(HWND window, int column, int row);
// Display width of one character in cells (0, 1 or 2).
[[nodiscard]] ZVWIN_API int CellWidth(char32_t c);

// Destroys every window, timer and queued message, clears the keyboard
// state, the hooks, the input driver and the recorded owners, and puts the
// tick clock back to 0 (registered resources stay).
ZVWIN_API void ResetWindowsForTests();

}  // namespace zvwin
