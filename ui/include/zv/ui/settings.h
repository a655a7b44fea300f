#pragma once
// The settings user interface's working copy of the custom settings (the
// settings block) and its loader.
//
// The loader takes every value from the plotter definition's configuration
// into the block and keeps, for every key, the configuration item that holds
// it; the pages and dialogs change only the block, and the sheet's OK writes
// it back into the kept items. Nothing reaches the host before that.
//
// Stored values are outside input: they are kept as they were read, whatever
// their domain; whoever uses one as a row or an index looks it up through a
// checked table access.

#include <afxwin.h>
#include <plotcfg.h>

#include <array>
#include <cstdint>
#include <span>

#include "zv/hpgl2_settings.h"

namespace zv::ui {

inline constexpr int kUiKeyCount = 30;

// The keys in the order the loader reads them (every key but the raster
// background colour).
inline constexpr std::array<SettingKey, kUiKeyCount> kLoadOrder{
    SettingKey::Device_ID,     SettingKey::Paper_Kind,    SettingKey::ClipID,
    SettingKey::PriorityPicture, SettingKey::ClipOptMode, SettingKey::PrintQuality,
    SettingKey::ClipPrintMethod, SettingKey::ClipRes,     SettingKey::PrintQuaDefault,
    SettingKey::ColorMode,     SettingKey::SelectedColor, SettingKey::CartrigeOpt,
    SettingKey::SelectedMono,  SettingKey::StrongColor,   SettingKey::PrintEco,
    SettingKey::Profile,       SettingKey::StrongCAD,     SettingKey::ColorMatch,
    SettingKey::BrightColor,   SettingKey::BrightCAD,     SettingKey::BrightMono,
    SettingKey::BrightBkink,   SettingKey::PaperHeadEdge, SettingKey::DryScan,
    SettingKey::DryPage,       SettingKey::SaftyLead,     SettingKey::CutSpeed,
    SettingKey::BoxMode,       SettingKey::BoxID,         SettingKey::SavePrint};

// The keys the sheet's OK writes back, in its order: every key but the
// model, which only the printer's installation decides.
inline constexpr std::array<SettingKey, kUiKeyCount - 1> kSheetWriteOrder{
    SettingKey::Paper_Kind,    SettingKey::ClipID,        SettingKey::PriorityPicture,
    SettingKey::ClipOptMode,   SettingKey::PrintQuality,  SettingKey::ClipPrintMethod,
    SettingKey::ClipRes,       SettingKey::PrintQuaDefault, SettingKey::ColorMode,
    SettingKey::SelectedColor, SettingKey::SelectedMono,  SettingKey::CartrigeOpt,
    SettingKey::ColorMatch,    SettingKey::StrongColor,   SettingKey::StrongCAD,
    SettingKey::BrightColor,   SettingKey::BrightCAD,     SettingKey::BrightMono,
    SettingKey::BrightBkink,   SettingKey::PrintEco,      SettingKey::Profile,
    SettingKey::PaperHeadEdge, SettingKey::DryScan,       SettingKey::DryPage,
    SettingKey::SaftyLead,     SettingKey::CutSpeed,      SettingKey::BoxMode,
    SettingKey::BoxID,         SettingKey::SavePrint};

// The keys the loader dialog's own OK writes back (the keys of the output
// method, the colour compatibility, economy printing, the cartridge and the
// model are left to the sheet).
inline constexpr std::array<SettingKey, 23> kLoaderWriteOrder{
    SettingKey::Paper_Kind,    SettingKey::ClipID,        SettingKey::PriorityPicture,
    SettingKey::ClipOptMode,   SettingKey::PrintQuality,  SettingKey::ClipPrintMethod,
    SettingKey::ClipRes,       SettingKey::PrintQuaDefault, SettingKey::ColorMode,
    SettingKey::SelectedColor, SettingKey::SelectedMono,  SettingKey::ColorMatch,
    SettingKey::StrongColor,   SettingKey::StrongCAD,     SettingKey::BrightColor,
    SettingKey::BrightCAD,     SettingKey::BrightMono,    SettingKey::BrightBkink,
    SettingKey::PaperHeadEdge, SettingKey::DryScan,       SettingKey::DryPage,
    SettingKey::SaftyLead,     SettingKey::CutSpeed};

// The value a key takes when the capabilities do not declare it, or declare
// it while the configuration holds no usable item for it. These are the
// pages' own starting values, not the driver's defaults.
struct UiDefaultEntry {
  SettingKey key;
  std::int32_t value;
};
inline constexpr std::array<UiDefaultEntry, 6> kUiDefaults{{{SettingKey::SelectedColor, 1},
                                                            {SettingKey::SelectedMono, 1},
                                                            {SettingKey::BrightColor, 2},
                                                            {SettingKey::BrightCAD, 2},
                                                            {SettingKey::BrightMono, 2},
                                                            {SettingKey::BrightBkink, 2}}};
[[nodiscard]] constexpr std::int32_t uiDefault(SettingKey key) {
  for (const UiDefaultEntry& e : kUiDefaults)
    if (e.key == key) return e.value;
  return 0;
}

// The position of a key in kLoadOrder, -1 for the raster background colour.
[[nodiscard]] constexpr int loadSlot(SettingKey key) {
  for (std::size_t i = 0; i < kLoadOrder.size(); ++i)
    if (kLoadOrder[i] == key) return static_cast<int>(i);
  return -1;
}

struct SettingsBlock {
  // Indexed by the key table; the raster background colour's place stays 0.
  std::array<std::int32_t, kSettingKeyCount> values{};
  // Colour value of the configuration's resolution/colour/memory entry:
  // above 0 colour, 0 or less monochrome, -2 also locks the colour controls.
  std::int32_t colorCapability = 0;
  float configuredResolution = 0;  // x resolution of the same entry, dpi
  std::int32_t MediaSourceCode = 0;  // 0..3 for the sources "P0".."P3"

  // The owning references: the definition and, in kLoadOrder, the item that
  // held each key (none when the configuration has no item of that name).
  HT_Smart_Pointer<HT_Plotter_Definition> keptDefinition;
  std::array<HT_Smart_Pointer<HT_Custom_Config_Item>, kUiKeyCount> keptItems;

  // Working copies while a dialog of the basic page is open.
  std::int32_t detailPaperHeadEdge = 0, detailDryScan = 0, detailDryPage = 0,
               detailSaftyLead = 0, detailCutSpeed = 0;
  std::int32_t boxModeEdit = 0, boxIdEdit = 0, savePrintEdit = 0;
  std::int32_t profileEdit = 0;
  // What the basic page's list builders found.
  std::int32_t paperNotFound = 0, priorityNotFound = 0, qualityNotFound = 0,
               colorModeNotFound = 0;
  std::int32_t priorityDefault = 0, lineArtOffered = 0;

  [[nodiscard]] std::int32_t operator[](SettingKey key) const noexcept {
    return values[static_cast<std::size_t>(key)];
  }
  std::int32_t& operator[](SettingKey key) noexcept { return values[static_cast<std::size_t>(key)]; }
  [[nodiscard]] HT_Custom_Config_Item* keptItem(SettingKey key) const noexcept {
    const int slot = loadSlot(key);
    return slot < 0 ? nullptr : keptItems[static_cast<std::size_t>(slot)].get();
  }
};

// The module's one settings block. Its references hold their host objects
// until the next load replaces them or the module is unloaded.
extern SettingsBlock gSettings;

// Loads the block from the definition (see CDlgCustomSettings).
void loadSettings(HT_Plotter_Definition* definition);

// Writes the block's values of `keys` into their kept items, a key without a
// kept item skipped; CartrigeOpt is written as the configuration's colour
// capability. True when every kept item of those keys took its value; a
// value that could not be handed over (the host's memory ran out) leaves
// that item as it was and the rest are still written.
[[nodiscard]] bool writeBackSettings(std::span<const SettingKey> keys);

}  // namespace zv::ui

// The settings loader. Its dialog (template 101) is never shown: the object
// exists for its constructor, which fills the settings block.
class CDlgCustomSettings : public CDialog {
 public:
  CDlgCustomSettings(HT_Smart_Pointer<HT_Plotter_Definition> definition, CWnd* parent);
  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
              UINT id, CCreateContext* context = nullptr) override;
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()
};
