// What a user does to the topmost modal window, and the scripted user that
// does it step by step from the modal loop's idle turns.
#include <algorithm>

#include "internal.h"
#include "ui_internal.h"

namespace zvwin::ui {

namespace {

// Formats through std::to_string and widens each byte to one UTF-16 unit, which keeps the text
// because the digits and '-' are ASCII: -42 gives u"-42".
std::u16string number(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Letters of the Russian keyboard layout and the keys that type them.
struct LayoutKey {
  char16_t letter;
  BYTE key;
};
// parseChord looks up a letter after foldCase, so it compares against these lowercase letters; the
// typed character itself keeps its case.
constexpr LayoutKey kRussianLayout[] = {
    {u'й', 'Q'}, {u'ц', 'W'}, {u'у', 'E'}, {u'к', 'R'}, {u'е', 'T'}, {u'н', 'Y'},
    {u'г', 'U'}, {u'ш', 'I'}, {u'щ', 'O'}, {u'з', 'P'}, {u'х', VK_OEM_4}, {u'ъ', VK_OEM_6},
    {u'ф', 'A'}, {u'ы', 'S'}, {u'в', 'D'}, {u'а', 'F'}, {u'п', 'G'}, {u'р', 'H'},
    {u'о', 'J'}, {u'л', 'K'}, {u'д', 'L'}, {u'ж', VK_OEM_1}, {u'э', VK_OEM_7}, {u'я', 'Z'},
    {u'ч', 'X'}, {u'с', 'C'}, {u'м', 'V'}, {u'и', 'B'}, {u'т', 'N'}, {u'ь', 'M'},
    {u'б', VK_OEM_COMMA}, {u'ю', VK_OEM_PERIOD}, {u'ё', VK_OEM_3},
};

struct NamedKey {
  std::u16string_view name;
  BYTE key;
};
// Names are compared exactly, so "tab" or "ENTER" is not found here and then fails as a
// single-character key.
constexpr NamedKey kNamedKeys[] = {
    {u"Tab", VK_TAB},   {u"Enter", VK_RETURN}, {u"Esc", VK_ESCAPE}, {u"Space", VK_SPACE},
    {u"Up", VK_UP},     {u"Down", VK_DOWN},    {u"Left", VK_LEFT},  {u"Right", VK_RIGHT},
    {u"Home", VK_HOME}, {u"End", VK_END},      {u"F1", VK_F1},      {u"PageUp", VK_PRIOR},
    {u"PageDown", VK_NEXT},
};

// key is posted as key down and key up; character, when not 0, is also posted as a character
// message between them.
struct Chord {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  BYTE key = 0;
  char16_t character = 0;
};

// Peels "Alt+", "Ctrl+" and "Shift+" prefixes in any order, and the rest names the key:
// "Ctrl+Shift+q" gives ctrl, shift, key 'Q' and character 'q'. An unknown modifier answers false,
// possibly after out was partly filled.
bool parseChord(std::u16string_view text, Chord& out) {
  while (true) {
    const std::size_t plus = text.find(u'+');
    // A '+' at the very end is left as key text, so "Ctrl++" peels "Ctrl" and then fails on the
    // lone '+'.
    if (plus == std::u16string_view::npos || plus + 1 >= text.size()) break;
    const std::u16string_view mod = text.substr(0, plus);
    if (mod == u"Alt") {
      out.alt = true;
    } else if (mod == u"Ctrl") {
      out.ctrl = true;
    } else if (mod == u"Shift") {
      out.shift = true;
    } else {
      return false;
    }
    text.remove_prefix(plus + 1);
  }
  for (const NamedKey& k : kNamedKeys) {
    if (text == k.name) {
      out.key = k.key;
      // Only Space types a character; the other named keys post key messages alone.
      out.character = k.key == VK_SPACE ? u' ' : 0;
      return true;
    }
  }
  if (text.size() != 1) return false;
  const char16_t c = text[0];
  const char16_t lower = foldCase(c);
  // Digits and A to Z share their codes with their virtual keys, so a digit keeps c and a letter
  // becomes its ASCII capital: 'q' or 'Q' both give key 'Q'.
  if ((lower >= u'a' && lower <= u'z') || (c >= u'0' && c <= u'9')) {
    out.key = static_cast<BYTE>(c >= u'0' && c <= u'9' ? c : lower - u'a' + u'A');
    out.character = c;
    return true;
  }
  for (const LayoutKey& k : kRussianLayout) {
    if (k.letter == lower) {
      out.key = k.key;
      out.character = c;
      return true;
    }
  }
  return false;
}

// The id goes through short, so an id of 65535 shows as -1.
std::u16string describe(const Window& w) { return u"control " + number(static_cast<short>(w.id)); }

// The control a user can reach: found, shown and enabled.
std::u16string reachable(int id, HWND& out, Kind kind, const char16_t* kindName) {
  const HWND top = zvwin::TopModalWindow();
  if (top == nullptr) return u"no dialog is open";
  out = zvwin::FindUserControl(top, id);
  Window* w = find(out);
  if (w == nullptr) {
    return u"no control " + number(id) + u" in dialog " + number(zvwin::DialogTemplateId(top));
  }
  if (w->kind != kind) return describe(*w) + u" is not a " + kindName;
  if (!reallyVisible(out)) return describe(*w) + u" is hidden";
  if (!reallyEnabled(out)) return describe(*w) + u" is disabled";
  return {};
}

void postKey(HWND target, UINT message, WPARAM key) { PostMessageW(target, message, key, 0); }

}  // namespace

}  // namespace zvwin::ui

using namespace zvwin::ui;

namespace zvwin {

// Answers nullptr for a window that find does not know. The active page is searched before the
// dialog, so an id on that page hides the same id on the dialog itself.
HWND FindUserControl(HWND top, int id) {
  if (find(top) == nullptr) return nullptr;
  if (HWND page = ActivePage(top)) {
    if (HWND c = GetDlgItem(page, id)) return c;
  }
  return GetDlgItem(top, id);
}

std::u16string UserAction::Click(int id) {
  HWND c = nullptr;
  if (std::u16string why = reachable(id, c, Kind::Button, u"button"); !why.empty()) return why;
  // A group box has the button kind but cannot be pressed like one.
  if ((find(c)->style & BS_TYPEMASK) == BS_GROUPBOX) return describe(*find(c)) + u" is a group box";
  SetFocus(c);
  clickButton(c);
  return {};
}

std::u16string UserAction::Select(int id, int index) {
  HWND c = nullptr;
  const HWND top = TopModalWindow();
  // The tabs of a property sheet are chosen like a list.
  if (Window* t = find(top); t != nullptr && t->kind == Kind::Sheet && id == ID_PSTAB) {
    if (index < 0 || index >= static_cast<int>(t->pages.size())) {
      return u"the sheet has no page " + number(index);
    }
    return activateSheetPage(top, index) ? std::u16string() : u"page " + number(index) + u" refused";
  }
  if (std::u16string why = reachable(id, c, Kind::Combo, u"combo box"); !why.empty()) return why;
  Window* w = find(c);
  // The range is checked before focus moves, so a bad index leaves the dialog untouched.
  if (index < 0 || index >= static_cast<int>(w->entries.size())) {
    return describe(*w) + u" has no entry " + number(index);
  }
  SetFocus(c);
  userSelectCombo(c, index);
  return {};
}

std::u16string UserAction::SelectTreeItem(int id, std::u16string_view text) {
  HWND c = nullptr;
  if (std::u16string why = reachable(id, c, Kind::Tree, u"tree view"); !why.empty()) return why;
  Window* w = find(c);
  // Only items visibleTreeItems reports are searched, and the first item with equal text wins.
  for (std::uintptr_t item : visibleTreeItems(*w)) {
    if (w->nodes[item].text == text) {
      SetFocus(c);
      selectTreeCaret(c, item, TVC_BYMOUSE);
      return {};
    }
  }
  return describe(*w) + u" shows no item \"" + std::u16string(text) + u"\"";
}

std::u16string UserAction::ClickTreeRow(int id, int row) {
  HWND c = nullptr;
  if (std::u16string why = reachable(id, c, Kind::Tree, u"tree view"); !why.empty()) return why;
  Window* w = find(c);
  const std::vector<std::uintptr_t> shown = visibleTreeItems(*w);
  // Row counts from the topmost shown item: with a top index of 3, row 2 picks shown[5]. std::max
  // keeps a negative row from becoming a huge unsigned offset before the check below rejects it.
  const std::size_t at = treeTopIndex(*w, shown) + static_cast<std::size_t>(std::max(row, 0));
  // The row must also lie within the rows the control shows, not merely within the visible items.
  if (row < 0 || row >= treeRowsShown(*w) || at >= shown.size()) {
    return describe(*w) + u" shows no item in row " + number(row);
  }
  SetFocus(c);
  selectTreeCaret(c, shown[at], TVC_BYMOUSE);
  return {};
}

std::u16string UserAction::Slide(int id, int position) {
  HWND c = nullptr;
  if (std::u16string why = reachable(id, c, Kind::Trackbar, u"track bar"); !why.empty()) return why;
  SetFocus(c);
  // The position is passed on unchecked.
  userSlide(c, position, TB_THUMBPOSITION);
  return {};
}

// Messages are posted, not sent, so they are handled later by the message loop in this order:
// modifiers down, key down, character, key up, then modifiers up in reverse.
std::u16string UserAction::Keys(std::u16string_view text) {
  const HWND top = TopModalWindow();
  if (top == nullptr) return u"no dialog is open";
  Chord chord;
  if (!parseChord(text, chord)) return u"unknown key \"" + std::u16string(text) + u"\"";
  const HWND focus = GetFocus();
  // Focus outside the top dialog, or no focus, sends the keys to the dialog itself.
  const HWND target = focus != nullptr && isAncestor(top, focus) ? focus : top;
  const UINT down = chord.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  const UINT up = chord.alt ? WM_SYSKEYUP : WM_KEYUP;
  if (chord.ctrl) postKey(target, WM_KEYDOWN, VK_CONTROL);
  if (chord.shift) postKey(target, WM_KEYDOWN, VK_SHIFT);
  if (chord.alt) postKey(target, WM_SYSKEYDOWN, VK_MENU);
  postKey(target, down, chord.key);
  // Ctrl suppresses the character message, so "Ctrl+a" posts key messages only.
  if (chord.character != 0 && !chord.ctrl) {
    postKey(target, chord.alt ? WM_SYSCHAR : WM_CHAR, chord.character);
  }
  postKey(target, up, chord.key);
  if (chord.alt) postKey(target, WM_KEYUP, VK_MENU);
  if (chord.shift) postKey(target, WM_KEYUP, VK_SHIFT);
  if (chord.ctrl) postKey(target, WM_KEYUP, VK_CONTROL);
  return {};
}

std::u16string UserAction::CloseBox() {
  const HWND top = TopModalWindow();
  if (top == nullptr) return u"no dialog is open";
  // Posted, so the dialog closes only once its loop handles the command.
  PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  return {};
}

std::u16string UserAction::SystemMenuClose() { return CloseBox(); }

// Installs itself at once and keeps the previous driver for the destructor.
ScriptedUser::ScriptedUser(std::vector<ScriptStep> steps) : m_steps(std::move(steps)) {
  m_previous = SetInputDriver(this);
}

ScriptedUser::~ScriptedUser() {
  // Restores the previous driver only while this one is still installed; a driver installed later
  // is left in place.
  if (state().driver == this) SetInputDriver(m_previous);
}

// Answers true when a step ran. On a failure, or when the steps are used up, it answers false; the
// first failure message is kept and every later call answers false without changing it.
bool ScriptedUser::Idle(HWND top) {
  if (!m_failure.empty() || m_next >= m_steps.size()) {
    if (m_failure.empty()) {
      m_failure = "the script ended while dialog " + std::to_string(DialogTemplateId(top)) +
                  " was still open";
    }
    return false;
  }
  // The step counts as taken before it runs: a click may open a nested
  // dialog whose loop asks for the next step.
  const ScriptStep s = m_steps[m_next++];
  // The 1-based number of this step, taken before the action because a nested dialog's Idle may
  // advance m_next meanwhile.
  const std::size_t taken = m_next;
  std::u16string why;
  std::string what;
  switch (s.kind) {
    case ScriptStep::Kind::Click:
      what = "click " + std::to_string(s.id);
      why = UserAction::Click(s.id);
      break;
    case ScriptStep::Kind::Select:
      what = "select " + std::to_string(s.id) + " entry " + std::to_string(s.value);
      why = UserAction::Select(s.id, s.value);
      break;
    case ScriptStep::Kind::SelectTree:
      what = "select tree " + std::to_string(s.id) + " item " + ToUtf8(s.text);
      why = UserAction::SelectTreeItem(s.id, s.text);
      break;
    case ScriptStep::Kind::Slide:
      what = "slide " + std::to_string(s.id) + " to " + std::to_string(s.value);
      why = UserAction::Slide(s.id, s.value);
      break;
    case ScriptStep::Kind::Keys:
      what = "keys " + ToUtf8(s.text);
      why = UserAction::Keys(s.text);
      break;
    case ScriptStep::Kind::Tick:
      what = "tick " + std::to_string(s.value);
      // A negative tick count advances nothing.
      AdvanceTicks(static_cast<DWORD>(std::max(s.value, 0)));
      break;
    case ScriptStep::Kind::CloseBox:
      what = "close box";
      why = UserAction::CloseBox();
      break;
    case ScriptStep::Kind::SystemClose:
      what = "system menu close";
      why = UserAction::SystemMenuClose();
      break;
    case ScriptStep::Kind::ExpectDialog:
      what = "expect dialog " + std::to_string(s.id);
      if (DialogTemplateId(top) != s.id) {
        why = u"dialog " + number(DialogTemplateId(top)) + u" is on top";
      }
      break;
  }
  // m_refused keeps the 1-based step number; a third step that fails gives "step 3 (click 5): …".
  if (!why.empty() && m_failure.empty()) {
    m_refused = taken;
    m_failure = "step " + std::to_string(taken) + " (" + what + "): " + ToUtf8(why);
    return false;
  }
  return true;
}

}  // namespace zvwin
