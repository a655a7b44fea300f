// The driver's settings loader: the capability and configuration items of
// the printer language, and the custom settings with the driver's defaults.
//
// The definition comes from the host and is read as outside input: a missing
// part reads as a missing item, and an item whose data is missing or of
// another kind than its key's counts as missing too.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "zv/hpgl2.h"
#include "zv/hpgl2_settings.h"
#include "zv/tables.h"

namespace zv {

DriverSettingsValues DriverSettings;

bool inSettingDomain(SettingKey key, long value) {
  const SettingDescriptor& d = descriptorOf(key);
  switch (d.domain) {
    case DomainKind::None:
    case DomainKind::Position:
    case DomainKind::MediaId:
      return true;
    case DomainKind::Range:
    case DomainKind::Devices:
      return value >= d.low && value <= d.high;
    case DomainKind::Values:
      for (long v : d.values)
        if (v == value) return true;
      return false;
    case DomainKind::Rows:
      return value >= 0 && value < tables::optionRowCount(d.rows);
  }
  return false;
}

const HT_Custom_Config_Item* findItem(const HT_Custom_Items_Part* part, const char16_t* name) {
  return part ? part->get_item_list().find(name) : nullptr;
}

bool longOf(const HT_Custom_Config_Item* item, std::int32_t& value) {
  const auto* data =
      item ? dynamic_cast<const HT_Std_Long_Custom_Data*>(item->get_data()) : nullptr;
  if (!data) return false;
  value = static_cast<std::int32_t>(data->get_value());
  return true;
}

}  // namespace zv

namespace {

bool doubleOf(const HT_Custom_Config_Item* item, double& value) {
  const auto* data =
      item ? dynamic_cast<const HT_Std_Double_Custom_Data*>(item->get_data()) : nullptr;
  if (!data) return false;
  value = data->get_value();
  return true;
}

// The gamma the device works with: at least 1, and a value that is no
// number at all (NaN, infinite) counts as 1, never reaching a later
// conversion to an integer.
float deviceGamma(double value) {
  if (!std::isfinite(value)) return 1.0f;
  const float gamma = value > FLT_MAX ? FLT_MAX : static_cast<float>(value);
  return gamma < 1.0f ? 1.0f : gamma;
}

}  // namespace

void HPGL2_Driver::load_device_settings() {
  using zv::DriverSettings;
  using zv::findItem;
  using zv::longOf;
  const HT_Plotter_Capabilities* caps =
      m_plotter_def ? m_plotter_def->get_plotter_capabilities() : nullptr;
  const HT_Plotter_Configuration* config =
      m_plotter_def ? m_plotter_def->get_plotter_configuration() : nullptr;
  const HT_Custom_Capabilities* customCaps = caps ? caps->get_custom_capabilities() : nullptr;
  const HT_Custom_Configurations* custom = config ? config->get_custom_configuration() : nullptr;

  // What the printer language allows: set on every load, 0 when missing.
  std::int32_t value = 0;
  m_hpgl2_cmds = longOf(findItem(customCaps, zv::kItemOptionalHpgl2Cmds), value) ? value : 0;
  m_rtl_cmds = longOf(findItem(customCaps, zv::kItemOptionalRtlCmds), value) ? value : 0;
  m_old_hpgl2 = longOf(findItem(customCaps, zv::kItemOldHpgl2Printer), value)
                    ? static_cast<std::uint8_t>(value & 0xff)
                    : 0;

  // The configuration's own items change a member only when present.
  double gamma = 0;
  if (doubleOf(findItem(custom, zv::kItemGammaCorrection), gamma)) m_gamma = deviceGamma(gamma);
  if (longOf(findItem(custom, zv::kItemFillMode), value)) m_fill_mode = value;
  if (longOf(findItem(custom, zv::kItemLineMode), value)) m_line_mode = value;
  if (longOf(findItem(custom, zv::kItemEmulation), value)) m_emulation = value;

  // The custom settings: the driver's default first, then the item. A key
  // with neither keeps what an earlier load stored.
  for (zv::SettingKey key : zv::kDriverLoadOrder) {
    const zv::SettingDescriptor& d = zv::descriptorOf(key);
    if (d.hasDriverDefault) DriverSettings[key] = d.driverDefault;
    if (longOf(findItem(custom, zv::settingName(key)), value)) DriverSettings[key] = value;
  }
}
