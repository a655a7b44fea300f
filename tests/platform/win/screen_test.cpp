// Text screens: cell widths from our own table and a dialog with Japanese,
// Korean and Russian labels against its golden file (see golden.h); the
// control under a cell of a screen; the cells of its mnemonic letters.
#include <gmock/gmock.h>

#include <functional>

#include "golden.h"
#include "screen_text.h"
#include "ui_fixture.h"

namespace zvwin {
// Cells read as "row,column" in a failure.
void PrintTo(const ScreenCell& cell, std::ostream* out) { *out << cell.row << "," << cell.column; }
}  // namespace zvwin

namespace {

using namespace uitest;

TEST(TextScreen, CellWidths) {
  struct Case {
    char32_t c;
    int width;
  };
  const Case cases[] = {{U'A', 1}, {U'ж', 1}, {U'用', 2}, {U'용', 2}, {U'カ', 2},
                        {U'ｶ', 1}, {U'（', 2}, {U'\u0301', 0}, {U'\t', 0}, {U'\U00020000', 2}};
  for (const Case& c : cases) EXPECT_EQ(zvwin::CellWidth(c.c), c.width) << static_cast<long>(c.c);
}

TEST_F(UiTest, TextScreenOfADialogInThreeScripts) {
  std::string screen;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      SendDlgItemMessageW(h, 201, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"普通紙"));
      SendDlgItemMessageW(h, 201, CB_SETCURSEL, 0, 0);
      CheckDlgButton(h, 202, BST_CHECKED);
      SendDlgItemMessageW(h, 205, TBM_SETRANGE, TRUE, MAKELPARAM(0, 4));
      SendDlgItemMessageW(h, 205, TBM_SETPOS, TRUE, 3);
      SetFocus(GetDlgItem(h, 201));
      ShowWindow(h, SW_SHOW);
      screen = zvwin::RenderTextScreen(h);
      EndDialog(h, IDOK);
    }
    return FALSE;
  };
  EXPECT_EQ(runTestDialog(kScreenDialog), IDOK);
  EXPECT_EQ(screen, golden(std::string(ZVWIN_GOLDEN_DIR) + "/screen_501.txt", screen));
}

// A click on a cell of the screen lands on the control drawn there, counted
// with the caption line and the frame; hidden controls are not there, a
// disabled one is (the click refuses it later). The close box takes the
// last three cells of the caption line inside the frame (the dialog is 55
// cells wide), and only while the dialog has its system menu.
TEST_F(UiTest, ControlAtCellOfTheScreen) {
  struct Case {
    int column;
    int row;
    int id;  // 0: none
    bool closeBox = false;
  };
  const Case cases[] = {
      {13, 1, 101},   // the combo box's first cell
      {31, 1, 101},   // and its last drawn one
      {40, 1, 112},   // the static beside it
      {13, 3, 102},   // a check box, over the combo box's list
      {2, 5, 104},    // a radio button
      {33, 5, 117},   // disabled
      {45, 5, 0},     // hidden
      {6, 17, 116},   // a push button
      {43, 10, 113},  // a group box
      {50, 3, 0},     // nothing there
      {13, 0, 0},     // the caption line
      {0, 3, 0},      // the frame
      {53, 0, 0, true},  // the close box's first cell
      {55, 0, 0, true},  // and its last
      {52, 0, 0},        // the caption line's fill before it
      {56, 0, 0},        // the frame's corner after it
      {53, 1, 0},        // below it
  };
  struct Hit {
    int id;
    int tab;
    bool closeBox;
  };
  std::vector<Hit> hits;
  std::string caption;
  bool closeWithoutMenu = true;
  handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      for (const Case& c : cases) {
        const zvwin::ScreenHit hit = zvwin::ControlAtCell(h, c.column, c.row);
        const int id = hit.control != nullptr ? GetDlgCtrlID(hit.control) : 0;
        hits.push_back({id, hit.tab, hit.closeBox});
      }
      caption = zvwin::RenderTextScreen(h).substr(0, 58);
      SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) & ~LONG_PTR{WS_SYSMENU});
      closeWithoutMenu = zvwin::ControlAtCell(h, 53, 0).closeBox;
      caption += zvwin::RenderTextScreen(h).substr(0, 58);
      EndDialog(h, IDOK);
    }
    return FALSE;
  };
  EXPECT_EQ(runTestDialog(), IDOK);
  ASSERT_EQ(hits.size(), std::size(cases));
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].id, cases[i].id) << cases[i].column << "," << cases[i].row;
    EXPECT_EQ(hits[i].tab, -1) << cases[i].column << "," << cases[i].row;
    EXPECT_EQ(hits[i].closeBox, cases[i].closeBox) << cases[i].column << "," << cases[i].row;
  }
  EXPECT_FALSE(closeWithoutMenu);
  EXPECT_EQ(caption,
            "+= Test =============================================[X]+\n"
            "+= Test ================================================+\n");
}

// What keeps a text from being read is named: content from outside wider
// than a control may grow (a list entry of 60 characters), and a control
// moved over another's text; labels longer than their controls are not
// faults, the columns widen for them.
TEST_F(UiTest, TextScreenFaultsNameTheControlsNotShownWhole) {
  struct Case {
    const char* name;
    std::function<void(HWND)> change;
    std::vector<int> faults;
  };
  const Case cases[] = {
      {"as made", [](HWND) {}, {}},
      {"a long label", [](HWND h) { SetDlgItemTextW(h, 100, u"A label far longer than its forty units:"); }, {}},
      {"a long entry",
       [](HWND h) {
         const std::u16string entry(60, u'e');
         SendDlgItemMessageW(h, 101, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
         SendDlgItemMessageW(h, 101, CB_SETCURSEL, 0, 0);
       },
       {101}},
      {"a button over a label", [](HWND h) { MoveWindow(GetDlgItem(h, 116), 8, 8, 40, 28, FALSE); }, {100}},
  };
  for (const Case& c : cases) {
    std::vector<int> faults;
    handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) {
        c.change(h);
        ShowWindow(h, SW_SHOW);
        for (HWND f : zvwin::TextScreenFaults(h)) faults.push_back(GetDlgCtrlID(f));
        EndDialog(h, IDOK);
      }
      return FALSE;
    };
    EXPECT_EQ(runTestDialog(), IDOK);
    EXPECT_EQ(faults, c.faults) << c.name;
  }
}

// The mnemonic cells of the test dialog, with the list's label made two rows
// tall with "&&" before its letter on the second line, the sunken label given a letter and a "C&ancel" that
// shares its letter with "&Auto" (each press of Alt+A goes on to the next,
// so both are marked); of the dialog in three scripts, where wide
// characters take two columns each and a label is longer than its control
// (the columns widen for it); and of the dialog whose "&Zoom:" names a
// disabled list. The disabled "&Off" and "&Zero", the hidden "&Hidden" and
// "&Zoom:" mark nothing, nor do the combo box, the edit and the buttons
// without "&".
TEST_F(UiTest, MnemonicCellsOfTheScreen) {
  struct Case {
    int dialog;
    int row;
    int column;
    std::string_view letter;
  };
  const Case cases[] = {
      {kTestDialog, 2, 2, "L"},     // "R&&D and &Lab", its second line
      {kTestDialog, 3, 6, "A"},     // "[ ] &Auto"
      {kTestDialog, 3, 22, "P"},    // "[ ] &Plain"
      {kTestDialog, 3, 35, "u"},    // "[s&unk  ]"
      {kTestDialog, 5, 12, "1"},    // "( ) Radio &1"
      {kTestDialog, 5, 28, "2"},
      {kTestDialog, 6, 11, "3"},
      {kTestDialog, 6, 27, "4"},
      {kTestDialog, 10, 35, "Q"},   // the owner-drawn "[ &Q ]"
      {kTestDialog, 10, 45, "G"},   // "+-&Group-+"
      {kTestDialog, 17, 8, "D"},    // "[ &Do ]"
      {kTestDialog, 17, 24, "a"},   // "[ C&ancel ]"
      {kScreenDialog, 1, 13, "T"},  // "用紙の種類(&T) :"
      {kScreenDialog, 3, 12, "K"},  // "용지 종류(&K) :"
      {kZoomDialog, 3, 4, "Z"},     // "[ &Zap ]"
  };
  for (const int dialog : {kTestDialog, kScreenDialog, kZoomDialog}) {
    std::string screen;
    std::vector<zvwin::ScreenCell> mnemonics{{99, 99}};  // stale: replaced
    handler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) {
        if (dialog == kTestDialog) {
          SetDlgItemTextW(h, 100, u"R&&D and &Lab");
          MoveWindow(GetDlgItem(h, 100), 8, 8, 80, 32, FALSE);
          SetDlgItemTextW(h, 114, u"s&unk");
          SetDlgItemTextW(h, IDCANCEL, u"C&ancel");
        }
        ShowWindow(h, SW_SHOW);
        screen = zvwin::RenderTextScreen(h, mnemonics);
        EXPECT_EQ(screen, zvwin::RenderTextScreen(h));
        EndDialog(h, IDOK);
      }
      return FALSE;
    };
    ASSERT_EQ(runTestDialog(dialog), IDOK);
    std::vector<zvwin::ScreenCell> expected;
    for (const Case& c : cases) {
      if (c.dialog != dialog) continue;
      expected.push_back({c.row, c.column});
      EXPECT_EQ(characterAt(screen, c.row, c.column), c.letter) << c.row << "," << c.column;
    }
    EXPECT_EQ(mnemonics, expected) << screen;
  }
}

}  // namespace
