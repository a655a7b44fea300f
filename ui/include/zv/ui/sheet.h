#pragma once
// The custom-properties sheet: the basic page and the support page under the
// sheet's own OK, Cancel and Help buttons, and the flags the sheet shares
// with the support page.

#include <afxdlgs.h>
#include <plotcfg.h>

#include "zv/ui/propsetting.h"
#include "zv/ui/support_page.h"

// 0 from the sheet's initialisation on; 1 once OK or Cancel ended it.
extern int g_sheet_closed;
// 1 while the basic page is active, 2 while the support page is.
extern int g_active_page;
// An Alt shortcut of the support page seen while the focus was outside the
// page: 0 none, 1 support information, 2 product manual.
extern int g_pending_mnemonic;
// The keyboard state of the last key examined.
extern BYTE g_key_state[256];
// The virtual keys of the support page's two mnemonic letters.
extern int g_mnemonic_key1;
extern int g_mnemonic_key2;

namespace zv::ui {

inline constexpr int kSheetOkButton = 2000;
inline constexpr int kSheetCancelButton = 2001;
inline constexpr int kSheetHelpButton = 2002;
inline constexpr char16_t kSheetHelpTopic[] = u"html/ZVT010000100";
// The code a page ends the sheet with when it cannot work at all.
inline constexpr int kSheetEndedByPage = 2;

// Opens the sheet's help topic in the build's help file over `window`: the
// sheet's own Help button and those of the basic page's dialogs.
void showSheetHelp(CWnd& window);

// True when the key is down in g_key_state (the last state read).
[[nodiscard]] bool keyDownInState(int virtualKey);

// Ends the sheet that holds `page` with kSheetEndedByPage. The sheet then
// closes as after Esc: its destruction writes the settings back.
void endSheetFromPage(CWnd& page);

// Loads the settings of `definition`, runs the sheet modally with `caption`
// (no parent, first page 0, no Apply button, a Help button) and answers how
// it ended. The settings loader's dialog gets `parent`.
INT_PTR runCustomSheet(HT_Plotter_Definition& definition, CWnd& parent, const char16_t* caption);

}  // namespace zv::ui

class CCustomsheet : public CPropertySheet {
  DECLARE_DYNAMIC(CCustomsheet)

 public:
  CCustomsheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  CCustomsheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CCustomsheet() override;

  BOOL PreTranslateMessage(MSG* msg) override;
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  CButton m_ok;
  CButton m_cancel;
  CButton m_help;
  CPropSupport m_support;
  CPropSetting m_basic;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSheetOk();
  afx_msg void OnSheetCancel();
  afx_msg void OnSheetHelp();
  afx_msg void OnDestroy();
  afx_msg void OnChildActivate();
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnActivateApp(BOOL active, DWORD thread);
  DECLARE_MESSAGE_MAP()

 private:
  void addPages();
  // UpdateData, then the write-back; false (nothing written) when the
  // exchange failed.
  [[nodiscard]] bool writeBack();
};
