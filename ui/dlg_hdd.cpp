// The output method dialog: print the job, or save it in one of the
// printer's nine boxes under a fixed placeholder name.
#include <cstdint>

#include "zv/build.h"
#include "zv/control_ids.h"
#include "zv/tables.h"
#include "zv/texts.h"
#include "zv/ui/basic_dialogs.h"
#include "zv/ui/settings.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"
#include "zvwin/format.h"

namespace {

using zv::ui::gSettings;

using namespace zv::res::output_method;

// The controls that only box saving uses.
constexpr int kBoxControls[] = {kBoxNumberLabel, kBoxRangeText, kDataNameLabel,
                                kDataNameEdit,   kDataNameText, kBoxCombo};
constexpr int kBoxCount = 9;

// The dialog never learns the drawing's name: it shows the build's placeholder.
const char16_t* dataNameOf() {
  return zv::texts::WideTerminated(zv::ThisBuild().index, zv::tables::TextGroup::Message,
                                   static_cast<int>(zv::tables::Message::CurrentDrawingName));
}

void setChecked(CWnd& dialog, int id, bool checked) {
  dialog.CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED);
}

CComboBox* boxCombo(CWnd& dialog) { return static_cast<CComboBox*>(dialog.GetDlgItem(kBoxCombo)); }

}  // namespace

BEGIN_MESSAGE_MAP(CHdd, CDialog)
ON_BN_CLICKED(zv::res::kRestoreDefaultsButton, OnBnClickedRestoreDefaults)
ON_BN_CLICKED(kPrintRadio, OnBnClickedPrint)
ON_BN_CLICKED(kSaveToBoxRadio, OnBnClickedSaveToBox)
ON_BN_CLICKED(kSavePrintCheck, OnBnClickedSavePrint)
ON_BN_CLICKED(zv::res::kHelpButton, OnBnClickedHelp)
ON_CBN_EDITCHANGE(kBoxCombo, OnCbnEditchangeBoxId)
ON_CBN_SELCHANGE(kBoxCombo, OnCbnSelchangeBoxId)
ON_CBN_EDITUPDATE(kBoxCombo, OnCbnEditupdateBoxId)
END_MESSAGE_MAP()

CHdd::CHdd(CWnd* parent) : CDialog(zv::res::kOutputMethodTemplate, parent) {}

INT_PTR CHdd::DoModal() { return CDialog::DoModal(); }

void CHdd::DoDataExchange(CDataExchange*) {}

// The radio buttons are not automatic: the dialog checks them itself.
void CHdd::showMethod(bool saveToBox) {
  setChecked(*this, kPrintRadio, !saveToBox);
  setChecked(*this, kSaveToBoxRadio, saveToBox);
  for (int id : kBoxControls)
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(saveToBox ? TRUE : FALSE);
}

BOOL CHdd::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CComboBox* combo = boxCombo(*this)) {
    combo->EnableWindow(TRUE);
    combo->ResetContent();
    for (int box = 1; box <= kBoxCount; ++box) combo->AddString(zvwin::FormatW(u"%d", box).c_str());
    // A stored box outside 1..9 shows no entry.
    const std::int32_t box = gSettings.boxIdEdit;
    combo->SetCurSel(box >= 1 && box <= kBoxCount ? box - 1 : -1);
  }
  SetDlgItemText(kDataNameEdit, dataNameOf());
  SetDlgItemText(kDataNameText, dataNameOf());

  const std::int32_t mode = gSettings.boxModeEdit;
  if (mode > 1) {
    showMethod(true);
  } else {
    // 1 is no method the dialog offers: neither button is checked.
    showMethod(false);
    setChecked(*this, kPrintRadio, mode == 0);
  }
  setChecked(*this, kSavePrintCheck, gSettings.savePrintEdit != 0);
  UpdateData(FALSE);
  return TRUE;
}

void CHdd::OnBnClickedPrint() {
  showMethod(false);
  gSettings.boxModeEdit = 0;
  UpdateData(TRUE);
}

void CHdd::OnBnClickedSaveToBox() {
  showMethod(true);
  gSettings.boxModeEdit = 2;
  UpdateData(TRUE);
}

void CHdd::OnBnClickedSavePrint() {
  std::int32_t& value = gSettings.savePrintEdit;
  value = value == 0 ? 1 : 0;
  setChecked(*this, kSavePrintCheck, value != 0);
  UpdateData(TRUE);
}

void CHdd::OnCbnSelchangeBoxId() {
  CComboBox* combo = boxCombo(*this);
  const int selection = combo != nullptr ? combo->GetCurSel() : -1;
  if (selection >= 0) gSettings.boxIdEdit = selection + 1;
  UpdateData(TRUE);
}

void CHdd::OnBnClickedRestoreDefaults() {
  gSettings.boxIdEdit = 1;
  gSettings.savePrintEdit = 0;
  gSettings.boxModeEdit = 0;
  if (CWnd* print = GetDlgItem(kPrintRadio)) print->SetFocus();
  showMethod(false);
  setChecked(*this, kSavePrintCheck, false);
  if (CComboBox* combo = boxCombo(*this)) combo->SetCurSel(0);
  SetDlgItemText(kDataNameEdit, dataNameOf());
  UpdateData(TRUE);
}

void CHdd::OnBnClickedHelp() { zv::ui::showSheetHelp(*this); }

// The values are already in the block: OK only ends the dialog.
void CHdd::OnOK() { EndDialog(IDOK); }
void CHdd::OnCancel() { CDialog::OnCancel(); }

void CHdd::OnCbnEditchangeBoxId() { UpdateData(TRUE); }
void CHdd::OnCbnEditupdateBoxId() { UpdateData(TRUE); }
