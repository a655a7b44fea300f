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

int g_first_show = 0;

namespace {

using zv::SettingKey;
using zv::ui::ComboOf;
using zv::ui::EnableControl;
using zv::ui::g_settings;

using namespace zv::res::basic;

constexpr int kBrightnessControls[] = {kBrightnessSlider, kBrightnessLabel, kDarkerText,
                                       kBrighterText,     kDarkerIcon,      kBrighterIcon};
constexpr int kMiddleBrightness = 2;

std::int32_t& Key(SettingKey key) { return g_settings[key]; }
bool Colour() { return g_settings.colorCapability >= 1; }

// The brightness and emphasis values the current colour mode edits.
std::int32_t& BrightnessOfMode() {
  if (Colour())
    return Key(Key(SettingKey::SelectedColor) != 0 ? SettingKey::BrightCAD : SettingKey::BrightColor);
  return Key(Key(SettingKey::SelectedMono) != 0 ? SettingKey::BrightMono : SettingKey::BrightBkink);
}
std::int32_t& EmphasisOfMode() {
  return Key(Key(SettingKey::SelectedColor) != 0 ? SettingKey::StrongCAD : SettingKey::StrongColor);
}

std::int32_t ItemValue(CComboBox* combo, int index) {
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
  DDX_Control(pDX, kBrightnessSlider, m_slider);
}

namespace {

// Sets `value` to `wanted` and selects it in the combo; a value the list
// lacks becomes `fallback`, or entry 0 when the list lacks that too. An empty
// list selects nothing, leaves the value as it was and is disabled. True
// when an entry is selected.
bool Choose(CWnd& page, int id, std::int32_t& value, std::int32_t wanted, int fallback) {
  CComboBox* combo = ComboOf(page, id);
  const int count = combo ? combo->GetCount() : 0;
  if (count <= 0) {
    EnableControl(page, id, false);
    return false;
  }
  value = wanted >= 0 && wanted < count ? wanted : fallback >= 0 && fallback < count ? fallback : 0;
  combo->SetCurSel(value);
  return true;
}

}  // namespace

bool CPropSetting::qualityStep(QualityRule rule) {
  zv::ui::g_ui_quality.clear();
  const int built = zv::ui::FillQualityList(*this, m_errorText);
  if (built == 0) return false;
  if (built > 0) {
    std::int32_t& quality = Key(SettingKey::PrintQuality);
    const std::int32_t qualityDefault = Key(SettingKey::PrintQuaDefault);
    const bool toDefault = rule == QualityRule::Default || g_settings.qualityNotFound == 1;
    if (Choose(*this, kQualityCombo, quality, toDefault ? qualityDefault : quality, qualityDefault)) {
      const zv::tables::QualityPair pair = zv::ui::g_ui_quality.offered(quality);
      Key(SettingKey::ClipPrintMethod) = pair.printMethod;
      Key(SettingKey::ClipRes) = pair.resolutionEntry;
    }
  }
  return true;
}

bool CPropSetting::colourModeStep(std::int32_t wanted) {
  const int built = zv::ui::FillColorModeList(*this, m_errorText);
  if (built == 0) return false;
  if (built > 0) {
    std::int32_t& mode = Key(SettingKey::ColorMode);
    if (wanted == kFoundOrFirst) wanted = g_settings.colorModeNotFound == 1 ? 0 : mode;
    if (Choose(*this, kColourModeCombo, mode, wanted, 0)) {
      const std::int32_t data = ItemValue(ComboOf(*this, kColourModeCombo), mode);
      Key(Colour() ? SettingKey::SelectedColor : SettingKey::SelectedMono) = data;
    } else {
      EnableControl(*this, kColourModeLabel, false);
    }
  }
  return true;
}

void CPropSetting::colourMatchControls() {
  CComboBox* combo = ComboOf(*this, kColourMatchCombo);
  if (!combo) return;
  const bool offered = Colour() && Key(SettingKey::SelectedColor) == 0;
  EnableControl(*this, kColourMatchCombo, offered);
  EnableControl(*this, kColourMatchLabel, offered);
  if (!offered) {
    combo->ResetContent();
    return;
  }
  // A stored row outside the table shows no entry and stays as stored.
  zv::ui::FillOptionCombo(*combo, zv::tables::OptionTable::ColourMatch, Key(SettingKey::ColorMatch));
}

void CPropSetting::brightnessControls(bool enable, int position) {
  if (m_slider.GetSafeHwnd()) {
    m_slider.SetRange(0, 4, TRUE);
    m_slider.SetTicFreq(1);
    m_slider.SetPageSize(1);
    // The slider shows a stored value outside its range at the nearest end;
    // the value itself changes only when the user moves it.
    m_slider.SetPos(position);
  }
  for (int id : kBrightnessControls) EnableControl(*this, id, enable);
}

void CPropSetting::refresh(bool initial) {
  colourMatchControls();

  if (g_settings.colorCapability == -2) {
    if (initial) brightnessControls(false, kMiddleBrightness);
    for (int id : kBrightnessControls) EnableControl(*this, id, false);
  } else {
    brightnessControls(true, BrightnessOfMode());
  }

  auto* emphasis = static_cast<CButton*>(GetDlgItem(kEmphasisCheck));
  if (!Colour()) {
    if (emphasis) emphasis->SetCheck(BST_UNCHECKED);
    EnableControl(*this, kEmphasisCheck, false);
  } else {
    EnableControl(*this, kEmphasisCheck, true);
    if (emphasis) emphasis->SetCheck(EmphasisOfMode() != 0 ? BST_CHECKED : BST_UNCHECKED);
  }

  if (m_noPaper) {
    // Without a paper there is no print mode to ask; economy stays as stored.
    EnableControl(*this, kEconomyCheck, false);
  } else {
    (void)zv::ui::UpdateEconomyCheck(*this, m_errorText);
  }
  zv::ui::UpdateCompatButton(*this);
}

void CPropSetting::noPaper() {
  m_noPaper = true;
  for (int id : {kPaperCombo, kPriorityCombo, kQualityCombo, kColourModeCombo}) {
    if (CComboBox* combo = ComboOf(*this, id)) combo->ResetContent();
    EnableControl(*this, id, false);
  }
  for (int id : {kPaperLabel, kPriorityLabel, kQualityLabel, kColourModeLabel})
    EnableControl(*this, id, false);
}

BOOL CPropSetting::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  zv::ui::g_ui_quality.clear();
  m_errorText = zv::ui::DriverMissingText();
  m_noPaper = false;
  zv::ui::g_lists_failed = false;

  g_settings.paperNotFound = 1;
  const int media = zv::ui::FillPaperTypeList(*this, m_errorText);
  if (zv::ui::g_lists_failed) return FALSE;
  CComboBox* paper = ComboOf(*this, kPaperCombo);
  if (!paper || paper->GetCount() <= 0) {
    // No paper to offer is not a missing driver: the page stays, the paper
    // values stay as they were.
    noPaper();
    refresh(true);
    g_first_show = 1;
    UpdateData(FALSE);
    return TRUE;
  }
  if (media == 0) return FALSE;
  std::int32_t& paperKind = Key(SettingKey::Paper_Kind);
  if (Choose(*this, kPaperCombo, paperKind, g_settings.paperNotFound == 1 ? 0 : paperKind, 0))
    Key(SettingKey::ClipID) = ItemValue(paper, paperKind);

  g_settings.priorityNotFound = 1;
  if (zv::ui::FillPriorityList(*this, m_errorText) == 0) return FALSE;
  std::int32_t& priority = Key(SettingKey::PriorityPicture);
  if (Choose(*this, kPriorityCombo, priority, g_settings.priorityNotFound == 1 ? 0 : priority,
             g_settings.priorityDefault))
    Key(SettingKey::ClipOptMode) = ItemValue(ComboOf(*this, kPriorityCombo), priority);
  else
    EnableControl(*this, kPriorityLabel, false);

  g_settings.qualityNotFound = 1;
  if (!qualityStep(QualityRule::KeepFound)) return FALSE;
  g_settings.colorModeNotFound = 1;
  if (!colourModeStep(kFoundOrFirst)) return FALSE;
  refresh(true);

  g_first_show = 1;
  UpdateData(FALSE);
  return TRUE;
}

BOOL CPropSetting::OnSetActive() {
  g_pending_mnemonic = 0;
  g_active_page = 1;
  if (g_first_show == 1) SetTimer(kFirstShowTimer, kFirstShowDelay, nullptr);
  return CPropertyPage::OnSetActive();
}

void CPropSetting::OnTimer(UINT_PTR id) {
  if (id == kFirstShowTimer) {
    KillTimer(kFirstShowTimer);
    if (CWnd* paper = GetDlgItem(kPaperCombo)) paper->SetFocus();
    g_first_show = 0;
  }
  CPropertyPage::OnTimer(id);
}

void CPropSetting::OnCbnSelchangePaperType() {
  CComboBox* paper = ComboOf(*this, kPaperCombo);
  const int selection = paper ? paper->GetCurSel() : -1;
  if (m_noPaper || selection < 0) return;
  Key(SettingKey::Paper_Kind) = selection;
  // The detail values go back to the printer's own settings for the new paper.
  for (SettingKey key : {SettingKey::PaperHeadEdge, SettingKey::DryScan, SettingKey::DryPage,
                         SettingKey::SaftyLead, SettingKey::CutSpeed})
    Key(key) = 0;
  Key(SettingKey::ClipID) = ItemValue(paper, selection);

  zv::ui::g_ui_quality.clear();
  m_errorText = zv::ui::DriverMissingText();
  if (zv::ui::FillPriorityList(*this, m_errorText) == 0) return;
  std::int32_t& priority = Key(SettingKey::PriorityPicture);
  if (Choose(*this, kPriorityCombo, priority, g_settings.priorityDefault, g_settings.priorityDefault))
    Key(SettingKey::ClipOptMode) = ItemValue(ComboOf(*this, kPriorityCombo), priority);

  if (!qualityStep(QualityRule::Default)) return;
  if (!colourModeStep(g_settings.colorCapability > 0 && g_settings.lineArtOffered == 1 ? 1 : 0))
    return;
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangePriority() {
  CComboBox* combo = ComboOf(*this, kPriorityCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  if (selection < 0) return;
  Key(SettingKey::PriorityPicture) = selection;
  std::int32_t mode = 0;
  if (selection == 1) {
    mode = Colour() ? 1 : 0;
  } else {
    const bool onlyLineArt = zv::ui::priorityCount == 1 && (zv::ui::priorityKinds & 0x1) != 0;
    mode = onlyLineArt && g_settings.colorCapability > 0 ? 1 : 0;
    Key(SettingKey::ColorMatch) = 1;
  }
  Key(SettingKey::ClipOptMode) = ItemValue(combo, selection);

  if (!qualityStep(QualityRule::Default)) return;
  if (!colourModeStep(mode)) return;
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangeQuality() {
  CComboBox* combo = ComboOf(*this, kQualityCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  if (selection < 0) return;
  Key(SettingKey::PrintQuality) = selection;
  const zv::tables::QualityPair pair = zv::ui::g_ui_quality.offered(selection);
  Key(SettingKey::ClipPrintMethod) = pair.printMethod;
  Key(SettingKey::ClipRes) = pair.resolutionEntry;
  g_settings.colorModeNotFound = 1;
  if (!colourModeStep(kFoundOrFirst)) return;
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangeColorMode() {
  CComboBox* combo = ComboOf(*this, kColourModeCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  if (selection < 0) return;
  Key(SettingKey::ColorMode) = selection;
  Key(Colour() ? SettingKey::SelectedColor : SettingKey::SelectedMono) = ItemValue(combo, selection);
  refresh();
  UpdateData(TRUE);
}

void CPropSetting::OnCbnSelchangeColorMatch() {
  CComboBox* combo = ComboOf(*this, kColourMatchCombo);
  const int selection = combo ? combo->GetCurSel() : -1;
  if (selection >= 0) Key(SettingKey::ColorMatch) = selection;
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedStrongColor() {
  if (g_settings.colorCapability > 0) {
    std::int32_t& emphasis = EmphasisOfMode();
    emphasis = emphasis == 0 ? 1 : 0;
    if (auto* check = static_cast<CButton*>(GetDlgItem(kEmphasisCheck)))
      check->SetCheck(emphasis != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedPrintEco() {
  std::int32_t& eco = Key(SettingKey::PrintEco);
  eco = eco == 0 ? 1 : 0;
  if (auto* check = static_cast<CButton*>(GetDlgItem(kEconomyCheck)))
    check->SetCheck(eco != 0 ? BST_CHECKED : BST_UNCHECKED);
  UpdateData(TRUE);
}

void CPropSetting::OnHScroll(UINT code, UINT position, CScrollBar* scrollBar) {
  const bool fromSlider = scrollBar == &m_slider;
  if (fromSlider && g_settings.colorCapability != -2) BrightnessOfMode() = m_slider.GetPos();
  if (fromSlider) UpdateData(TRUE);
  CPropertyPage::OnHScroll(code, position, scrollBar);
}

void CPropSetting::OnBnClickedRestoreDefaults() {
  zv::ui::g_ui_quality.clear();
  m_errorText = zv::ui::DriverMissingText();

  if (!m_noPaper) {
    CComboBox* paper = ComboOf(*this, kPaperCombo);
    std::int32_t& paperKind = Key(SettingKey::Paper_Kind);
    if (Choose(*this, kPaperCombo, paperKind, 0, 0))
      Key(SettingKey::ClipID) = ItemValue(paper, paperKind);

    if (zv::ui::FillPriorityList(*this, m_errorText) == 0) return;
    // Entry 1 where the paper offers two priorities, else the paper's default.
    std::int32_t& priority = Key(SettingKey::PriorityPicture);
    if (Choose(*this, kPriorityCombo, priority, 1, g_settings.priorityDefault))
      Key(SettingKey::ClipOptMode) = ItemValue(ComboOf(*this, kPriorityCombo), priority);

    if (!qualityStep(QualityRule::Default)) return;

    const int modes = zv::ui::FillColorModeList(*this, m_errorText);
    if (modes == 0) return;
    if (modes > 0) {
      std::int32_t& mode = Key(SettingKey::ColorMode);
      if (Choose(*this, kColourModeCombo, mode, Colour() ? 1 : 0, 0))
        Key(Colour() ? SettingKey::SelectedColor : SettingKey::SelectedMono) =
            ItemValue(ComboOf(*this, kColourModeCombo), mode);
    }
  }

  Key(SettingKey::ColorMatch) = 1;
  colourMatchControls();

  if (g_settings.colorCapability != -2) {
    for (SettingKey key : {SettingKey::BrightCAD, SettingKey::BrightColor, SettingKey::BrightMono,
                           SettingKey::BrightBkink})
      Key(key) = kMiddleBrightness;
    brightnessControls(true, kMiddleBrightness);
  } else {
    for (int id : kBrightnessControls) EnableControl(*this, id, false);
  }

  auto* emphasis = static_cast<CButton*>(GetDlgItem(kEmphasisCheck));
  if (emphasis) emphasis->SetCheck(BST_UNCHECKED);
  if (Colour()) {
    Key(SettingKey::StrongCAD) = 0;
    Key(SettingKey::StrongColor) = 0;
  }
  EnableControl(*this, kEmphasisCheck, Colour());

  auto* economy = static_cast<CButton*>(GetDlgItem(kEconomyCheck));
  Key(SettingKey::PrintEco) = 0;
  if (economy) economy->SetCheck(BST_UNCHECKED);
  EnableControl(*this, kEconomyCheck, false);
  if (!m_noPaper) (void)zv::ui::UpdateEconomyCheck(*this, m_errorText);
  Key(SettingKey::PrintEco) = 0;
  if (economy) economy->SetCheck(BST_UNCHECKED);
  zv::ui::UpdateCompatButton(*this);

  for (SettingKey key : {SettingKey::Profile, SettingKey::PaperHeadEdge, SettingKey::DryScan,
                         SettingKey::DryPage, SettingKey::SaftyLead, SettingKey::CutSpeed,
                         SettingKey::BoxMode, SettingKey::SavePrint})
    Key(key) = 0;
  Key(SettingKey::BoxID) = 1;

  if (CWnd* paper = GetDlgItem(kPaperCombo)) paper->SetFocus();
  UpdateData(FALSE);
}

// The three dialogs work on copies in the block, taken back only on IDOK.
void CPropSetting::OnBnClickedPaperDetail() {
  CDlgDetailSetting dialog(nullptr);
  constexpr SettingKey kDetailKeys[] = {SettingKey::PaperHeadEdge, SettingKey::DryScan,
                                        SettingKey::DryPage, SettingKey::SaftyLead,
                                        SettingKey::CutSpeed};
  std::int32_t* const copies[] = {&g_settings.detailPaperHeadEdge, &g_settings.detailDryScan,
                                  &g_settings.detailDryPage, &g_settings.detailSaftyLead,
                                  &g_settings.detailCutSpeed};
  for (std::size_t i = 0; i < std::size(kDetailKeys); ++i) *copies[i] = Key(kDetailKeys[i]);
  if (dialog.DoModal() != IDOK) return;
  const auto takeBack = [&] {
    for (std::size_t i = 0; i < std::size(kDetailKeys); ++i) Key(kDetailKeys[i]) = *copies[i];
  };
  takeBack();
  if (g_chosen_paper != Key(SettingKey::Paper_Kind)) {
    // The paper change puts the detail values back to the printer's own; the
    // ones chosen beside the new paper in the dialog win.
    CComboBox* paper = ComboOf(*this, kPaperCombo);
    if (paper != nullptr && paper->SetCurSel(g_chosen_paper) >= 0) {
      OnCbnSelchangePaperType();
      takeBack();
    }
  }
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedOutputMethod() {
  CHdd dialog(nullptr);
  g_settings.boxModeEdit = Key(SettingKey::BoxMode);
  g_settings.boxIdEdit = Key(SettingKey::BoxID);
  g_settings.savePrintEdit = Key(SettingKey::SavePrint);
  if (dialog.DoModal() != IDOK) return;
  Key(SettingKey::BoxMode) = g_settings.boxModeEdit;
  Key(SettingKey::BoxID) = g_settings.boxIdEdit;
  Key(SettingKey::SavePrint) = g_settings.savePrintEdit;
  UpdateData(TRUE);
}

void CPropSetting::OnBnClickedColorCompat() {
  Cprofile dialog(nullptr);
  g_settings.profileEdit = Key(SettingKey::Profile);
  if (dialog.DoModal() != IDOK) return;
  Key(SettingKey::Profile) = g_settings.profileEdit;
  UpdateData(TRUE);
}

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
