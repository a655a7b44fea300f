// The driver's settings loader: capability and configuration items, the
// custom settings with the driver's defaults and what carries over.
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "device_fixture.h"

namespace {

using devtest::DeviceTest;
using zv::DriverSettings;
using zv::SettingKey;

// Gives a key's table name in UTF-8, for the failure messages that follow each comparison.
std::string Name(SettingKey key) { return zvwin::ToUtf8(std::u16string(zv::settingName(key))); }

// A configuration that holds only the given items (nothing declared).
htplot::PlotSetup Holding(std::vector<htplot::CustomOverride> items) {
  htplot::PlotSetup setup;
  // With nothing declared, a key is present only when an override below names it. That lets a test
  // tell "no item" apart from a declared value.
  setup.declared_custom = false;
  setup.overrides = std::move(items);
  return setup;
}

TEST_F(DeviceTest, TheKeyTableAndItsDescriptors) {
  // Key names are kept exactly as spelt, CartrigeOpt and SaftyLead included. Items are matched by
  // exact name, so a corrected spelling would no longer match, as the misspelt-key test shows.
  EXPECT_EQ(std::u16string(zv::CustomSettingsKeyTable[4]), u"CartrigeOpt");
  EXPECT_EQ(std::u16string(zv::CustomSettingsKeyTable[8]), u"SaftyLead");
  EXPECT_EQ(std::u16string(zv::CustomSettingsKeyTable[30]), u"SavePrint");
  // The descriptor table is indexed by key, so entry i must describe key i for lookups by key to
  // work.
  for (int i = 0; i < zv::kSettingKeyCount; ++i)
    EXPECT_EQ(static_cast<int>(zv::kSettingDescriptors[static_cast<std::size_t>(i)].key), i);
  struct Domain {
    SettingKey key;
    long value;
    bool inside;
  };
  // These are boundary pairs. DryPage takes 8 but not 9, ClipRes takes 8 but not 3, and BoxID
  // takes 9 but not 0.
  const Domain domains[] = {
      {SettingKey::DryPage, 8, true},      {SettingKey::DryPage, 9, false},
      {SettingKey::DryScan, 6, true},      {SettingKey::DryScan, 7, false},
      {SettingKey::BrightMono, -1, false}, {SettingKey::ClipRes, 8, true},
      {SettingKey::ClipRes, 3, false},     {SettingKey::ClipOptMode, 4, true},
      {SettingKey::ClipOptMode, 3, false}, {SettingKey::BoxID, 0, false},
      {SettingKey::BoxID, 9, true},        {SettingKey::Device_ID, 4, false},
      {SettingKey::ClipID, -30000, true},  {SettingKey::Profile, 5, true},
      {SettingKey::Profile, 6, false},
  };
  for (const Domain& d : domains)
    EXPECT_EQ(zv::inSettingDomain(d.key, d.value), d.inside) << Name(d.key) << " " << d.value;
}

TEST_F(DeviceTest, EveryValueTheSampleDeclaresIsInsideItsDomain) {
  // A declared value outside its domain opens its dialog with nothing chosen.
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor();
  // DriverSettings is global and shared by every device. After DriverFor() it holds the sample's
  // declared values, and each one must pass inSettingDomain.
  for (int i = 0; i < zv::kSettingKeyCount; ++i) {
    const auto key = static_cast<SettingKey>(i);
    EXPECT_TRUE(zv::inSettingDomain(key, DriverSettings[key])) << Name(key) << " " << DriverSettings[key];
  }
}

TEST_F(DeviceTest, TheDriversDefaultsForAConfigurationWithoutSettings) {
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(Holding({}));
  // Only these keys have a non-zero default. Every other key is expected at 0 after a load whose
  // configuration holds no items.
  const std::map<SettingKey, long> expected{
      {SettingKey::ClipOptMode, 2},   {SettingKey::PrintQuality, 1},
      {SettingKey::ClipPrintMethod, 2}, {SettingKey::ClipRes, 2},
      {SettingKey::SelectedColor, 1}, {SettingKey::SelectedMono, 1},
      {SettingKey::ColorMatch, 1},    {SettingKey::BrightColor, 2},
      {SettingKey::BrightCAD, 2},     {SettingKey::BrightMono, 2},
      {SettingKey::BrightBkink, 2},
  };
  for (int i = 0; i < zv::kSettingKeyCount; ++i) {
    const auto key = static_cast<SettingKey>(i);
    const auto at = expected.find(key);
    EXPECT_EQ(DriverSettings[key], at == expected.end() ? 0 : at->second) << Name(key);
  }
  // Without items the members keep their start values.
  EXPECT_EQ(d->m_emulation, 1);
  EXPECT_EQ(d->m_fill_mode, 0);
  EXPECT_EQ(d->m_gamma, 1.0f);
}

TEST_F(DeviceTest, TheSampleConfigurationIsReadWhole) {
  htplot::PlotSetup setup;
  // These four overrides sit on top of the sample's declarations. Keys not named here, such as
  // ColorMatch at 1, come from the declarations.
  setup.overrides = {{u"ClipID", -32700L}, {u"DryPage", 4L}, {u"BoxMode", 2L}, {u"BoxID", 5L}};
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(setup);
  // The flags come from the definition's custom capabilities, combined with bitwise OR.
  EXPECT_EQ(d->m_hpgl2_cmds, zv::kHpglEncodedPolylines | zv::kHpglMergeControl);
  EXPECT_EQ(d->m_rtl_cmds, zv::kRtlPalettePushPop | zv::kRtlImageData);
  EXPECT_EQ(d->m_old_hpgl2, 0);
  EXPECT_EQ(d->m_emulation, 1);
  EXPECT_EQ(DriverSettings[SettingKey::ClipID], -32700);
  EXPECT_EQ(DriverSettings[SettingKey::DryPage], 4);
  EXPECT_EQ(DriverSettings[SettingKey::BoxMode], 2);
  EXPECT_EQ(DriverSettings[SettingKey::BoxID], 5);
  EXPECT_EQ(DriverSettings[SettingKey::ColorMatch], 1);
}

// DriverSettings outlives each device. A key with no default and no item in the new configuration
// keeps what the previous load stored. A key with a default is reset to it.
TEST_F(DeviceTest, SettingsWithoutDefaultOrItemCarryOverToTheNextLoad) {
  HT_Smart_Pointer<HPGL2_Driver> first = DriverFor(Holding({{u"Device_ID", 1L},
                                                            {u"ClipID", 77L},
                                                            {u"Paper_Kind", 4L},
                                                            {u"DryScan", 3L},
                                                            {u"CutSpeed", 2L},
                                                            {u"PaperHeadEdge", 1L},
                                                            {u"ClipOptMode", 4L},
                                                            {u"BoxID", 9L}}));
  // Another device, another configuration without those items.
  HT_Smart_Pointer<HPGL2_Driver> second = DriverFor(Holding({}));
  EXPECT_EQ(DriverSettings[SettingKey::Device_ID], 1);
  EXPECT_EQ(DriverSettings[SettingKey::ClipID], 77);
  EXPECT_EQ(DriverSettings[SettingKey::Paper_Kind], 4);
  EXPECT_EQ(DriverSettings[SettingKey::DryScan], 3);
  EXPECT_EQ(DriverSettings[SettingKey::CutSpeed], 2);
  EXPECT_EQ(DriverSettings[SettingKey::PaperHeadEdge], 1);
  // Keys with a default go back to it.
  EXPECT_EQ(DriverSettings[SettingKey::ClipOptMode], 2);
  // BoxID's default is 0, so the 9 from the first load does not survive.
  EXPECT_EQ(DriverSettings[SettingKey::BoxID], 0);
}

TEST_F(DeviceTest, CapabilityMembersAreSetOnEveryLoad) {
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor();
  ASSERT_EQ(d->m_hpgl2_cmds, zv::kHpglEncodedPolylines | zv::kHpglMergeControl);
  // The same device, a definition whose capabilities declare none of them;
  // the configuration items stay as the last load set them.
  HT_Smart_Pointer<HT_Plotter_Definition> host =
      HostDefinition(Holding({{u"Fill_Mode", 1L}}), [](HT_Plotter_Definition& def) {
        // An empty custom capabilities object replaces the sample's, so none of the capability
        // items exist for this load.
        def.get_plotter_capabilities()->set_custom_capabilities(new HT_Custom_Capabilities);
      });
  // This is set by hand so that the last check shows a missing Emulation item leaves the member as
  // it was.
  d->m_emulation = 5;
  d->set_plotter_definition(host.get());
  // Capability members are reset to 0 when their item is missing, unlike the configuration
  // members.
  EXPECT_EQ(d->m_hpgl2_cmds, 0);
  EXPECT_EQ(d->m_rtl_cmds, 0);
  EXPECT_EQ(d->m_old_hpgl2, 0);
  EXPECT_EQ(d->m_fill_mode, 1);
  EXPECT_EQ(d->m_emulation, 5);
}

TEST_F(DeviceTest, ItemsAreReadOnlyInTheirOwnKind) {
  struct Case {
    const char* name;
    htplot::CustomOverride item;
    int emulation, fill, line;
  };
  // Emulation is taken only from a long item. A double or boolean item is skipped, and the start
  // value 1 stays.
  const Case cases[] = {
      {"long Emulation 0", {u"Emulation", 0L}, 0, 0, 0},
      {"double Emulation", {u"Emulation", 0.0}, 1, 0, 0},
      {"boolean Emulation", {u"Emulation", false}, 1, 0, 0},
      {"Fill_Mode", {u"Fill_Mode", 1L}, 1, 1, 0},
      {"Line_Mode", {u"Line_Mode", 3L}, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(Holding({c.item}));
    EXPECT_EQ(d->m_emulation, c.emulation);
    EXPECT_EQ(d->m_fill_mode, c.fill);
    EXPECT_EQ(d->m_line_mode, c.line);
  }
  // A capability of another kind counts as missing; only the low byte of
  // Old_HPGL2_Printer is kept.
  HT_Smart_Pointer<HT_Plotter_Definition> host =
      HostDefinition({}, [](HT_Plotter_Definition& def) {
        auto& caps = def.get_plotter_capabilities()->get_custom_capabilities()->get_item_list();
        // A double where a long is expected is treated as absent, so the command flags become 0.
        HT_Smart_Pointer<HT_Custom_Data> odd(new HT_Std_Double_Custom_Data(129));
        ASSERT_TRUE(caps.find(u"Optional_HPGL2_Cmds_Supported")->set_data(odd.get()));
        // Only the low byte of 0x301 is kept, which is 0x01, so m_old_hpgl2 becomes 1.
        HT_Smart_Pointer<HT_Custom_Data> old(new HT_Std_Long_Custom_Data(0x301));
        ASSERT_TRUE(caps.find(u"Old_HPGL2_Printer")->set_data(old.get()));
        // An item without data reads as missing too.
        ASSERT_TRUE(caps.find(u"Optional_RTL_Cmds_Supported")->set_data(nullptr));
      });
  HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
  d->set_plotter_definition(host.get());
  EXPECT_EQ(d->m_hpgl2_cmds, 0);
  EXPECT_EQ(d->m_rtl_cmds, 0);
  EXPECT_EQ(d->m_old_hpgl2, 1);
}

TEST_F(DeviceTest, GammaTable) {
  struct Case {
    const char* name;
    std::optional<double> gamma;
    float expected;
  };
  // Values below 1 are raised to 1. NaN and both infinities leave 1. A finite value too large for
  // a float is clamped to the float maximum.
  const Case cases[] = {
      {"0.8 is raised to 1", 0.8, 1.0f},
      {"2.2", 2.2, 2.2f},
      {"no item", std::nullopt, 1.0f},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 1.0f},
      {"infinity", std::numeric_limits<double>::infinity(), 1.0f},
      {"minus infinity", -std::numeric_limits<double>::infinity(), 1.0f},
      {"beyond a float", 1e300, std::numeric_limits<float>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    htplot::PlotSetup setup = Holding({});
    HT_Smart_Pointer<HT_Plotter_Definition> host =
        HostDefinition(setup, [&](HT_Plotter_Definition& def) {
          HT_Custom_Config_Item* item = devtest::ConfigItem(def, u"Gamma_Correction");
          ASSERT_NE(item, nullptr);  // the plug-in's definition makes it
          if (c.gamma) {
            HT_Smart_Pointer<HT_Custom_Data> v(new HT_Std_Double_Custom_Data(*c.gamma));
            ASSERT_TRUE(item->set_data(v.get()));
          } else {
            // Renaming the item is how "no item" is made, because the plug-in's definition creates
            // Gamma_Correction.
            item->set_name(HT_String(u"Gamma_Correction_gone"));
          }
        });
    HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
    // m_gamma is preset so that the cases which leave it untouched and the cases which set it to 1
    // can both expect 1.0.
    d->m_gamma = 1.0f;
    d->set_plotter_definition(host.get());
    EXPECT_EQ(d->m_gamma, c.expected);
  }
}

TEST_F(DeviceTest, AHeldKeyIsReadWhetherDeclaredOrNotAndMisspeltKeysAreNot) {
  // Items match keys by exact, case-sensitive name, so SafetyLead, Cartridge_Opt and ClipId match
  // nothing. StrongCAD is read even though the configuration declares nothing.
  HT_Smart_Pointer<HPGL2_Driver> d =
      DriverFor(Holding({{u"StrongCAD", 1L},        // not declared, held
                         {u"SafetyLead", 2L},       // misspelt: not the key
                         {u"Cartridge_Opt", 3L},
                         {u"ClipId", 9L},
                         {u"SaftyLead", 1L}}));
  EXPECT_EQ(DriverSettings[SettingKey::StrongCAD], 1);
  EXPECT_EQ(DriverSettings[SettingKey::SaftyLead], 1);
  EXPECT_EQ(DriverSettings[SettingKey::ClipID], 0);
  EXPECT_EQ(DriverSettings[SettingKey::CartrigeOpt], 0);
}

TEST_F(DeviceTest, KeysTheDriverDoesNotReadChangeNothing) {
  HT_Smart_Pointer<HPGL2_Driver> plain = DriverFor(Holding({}));
  // This snapshot of the shared settings after an empty load is the baseline every key is compared
  // with below.
  const zv::DriverSettingsValues without = DriverSettings;
  // CartrigeOpt is a key in the table, yet like the other four names it is not read from a
  // configuration item.
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor(Holding({{u"RASTER_RGB_Back_Color", 5L},
                                                        {u"PriorityPicture", 1L},
                                                        {u"PrintQuaDefault", 2L},
                                                        {u"ColorMode", 1L},
                                                        {u"CartrigeOpt", 1L}}));
  for (int i = 0; i < zv::kSettingKeyCount; ++i)
    EXPECT_EQ(DriverSettings.values[i], without.values[i]) << Name(static_cast<SettingKey>(i));
}

TEST_F(DeviceTest, OutOfDomainValuesAreStoredAsRead) {
  HT_Smart_Pointer<HPGL2_Driver> d =
      DriverFor(Holding({{u"DryPage", 1000L}, {u"Device_ID", -5L}, {u"BrightCAD", 77L}}));
  // The loader stores each value without checking inSettingDomain, so 1000, -5 and 77 are kept as
  // given.
  EXPECT_EQ(DriverSettings[SettingKey::DryPage], 1000);
  EXPECT_EQ(DriverSettings[SettingKey::Device_ID], -5);
  EXPECT_EQ(DriverSettings[SettingKey::BrightCAD], 77);
  EXPECT_FALSE(zv::inSettingDomain(SettingKey::DryPage, DriverSettings[SettingKey::DryPage]));
}

}  // namespace
