#pragma once
// The basic settings page, first page of the custom-properties sheet.

#include <afxdlgs.h>

class CPropSetting : public CPropertyPage {
  DECLARE_DYNCREATE(CPropSetting)

 public:
  CPropSetting();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

 protected:
  DECLARE_MESSAGE_MAP()
};

namespace zv::ui {

// Asked when the basic page initialises: true when the page cannot work
// (its media database is unusable) and must end the sheet. Null: it can.
using BasicPageCheck = bool (*)();
BasicPageCheck SetBasicPageCheck(BasicPageCheck check);

}  // namespace zv::ui
