// Text screens: cell widths from our own table and a dialog with Japanese,
// Korean and Russian labels against its golden file (see golden.h); the
// control under a cell of a screen.
#include <gmock/gmock.h>

#include "golden.h"
#include "ui_fixture.h"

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
// last three cells of the caption line inside the frame (the dialog is 50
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
      {32, 1, 101},   // and its last
      {33, 1, 112},   // the static beside it
      {14, 3, 102},   // a check box, over the combo box's list
      {2, 5, 104},    // a radio button
      {33, 5, 117},   // disabled
      {42, 5, 0},     // hidden
      {6, 17, 116},   // a push button
      {42, 10, 113},  // a group box
      {46, 3, 0},     // nothing there
      {13, 0, 0},     // the caption line
      {0, 3, 0},      // the frame
      {48, 0, 0, true},  // the close box's first cell
      {50, 0, 0, true},  // and its last
      {47, 0, 0},        // the caption line's fill before it
      {51, 0, 0},        // the frame's corner after it
      {48, 1, 0},        // below it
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
      caption = zvwin::RenderTextScreen(h).substr(0, 53);
      SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) & ~LONG_PTR{WS_SYSMENU});
      closeWithoutMenu = zvwin::ControlAtCell(h, 48, 0).closeBox;
      caption += zvwin::RenderTextScreen(h).substr(0, 53);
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
            "+= Test ========================================[X]+\n"
            "+= Test ===========================================+\n");
}

}  // namespace
