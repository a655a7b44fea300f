// The module's own user-interface resources: every template is found through
// the module, shows its controls in a dialog, and the support buttons'
// faces and the brightness icons have the shapes the pages draw with.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "golden.h"
#include "zv/uires.h"

namespace {

TEST(UiResources, EveryTemplateOpensWithItsControls) {
  struct Case {
    int id;
    int controls[3];
  };
  const Case cases[] = {{101, {IDOK, IDCANCEL, IDOK}},   {102, {1007, 145, 136}},
                        {153, {136, 137, 136}},          {148, {1075, 1006, 137}},
                        {149, {1006, 136, 137}},         {152, {1080, 1053, 1035}}};
  for (const Case& c : cases) {
    zvwin::ResetWindowsForTests();
    const HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(c.id), RT_DIALOG);
    const ZvDialogTemplate* t = zvwin::DialogTemplateOf(res);
    ASSERT_NE(t, nullptr) << c.id;
    // Pages are child dialogs: they open inside another one.
    const bool page = (t->style & WS_CHILD) != 0;
    const HWND parent =
        page ? CreateDialogParamW(nullptr, MAKEINTRESOURCEW(101), nullptr, nullptr, 0) : nullptr;
    const HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(c.id), parent, nullptr, 0);
    ASSERT_NE(h, nullptr) << c.id;
    for (int id : c.controls) EXPECT_NE(GetDlgItem(h, id), nullptr) << c.id << " " << id;
    DestroyWindow(h);
  }
  zvwin::ResetWindowsForTests();
}

TEST(UiResources, SupportFacesAndIcons) {
  const zvwin::ResourceSet& set = zv::uires::Resources();
  ASSERT_EQ(set.bitmaps.size(), 2u);
  for (const zvwin::BitmapResource& b : set.bitmaps) {
    EXPECT_EQ(b.width, 49);
    EXPECT_EQ(b.height, 41);
  }
  // The key colours of the faces are their first palette entries.
  EXPECT_EQ(set.bitmaps[0].palette[0], RGB(0xC5, 0xC5, 0xC5));
  EXPECT_EQ(set.bitmaps[1].palette[0], RGB(0xC0, 0xC0, 0xC0));
  EXPECT_NE(LoadBitmapW(nullptr, MAKEINTRESOURCEW(146)), nullptr);
  EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(132)), nullptr);
  EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(134)), nullptr);
  // Nothing registers dialog 112 or the unused icon groups.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(112), RT_DIALOG), nullptr);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(131)), nullptr);
}

TEST(UiResources, SupportButtonsCarryTheBuildsMnemonics) {
  const HWND sheet = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(101), nullptr, nullptr, 0);
  const HWND page = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(153), sheet, nullptr, 0);
  ASSERT_NE(page, nullptr);
  char16_t info[8] = {};
  char16_t manual[8] = {};
  GetDlgItemTextW(page, 136, info, 8);
  GetDlgItemTextW(page, 137, manual, 8);
  const std::string build = ZV_TEST_BUILD;
  if (build == "zvplot_ja10") {
    EXPECT_EQ(std::u16string(info), u"&S");
    EXPECT_EQ(std::u16string(manual), u"&M");
  } else {
    EXPECT_EQ(std::u16string(info), u"&ж");
    EXPECT_EQ(std::u16string(manual), u"&д");
  }
  DestroyWindow(page);
  zvwin::ResetWindowsForTests();
}

}  // namespace

namespace {

// The two pages in a sheet as text screens, one golden file per build (see
// golden.h).
TEST(UiResources, TextScreenOfTheSettingsPages) {
  zvwin::ResetWindowsForTests();
  std::string screens;
  struct Looker : zvwin::InputDriver {
    std::string* out;
    int turn = 0;
    bool Idle(HWND top) override {
      *out += zvwin::RenderTextScreen(top);
      if (turn++ == 0) return zvwin::UserAction::Keys(u"Ctrl+Tab").empty();
      return zvwin::UserAction::Keys(u"Esc").empty();
    }
  } looker;
  looker.out = &screens;
  zvwin::SetInputDriver(&looker);
  PROPSHEETPAGEW pages[2] = {};
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof pages[i];
    pages[i].pszTemplate = MAKEINTRESOURCEW(i == 0 ? 102 : 153);
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_NOAPPLYNOW | PSH_HASHELP;
  header.pszCaption = u"Sheet";
  header.nPages = 2;
  header.ppsp = pages;
  EXPECT_EQ(PropertySheetW(&header), IDCANCEL);
  zvwin::SetInputDriver(nullptr);
  EXPECT_EQ(screens, uitest::golden(std::string(ZV_GOLDEN_DIR) + "/pages_" + ZV_TEST_BUILD + ".txt", screens));
  zvwin::ResetWindowsForTests();
}

}  // namespace
