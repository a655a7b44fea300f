// The basic settings page: template 102. Its lists and dialogs build on the
// settings block; what every page shares with the sheet is here.
#include "zv/ui/basic_page.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"

namespace {
zv::ui::BasicPageCheck g_page_check = nullptr;
}

IMPLEMENT_DYNCREATE(CPropSetting, CPropertyPage)

BEGIN_MESSAGE_MAP(CPropSetting, CPropertyPage)
END_MESSAGE_MAP()

CPropSetting::CPropSetting() : CPropertyPage(zv::res::kBasicPageTemplate) {}

BOOL CPropSetting::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // A page that cannot work ends the sheet; the sheet then saves as after Esc.
  if (g_page_check && g_page_check()) zv::ui::EndSheetFromPage(*this);
  return TRUE;
}

BOOL CPropSetting::OnSetActive() {
  g_pending_mnemonic = 0;
  g_active_page = 1;
  return CPropertyPage::OnSetActive();
}

namespace zv::ui {

BasicPageCheck SetBasicPageCheck(BasicPageCheck check) {
  const BasicPageCheck previous = g_page_check;
  g_page_check = check;
  return previous;
}

}  // namespace zv::ui
