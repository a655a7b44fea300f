// The colour compatibility dialog: which of the six CAD colour profiles the
// job's CAD colour table follows. The setting holds the profile's row.
#include <cstdint>

#include "zv/control_ids.h"
#include "zv/tables.h"
#include "zv/ui/basic_dialogs.h"
#include "zv/ui/media_lists.h"
#include "zv/ui/settings.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"

namespace {

using zv::tables::OptionTable;
using zv::ui::gSettings;

using zv::res::colour_compat::kProfileCombo;

CComboBox* profileCombo(CWnd& dialog) {
  return static_cast<CComboBox*>(dialog.GetDlgItem(kProfileCombo));
}

}  // namespace

BEGIN_MESSAGE_MAP(Cprofile, CDialog)
ON_BN_CLICKED(zv::res::kRestoreDefaultsButton, OnBnClickedRestoreDefaults)
ON_BN_CLICKED(zv::res::kHelpButton, OnBnClickedHelp)
END_MESSAGE_MAP()

Cprofile::Cprofile(CWnd* parent) : CDialog(zv::res::kColourCompatTemplate, parent) {}

INT_PTR Cprofile::DoModal() { return CDialog::DoModal(); }

void Cprofile::DoDataExchange(CDataExchange*) {}

BOOL Cprofile::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CComboBox* combo = profileCombo(*this)) {
    combo->EnableWindow(TRUE);
    // A stored profile outside the table shows no entry.
    zv::ui::fillOptionCombo(*combo, OptionTable::CadProfile, gSettings.profileEdit);
  }
  UpdateData(FALSE);
  return TRUE;
}

void Cprofile::OnOK() {
  // Without a selection the profile stays as it was, never the list's "none".
  CComboBox* combo = profileCombo(*this);
  const int selection = combo != nullptr ? combo->GetCurSel() : -1;
  if (selection >= 0) gSettings.profileEdit = selection;
  EndDialog(IDOK);
}

void Cprofile::OnCancel() { CDialog::OnCancel(); }

void Cprofile::OnBnClickedRestoreDefaults() {
  gSettings.profileEdit = 0;
  if (CComboBox* combo = profileCombo(*this)) combo->SetCurSel(0);
  UpdateData(TRUE);
}

void Cprofile::OnBnClickedHelp() { zv::ui::showSheetHelp(*this); }
