#pragma once
// The printer's custom settings: the key table, one descriptor per key
// (shared with the settings pages) and the driver's own copy of the values.
//
// A setting that offers a list stores the row of its fixed table, never the
// printer code. Values are stored as read; whoever uses one as a row looks it
// up through the checked table access (a row outside selects nothing).

#include <array>
#include <cstdint>
#include <span>

#include "zv/table_data.h"

class HT_Custom_Config_Item;
class HT_Custom_Items_Part;

namespace zv {

// Positions in CustomSettingsKeyTable.
enum class SettingKey : int {
  RASTER_RGB_Back_Color, Device_ID, Paper_Kind, ClipID, CartrigeOpt, PaperHeadEdge, DryScan,
  DryPage, SaftyLead, CutSpeed, ColorMatch, BrightColor, BrightCAD, BrightMono, BrightBkink,
  StrongColor, StrongCAD, PriorityPicture, PrintQuality, ColorMode, ClipOptMode,
  ClipPrintMethod, ClipRes, SelectedColor, SelectedMono, PrintQuaDefault, PrintEco, Profile,
  BoxMode, BoxID, SavePrint,
};
inline constexpr int kSettingKeyCount = 31;

// The key names, spelt as the configuration items carry them.
inline constexpr std::array<const char16_t*, kSettingKeyCount> CustomSettingsKeyTable{
    u"RASTER_RGB_Back_Color", u"Device_ID", u"Paper_Kind", u"ClipID", u"CartrigeOpt",
    u"PaperHeadEdge", u"DryScan", u"DryPage", u"SaftyLead", u"CutSpeed", u"ColorMatch",
    u"BrightColor", u"BrightCAD", u"BrightMono", u"BrightBkink", u"StrongColor", u"StrongCAD",
    u"PriorityPicture", u"PrintQuality", u"ColorMode", u"ClipOptMode", u"ClipPrintMethod",
    u"ClipRes", u"SelectedColor", u"SelectedMono", u"PrintQuaDefault", u"PrintEco", u"Profile",
    u"BoxMode", u"BoxID", u"SavePrint"};

[[nodiscard]] constexpr const char16_t* settingName(SettingKey key) {
  return CustomSettingsKeyTable[static_cast<std::size_t>(key)];
}

// What a value may hold.
enum class DomainKind : std::uint8_t {
  None,      // not read or written by the plug-in
  Range,     // low..high
  Values,    // one of `values`
  Rows,      // a row of a fixed option table
  Devices,   // a row of the model and media-database file tables
  Position,  // a position in a list that the settings pages build (0..)
  MediaId,   // a 16-bit media id, stored sign-extended from 0x8000 up
};

struct SettingDescriptor {
  SettingKey key;
  bool hasDriverDefault;
  long driverDefault;
  DomainKind domain;
  long low = 0;  // Range
  long high = 0;
  std::array<long, 4> values{};  // Values; unused places repeat the last one
  tables::OptionTable rows = tables::OptionTable::ColourMatch;  // Rows
};

[[nodiscard]] constexpr SettingDescriptor settingDescriptor(SettingKey key, bool hasDefault, long value,
                                                  DomainKind domain, long low = 0, long high = 0) {
  return {key, hasDefault, value, domain, low, high, {}, tables::OptionTable::ColourMatch};
}
[[nodiscard]] constexpr SettingDescriptor settingWithValues(SettingKey key, bool hasDefault, long value,
                                                    std::array<long, 4> values) {
  return {key, hasDefault, value, DomainKind::Values, 0, 0, values,
          tables::OptionTable::ColourMatch};
}
[[nodiscard]] constexpr SettingDescriptor settingWithRows(SettingKey key, bool hasDefault, long value,
                                                     tables::OptionTable rows) {
  return {key, hasDefault, value, DomainKind::Rows, 0, 0, {}, rows};
}

// One descriptor per key, in key-table order. The driver's defaults; keys
// without one keep what an earlier load stored.
inline constexpr std::array<SettingDescriptor, kSettingKeyCount> kSettingDescriptors{{
    settingDescriptor(SettingKey::RASTER_RGB_Back_Color, false, 0, DomainKind::None),
    settingDescriptor(SettingKey::Device_ID, false, 0, DomainKind::Devices, 0, 3),
    settingDescriptor(SettingKey::Paper_Kind, false, 0, DomainKind::Position),
    settingDescriptor(SettingKey::ClipID, false, 0, DomainKind::MediaId),
    settingDescriptor(SettingKey::CartrigeOpt, false, 0, DomainKind::None),
    settingDescriptor(SettingKey::PaperHeadEdge, false, 0, DomainKind::Range, 0, 1),
    settingWithRows(SettingKey::DryScan, false, 0, tables::OptionTable::DryScan),
    settingWithRows(SettingKey::DryPage, false, 0, tables::OptionTable::DryPage),
    settingWithRows(SettingKey::SaftyLead, false, 0, tables::OptionTable::LeadMargin),
    settingWithRows(SettingKey::CutSpeed, false, 0, tables::OptionTable::CutSpeed),
    settingWithRows(SettingKey::ColorMatch, true, 1, tables::OptionTable::ColourMatch),
    settingWithRows(SettingKey::BrightColor, true, 2, tables::OptionTable::Brightness),
    settingWithRows(SettingKey::BrightCAD, true, 2, tables::OptionTable::Brightness),
    settingWithRows(SettingKey::BrightMono, true, 2, tables::OptionTable::Brightness),
    settingWithRows(SettingKey::BrightBkink, true, 2, tables::OptionTable::Brightness),
    settingDescriptor(SettingKey::StrongColor, true, 0, DomainKind::Range, 0, 1),
    settingDescriptor(SettingKey::StrongCAD, true, 0, DomainKind::Range, 0, 1),
    settingDescriptor(SettingKey::PriorityPicture, false, 0, DomainKind::Position),
    settingDescriptor(SettingKey::PrintQuality, true, 1, DomainKind::Range, 0, 2),
    settingDescriptor(SettingKey::ColorMode, false, 0, DomainKind::Range, 0, 1),
    settingWithValues(SettingKey::ClipOptMode, true, 2, {2, 4, 4, 4}),
    settingWithValues(SettingKey::ClipPrintMethod, true, 2, {1, 2, 4, 4}),
    settingWithValues(SettingKey::ClipRes, true, 2, {1, 2, 4, 8}),
    settingDescriptor(SettingKey::SelectedColor, true, 1, DomainKind::Range, 0, 1),
    settingDescriptor(SettingKey::SelectedMono, true, 1, DomainKind::Range, 0, 1),
    settingDescriptor(SettingKey::PrintQuaDefault, false, 0, DomainKind::Range, 0, 2),
    settingDescriptor(SettingKey::PrintEco, true, 0, DomainKind::Range, 0, 1),
    settingWithRows(SettingKey::Profile, true, 0, tables::OptionTable::CadProfile),
    settingDescriptor(SettingKey::BoxMode, true, 0, DomainKind::Range, 0, 2),
    settingDescriptor(SettingKey::BoxID, true, 0, DomainKind::Range, 1, 9),
    settingDescriptor(SettingKey::SavePrint, true, 0, DomainKind::Range, 0, 1),
}};

[[nodiscard]] constexpr const SettingDescriptor& descriptorOf(SettingKey key) {
  return kSettingDescriptors[static_cast<std::size_t>(key)];
}

// True when the value lies in the key's domain (a row: inside its table).
// Positions and media ids take any value the pages may store.
[[nodiscard]] bool inSettingDomain(SettingKey key, long value);

// The keys the driver reads, in the order it reads them.
inline constexpr std::array<SettingKey, 26> kDriverLoadOrder{
    SettingKey::Device_ID,    SettingKey::Paper_Kind,    SettingKey::ClipID,
    SettingKey::ClipOptMode,  SettingKey::PrintQuality,  SettingKey::ClipPrintMethod,
    SettingKey::ClipRes,      SettingKey::SelectedColor, SettingKey::SelectedMono,
    SettingKey::StrongColor,  SettingKey::PrintEco,      SettingKey::Profile,
    SettingKey::StrongCAD,    SettingKey::ColorMatch,    SettingKey::BrightColor,
    SettingKey::BrightCAD,    SettingKey::BrightMono,    SettingKey::BrightBkink,
    SettingKey::BoxMode,      SettingKey::BoxID,         SettingKey::SavePrint,
    SettingKey::PaperHeadEdge, SettingKey::DryScan,      SettingKey::DryPage,
    SettingKey::SaftyLead,    SettingKey::CutSpeed};

// The driver's copy of the settings: one value per key, zero when the module
// is loaded, shared by every device of the process (the last load wins).
// Only the settings loader writes them, except that the job's colour-table
// preparation replaces ClipPrintMethod and ClipRes by the matching quality
// pair. Keys the driver does not read stay 0.
struct DriverSettingsValues {
  long values[kSettingKeyCount] = {};

  [[nodiscard]] long operator[](SettingKey key) const noexcept {
    return values[static_cast<std::size_t>(key)];
  }
  long& operator[](SettingKey key) noexcept { return values[static_cast<std::size_t>(key)]; }
};
extern DriverSettingsValues DriverSettings;

// Names of the capability and configuration items the loader reads.
inline constexpr char16_t kItemOptionalHpgl2Cmds[] = u"Optional_HPGL2_Cmds_Supported";
inline constexpr char16_t kItemOptionalRtlCmds[] = u"Optional_RTL_Cmds_Supported";
inline constexpr char16_t kItemOldHpgl2Printer[] = u"Old_HPGL2_Printer";
inline constexpr char16_t kItemGammaCorrection[] = u"Gamma_Correction";
inline constexpr char16_t kItemFillMode[] = u"Fill_Mode";
inline constexpr char16_t kItemLineMode[] = u"Line_Mode";
inline constexpr char16_t kItemEmulation[] = u"Emulation";

// ---- reading the host's custom items (the driver and the settings pages) -------
// The item of that name in a part; null when the part or the item is missing.
[[nodiscard]] const HT_Custom_Config_Item* findItem(const HT_Custom_Items_Part* part,
                                                    const char16_t* name);
// The host's long is 32 bits wide; a value is kept as that long holds it.
// False (value untouched) when the item is missing or its data is no long.
[[nodiscard]] bool longOf(const HT_Custom_Config_Item* item, std::int32_t& value);

}  // namespace zv
