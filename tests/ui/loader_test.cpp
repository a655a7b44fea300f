// The settings loader: values and kept items from the declared keys and the
// configuration's items, the media source code, the colour-mode correction.
#include "ui_fixture.h"

namespace {

using uitest::Config;
using uitest::Item;
using uitest::NoData;
using zv::SettingKey;
using zv::ui::gSettings;

// Fixture base for every test here; each test reads what the loader produced from the global
// gSettings.
class LoaderTest : public uitest::UiTest {};

// The cases show that BrightMono takes the item's value only when the key is declared and the item
// holds a long, and any long passes, even -99. Otherwise the key keeps its default of 2. An item
// is kept whenever one exists, whatever its kind and whether or not the key is declared.
TEST_F(LoaderTest, ValueAndKeptItemFromDeclarationAndItem) {
  struct Case {
    const char* name;
    bool declared;
    std::optional<uitest::ItemData> item;
    std::int32_t value;  // of BrightMono, whose own default is 2
    bool kept;
  };
  const Case cases[] = {
      {"declared, long item", true, uitest::ItemData{7L}, 7, true},
      {"declared, out-of-range value passes unchanged", true, uitest::ItemData{-99L}, -99, true},
      {"declared, no item", true, std::nullopt, 2, false},
      {"declared, item of another kind", true, uitest::ItemData{3.5}, 2, true},
      {"declared, item without data", true, uitest::ItemData{NoData{}}, 2, true},
      {"undeclared, long item", false, uitest::ItemData{7L}, 2, true},
      {"undeclared, no item", false, std::nullopt, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    // Declaration and item are set independently, so every combination of declared or undeclared
    // with an item or no item appears in the table.
    if (c.declared) config.declared = {u"BrightMono"};
    if (c.item) config.items.push_back({u"BrightMono", *c.item});
    auto def = uitest::MakeDefinition(config);
    // Constructing the loader is the whole load: it fills gSettings, and the object is not touched
    // again.
    CDlgCustomSettings loader(def, nullptr);
    EXPECT_EQ(gSettings[SettingKey::BrightMono], c.value);
    EXPECT_EQ(gSettings.keptItem(SettingKey::BrightMono) != nullptr, c.kept);
    // The loader keeps the very definition it was given, compared by pointer.
    EXPECT_EQ(gSettings.keptDefinition.get(), def.get());
  }
}

TEST_F(LoaderTest, UndeclaredKeysTakeTheirOwnDefaults) {
  // Every key has an item holding 5, but no key is declared. So each expected value below is the
  // key's own default and never 5, while every item is still kept.
  Config config = uitest::AllKeys(5);
  config.declared.clear();
  auto def = uitest::MakeDefinition(config);
  CDlgCustomSettings loader(def, nullptr);
  const std::pair<SettingKey, std::int32_t> expected[] = {
      {SettingKey::SelectedColor, 1}, {SettingKey::SelectedMono, 1}, {SettingKey::BrightColor, 2},
      {SettingKey::BrightCAD, 2},     {SettingKey::BrightMono, 2},   {SettingKey::BrightBkink, 2},
      {SettingKey::ColorMatch, 0},    {SettingKey::PrintQuality, 0}, {SettingKey::ClipRes, 0},
      {SettingKey::Device_ID, 0}};
  for (const auto& [key, value] : expected) EXPECT_EQ(gSettings[key], value) << zvwin::ToUtf8(zv::settingName(key));
  for (SettingKey key : zv::ui::kLoadOrder) EXPECT_NE(gSettings.keptItem(key), nullptr);
}

TEST_F(LoaderTest, MediaSourceNames) {
  // Only an exact upper-case P followed by 0, 1 or 3 yields that digit. Lower case and P4 fall
  // back to code 0, and so does the empty name.
  const std::pair<const char16_t*, int> cases[] = {{u"P0", 0}, {u"P1", 1}, {u"P3", 3},
                                                   {u"p1", 0}, {u"P4", 0}, {u"", 0}};
  for (const auto& [name, code] : cases) {
    Config config;
    config.source = name;
    auto def = uitest::MakeDefinition(config);
    CDlgCustomSettings loader(def, nullptr);
    EXPECT_EQ(gSettings.MediaSourceCode, code) << zvwin::ToUtf8(name);
    // The capability and resolution come out the same for every source name, so the name moves
    // only MediaSourceCode.
    EXPECT_EQ(gSettings.colorCapability, 4);
    EXPECT_EQ(gSettings.configuredResolution, 600.0f);
  }
}

TEST_F(LoaderTest, ColourModeFollowsAChangedColourCapability) {
  struct Case {
    long cartridge;
    int capability;
    long colourMode;
    bool cartridgeItem;
    std::int32_t expected;
  };
  // The stored mode is replaced only when the capability differs from the cartridge item.
  // Cartridge 0 with capability 1 turns a stored 0 into 1, while cartridge 4 with capability 4
  // keeps the stored 0.
  const Case cases[] = {
      {0, 1, 0, true, 1},   // monochrome before, colour now
      {4, 0, 1, true, 0},   // colour before, monochrome now
      {4, -2, 1, true, 0},  // a locked monochrome entry
      {4, 4, 0, true, 0},   // unchanged: the stored mode stays
      {1, 1, 1, true, 1},
      {0, 4, 0, false, 0},  // no cartridge item: nothing to compare with
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cartridge << " " << c.capability << " " << c.cartridgeItem);
    Config config;
    config.colour = c.capability;
    config.declared = {u"CartrigeOpt", u"ColorMode"};
    config.items = {{u"ColorMode", c.colourMode}};
    if (c.cartridgeItem) config.items.push_back({u"CartrigeOpt", c.cartridge});
    auto def = uitest::MakeDefinition(config);
    CDlgCustomSettings loader(def, nullptr);
    EXPECT_EQ(gSettings[SettingKey::ColorMode], c.expected);
  }
}

// The first load takes one reference that outlives the loader object. The second load, of an empty
// configuration, releases that reference and keeps no Paper_Kind item.
TEST_F(LoaderTest, ANewLoadReplacesTheKeptReferences) {
  auto first = uitest::MakeDefinition(uitest::AllKeys(1));
  const long refs = first->ref_count();
  { CDlgCustomSettings loader(first, nullptr); }
  EXPECT_EQ(first->ref_count(), refs + 1);
  auto second = uitest::MakeDefinition(Config{});
  { CDlgCustomSettings loader(second, nullptr); }
  EXPECT_EQ(first->ref_count(), refs);
  EXPECT_EQ(gSettings.keptItem(SettingKey::Paper_Kind), nullptr);
}

}  // namespace
