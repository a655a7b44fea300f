// The settings loader and the write-back into the kept configuration items.
//
// The definition comes from the host and is read as outside input: a missing
// part reads as a missing item, and an item whose data is missing or not a
// long counts as missing too.
#include <memory>

#include "zv/ui/settings.h"
#include "zv/ui_resources.h"

namespace zv::ui {

SettingsBlock gSettings;

namespace {

// "P0".."P3", exactly; any other name is source 0.
std::int32_t mediaSourceCodeOf(const HT_String& name) {
  static constexpr const char16_t* kSources[] = {u"P0", u"P1", u"P2", u"P3"};
  for (std::int32_t i = 0; i < 4; ++i)
    if (name.str() == kSources[i]) return i;
  return 0;
}

}  // namespace

void loadSettings(HT_Plotter_Definition* definition) {
  SettingsBlock& s = gSettings;
  s.MediaSourceCode = 0;
  s.keptDefinition.reset(definition);
  for (auto& item : s.keptItems) item.reset();

  const HT_Plotter_Capabilities* caps = definition ? definition->get_plotter_capabilities() : nullptr;
  const HT_Plotter_Configuration* config =
      definition ? definition->get_plotter_configuration() : nullptr;
  const HT_Custom_Capabilities* declared = caps ? caps->get_custom_capabilities() : nullptr;
  const HT_Custom_Configurations* custom = config ? config->get_custom_configuration() : nullptr;

  if (const HT_Media_Configuration* media = config ? config->get_media_configuration() : nullptr)
    s.MediaSourceCode = mediaSourceCodeOf(media->source_name());
  const HT_ResColorMem_Configuration* rcm =
      config ? config->get_res_color_mem_configuration() : nullptr;
  s.colorCapability = rcm ? rcm->get_entry().output_kind : 0;
  s.configuredResolution = rcm ? rcm->get_entry().x_res : 0.0f;

  for (std::size_t slot = 0; slot < kLoadOrder.size(); ++slot) {
    const SettingKey key = kLoadOrder[slot];
    const char16_t* name = settingName(key);
    HT_Custom_Config_Item* item = custom ? custom->get_item_list().find(name) : nullptr;
    s.keptItems[slot].reset(item);
    // A declared key takes its item's value; a declared key without a usable
    // item, like an undeclared one, starts from the pages' own default.
    std::int32_t value = 0;
    const bool fromItem = findItem(declared, name) != nullptr && longOf(item, value);
    s[key] = fromItem ? value : uiDefault(key);

    // A stored cartridge value that differs from the configuration's colour
    // capability means the configuration changed colour since the last
    // save: the colour mode follows it. A cartridge value that no item
    // stored says nothing about a change.
    if (key == SettingKey::CartrigeOpt && fromItem && s[key] != s.colorCapability)
      s[SettingKey::ColorMode] = s.colorCapability > 0 ? 1 : 0;
  }
}

bool writeBackSettings(std::span<const SettingKey> keys) {
  bool all = true;
  for (SettingKey key : keys) {
    HT_Custom_Config_Item* item = gSettings.keptItem(key);
    if (!item) continue;
    const std::int32_t value =
        key == SettingKey::CartrigeOpt ? gSettings.colorCapability : gSettings[key];
    // The item takes its own copy; ours goes as soon as it has.
    std::unique_ptr<HT_Std_Long_Custom_Data> data(new HT_Std_Long_Custom_Data(value));
    if (!data || !item->set_data(data.get())) all = false;
  }
  return all;
}

}  // namespace zv::ui

BEGIN_MESSAGE_MAP(CDlgCustomSettings, CDialog)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgCustomSettings::CDlgCustomSettings(HT_Smart_Pointer<HT_Plotter_Definition> definition,
                                       CWnd* parent)
    : CDialog(zv::res::kLoaderTemplate, parent) {
  zv::ui::loadSettings(definition.get());
}

BOOL CDlgCustomSettings::Create(LPCWSTR, LPCWSTR, DWORD, const RECT&, CWnd* parent, UINT,
                                CCreateContext*) {
  return CDialog::Create(zv::res::kLoaderTemplate, parent);
}

BOOL CDlgCustomSettings::Create(UINT templateId, CWnd* parent) {
  return CDialog::Create(templateId, parent);
}

BOOL CDlgCustomSettings::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

void CDlgCustomSettings::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CDlgCustomSettings::OnOK() {
  // As the sheet's OK: nothing is written when the exchange fails.
  if (!UpdateData(TRUE)) return;
  (void)zv::ui::writeBackSettings(zv::ui::kLoaderWriteOrder);
  EndDialog(IDOK);
}

BOOL CDlgCustomSettings::OnHelpInfo(HELPINFO*) {
  // Help comes from the sheet's own Help button.
  return TRUE;
}
