// Text screens: cell widths from our own table and a dialog with Japanese,
// Korean and Russian labels against its golden file (see golden.h).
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

}  // namespace
