// The basic settings page. The lists hang on each other: a paper change
// rebuilds priority, quality and colour mode, a priority change quality and
// colour mode, a quality change the colour mode, and a colour-mode change
// refreshes the controls that depend on it.
//
// Stored values are outside input and a list may be shorter than a rule
// expects: no key ever takes the combo's "no entry" answer. A value that the
// list lacks falls back to the list's default entry, an empty list leaves
// its key as it was and its combo disabled.
#include "zv/ui/propsetting.h"

#include <cstdint>
#include <iterator>

#include "zv/control_ids.h"
#include "zv/tables.h"
#include "zv/ui/basic_dialogs.h"
#include "zv/ui/media_lists.h"
#include "zv/ui/settings.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"

// Set to 1 at the end of OnInitDialog. While it is 1, OnSetActive arms the timer, and OnTimer
// moves the focus to the paper combo and clears it, so the focus move happens once.
int g_first_show = 0;

namespace {

using zv::SettingKey;
using zv::ui::comboOf;
using zv::ui::enableControl;
using zv::ui::gSettings;

using namespace zv::res::basic;

// These controls are always enabled or disabled together.
constexpr int kBrightnessControls[] = {kBrightnessSlider, kBrightnessLabel, kDarkerText,
                                       kBrighterText,     kDarkerIcon,      kBrighterIcon};
// The middle of the slider's 0..4 range. Restore defaults and the first show on a capability of -2
// use it.
constexpr int kMiddleBrightness = 2;

std::int32_t& setting(SettingKey key) { return gSettings[key]; }
// Capabilities of 0, -2 or any other value below 1 count as monochrome.
bool isColour() { return gSettings.colorCapability >= 1; }

// The brightness and emphasis values the current colour mode edits.
std::int32_t& brightnessOfMode() {
  if (isColour())
    return setting(setting(SettingKey::SelectedColor) != 0 ? SettingKey::BrightCAD : SettingKey::BrightColor);
  return setting(setting(SettingKey::SelectedMono) != 0 ? SettingKey::BrightMono : SettingKey::BrightBkink);
}
// Does not check the capability. Its callers use it only on a colour configuration.
std::int32_t& emphasisOfMode() {
  return setting(setting(SettingKey::SelectedColor) != 0 ? SettingKey::StrongCAD : SettingKey::StrongColor);
}

// Reverses addEntry's cast. The index must be a valid entry, which the callers take from choose or
// from a non-negative GetCurSel.
std::int32_t itemValue(CComboBox* combo, int index) {
  return static_cast<std::int32_t>(static_cast<std::intptr_t>(combo->GetItemData(index)));
}

}  // namespace

IMPLEMENT_DYNCREATE(CPropSetting, CPropertyPage)

BEGIN_MESSAGE_MAP(CPropSetting, CPropertyPage)
ON_CBN_SELCHANGE(kPaperCombo, OnCbnSelchangePaperType)
ON_CBN_SELCHANGE(kPriorityCombo, OnCbnSelchangePriority)
ON_CBN_SELCHANGE(kQualityCombo, OnCbnSelchangeQuality)
ON_CBN_SELCHANGE(kColourModeCombo, OnCbnSelchangeColorMode)
ON_BN_CLICKED(kRestoreDefaultsButton, OnBnClickedRestoreDefaults)
ON_CBN_EDITCHANGE(kPaperCombo, OnCbnEditchangePaperType)
ON_CBN_EDITUPDATE(kPaperCombo, OnCbnEditupdatePaperType)
ON_CBN_EDITCHANGE(kPriorityCombo, OnCbnEditchangePriority)
ON_CBN_EDITUPDATE(kPriorityCombo, OnCbnEditupdatePriority)
ON_CBN_EDITCHANGE(kQualityCombo, OnCbnEditchangeQuality)
ON_CBN_EDITUPDATE(kQualityCombo, OnCbnEditupdateQuality)
ON_CBN_EDITCHANGE(kColourModeCombo, OnCbnEditchangeColorMode)
ON_CBN_EDITUPDATE(kColourModeCombo, OnCbnEditupdateColorMode)
ON_CBN_EDITCHANGE(kColourMatchCombo, OnCbnEditchangeColorMatch)
ON_CBN_EDITUPDATE(kColourMatchCombo, OnCbnEditupdateColorMatch)
ON_CBN_SELCHANGE(kColourMatchCombo, OnCbnSelchangeColorMatch)
ON_BN_CLICKED(kEmphasisCheck, OnBnClickedStrongColor)
ON_BN_CLICKED(kPaperDetailButton, OnBnClickedPaperDetail)
ON_BN_CLICKED(kEconomyCheck, OnBnClickedPrintEco)
ON_WM_HSCROLL()
ON_BN_CLICKED(kOutputMethodButton, OnBnClickedOutputMethod)
ON_BN_CLICKED(kCompatButton, OnBnClickedColorCompat)
ON_WM_TIMER()
END_MESSAGE_MAP()

CPropSetting::CPropSetting() : CPropertyPage(zv::res::kBasicPageTemplate) {}

void CPropSetting::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  // Binds m_slider to the slider control. brightnessControls still checks the handle before
  // touching it.
  DDX_Control(pDX, kBrightnessSlider, m_slider);
}

namespace {

// Sets `value` to `wanted` and selects it in the combo; a value the list
// lacks becomes `fallback`, or entry 0 when the list lacks that too. An empty
// list selects nothing, leaves the value as it was and is disabled. True
// when an entry is selected.
bool choose(CWnd& page, int id, std::int32_t& value, std::int32_t wanted, int fallback) {
  CComboBox* combo = comboOf(page, id);
  const int count = combo ? combo->GetCount() : 0;
  if (count <= 0) {
    enableControl(page, id, false);
    return false;
  }
  // For example, with count 3, wanted 5 and fallback 1 the value becomes 1. With fallback 4 it
  // becomes 0.
  value = wanted >= 0 && wanted < count ? wanted : fallback >= 0 && fallback < count ? fallback : 0;
  combo->SetCurSel(value);
  return true;
}

}  // namespace

bool CPropSetting::qualityStep(QualityRule rule) {
  // Cleared because the fill marks rows into this set and maps offered indexes from scratch.
  zv::ui::gUiQuality.clear();
  const int built = zv::ui::FillQualityList(*this, m_errorText);
  // Only a database failure stops the chain. A -1 (nothing offered) counts as success and leaves
  // PrintQuality as it was.
  if (built == 0) return false;
  if (built > 0) {
    std::int32_t& quality = setting(SettingKey::PrintQuality);
    const std::int32_t qualityDefault = setting(SettingKey::PrintQuaDefault);
    // The Default rule, or a stored quality the list lacks, selects the default entry. Otherwise
    // the stored index is kept and falls back to the default when it is out of range.
    const bool toDefault = rule == QualityRule::Default || gSettings.qualityNotFound == 1;
    if (choose(*this, kQualityCombo, quality, toDefault ? qualityDefault : quality, qualityDefault)) {
      const zv::tables::QualityPair pair = zv::ui::gUiQuality.offered(quality);
      setting(SettingKey::ClipPrintMethod) = pair.printMethod;
      setting(SettingKey::ClipRes) = pair.resolutionEntry;
    }
  }
  return true;
}

bool CPropSetting::colourModeStep(std::int32_t wanted) {
  const int built = zv::ui::FillColorModeList(*this, m_errorText);
  if (built == 0) return false;
  if (built > 0) {
    std::int32_t& mode = setting(SettingKey::ColorMode);
    // kFoundOrFirst becomes entry 0 when the fill did not find the stored mode, and the stored
    // index otherwise.
    if (wanted == kFoundOrFirst) wanted = gSettings.colorModeNotFound == 1 ? 0 : mode;
    if (choose(*this, kColourModeCombo, mode, wanted, 0)) {
      const std::int32_t data = itemValue(comboOf(*this, kColourModeCombo), mode);
      // SelectedColor or SelectedMono drives brightnessOfMode, emphasisOfMode and the
      // compatibility button.
      setting(isColour() ? SettingKey::SelectedColor : SettingKey::SelectedMono) = data;
    } else {
      enableControl(*this, kColourModeLabel, false);
    }
  }
  return true;
}

void CPropSetting::colourMatchControls() {
  CComboBox* combo = comboOf(*this, kColourMatchCombo);
  if (!combo) return;
  // Colour matching is offered only on a colour configuration with SelectedColor 0. Otherwise its
  // combo is emptied and disabled.
  const bool offered = isColour() && setting(SettingKey::SelectedColor) == 0;
  enableControl(*this, kColourMatchCombo, offered);
  enableControl(*this, kColourMatchLabel, offered);
  if (!offered) {
    combo->ResetContent();
    return;
  }
  // A stored row outside the table shows no entry and stays as stored.
  zv::ui::fillOptionCombo(*combo, zv::tables::OptionTable::ColourMatch, setting(SettingKey::ColorMatch));
}

void CPropSetting::brightnessControls(bool enable, int position) {
  if (m_slider.GetSafeHwnd()) {
    // The slider is fixed at 0..4 in steps of 1, with the middle at kMiddleBrightness.
    m_slider.SetRange(0, 4, TRUE);
    m_slider.SetTicFreq(1);
    m_slider.SetPageSize(1);
    // The slider shows a stored value outside its range at the nearest end;
    // the value itself changes only when the user moves it.
    m_slider.SetPos(position);
  }
  for (int id : kBrightnessControls) enableControl(*this, id, enable);
}

// Runs in this order: colour match, brightness, emphasis, economy and compatibility. Each one
// reads values that the list steps just stored.
void CPropSetting::refresh(bool initial) {
  colourMatchControls();

  if (gSettings.colorCapability == -2) {
    // Only the first refresh on a -2 capability moves the slider to the middle. Later refreshes
    // leave its position alone.
    if (initial) brightnessControls(false, kMiddleBrightness);
    for (int id : kBrightnessControls) enableControl(*this, id, false);
  } else {
    brightnessControls(true, brightnessOfMode());
  }

  auto* emphasis = static_cast<CButton*>(GetDlgItem(kEmphasisCheck));
  if (!isColour()) {
    if (emphasis) emphasis->SetCheck(BST_UNCHECKED);
    enableControl(*this, kEmphasisCheck, false);
  } else {
    enableControl(*this, kEmphasisCheck, true);
    if (emphasis) emphasis->SetCheck(emphasisOfMode() != 0 ? BST_CHECKED : BST_UNCHECKED);
  }

  if (m_noPaper) {
    // Without a paper there is no print mode to ask; economy stays as stored.
    enableControl(*this, kEconomyCheck, false);
  } else {
    (void)zv::ui::UpdateEconomyCheck(*this, m_errorText);
  }
  zv::ui::UpdateCompatButton(*this);
}

void CPropSetting::noPaper() {
  m_noPaper = true;
  for (int id : {kPaperCombo, kPriorityCombo, kQualityCombo, kColourModeCombo}) {
    if (CComboBox* combo = comboOf(*this, id)) combo->ResetContent();
    enableControl(*this, id, false);
  }
  for (int id : {kPaperLabel, kPriorityLabel, kQualityLabel, kColourModeLabel})
    enableControl(*this, id, false);
}

// The lists are built in dependency order: paper, priority, quality, then colour mode. Each
// NotFound flag is set to 1 before its fill, which clears it only when the stored value is
// present.
BOOL CPropSetting::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  zv::ui::gUiQuality.clear();
  // Built before any fill, because every fill shows this text when it fails.
  m_errorText = zv::ui::driverMissingText();
  m_noPaper = false;
  zv::ui::gListsFailed = false;

  gSettings.paperNotFound = 1;
  const int media = zv::ui::FillPaperTypeList(*this, m_errorText);
  // After a database failure the sheet has already been ended, so the page only reports FALSE.
  if (zv::ui::gListsFailed) return FALSE;
  CComboBox* paper = comboOf(*this, kPaperCombo);
  if (!paper || paper->GetCount() <= 0) {
    // No paper to offer is not a missing driver: the page stays, the paper
    // values stay as they were.
    noPaper();
    refresh(true);
    g_first_show = 1;
    UpdateData(FALSE);
    return TRUE;
  }
  // A zero here means the database counted no media or a per-media query ended the fill.
  if (media == 0) return FALSE;
  std::int32_t& paperKind = setting(SettingKey::Paper_Kind);
  // A paper the list lacks selects entry 0, and the clip id follows from that entry's item data.
  if (choose(*this, kPaperCombo, paperKind, gSettings.paperNotFound == 1 ? 0 : paperKind, 0))
    setting(SettingKey::ClipID) = itemValue(paper, paperKind);

  gSettings.priorityNotFound = 1;
  if (zv::ui::FillPriorityList(*this, m_errorText) == 0) return FALSE;
  std::int32_t& priority = setting(SettingKey::PriorityPicture);
  // An out-of-range stored priority falls back to the paper's default entry.
  if (choose(*this, kPriorityCombo, priority, gSettings.priorityNotFound == 1 ? 0 : priority,
             gSettings.priorityDefault))
    setting(SettingKey::ClipOptMode) = itemValue(comboOf(*this, kPriorityCombo), priority);
  else
    enableControl(*this, kPriorityLabel, false);

  gSettings.qualityNotFound = 1;
  if (!qualityStep(QualityRule::KeepFound)) return FALSE;
  gSettings.colorModeNotFound = 1;
  if (!colourModeStep(kFoundOrFirst)) return FALSE;
  refresh(true);

  g_first_show = 1;
  UpdateData(FALSE);
  return TRUE;
}

BOOL CPropSetting::OnSetActive() {
  g_pending_mnemonic = 0;
  g_active_page = 1;
  // The timer is armed only while g_first_show is still 1.
  if (g_first_show == 1) SetTimer(kFirstShowTimer, kFirstShowDelay, nullptr);
  return CPropertyPage::OnSetActive();
}

void CPropSetting::OnTimer(UINT_PTR id) {
  if (id == kFirstShowTimer) {
    // Killed first so the focus move runs once. Other timer ids pass straight to the base class.
    KillTimer(kFirstShowTimer);
    if (CWnd* paper = GetDlgItem(kPaperCombo)) paper->SetFocus();
    g_first_show = 0;
  }
  CPropertyPage::OnTimer(id);
}

void CPropSetting::OnCbnSelchangePaperType() {
  CComboBox* paper = comboOf(*this, kPaperCombo);
  const int selection = paper ? paper->GetCurSel() : -1;
  // Ignored when no paper is listed or nothing is selected.
  if (m_noPaper || selection < 0) return;
  setting(SettingKey::Paper_Kind) = selection;
  // The detail values go back to the printer's own settings for the new paper.
  for (SettingKey key : {SettingKey::PaperHeadEdge, SettingKey::DryScan, SettingKey::DryPage,
                         SettingKey::SaftyLead, SettingKey::CutSpeed})
    setting(key) = 0;
  setting(SettingKey::ClipID) = itemValue(paper, selection);

  zv::ui::gUiQuality.clear();
  // Rebuilt because the fills below show it on failure.
  m_errorText = zv::ui::driverMissingText();
  // A failed fill has already ended the sheet, so the rest of the chain is skipped.
  if (zv::ui::FillPriorityList(*this, m_errorText) == 0) return;
  std::int32_t& priority = setting(SettingKey::PriorityPicture);
  // A new paper always takes its default priority rather than the stored one.
  if (choose(*this, kPriorityCombo, priority, gSettings.priorityDefault, gSettings.priorityDefault))
    setting(SettingKey::ClipOptMode) = itemValue(comboOf(*this, kPriorityCombo), priority);

  if (!qualityStep(QualityRule::Default)) return;
  // For example, on a colour configuration whose paper offers line art, entry 1 is asked for.
  // choose falls back to entry 0 when only one entry exists.
  if (!colourModeStep(gSettings.colorCapability > 0 && gSettings.lineArtOffered == 1 ? 1 : 0))
    return;
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangePriority() {
  CComboBox* combo = comboOf(*this, kPriorityCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  if (selection < 0) return;
  setting(SettingKey::PriorityPicture) = selection;
  std::int32_t mode = 0;
  // Selection 1 asks for colour-mode entry 1 on colour and 0 on monochrome. Any other selection
  // asks for entry 1 only when line art is the sole offer on a colour configuration, and it also
  // resets ColorMatch to 1.
  if (selection == 1) {
    mode = isColour() ? 1 : 0;
  } else {
    const bool onlyLineArt = zv::ui::priorityCount == 1 && (zv::ui::priorityKinds & 0x1) != 0;
    mode = onlyLineArt && gSettings.colorCapability > 0 ? 1 : 0;
    setting(SettingKey::ColorMatch) = 1;
  }
  // The item data is the optimisation bit the entry stands for.
  setting(SettingKey::ClipOptMode) = itemValue(combo, selection);

  if (!qualityStep(QualityRule::Default)) return;
  if (!colourModeStep(mode)) return;
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangeQuality() {
  CComboBox* combo = comboOf(*this, kQualityCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  if (selection < 0) return;
  setting(SettingKey::PrintQuality) = selection;
  // The pair comes from the offered slot filled at the same combo index.
  const zv::tables::QualityPair pair = zv::ui::gUiQuality.offered(selection);
  setting(SettingKey::ClipPrintMethod) = pair.printMethod;
  setting(SettingKey::ClipRes) = pair.resolutionEntry;
  // Forces kFoundOrFirst to entry 0 unless the colour fill finds the stored mode.
  gSettings.colorModeNotFound = 1;
  if (!colourModeStep(kFoundOrFirst)) return;
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangeColorMode() {
  CComboBox* combo = comboOf(*this, kColourModeCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  if (selection < 0) return;
  setting(SettingKey::ColorMode) = selection;
  // Index and item data are stored together so the mode's dependents read a consistent pair.
  setting(isColour() ? SettingKey::SelectedColor : SettingKey::SelectedMono) = itemValue(combo, selection);
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangeColorMatch() {
  CComboBox* combo = comboOf(*this, kColourMatchCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  // A -1 selection leaves the stored row unchanged.
  if (selection >= 0) setting(SettingKey::ColorMatch) = selection;
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedStrongColor() {
  // On a non-colour configuration the click changes nothing but is still read back.
  if (gSettings.colorCapability > 0) {
    std::int32_t& emphasis = emphasisOfMode();
    emphasis = emphasis == 0 ? 1 : 0;
    if (auto* check = static_cast<CButton*>(GetDlgItem(kEmphasisCheck)))
      check->SetCheck(emphasis != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedPrintEco() {
  std::int32_t& eco = setting(SettingKey::PrintEco);
  eco = eco == 0 ? 1 : 0;
  if (auto* check = static_cast<CButton*>(GetDlgItem(kEconomyCheck)))
    check->SetCheck(eco != 0 ? BST_CHECKED : BST_UNCHECKED);
  UpdateData(TRUE);
}

void CPropSetting::OnHScroll(UINT code, UINT position, CScrollBar* scrollBar) {
  const bool fromSlider = scrollBar == &m_slider;
  // Only the page's own slider counts. On a -2 capability the position is not stored.
  if (fromSlider && gSettings.colorCapability != -2) brightnessOfMode() = m_slider.GetPos();
  if (fromSlider) UpdateData(TRUE);
  CPropertyPage::OnHScroll(code, position, scrollBar);
}

// Puts each list on its default entry: the first paper, priority 1, the default quality, and
// colour mode 1 on colour or 0 on monochrome. It then resets the remaining settings. With no
// paper, the list steps are skipped.
void CPropSetting::OnBnClickedRestoreDefaults() {
  zv::ui::gUiQuality.clear();
  m_errorText = zv::ui::driverMissingText();

  if (!m_noPaper) {
    CComboBox* paper = comboOf(*this, kPaperCombo);
    std::int32_t& paperKind = setting(SettingKey::Paper_Kind);
    if (choose(*this, kPaperCombo, paperKind, 0, 0))
      setting(SettingKey::ClipID) = itemValue(paper, paperKind);

    // A failed fill ends the sheet, so nothing else is reset.
    if (zv::ui::FillPriorityList(*this, m_errorText) == 0) return;
    // Entry 1 where the paper offers two priorities, else the paper's default.
    std::int32_t& priority = setting(SettingKey::PriorityPicture);
    if (choose(*this, kPriorityCombo, priority, 1, gSettings.priorityDefault))
      setting(SettingKey::ClipOptMode) = itemValue(comboOf(*this, kPriorityCombo), priority);

    if (!qualityStep(QualityRule::Default)) return;

    // Calls FillColorModeList directly, so the colour-mode choice ignores colorModeNotFound.
    const int modes = zv::ui::FillColorModeList(*this, m_errorText);
    if (modes == 0) return;
    if (modes > 0) {
      std::int32_t& mode = setting(SettingKey::ColorMode);
      if (choose(*this, kColourModeCombo, mode, isColour() ? 1 : 0, 0))
        setting(isColour() ? SettingKey::SelectedColor : SettingKey::SelectedMono) =
            itemValue(comboOf(*this, kColourModeCombo), mode);
    }
  }

  // ColorMatch is set to 1 even when no paper is listed.
  setting(SettingKey::ColorMatch) = 1;
  colourMatchControls();

  if (gSettings.colorCapability != -2) {
    for (SettingKey key : {SettingKey::BrightCAD, SettingKey::BrightColor, SettingKey::BrightMono,
                           SettingKey::BrightBkink})
      setting(key) = kMiddleBrightness;
    brightnessControls(true, kMiddleBrightness);
  } else {
    for (int id : kBrightnessControls) enableControl(*this, id, false);
  }

  auto* emphasis = static_cast<CButton*>(GetDlgItem(kEmphasisCheck));
  if (emphasis) emphasis->SetCheck(BST_UNCHECKED);
  if (isColour()) {
    setting(SettingKey::StrongCAD) = 0;
    setting(SettingKey::StrongColor) = 0;
  }
  enableControl(*this, kEmphasisCheck, isColour());

  auto* economy = static_cast<CButton*>(GetDlgItem(kEconomyCheck));
  // Economy ends off. UpdateEconomyCheck may enable the check when the new print mode offers
  // economy.
  setting(SettingKey::PrintEco) = 0;
  if (economy) economy->SetCheck(BST_UNCHECKED);
  enableControl(*this, kEconomyCheck, false);
  if (!m_noPaper) (void)zv::ui::UpdateEconomyCheck(*this, m_errorText);
  setting(SettingKey::PrintEco) = 0;
  if (economy) economy->SetCheck(BST_UNCHECKED);
  zv::ui::UpdateCompatButton(*this);

  // These keys return to 0, and BoxID to 1.
  for (SettingKey key : {SettingKey::Profile, SettingKey::PaperHeadEdge, SettingKey::DryScan,
                         SettingKey::DryPage, SettingKey::SaftyLead, SettingKey::CutSpeed,
                         SettingKey::BoxMode, SettingKey::SavePrint})
    setting(key) = 0;
  setting(SettingKey::BoxID) = 1;

  if (CWnd* paper = GetDlgItem(kPaperCombo)) paper->SetFocus();
  // Pushes the reset values into the controls through DoDataExchange.
  UpdateData(FALSE);
}

// The three dialogs work on copies in the block, taken back only on IDOK.
void CPropSetting::OnBnClickedPaperDetail() {
  CDlgDetailSetting dialog(nullptr);
  constexpr SettingKey kDetailKeys[] = {SettingKey::PaperHeadEdge, SettingKey::DryScan,
                                        SettingKey::DryPage, SettingKey::SaftyLead,
                                        SettingKey::CutSpeed};
  // The edited copies live in gSettings fields that the dialog works on.
  std::int32_t* const copies[] = {&gSettings.detailPaperHeadEdge, &gSettings.detailDryScan,
                                  &gSettings.detailDryPage, &gSettings.detailSaftyLead,
                                  &gSettings.detailCutSpeed};
  for (std::size_t i = 0; i < std::size(kDetailKeys); ++i) *copies[i] = setting(kDetailKeys[i]);
  if (dialog.DoModal() != IDOK) return;
  const auto takeBack = [&] {
    for (std::size_t i = 0; i < std::size(kDetailKeys); ++i) setting(kDetailKeys[i]) = *copies[i];
  };
  takeBack();
  if (g_chosen_paper != setting(SettingKey::Paper_Kind)) {
    // The paper change puts the detail values back to the printer's own; the
    // ones chosen beside the new paper in the dialog win.
    CComboBox* paper = comboOf(*this, kPaperCombo);
    // SetCurSel answers -1 for an index outside the list, and then the paper stays as it was.
    if (paper != nullptr && paper->SetCurSel(g_chosen_paper) >= 0) {
      OnCbnSelchangePaperType();
      // Needed again because the paper handler zeroes the detail keys.
      takeBack();
    }
  }
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedOutputMethod() {
  CHdd dialog(nullptr);
  // Same copy-then-take-back pattern for the output method keys.
  gSettings.boxModeEdit = setting(SettingKey::BoxMode);
  gSettings.boxIdEdit = setting(SettingKey::BoxID);
  gSettings.savePrintEdit = setting(SettingKey::SavePrint);
  if (dialog.DoModal() != IDOK) return;
  setting(SettingKey::BoxMode) = gSettings.boxModeEdit;
  setting(SettingKey::BoxID) = gSettings.boxIdEdit;
  setting(SettingKey::SavePrint) = gSettings.savePrintEdit;
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedColorCompat() {
  Cprofile dialog(nullptr);
  // The profile is taken back only on IDOK.
  gSettings.profileEdit = setting(SettingKey::Profile);
  if (dialog.DoModal() != IDOK) return;
  setting(SettingKey::Profile) = gSettings.profileEdit;
  UpdateData(TRUE);
}

// Typing in any of these combos only reads the controls back into the page.
void CPropSetting::OnCbnEditchangePaperType() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditupdatePaperType() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditchangePriority() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditupdatePriority() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditchangeQuality() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditupdateQuality() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditchangeColorMode() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditupdateColorMode() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditchangeColorMatch() { UpdateData(TRUE); }
void CPropSetting::OnCbnEditupdateColorMatch() { UpdateData(TRUE); }
