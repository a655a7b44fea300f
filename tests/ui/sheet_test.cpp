// The custom-properties sheet: how each way of ending it writes the settings
// back, its own buttons, its help and its Alt shortcuts.
#include <functional>

#include <hcreg.h>

#include "turn_user.h"
#include "ui_fixture.h"
#include "zv/ui_resources.h"
#include "zvmfc/control.h"

namespace {

using uitest::ItemValue;
using zv::SettingKey;
using zv::ui::gSettings;
namespace step = zvwin::step;
namespace turn = uitest::turn;
using uitest::TurnUser;
using zv::res::kBasicPageTemplate;
using zv::ui::kSheetCancelButton;
using zv::ui::kSheetHelpButton;
using zv::ui::kSheetOkButton;

class SheetTest : public uitest::UiTest {};

// Every key stored as 3, the page's working values changed to 9 before the
// sheet ends: what each ending writes.
TEST_F(SheetTest, EndingsAndWhatTheyWrite) {
  struct Case {
    const char* name;
    std::vector<turn::Turn> turns;
    INT_PTR result;
    bool written;
  };
  const Case cases[] = {
      {"own OK", {turn::Click(kSheetOkButton)}, IDOK, true},
      {"own Cancel", {turn::Click(kSheetCancelButton)}, IDCANCEL, false},
      {"Esc", {turn::Keys(u"Esc")}, IDCANCEL, true},
      {"close box", {turn::CloseBox()}, IDCANCEL, true},
      {"system menu", {turn::SystemClose()}, IDCANCEL, true},
      {"help, then OK",
       {turn::Click(kSheetHelpButton), turn::Expect(kBasicPageTemplate), turn::Click(kSheetOkButton)},
       IDOK, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto def = uitest::MakeDefinition(uitest::AllKeys(3));
    std::vector<turn::Turn> turns = {[](HWND) {
      for (SettingKey key : zv::ui::kLoadOrder) gSettings[key] = 9;
    }};
    turns.insert(turns.end(), c.turns.begin(), c.turns.end());
    TurnUser user(turns);
    CWnd parent;
    const INT_PTR result = zv::ui::runCustomSheet(*def, parent, u"Custom");
    EXPECT_EQ(result, c.result);
    for (SettingKey key : zv::ui::kLoadOrder) {
      long expected = c.written ? 9 : 3;
      if (key == SettingKey::Device_ID) expected = 0;            // never written
      if (key == SettingKey::CartrigeOpt && c.written) expected = 4;  // the capability
      EXPECT_EQ(ItemValue(*def, key), expected) << zvwin::ToUtf8(zv::settingName(key));
    }
  }
}

TEST_F(SheetTest, HelpOpensTheTopicAndLeavesTheSheetOpen) {
  auto def = uitest::MakeDefinition(uitest::AllKeys(3));
  const auto run = uitest::RunSheet(*def, {step::Click(kSheetHelpButton), step::ExpectDialog(kBasicPageTemplate),
                                           step::Click(kSheetCancelButton)});
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.result, IDCANCEL);
  const auto calls = htctl::TakeHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, u"zvguide_j.chm");
  EXPECT_EQ(calls[0].topic, u"html/ZVT010000100");
  EXPECT_EQ(calls[0].command, 0);
}

TEST_F(SheetTest, AFailedExchangeKeepsTheSheetOpenAndWritesNothing) {
  auto def = uitest::MakeDefinition(uitest::AllKeys(3));
  TurnUser user({[](HWND) {
                   gSettings[SettingKey::Paper_Kind] = 9;
                   zvmfc::FailNextUpdateData();
                 },
                 turn::Click(kSheetOkButton), turn::Expect(kBasicPageTemplate),
                 turn::Click(kSheetCancelButton)});
  CWnd parent;
  EXPECT_EQ(zv::ui::runCustomSheet(*def, parent, u"Custom"), IDCANCEL);
  EXPECT_EQ(ItemValue(*def, SettingKey::Paper_Kind), 3);
}

TEST_F(SheetTest, AFailedExchangeOnTheWayOutWritesNothing) {
  auto def = uitest::MakeDefinition(uitest::AllKeys(3));
  TurnUser user({[](HWND) {
                   gSettings[SettingKey::Paper_Kind] = 9;
                   // The next exchange is the one of the sheet's destruction.
                   zvmfc::FailNextUpdateData();
                 },
                 turn::Keys(u"Esc")});
  CWnd parent;
  EXPECT_EQ(zv::ui::runCustomSheet(*def, parent, u"Custom"), IDCANCEL);
  EXPECT_EQ(ItemValue(*def, SettingKey::Paper_Kind), 3);
}

// A value that cannot be handed over leaves that item alone; the others are
// written, in the sheet's order.
TEST_F(SheetTest, EachKeyInTurnFailingToBeHandedOver) {
  for (std::size_t n = 0; n < zv::ui::kSheetWriteOrder.size(); ++n) {
    const SettingKey failing = zv::ui::kSheetWriteOrder[n];
    SCOPED_TRACE(zvwin::ToUtf8(zv::settingName(failing)));
    auto def = uitest::MakeDefinition(uitest::AllKeys(3));
    CDlgCustomSettings loader(def, nullptr);
    for (SettingKey key : zv::ui::kLoadOrder) gSettings[key] = 9;
    // Each written key costs one data object and the item's copy of it.
    htctl::FailAllocation(static_cast<long>(2 * n + 1));
    EXPECT_FALSE(zv::ui::writeBackSettings(zv::ui::kSheetWriteOrder));
    htctl::FailAllocation(0);
    for (SettingKey key : zv::ui::kSheetWriteOrder) {
      const long expected = key == failing ? 3 : key == SettingKey::CartrigeOpt ? 4 : 9;
      EXPECT_EQ(ItemValue(*def, key), expected) << zvwin::ToUtf8(zv::settingName(key));
    }
    EXPECT_EQ(ItemValue(*def, SettingKey::Device_ID), 0);
  }
}

TEST_F(SheetTest, OkWritesEveryKeptItemAndLeavesNoHostObjectBehind) {
  {
    uitest::Config config = uitest::AllKeys(3);
    // An item of another kind becomes a long; a key without an item is
    // skipped.
    config.items[1] = {u"Paper_Kind", 2.5};
    config.items.erase(config.items.begin() + 2);  // ClipID
    auto def = uitest::MakeDefinition(config);
    const long live = htctl::LiveObjects();
    const auto run = uitest::RunSheet(*def, {step::Click(kSheetOkButton)});
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(ItemValue(*def, SettingKey::Paper_Kind), 0);  // the page's default
    EXPECT_EQ(ItemValue(*def, SettingKey::ClipID), std::nullopt);
    EXPECT_EQ(htctl::LiveObjects(), live);
    gSettings = {};
  }
  EXPECT_EQ(htctl::LiveObjects(), liveBefore);
}

TEST_F(SheetTest, OwnButtonsReplaceTheStockOnes) {
  auto def = uitest::MakeDefinition(uitest::AllKeys(3));
  TurnUser user({[](HWND sheet) {
    const std::pair<int, int> pairs[] = {
        {IDOK, kSheetOkButton}, {IDCANCEL, kSheetCancelButton}, {IDHELP, kSheetHelpButton}};
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(sheet, IDOK), WM_GETFONT, 0, 0));
    const char16_t* texts[] = {u"OK", u"キャンセル", u"ヘルプ(&H)"};
    for (int i = 0; i < 3; ++i) {
      const HWND stock = GetDlgItem(sheet, pairs[i].first);
      const HWND own = GetDlgItem(sheet, pairs[i].second);
      ASSERT_NE(stock, nullptr);
      ASSERT_NE(own, nullptr);
      EXPECT_FALSE(IsWindowVisible(stock));
      EXPECT_TRUE(IsWindowVisible(own));
      RECT a{}, b{};
      GetWindowRect(stock, &a);
      GetWindowRect(own, &b);
      EXPECT_EQ(a.left, b.left);
      EXPECT_EQ(a.top, b.top);
      EXPECT_EQ(a.right, b.right);
      EXPECT_EQ(a.bottom, b.bottom);
      EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(own, WM_GETFONT, 0, 0)), font);
      char16_t text[32] = {};
      GetWindowTextW(own, text, 32);
      EXPECT_EQ(std::u16string(text), texts[i]);
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(sheet, kSheetOkButton));
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);  // no Apply in this sheet
    EXPECT_EQ(g_sheet_closed, 0);
    EXPECT_EQ(g_active_page, 1);
  }, turn::Click(kSheetCancelButton)});
  CWnd parent;
  EXPECT_EQ(zv::ui::runCustomSheet(*def, parent, u"Custom"), IDCANCEL);
  EXPECT_EQ(g_sheet_closed, 1);
}

// Tab goes round each page the same way, whenever the page was made (the
// basic page with the sheet, the support page at its first activation): the
// tab strip, the page's controls, OK, Cancel, Help and the strip again. Each
// page first puts the focus where it always does.
TEST_F(SheetTest, TabGoesRoundEitherPageInOneOrder) {
  namespace basic = zv::res::basic;
  using zv::res::kManualButton;
  using zv::res::kSupportInfoButton;
  struct Case {
    const char* name;
    std::vector<turn::Turn> toPage;
    std::vector<int> focused;  // before each Tab
  };
  // Economy printing and colour compatibility are disabled on this
  // configuration, and so passed over.
  const Case cases[] = {
      {"basic page, its list focused once it shows",
       {},
       {basic::kPaperCombo, basic::kPaperDetailButton, basic::kPriorityCombo, basic::kQualityCombo,
        basic::kColourModeCombo, basic::kColourMatchCombo, basic::kBrightnessSlider,
        basic::kEmphasisCheck, basic::kOutputMethodButton,
        basic::kRestoreDefaultsButton, kSheetOkButton, kSheetCancelButton, kSheetHelpButton,
        ID_PSTAB, basic::kPaperCombo}},
      {"support page, its first button focused as it becomes active",
       {turn::Keys(u"Ctrl+Tab")},
       {kSupportInfoButton, kManualButton, kSheetOkButton, kSheetCancelButton, kSheetHelpButton,
        ID_PSTAB, kSupportInfoButton}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto def = uitest::MakeDefinition(uitest::AllKeys(3));
    std::vector<int> focused;
    // The basic page's first-show move of the focus is over before anything.
    std::vector<turn::Turn> turns = {[](HWND) { zvwin::AdvanceTicks(100); }};
    turns.insert(turns.end(), c.toPage.begin(), c.toPage.end());
    for (std::size_t i = 0; i < c.focused.size(); ++i) {
      turns.push_back([&focused](HWND) {
        focused.push_back(GetDlgCtrlID(GetFocus()));
        EXPECT_EQ(zvwin::UserAction::Keys(u"Tab"), u"");
      });
    }
    turns.push_back(turn::Click(kSheetCancelButton));
    TurnUser user(turns);
    CWnd parent;
    EXPECT_EQ(zv::ui::runCustomSheet(*def, parent, u"Custom"), IDCANCEL);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(focused, c.focused);
  }
}

}  // namespace
