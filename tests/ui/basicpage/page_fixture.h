#pragma once
// The basic page over media databases written by the tests: a sheet run
// whose turns look at (or act on) the active page, and readers of the
// page's controls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../turn_user.h"
#include "../ui_fixture.h"
#include "zv/control_ids.h"
#include "zv/ui/media_lists.h"
#include "zv/ui/propsetting.h"

namespace pagetest {

using zv::SettingKey;
using zv::ui::gSettings;
namespace basic = zv::res::basic;

// A database of the sample printer's file with the given media statements.
inline std::string Database(const std::string& media, const std::string& format = "3.0") {
  return "cip ZVMDB7AM.CIP\nheader format=" + format +
         " data=7.1 release=20261201 short=AM revision=A01 code=0x0701\n"
         "languages JA DE SC IT ES KO FR RU EN\n" +
         media;
}

// A paper with a Japanese name (any header fields after its id), whose one
// line-art mode offers method 2 at 600 dpi (resolution entry 2) with the
// economy flag.
inline std::string Paper(const std::string& id, const std::string& name,
                         const std::string& head = "support=0x1180,0x1180",
                         const std::string& quality = "0x1B") {
  return "media " + id + " type=3 class=1 " + head + "\nname JA " + name + "\nmode 2 quality=" +
         quality + " default=2,2,0\nmethod 2\nres 2 params=2,1,0,0,0,0 flags=0x100\n";
}

// What the page's controls show.
inline std::vector<std::u16string> ComboTexts(HWND page, int id) {
  const HWND combo = GetDlgItem(page, id);
  std::vector<std::u16string> out;
  const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char16_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}
inline int Selection(HWND page, int id) {
  return static_cast<int>(SendMessageW(GetDlgItem(page, id), CB_GETCURSEL, 0, 0));
}
inline bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
inline bool Checked(HWND page, int id) {
  return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
inline int SliderPos(HWND page) {
  return static_cast<int>(SendMessageW(GetDlgItem(page, basic::kBrightnessSlider), TBM_GETPOS, 0, 0));
}

using PageTurn = std::function<void(HWND page)>;
using uitest::turn::Click;
using uitest::turn::Keys;
inline PageTurn Select(int id, int index) {
  return [id, index](HWND) { EXPECT_EQ(zvwin::UserAction::Select(id, index), u"") << "select " << id; };
}
inline PageTurn Slide(int position) {
  return [position](HWND) { EXPECT_EQ(zvwin::UserAction::Slide(basic::kBrightnessSlider, position), u""); };
}
inline PageTurn Cancel() { return Click(zv::ui::kSheetCancelButton); }
inline PageTurn Ok() { return Click(zv::ui::kSheetOkButton); }

class BasicPageTest : public uitest::UiTest {
 protected:
  // Runs the sheet over `config` and the database `db`; each turn gets the
  // active page. Answers how the sheet ended.
  INT_PTR Run(const uitest::Config& config, const std::string& db, std::vector<PageTurn> turns,
              const std::function<void()>& afterInstall = {}) {
    driver.Install(db);
    if (afterInstall) afterInstall();
    def = uitest::MakeDefinition(config);
    std::vector<uitest::turn::Turn> wrapped;
    for (PageTurn& t : turns)
      wrapped.push_back([t](HWND sheet) { t(zvwin::ActivePage(sheet)); });
    uitest::TurnUser user(wrapped);
    CWnd parent;
    const INT_PTR result = zv::ui::runCustomSheet(*def, parent, u"Custom");
    finished = user.Finished();
    return result;
  }
  // The value the sheet wrote for `key`.
  long Written(SettingKey key) const { return uitest::ItemValue(*def, key).value_or(-999); }

  HT_Smart_Pointer<HT_Plotter_Definition> def;
  bool finished = false;
};

// Every key declared; the listed ones stored with their values, the others
// with the pages' own defaults.
inline uitest::Config Stored(std::vector<std::pair<SettingKey, long>> values, int colour = 4,
                             float xRes = 600, std::u16string source = u"P0") {
  uitest::Config c;
  c.colour = colour;
  c.xRes = xRes;
  c.source = std::move(source);
  for (SettingKey key : zv::ui::kLoadOrder) {
    long value = zv::ui::uiDefault(key);
    if (key == SettingKey::CartrigeOpt) value = colour;  // no colour-mode correction
    for (const auto& [k, v] : values)
      if (k == key) value = v;
    c.declared.emplace_back(zv::settingName(key));
    c.items.push_back({zv::settingName(key), value});
  }
  return c;
}

}  // namespace pagetest
