// The window model: control answers from code and from a user, the modal
// loop's ends, timers on the tick clock, keyboard handling of dialogs.
#include <gmock/gmock.h>

#include <cctype>

#include "ui_fixture.h"

namespace {

using namespace uitest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zvwin::ScriptedUser;
namespace step = zvwin::step;

// Runs the test dialog with `init` at WM_INITDIALOG and the script.
struct Outcome {
  // This is the value given to `EndDialog`, or -1.
  INT_PTR result;
  // Holds the text of `ScriptedUser::Failure()`, which the tests print beside a wrong result.
  std::string failure;
};
// `init` is captured by value, so it outlives the call. The `ScriptedUser` is built before the
// dialog starts and stays alive until it ends; its failure text is read after the dialog returns.
Outcome runWith(std::function<void(HWND)> init, std::vector<zvwin::ScriptStep> steps,
            int id = kTestDialog) {
  handler() = [init](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG && init) init(h);
    return FALSE;
  };
  ScriptedUser user(std::move(steps));
  const INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(id), nullptr, logProc, 0);
  return {r, user.Failure()};
}

std::vector<std::string> without(const std::vector<std::string>& v, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : v) {
    // `rfind(prefix, 0)` only tests whether the entry starts with `prefix`. For example, "draw 110
    // 0" and "destroy" are dropped, while "init" is kept.
    if (e.rfind(prefix, 0) != 0) out.push_back(e);
  }
  return out;
}

void fillCombo(HWND dialog) {
  const char16_t* texts[] = {u"zero", u"one", u"two"};
  for (int i = 0; i < 3; ++i) {
    // The combo box has no `CBS_SORT`, so the returned indexes are 0, 1 and 2, and their data
    // become 10, 20 and 30. For example, "one" carries 20.
    const LRESULT at = SendDlgItemMessageW(dialog, 101, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
    SendDlgItemMessageW(dialog, 101, CB_SETITEMDATA, static_cast<WPARAM>(at), 10 * (i + 1));
  }
}

TEST_F(UiTest, ComboAnswersFromCodeKeepThePlatformFailures) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT answer;
    int selectionAfter;
  };
  // Each case runs in a fresh dialog with entry 1 selected first. Case one reads entry 1's data,
  // 10 * (1 + 1) = 20. Index 3 and -1 are out of range, and out-of-range `CB_SETCURSEL` indexes
  // also leave the selection at -1.
  const Case cases[] = {
      {CB_GETITEMDATA, 1, 20, 1},                            // selection 1 set before each case
      {CB_GETITEMDATA, 3, CB_ERR, 1},
      {CB_GETITEMDATA, static_cast<WPARAM>(-1), CB_ERR, 1},
      {CB_SETCURSEL, 2, 2, 2},
      {CB_SETCURSEL, 3, CB_ERR, -1},                         // a bad index clears the selection
      {CB_SETCURSEL, static_cast<WPARAM>(-5), CB_ERR, -1},
      {CB_GETLBTEXTLEN, 9, CB_ERR, 1},
      {CB_GETCOUNT, 0, 3, 1},
  };
  for (const Case& c : cases) {
    log().clear();
    LRESULT answer = 0;
    int selection = 0;
    const Outcome r = runWith(
        [&](HWND h) {
          fillCombo(h);
          SendDlgItemMessageW(h, 101, CB_SETCURSEL, 1, 0);
          answer = SendDlgItemMessageW(h, 101, c.message, c.wParam, 0);
          selection = static_cast<int>(SendDlgItemMessageW(h, 101, CB_GETCURSEL, 0, 0));
          // Ending during `WM_INITDIALOG` means no scripted steps are needed, which is why the
          // script is empty.
          EndDialog(h, IDOK);
        },
        {});
    EXPECT_EQ(r.result, IDOK) << r.failure;
    EXPECT_EQ(answer, c.answer) << c.message << " " << c.wParam;
    EXPECT_EQ(selection, c.selectionAfter) << c.message << " " << c.wParam;
    // Code never notifies.
    EXPECT_THAT(without(without(log(), "draw"), "destroy"), ElementsAre("init"));
  }
}

TEST_F(UiTest, UserChoiceInAComboNotifiesAndBadEntriesFail) {
  int seen = -2;
  // `seen` starts at -2 so that a missing notification cannot look like a selection.
  handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) fillCombo(h);
    if (m == WM_COMMAND && w == MAKEWPARAM(101, CBN_SELCHANGE)) {
      seen = static_cast<int>(SendDlgItemMessageW(h, 101, CB_GETCURSEL, 0, 0));
    }
    return FALSE;
  };
  // The combo box holds entries 0..2, so the second step fails. Failure texts number steps from 1.
  ScriptedUser user({step::Select(101, 2), step::Select(101, 3)});
  EXPECT_EQ(runTestDialog(), -1);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(user.Failure(), "step 2 (select 101 entry 3): control 101 has no entry 3");
  // The refused step is taken but not done.
  EXPECT_EQ(user.StepsDone(), 1u);
}

TEST_F(UiTest, CheckAndRadioButtonsToggleOnlyWhenAutomatic) {
  struct Case {
    int id;
    int clicks;
    UINT checkAtLastClick;
    UINT otherInGroup;  // state of the other radio of the group, checked first
  };
  // 102 is automatic and flips on each click. 103 is a plain check box and stays unchecked. Radio
  // 104 is not automatic, so it stays unchecked and 105 stays checked. Automatic radio 106 checks
  // itself and clears 107.
  const Case cases[] = {
      {102, 1, BST_CHECKED, 0},   {102, 2, BST_UNCHECKED, 0}, {103, 1, BST_UNCHECKED, 0},
      {104, 1, BST_UNCHECKED, BST_CHECKED}, {106, 1, BST_CHECKED, BST_UNCHECKED},
  };
  for (const Case& c : cases) {
    UINT atClick = 99;
    UINT other = 99;
    // The check box cases get 107 here too. Their `other` value is ignored because of the `c.id >=
    // 104` test below.
    const int otherId = c.id == 104 ? 105 : 107;
    handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) CheckDlgButton(h, otherId, BST_CHECKED);
      if (m == WM_COMMAND && w == MAKEWPARAM(c.id, BN_CLICKED)) {
        // Read inside the `BN_CLICKED` handler, so this shows the state left by any automatic
        // toggle of the click itself.
        atClick = IsDlgButtonChecked(h, c.id);
        other = IsDlgButtonChecked(h, otherId);
      }
      if (m == WM_COMMAND && LOWORD(w) == IDOK) EndDialog(h, IDOK);
      return FALSE;
    };
    // Makes `clicks` copies of the same click, then adds OK, whose `WM_COMMAND` ends the dialog
    // through the handler.
    std::vector<zvwin::ScriptStep> steps(static_cast<std::size_t>(c.clicks), step::Click(c.id));
    steps.push_back(step::Click(IDOK));
    ScriptedUser user(steps);
    EXPECT_EQ(runTestDialog(), IDOK) << user.Failure();
    EXPECT_EQ(atClick, c.checkAtLastClick) << c.id << " x" << c.clicks;
    if (c.id >= 104) {
      EXPECT_EQ(other, c.otherInGroup) << c.id;
    }
  }
}

TEST_F(UiTest, TrackBarClampsFromCodeAndFromUser) {
  struct Case {
    int set;
    int slide;
    int afterSet;
    int afterSlide;
  };
  // The range is 0..4. Setting -1 reads back as 0 and setting 7 as 4. Sliding to 9 ends at 4 and
  // sliding to -3 at 0.
  const Case cases[] = {{2, 3, 2, 3}, {-1, 9, 0, 4}, {7, -3, 4, 0}, {4, 4, 4, 4}};
  for (const Case& c : cases) {
    log().clear();
    int afterSet = -1;
    int afterSlide = -1;
    handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) {
        // `MAKELPARAM(0, 4)` puts the minimum in the low word and the maximum in the high word.
        SendDlgItemMessageW(h, 108, TBM_SETRANGE, TRUE, MAKELPARAM(0, 4));
        SendDlgItemMessageW(h, 108, TBM_SETPOS, TRUE, c.set);
        afterSet = static_cast<int>(SendDlgItemMessageW(h, 108, TBM_GETPOS, 0, 0));
      }
      // The dialog ends only at `TB_ENDTRACK`, so the position is read after the slide is
      // complete.
      if (m == WM_HSCROLL && LOWORD(w) == TB_ENDTRACK) {
        afterSlide = static_cast<int>(SendDlgItemMessageW(h, 108, TBM_GETPOS, 0, 0));
        EndDialog(h, IDOK);
      }
      return FALSE;
    };
    ScriptedUser user({step::Slide(108, c.slide)});
    EXPECT_EQ(runTestDialog(), IDOK);
    EXPECT_EQ(afterSet, c.afterSet);
    EXPECT_EQ(afterSlide, c.afterSlide);
    // Code 4 is `TB_THUMBPOSITION`, whose high word carries the clamped position, for example
    // "hscroll 4 0" for a slide to -3.
    EXPECT_TRUE(contains(log(), "hscroll 4 " + std::to_string(c.afterSlide)));
  }
}

// Appends a child of `parent` (or a root item for `TVI_ROOT`) with the given text and `lParam`,
// and returns the new item's handle.
HTREEITEM insert(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM data) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = const_cast<char16_t*>(text);
  ins.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

TEST_F(UiTest, TreeTellsCaretChangesFromCodeAndUser) {
  std::vector<std::string> changes;
  HTREEITEM second = nullptr;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    const HWND tree = GetDlgItem(h, 109);
    if (m == WM_INITDIALOG) {
      const HTREEITEM root = insert(tree, TVI_ROOT, u"root", -1);
      insert(tree, root, u"first", 0);
      second = insert(tree, root, u"second", 1);
      // The root is expanded so that "first" and "second" appear as rows that the scripted user
      // can pick.
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
      // Scrolling does not move the selection; the caret does, also from code.
      SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(second));
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second));
      // An invalid handle is refused, not followed.
      EXPECT_EQ(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, 12345), FALSE);
    }
    if (m == WM_NOTIFY) {
      const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(l);
      if (nm->hdr.code == TVN_SELCHANGEDW) {
        // Each change is recorded as "action:old lParam>new lParam sel=selected flag".
        changes.push_back(std::to_string(nm->action) + ":" + std::to_string(nm->itemOld.lParam) +
                          ">" + std::to_string(nm->itemNew.lParam) + " sel=" +
                          std::to_string((nm->itemNew.state & TVIS_SELECTED) != 0));
        // The mouse choice ends the dialog, which is why the script needs only one step.
        if (nm->action == TVC_BYMOUSE) EndDialog(h, IDOK);
      }
    }
    return FALSE;
  };
  ScriptedUser user({step::SelectTree(109, u"first")});
  EXPECT_EQ(runTestDialog(), IDOK) << user.Failure();
  // The first change comes from code (action 0, `TVC_UNKNOWN`) moving to "second" (1); the
  // `TVGN_FIRSTVISIBLE` call added none. The second change is the click (action 1, `TVC_BYMOUSE`)
  // from "second" back to "first" (0).
  EXPECT_THAT(changes, ElementsAre("0:0>1 sel=1", "1:1>0 sel=1"));
}

std::u16string itemText(HWND tree, UINT which) {
  // `which` is `TVGN_CARET` or `TVGN_FIRSTVISIBLE`, and the result is a handle that may be null.
  const LRESULT item = SendMessageW(tree, TVM_GETNEXTITEM, which, 0);
  char16_t text[32] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = reinterpret_cast<HTREEITEM>(item);
  it.pszText = text;
  it.cchTextMax = 32;
  // Returns "-" when the tree refuses the item, for example when there is no caret item. Texts are
  // cut to 31 characters plus the terminator.
  if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) == FALSE) return u"-";
  return text;
}

// Root items "i0", "i1", ... carrying their numbers.
void insertItems(HWND tree, int count) {
  for (int i = 0; i < count; ++i) {
    // Builds the names "i0" to "i13" for 14 items, each item's data being its number.
    const std::u16string text = u"i" + zvwin::FromUtf8(std::to_string(i));
    insert(tree, TVI_ROOT, text.c_str(), i);
  }
}

// Fourteen items in a tree six rows high: the keys move the selection and
// the tree scrolls so that the selection stays in view (and on the screen).
TEST_F(UiTest, TreeKeysKeepTheSelectionInView) {
  struct Case {
    std::vector<std::u16string> keys;
    const char16_t* selected;
    const char16_t* top;
  };
  // There are six rows, so the top may reach 14 - 6 = 8 at most. Five Downs reach i5 on the last
  // row; a sixth scrolls i1 to the top. End puts i13 on the last row with i8 on top. Each Up then
  // moves up until i7 passes the top. PageDown goes to the page's last row (i5), then down a page
  // (i10, top i5). PageUp from i13 goes to the top row (i8), then a page up (i3).
  const Case cases[] = {
      {{u"Down", u"Down", u"Down", u"Down", u"Down"}, u"i5", u"i0"},
      {{u"Down", u"Down", u"Down", u"Down", u"Down", u"Down"}, u"i6", u"i1"},
      {{u"Up"}, u"i0", u"i0"},
      {{u"End"}, u"i13", u"i8"},
      {{u"End", u"Up", u"Up", u"Up", u"Up", u"Up", u"Up"}, u"i7", u"i7"},
      {{u"End", u"Home"}, u"i0", u"i0"},
      {{u"PageDown"}, u"i5", u"i0"},
      {{u"PageDown", u"PageDown"}, u"i10", u"i5"},
      {{u"PageDown", u"PageDown", u"PageDown", u"PageDown"}, u"i13", u"i8"},
      {{u"End", u"PageUp"}, u"i8", u"i8"},
      {{u"End", u"PageUp", u"PageUp"}, u"i3", u"i3"},
      {{u"End", u"PageUp", u"PageUp", u"PageUp"}, u"i0", u"i0"},
  };
  for (const Case& c : cases) {
    std::u16string selected, top;
    std::string screen;
    handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      const HWND tree = GetDlgItem(h, 109);
      if (m == WM_INITDIALOG) insertItems(tree, 14);
      if (m == WM_COMMAND && LOWORD(w) == IDOK) {
        selected = itemText(tree, TVGN_CARET);
        top = itemText(tree, TVGN_FIRSTVISIBLE);
        screen = zvwin::RenderTextScreen(h);
        EndDialog(h, IDOK);
      }
      return FALSE;
    };
    // The first click gives the keys a caret at i0. The final Enter reaches the handler as `IDOK`
    // from the default button, and the handler reads the state there.
    std::vector<zvwin::ScriptStep> steps = {step::SelectTree(109, u"i0")};
    for (const std::u16string& k : c.keys) steps.push_back(step::Keys(k));
    steps.push_back(step::Keys(u"Enter"));
    ScriptedUser user(steps);
    const std::string name = zvwin::ToUtf8(c.keys.back()) + " x" + std::to_string(c.keys.size());
    EXPECT_EQ(runTestDialog(), IDOK) << name << " " << user.Failure();
    EXPECT_EQ(zvwin::ToUtf8(selected), zvwin::ToUtf8(c.selected)) << name;
    EXPECT_EQ(zvwin::ToUtf8(top), zvwin::ToUtf8(c.top)) << name;
    // The screen marks the selected item in brackets, so the selection must be among the visible
    // rows.
    EXPECT_THAT(screen, HasSubstr("[" + zvwin::ToUtf8(c.selected) + "]")) << name;
  }
}

// A click on a tree row selects what the row shows, wherever the tree is
// scrolled; a row below the last item selects nothing.
TEST_F(UiTest, TreeClickLandsOnTheItemShownInTheRow) {
  std::u16string selected;
  handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    const HWND tree = GetDlgItem(h, 109);
    if (m == WM_INITDIALOG) insertItems(tree, 14);
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
      selected = itemText(tree, TVGN_CARET);
      EndDialog(h, IDOK);
    }
    return FALSE;
  };
  // Each call performs one action and stores its answer, which is empty when the action succeeded.
  // After the fifth turn there is nothing more to do.
  struct Clicker : zvwin::InputDriver {
    int turn = 0;
    std::vector<std::u16string> answers;
    bool Idle(HWND) override {
      switch (turn++) {
        case 0: answers.push_back(zvwin::UserAction::SelectTreeItem(109, u"i0")); return true;
        case 1: answers.push_back(zvwin::UserAction::Keys(u"End")); return true;
        // After End, rows 0..5 show i8..i13, so a row number of 6 lies past the six shown rows.
        case 2: answers.push_back(zvwin::UserAction::ClickTreeRow(109, 6)); return true;
        // Rows count from 0 at the current top, so row 2 below i8 is i10.
        case 3: answers.push_back(zvwin::UserAction::ClickTreeRow(109, 2)); return true;
        case 4: answers.push_back(zvwin::UserAction::Keys(u"Enter")); return true;
        default: return false;
      }
    }
  } clicker;
  zvwin::SetInputDriver(&clicker);
  EXPECT_EQ(runTestDialog(), IDOK);
  EXPECT_THAT(clicker.answers, ElementsAre(u"", u"", u"control 109 shows no item in row 6", u"", u""));
  // End scrolled i8 to the top: its third row is i10.
  EXPECT_EQ(zvwin::ToUtf8(selected), "i10");
}

// Whether `word` stands alone on the screen (not as part of a longer item
// name: "i1" is not in "i13").
bool shownAlone(const std::string& screen, const std::string& word) {
  // The cast to `unsigned char` keeps UTF-8 bytes above 127 valid for `isalnum`.
  const auto standsApart = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); };
  // The search resumes at `at + 1`, so a later standalone occurrence is still found after a
  // rejected one. For example, "i1" inside "[i13]" fails because it is followed by '3'.
  for (std::size_t at = screen.find(word); at != std::string::npos; at = screen.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || standsApart(screen[at - 1])) && (end == screen.size() || standsApart(screen[end])))
      return true;
  }
  return false;
}

// Asked to put an item at its top, the tree scrolls only as far as its
// range goes: a tree whose items all fit stays at its first item, and an
// item near the end of a long tree is held back so that the last of the six
// rows stays full. The paper dialog selects its item first and then scrolls
// it up; both orders end the same.
TEST_F(UiTest, TreeScrollsNoFurtherThanItsRange) {
  struct Case {
    int items;
    int scrolledTo;
    bool selectedFirst;
    int top;
  };
  // With 4 or 6 items every item fits, so the top stays at i0. With 14 items the top is at most 14
  // - 6 = 8, so asking for 11 or 13 gives 8, while 3 and 8 are kept.
  const Case cases[] = {
      {4, 3, false, 0},   {6, 5, true, 0},    {14, 3, false, 3}, {14, 3, true, 3},
      {14, 8, true, 8},   {14, 11, true, 8},  {14, 13, false, 8},
  };
  constexpr int kRows = 6;
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.items) + " items, item " +
                             std::to_string(c.scrolledTo) + (c.selectedFirst ? " selected" : "");
    std::u16string top;
    std::string screen;
    handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
      if (m != WM_INITDIALOG) return FALSE;
      const HWND tree = GetDlgItem(h, 109);
      HTREEITEM target = nullptr;
      for (int i = 0; i < c.items; ++i) {
        const std::u16string text = u"i" + zvwin::FromUtf8(std::to_string(i));
        const HTREEITEM item = insert(tree, TVI_ROOT, text.c_str(), i);
        if (i == c.scrolledTo) target = item;
      }
      const auto lp = reinterpret_cast<LPARAM>(target);
      if (c.selectedFirst) SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, lp);
      // The tree answers TRUE even when it holds the item back from the top.
      EXPECT_EQ(SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, lp), TRUE) << name;
      top = itemText(tree, TVGN_FIRSTVISIBLE);
      screen = zvwin::RenderTextScreen(h);
      EndDialog(h, IDOK);
      return FALSE;
    };
    EXPECT_EQ(runTestDialog(), IDOK) << name;
    EXPECT_EQ(zvwin::ToUtf8(top), "i" + std::to_string(c.top)) << name;
    for (int i = 0; i < c.items; ++i) {
      // For example, with a top of 8, i8..i13 must be shown and i0..i7 must not.
      const bool inView = i >= c.top && i < c.top + kRows;
      EXPECT_EQ(shownAlone(screen, "i" + std::to_string(i)), inView)
          << name << ": i" << i << "\n" << screen;
    }
  }
}

// Radio groups as a dialog's keyboard moves through them: the arrows move
// the focus within the group, wrapping, and click the button they land on
// (its handler decides the check: 104 and 105 are not automatic); Tab and
// Shift+Tab enter a group at its checked button and leave it whole.
TEST_F(UiTest, RadioGroupsByKeyboard) {
  struct Case {
    const char* name;
    int checked;  // checked at the start, 0: none
    int focus;
    std::vector<std::u16string> keys;
    bool handlerChecks;
    int focusAfter;
    std::vector<int> clicks;
    std::vector<int> checkedAfter;
  };
  // Arrows move within the group with wrapping (105 Down goes to 104) and click where they land.
  // Tab enters a group at its checked button without clicking and leaves the whole group. With
  // nothing checked, Tab from 103 lands on 104, the group's first button.
  const Case cases[] = {
      {"down", 104, 104, {u"Down"}, true, 105, {105}, {105}},
      {"down wraps", 105, 105, {u"Down"}, true, 104, {104}, {104}},
      {"up wraps", 104, 104, {u"Up"}, true, 105, {105}, {105}},
      {"right then left", 104, 104, {u"Right", u"Left"}, true, 104, {105, 104}, {104}},
      {"arrows never check", 104, 104, {u"Down"}, false, 105, {105}, {104}},
      {"automatic group", 106, 106, {u"Down"}, true, 107, {107}, {107}},
      {"tab enters at the checked", 105, 103, {u"Tab"}, true, 105, {}, {105}},
      {"shift+tab enters at the checked", 105, 106, {u"Shift+Tab"}, true, 105, {}, {105}},
      {"tab leaves the group", 105, 105, {u"Tab"}, true, 106, {}, {105}},
      {"shift+tab leaves the group", 105, 105, {u"Shift+Tab"}, true, 103, {}, {105}},
      {"none checked: the first", 0, 103, {u"Tab"}, true, 104, {}, {}},
  };
  for (const Case& c : cases) {
    int focusAfter = 0;
    std::vector<int> clicks;
    std::vector<int> checked;
    handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) {
        if (c.checked != 0) CheckDlgButton(h, c.checked, BST_CHECKED);
        SetFocus(GetDlgItem(h, c.focus));
      }
      if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && LOWORD(w) >= 104 && LOWORD(w) <= 107) {
        clicks.push_back(LOWORD(w));
        // Stands in for non-automatic radios: the handler checks the clicked one and clears the
        // other. Buttons 106 and 107 check themselves.
        if (c.handlerChecks && LOWORD(w) <= 105) {
          CheckDlgButton(h, 104, LOWORD(w) == 104 ? BST_CHECKED : BST_UNCHECKED);
          CheckDlgButton(h, 105, LOWORD(w) == 105 ? BST_CHECKED : BST_UNCHECKED);
        }
      }
      if (m == WM_COMMAND && LOWORD(w) == IDOK) {
        // Enter on a radio sends the default id `IDOK`, so the focus read here is where the keys
        // left it.
        focusAfter = GetDlgCtrlID(GetFocus());
        for (int id = 104; id <= 107; ++id) {
          if (IsDlgButtonChecked(h, id) == BST_CHECKED) checked.push_back(id);
        }
        EndDialog(h, IDOK);
      }
      return FALSE;
    };
    std::vector<zvwin::ScriptStep> steps;
    for (const std::u16string& k : c.keys) steps.push_back(step::Keys(k));
    steps.push_back(step::Keys(u"Enter"));
    ScriptedUser user(steps);
    EXPECT_EQ(runTestDialog(), IDOK) << c.name << " " << user.Failure();
    EXPECT_EQ(focusAfter, c.focusAfter) << c.name;
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(checked, c.checkedAfter) << c.name;
  }
}

// Window texts, a drop-down list's shown entry, class names and tree item
// texts are cut to the caller's buffer, terminator included.
TEST_F(UiTest, TextAnswersAreCutToTheCallersBuffer) {
  enum class From { Label, Combo, ClassName, TreeItem };
  struct Case {
    From from;
    int capacity;
    std::u16string text;
    int length;
  };
  // The capacity counts the terminator: "&Name:" cut to 4 gives "&Na" (3 characters), and a
  // capacity of 1 leaves only the terminator. The combo box shows entry 1, "one".
  const Case cases[] = {
      {From::Label, 4, u"&Na", 3},       {From::Label, 7, u"&Name:", 6},
      {From::Label, 1, u"", 0},          {From::Combo, 3, u"on", 2},
      {From::Combo, 9, u"one", 3},       {From::ClassName, 4, u"BUT", 3},
      {From::ClassName, 7, u"BUTTON", 6}, {From::TreeItem, 3, u"ro", 2},
      {From::TreeItem, 1, u"", 0},
  };
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m != WM_INITDIALOG) return FALSE;
    fillCombo(h);
    SendDlgItemMessageW(h, 101, CB_SETCURSEL, 1, 0);
    const HTREEITEM root = insert(GetDlgItem(h, 109), TVI_ROOT, u"root", 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.from)) + " in " + std::to_string(c.capacity));
      char16_t buffer[16];
      // Every slot starts as '#', so any write past the terminator would show.
      std::fill(std::begin(buffer), std::end(buffer), u'#');
      int length = -1;
      switch (c.from) {
        case From::Label: length = GetWindowTextW(GetDlgItem(h, 100), buffer, c.capacity); break;
        case From::Combo: length = GetWindowTextW(GetDlgItem(h, 101), buffer, c.capacity); break;
        case From::ClassName: length = GetClassNameW(GetDlgItem(h, 102), buffer, c.capacity); break;
        case From::TreeItem: {
          TVITEMW item{};
          item.mask = TVIF_TEXT;
          item.hItem = root;
          item.pszText = buffer;
          item.cchTextMax = c.capacity;
          EXPECT_EQ(SendDlgItemMessageW(h, 109, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)),
                    TRUE);
          // `TVM_GETITEMW` gives no length, so the text is measured up to its terminator.
          length = static_cast<int>(std::u16string(buffer).size());
          break;
        }
      }
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(std::u16string(buffer), c.text);
      // Nothing is written past the terminator.
      EXPECT_EQ(buffer[c.length + 1], u'#');
    }
    EndDialog(h, IDOK);
    return FALSE;
  };
  EXPECT_EQ(runTestDialog(), IDOK);
}

TEST_F(UiTest, TreeCustomDrawAnswersAreShownOnTheTextScreen) {
  std::string screen;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    const HWND tree = GetDlgItem(h, 109);
    if (m == WM_INITDIALOG) {
      const HTREEITEM root = insert(tree, TVI_ROOT, u"root", -1);
      const HTREEITEM leaf = insert(tree, root, u"leaf", 3);
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
      TVITEMW bold{};
      bold.mask = TVIF_STATE;
      bold.hItem = root;
      bold.state = bold.stateMask = TVIS_BOLD;
      SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&bold));
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf));
      // Moving the focus to combo 101 leaves the tree's selection drawn as unfocused, which is the
      // case the handler recolours.
      SetFocus(GetDlgItem(h, 101));
      screen = zvwin::RenderTextScreen(h);
      EndDialog(h, IDOK);
    }
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(l);
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        // In a dialog procedure a notification's answer goes through `DWLP_MSGRESULT`, with TRUE
        // returned so the dialog uses it. Here the answer asks for a notice for each item.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, CDRF_NOTIFYITEMDRAW);
        return TRUE;
      }
      // Only the selected item gets a grey text background, and only while the tree lacks the
      // focus.
      if ((cd->nmcd.uItemState & CDIS_SELECTED) != 0 && GetFocus() != tree) {
        cd->clrTextBk = RGB(0xC0, 0xC0, 0xC0);
        SetWindowLongPtrW(h, DWLP_MSGRESULT, CDRF_NEWFONT);
        return TRUE;
      }
    }
    return FALSE;
  };
  EXPECT_EQ(runTestDialog(), IDOK);
  // The expectations show the bold root marked with '*' and the recoloured, selected leaf in
  // braces.
  EXPECT_THAT(screen, HasSubstr("- *root"));
  EXPECT_THAT(screen, HasSubstr("    {leaf}"));
}

TEST_F(UiTest, EveryEndIsFollowedByDestroy) {
  struct Case {
    const char* name;
    std::vector<zvwin::ScriptStep> steps;
    bool endDuringInit;
    INT_PTR result;
    std::vector<std::string> commands;
  };
  // Esc, the close box and the system menu each arrive as "command 2 0" (`IDCANCEL`), which the
  // handler turns into the end. Ending during `WM_INITDIALOG` returns 7 and logs no command.
  const std::vector<Case> cases = {
      {"esc", {step::Esc()}, false, IDCANCEL, {"command 2 0"}},
      {"close box", {step::CloseBox()}, false, IDCANCEL, {"command 2 0"}},
      {"system menu", {step::SystemClose()}, false, IDCANCEL, {"command 2 0"}},
      {"end during init", {}, true, 7, {}},
  };
  for (const Case& c : cases) {
    log().clear();
    handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG && c.endDuringInit) {
        EndDialog(h, 7);
        // Only the first value, 7, comes back from the dialog.
        EndDialog(h, 8);  // a second end is ignored
      }
      if (m == WM_COMMAND && LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL);
      return FALSE;
    };
    ScriptedUser user(c.steps);
    EXPECT_EQ(runTestDialog(), c.result) << c.name << " " << user.Failure();
    std::vector<std::string> expected = {"init"};
    expected.insert(expected.end(), c.commands.begin(), c.commands.end());
    expected.push_back("destroy");
    EXPECT_EQ(without(log(), "draw"), expected) << c.name;
    // After every way of ending, no modal window is left on top.
    EXPECT_EQ(zvwin::TopModalWindow(), nullptr);
  }
}

TEST_F(UiTest, TimerFiresAtExactlyItsIntervalAndOnlyOnAnEmptyQueue) {
  handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      // Timer 2000 with a 100 tick interval.
      SetTimer(h, 2000, 100, nullptr);
      // Queued before the timer is due and handled first.
      PostMessageW(h, WM_COMMAND, MAKEWPARAM(116, BN_CLICKED), 0);
    }
    if (m == WM_TIMER) {
      // The timer is killed before ending, so it cannot fire again.
      KillTimer(h, w);
      EndDialog(h, IDOK);
    }
    return FALSE;
  };
  // After 99 ticks the timer is not yet due; the Tab keystroke runs in between, and the final tick
  // reaches 100. The log therefore shows the timer handled at tick 100, after the posted command.
  ScriptedUser user({step::Tick(99), step::Keys(u"Tab"), step::Tick(1)});
  EXPECT_EQ(runTestDialog(), IDOK) << user.Failure();
  EXPECT_THAT(without(log(), "draw"),
              ElementsAre("init", "command 116 0", "timer 2000 @100", "destroy"));
  // `Finished` confirms that all three steps were used.
  EXPECT_TRUE(user.Finished());
}

// An Alt+letter is looked for after the focused control, round to it: a
// letter that one shown, enabled control carries acts on it; where several
// carry it, each press only moves the focus on to the next of them. A label
// carries its letter only while the control after it can take the focus.
TEST_F(UiTest, MnemonicsFocusOrClick) {
  struct Case {
    int dialog;
    int start;   // control focused first, 0 for none
    int enable;  // control enabled first, 0 for none
    std::vector<std::u16string> presses;
    int focusId;  // control focused afterwards
    std::vector<std::string> commands;
  };
  const std::u16string z = u"Alt+Z";
  // In the letters dialog, H is carried by label 603 (which focuses 604), by 605 and by 606. The
  // search starts after the focus and wraps round, so from OK or from no focus it reaches 603 and
  // the focus lands on 604. In the zoom dialog the order is 700, 701, 702, 703, OK, Cancel, so
  // from OK the search wraps to 702.
  const Case cases[] = {
      {kTestDialog, 0, 0, {u"Alt+N"}, 101, {}},                  // a label focuses the next control
      {kTestDialog, 0, 0, {u"Alt+a"}, 102, {"command 102 0"}},  // a check box is clicked
      {kTestDialog, 0, 0, {u"Alt+D"}, 116, {"command 116 0"}},  // a push button is clicked
      {kTestDialog, 0, 0, {u"Alt+Q"}, 110, {}},  // an owner-drawn button only gets the focus
      {kTestDialog, 0, 0, {u"Alt+O"}, 0, {}},    // a disabled button is not reached
      {kTestDialog, 0, 0, {u"Alt+H"}, 0, {}},    // nor a hidden one
      {kMnemonicDialog, IDOK, 0, {u"Alt+N"}, 601, {}},                // a label's own letter
      {kMnemonicDialog, IDOK, 0, {u"Alt+C"}, 602, {"command 602 0"}},  // the hidden carrier aside
      {kMnemonicDialog, IDOK, 0, {u"Alt+K"}, 608, {"command 608 0"}},  // the disabled one aside
      // Shared by a label and two buttons: the next one after the focus,
      // round from the last control, each only focused.
      {kMnemonicDialog, IDOK, 0, {u"Alt+H"}, 604, {}},
      {kMnemonicDialog, 604, 0, {u"Alt+H"}, 605, {}},
      {kMnemonicDialog, 605, 0, {u"Alt+H"}, 606, {}},
      {kMnemonicDialog, 606, 0, {u"Alt+H"}, 604, {}},
      {kMnemonicDialog, 602, 0, {u"Alt+H"}, 604, {}},
      {kMnemonicDialog, 0, 0, {u"Alt+H"}, 604, {}},
      // "&Zoom:" names a disabled list: the label carries nothing, and the
      // button is the one carrier, clicked at every press.
      {kZoomDialog, IDOK, 0, {z}, 702, {"command 702 0"}},
      {kZoomDialog, IDOK, 0, {z, z, z}, 702, {"command 702 0", "command 702 0", "command 702 0"}},
      // A second carrier: the presses go from one to the other, past the
      // label, and click nothing.
      {kZoomDialog, IDOK, 703, {z}, 702, {}},
      {kZoomDialog, IDOK, 703, {z, z}, 703, {}},
      {kZoomDialog, IDOK, 703, {z, z, z}, 702, {}},
  };
  for (const Case& c : cases) {
    std::string presses;
    for (const std::u16string& p : c.presses) presses += " " + zvwin::ToUtf8(p);
    SCOPED_TRACE(::testing::Message() << "dialog " << c.dialog << ", focus " << c.start
                                      << ", enabled " << c.enable << ":" << presses);
    log().clear();
    int focused = -1;
    handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
      // WM_INITDIALOG answers FALSE: the focus stays where it is put here.
      if (m == WM_INITDIALOG && c.enable != 0) EnableWindow(GetDlgItem(h, c.enable), TRUE);
      if (m == WM_INITDIALOG && c.start != 0) SetFocus(GetDlgItem(h, c.start));
      if (m == WM_USER + 8) {
        // Gives 0 when no control has the focus, as in the cases whose press reached nothing.
        focused = GetFocus() != nullptr ? GetDlgCtrlID(GetFocus()) : 0;
        EndDialog(h, IDOK);
      }
      return FALSE;
    };
    // One press a turn of the loop, then a look at the focus.
    struct Typist : zvwin::InputDriver {
      std::size_t next = 0;
      const std::vector<std::u16string>* presses = nullptr;
      bool Idle(HWND top) override {
        // The key's answer is empty on success, so a failed press makes `Idle` return false. Once
        // every press is made, the driver posts the message that reads the focus.
        if (next < presses->size()) return zvwin::UserAction::Keys((*presses)[next++]).empty();
        return PostMessageW(top, WM_USER + 8, 0, 0) != FALSE;
      }
    } driver;
    driver.presses = &c.presses;
    zvwin::SetInputDriver(&driver);
    EXPECT_EQ(runTestDialog(c.dialog), IDOK);
    // The driver is a local of this loop pass, so it is uninstalled before it goes away.
    zvwin::SetInputDriver(nullptr);
    EXPECT_EQ(focused, c.focusId);
    std::vector<std::string> commands;
    for (const auto& e : log()) {
      if (e.rfind("command", 0) == 0) commands.push_back(e);
    }
    EXPECT_EQ(commands, c.commands);
  }
}

TEST_F(UiTest, EnterClicksAFocusedPushButtonElseTheDefaultId) {
  struct Case {
    int focus;
    const char* command;
  };
  // A focused push button is clicked itself. The combo box and the check box are not push buttons,
  // so Enter sends id 1, the `BS_DEFPUSHBUTTON` OK.
  const Case cases[] = {{116, "command 116 0"}, {101, "command 1 0"}, {102, "command 1 0"}};
  for (const Case& c : cases) {
    log().clear();
    handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) {
        SetFocus(GetDlgItem(h, c.focus));
        return FALSE;
      }
      // Any command ends the dialog, so each case logs exactly one command.
      if (m == WM_COMMAND) EndDialog(h, LOWORD(w));
      return FALSE;
    };
    ScriptedUser user({step::Keys(u"Enter")});
    runTestDialog();
    EXPECT_TRUE(contains(log(), c.command)) << c.focus;
  }
}

TEST_F(UiTest, TabWalksTheTabStopsSkippingDisabledAndHidden) {
  std::vector<int> order;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    // Each idle turn posts this message before pressing Tab, so every entry is the focus left by
    // the previous Tab, and the first entry is the focus after `WM_INITDIALOG`.
    if (m == WM_USER + 1) {
      order.push_back(GetDlgCtrlID(GetFocus()));
      if (order.size() == 12) EndDialog(h, IDOK);
    }
    // Answering TRUE from `WM_INITDIALOG` puts the focus on the first tab stop, 101; static 100
    // has no tab stop.
    return m == WM_INITDIALOG ? TRUE : FALSE;
  };
  struct Tabber : zvwin::InputDriver {
    bool Idle(HWND top) override {
      PostMessageW(top, WM_USER + 1, 0, 0);
      return zvwin::UserAction::Keys(u"Tab").empty();
    }
  } tabber;
  zvwin::SetInputDriver(&tabber);
  EXPECT_EQ(runTestDialog(), IDOK);
  // The first tab stop had the focus after WM_INITDIALOG answered TRUE.
  EXPECT_THAT(order, ElementsAre(101, 102, 103, 104, 106, 108, 109, 110, 111, 116, 2, 1));
}

TEST_F(UiTest, StepsOnControlsThatCannotBeReachedFailClearly) {
  struct Case {
    zvwin::ScriptStep step;
    const char* failure;
  };
  // Each case fails on its first step, so nothing is done and the dialog returns -1.
  const Case cases[] = {
      {step::Click(117), "step 1 (click 117): control 117 is disabled"},
      {step::Click(118), "step 1 (click 118): control 118 is hidden"},
      {step::Click(999), "step 1 (click 999): no control 999 in dialog 500"},
      {step::Click(101), "step 1 (click 101): control 101 is not a button"},
      {step::Slide(101, 1), "step 1 (slide 101 to 1): control 101 is not a track bar"},
      {step::SelectTree(109, u"nothing"), "step 1 (select tree 109 item nothing): control 109 shows no item \"nothing\""},
      {step::ExpectDialog(148), "step 1 (expect dialog 148): dialog 500 is on top"},
      {step::Keys(u"Hyper+Q"), "step 1 (keys Hyper+Q): unknown key \"Hyper+Q\""},
  };
  for (const Case& c : cases) {
    ScriptedUser user({c.step});
    EXPECT_EQ(runTestDialog(), -1);
    EXPECT_EQ(user.Failure(), c.failure);
    EXPECT_EQ(user.StepsDone(), 0u) << c.failure;
  }
  // An empty script fails too, because the dialog is still open when the steps run out.
  ScriptedUser idle({});
  EXPECT_EQ(runTestDialog(), -1);
  EXPECT_EQ(idle.Failure(), "the script ended while dialog 500 was still open");
}

TEST_F(UiTest, NestedDialogIsOnTopAndItsOwnerRefusesInput) {
  handler() = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND && w == MAKEWPARAM(116, BN_CLICKED)) {
      // The inner dialog is owned by the test dialog; `ExpectDialog(kScreenDialog)` in the script
      // checks that it is on top.
      const INT_PTR inner = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kScreenDialog), h,
                                            [](HWND d, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
                                              if (msg == WM_COMMAND && LOWORD(wp) == IDOK) EndDialog(d, 42);
                                              return FALSE;
                                            },
                                            0);
      // The focus is back on the button that opened the inner dialog.
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), 116);
      // The outer dialog ends with the inner dialog's result, so 42 proves that the inner OK was
      // handled by the inner procedure.
      EndDialog(h, inner);
    }
    return FALSE;
  };
  ScriptedUser user({step::Click(116), step::ExpectDialog(kScreenDialog), step::Click(IDOK)});
  EXPECT_EQ(runTestDialog(), 42) << user.Failure();
}

TEST_F(UiTest, MessageBoxesRecordTheirOwnerAndTheDriverAnswers) {
  struct Answering : zvwin::InputDriver {
    bool Idle(HWND) override { return false; }
    int AnswerMessageBox(const zvwin::RecordedMessageBox& box) override {
      // The driver answers `IDNO` for "again?"; for the "plain" box, where it answers 0,
      // `MessageBoxW` returns `IDYES`, as the checks below expect.
      return box.text == u"again?" ? IDNO : 0;
    }
  } driver;
  int first = 0;
  int second = 0;
  HWND dialog = nullptr;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      dialog = h;
      first = MessageBoxW(h, u"again?", u"t", MB_YESNO);
      second = MessageBoxW(nullptr, u"plain", nullptr, MB_YESNO);
      EndDialog(h, IDOK);
    }
    return FALSE;
  };
  zvwin::SetInputDriver(&driver);
  EXPECT_EQ(runTestDialog(), IDOK);
  EXPECT_EQ(first, IDNO);
  EXPECT_EQ(second, IDYES);
  // Both boxes are recorded in call order, each with the owner it was given.
  const auto boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, dialog);
  EXPECT_EQ(boxes[1].owner, nullptr);
}

TEST_F(UiTest, UnknownHandlesGetFailureAnswers) {
  // This handle was never created, so each call below must answer with its failure value.
  const HWND bogus = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x12345678));
  char16_t buffer[8] = u"x";
  RECT r{};
  EXPECT_EQ(SendMessageW(bogus, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetDlgItem(bogus, 1), nullptr);
  EXPECT_EQ(GetWindowTextW(bogus, buffer, 8), 0);
  EXPECT_EQ(GetWindowRect(bogus, &r), FALSE);
  EXPECT_EQ(EnableWindow(bogus, TRUE), FALSE);
  EXPECT_EQ(ShowWindow(bogus, SW_SHOW), FALSE);
  EXPECT_EQ(DestroyWindow(bogus), FALSE);
  EXPECT_EQ(EndDialog(bogus, 1), FALSE);
  EXPECT_EQ(SetTimer(bogus, 1, 10, nullptr), 0u);
  EXPECT_EQ(PostMessageW(bogus, WM_USER, 0, 0), FALSE);
  EXPECT_EQ(SetFocus(bogus), nullptr);
  // No dialog 777 is registered, so the result is -1.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(777), nullptr, logProc, 0), -1);
  EXPECT_EQ(CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 1, 1, bogus, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(UiTest, GetKeyboardStateSeesAltWhileTheLetterIsHandled) {
  BYTE after[256] = {};
  // The filter returns FALSE for every message; the previous filter is kept and restored after the
  // run.
  zvwin::MessageFilter previous = zvwin::SetMessageFilter([](MSG* msg) -> BOOL {
    // For letters, the virtual key code is the upper-case character, here 'S'.
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == 'S') {
      BYTE keys[256];
      GetKeyboardState(keys);
      // The high bit, 0x80, of each entry means that key is down.
      log().push_back(std::string("alt ") + ((keys[VK_MENU] & 0x80) ? "down" : "up") + " s " +
                      ((keys[static_cast<unsigned char>('S')] & 0x80) ? "down" : "up"));
    }
    return FALSE;
  });
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_USER + 3) {
      GetKeyboardState(after);
      EndDialog(h, IDOK);
    }
    return FALSE;
  };
  struct Keys : zvwin::InputDriver {
    int n = 0;
    bool Idle(HWND top) override {
      // The first turn types Alt+S; the next turn posts the message that reads the state once the
      // keys are released.
      if (n++ == 0) return zvwin::UserAction::Keys(u"Alt+S").empty();
      return PostMessageW(top, WM_USER + 3, 0, 0) != FALSE;
    }
  } keys;
  zvwin::SetInputDriver(&keys);
  EXPECT_EQ(runTestDialog(), IDOK);
  zvwin::SetMessageFilter(previous);
  EXPECT_TRUE(contains(log(), "alt down s down"));
  // By that later turn, both Alt and S read as up again.
  EXPECT_EQ(after[VK_MENU] & 0x80, 0);
  EXPECT_EQ(after[static_cast<unsigned char>('S')] & 0x80, 0);
}

}  // namespace
