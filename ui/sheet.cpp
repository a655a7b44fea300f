// The custom-properties sheet and the runner the plug-in's definition calls.
#include <hcreg.h>

#include "zv/build.h"
#include "zv/texts.h"
#include "zv/ui/settings.h"
#include "zv/ui/sheet.h"
#include "zv/ui_resources.h"

int g_sheet_closed = 0;
int g_active_page = 0;
int g_pending_mnemonic = 0;
BYTE g_key_state[256] = {};
int g_mnemonic_key1 = 0;
int g_mnemonic_key2 = 0;

namespace {

// The plug-in module's own dialogs and bitmaps, in this build's language.
const zvwin::ResourceRegistration gUiResources(zv::res::UiResources(zv::ThisBuild().index));

const char16_t* messageText(zv::tables::Message row) {
  return zv::texts::WideTerminated(zv::ThisBuild().index, zv::tables::TextGroup::Message,
                             static_cast<int>(row));
}

}  // namespace

IMPLEMENT_DYNAMIC(CCustomsheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CCustomsheet, CPropertySheet)
ON_BN_CLICKED(zv::ui::kSheetOkButton, OnSheetOk)
ON_BN_CLICKED(zv::ui::kSheetCancelButton, OnSheetCancel)
ON_BN_CLICKED(zv::ui::kSheetHelpButton, OnSheetHelp)
ON_WM_DESTROY()
ON_WM_CHILDACTIVATE()
ON_WM_ACTIVATE()
ON_WM_ACTIVATEAPP()
END_MESSAGE_MAP()

CCustomsheet::CCustomsheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {
  addPages();
}

CCustomsheet::CCustomsheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage) {
  addPages();
}

CCustomsheet::~CCustomsheet() = default;

void CCustomsheet::addPages() {
  AddPage(&m_basic);
  AddPage(&m_support);
}

void CCustomsheet::DoDataExchange(CDataExchange* pDX) { CPropertySheet::DoDataExchange(pDX); }

INT_PTR CCustomsheet::DoModal() { return CPropertySheet::DoModal(); }

BOOL CCustomsheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();

  // The sheet runs without Apply; where a button is there all the same, it
  // shows no text.
  if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->SetWindowText(u"");

  // Our own buttons take the stock ones' places and font, so that the
  // sheet's OK, Cancel and Help run our handlers.
  struct Replacement {
    int stock;
    CButton* own;
    int id;
    zv::tables::Message text;
  };
  const Replacement replacements[] = {
      {IDOK, &m_ok, zv::ui::kSheetOkButton, zv::tables::Message::OkButton},
      {IDCANCEL, &m_cancel, zv::ui::kSheetCancelButton, zv::tables::Message::CancelButton},
      {IDHELP, &m_help, zv::ui::kSheetHelpButton, zv::tables::Message::HelpButton}};
  RECT places[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (CWnd* stock = GetDlgItem(replacements[i].stock)) {
      stock->GetWindowRect(&places[i]);
      stock->ShowWindow(SW_HIDE);
      ScreenToClient(&places[i]);
    }
  }
  CWnd* stockOk = GetDlgItem(IDOK);
  for (int i = 0; i < 3; ++i) {
    const Replacement& r = replacements[i];
    r.own->Create(messageText(r.text), WS_CHILD | WS_VISIBLE | WS_TABSTOP, places[i], this,
                  static_cast<UINT>(r.id));
    if (stockOk && r.own->GetSafeHwnd()) {
      const LRESULT font = stockOk->SendMessage(WM_GETFONT);
      r.own->SendMessage(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    }
  }

  g_sheet_closed = 0;
  if (CWnd* ok = GetDlgItem(zv::ui::kSheetOkButton))
    PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok->GetSafeHwnd()), 1);
  g_pending_mnemonic = 0;
  return TRUE;
}

bool CCustomsheet::writeBack() {
  if (!UpdateData(TRUE)) return false;
  (void)zv::ui::writeBackSettings(zv::ui::kSheetWriteOrder);
  return true;
}

void CCustomsheet::OnSheetOk() {
  // A failed exchange keeps the sheet open with nothing written, rather than
  // ending it with IDOK while the host still holds the old settings.
  if (!writeBack()) return;
  g_sheet_closed = 1;
  EndDialog(IDOK);
}

void CCustomsheet::OnSheetCancel() {
  g_sheet_closed = 1;
  EndDialog(IDCANCEL);
}

void CCustomsheet::OnSheetHelp() { zv::ui::showSheetHelp(*this); }

void CCustomsheet::OnDestroy() {
  CPropertySheet::OnDestroy();
  // Ended by Esc, the close box, the system menu or a page: the settings are
  // saved as they stand. The sheet has already ended, so its result stays
  // the one it ended with.
  if (g_sheet_closed == 0) {
    if (writeBack()) g_sheet_closed = 1;
  }
}

void CCustomsheet::OnChildActivate() { Default(); }

void CCustomsheet::OnActivate(UINT, CWnd*, BOOL) { Default(); }

void CCustomsheet::OnActivateApp(BOOL, DWORD) { Default(); }

BOOL CCustomsheet::PreTranslateMessage(MSG* msg) {
  if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
    GetKeyboardState(g_key_state);
    // The support page's shortcuts while the sheet's own controls have the
    // focus: the page fires the button when it next draws it focused.
    using zv::ui::keyDownInState;
    const bool alt = g_active_page == 2 && keyDownInState(VK_MENU);
    if (alt && keyDownInState(g_mnemonic_key1)) g_pending_mnemonic = 1;
    if (alt && keyDownInState(g_mnemonic_key2)) g_pending_mnemonic = 2;
  }
  return CPropertySheet::PreTranslateMessage(msg);
}

namespace zv::ui {

void showSheetHelp(CWnd& window) {
  _DoHtmlHelp(ThisBuild().helpFile, kSheetHelpTopic, 0, window.GetSafeHwnd());
}

bool keyDownInState(int virtualKey) {
  return virtualKey >= 0 && virtualKey < 256 && (g_key_state[virtualKey] & 0x80) != 0;
}

void endSheetFromPage(CWnd& page) {
  if (CWnd* sheet = page.GetParent()) ::EndDialog(sheet->GetSafeHwnd(), kSheetEndedByPage);
}

INT_PTR runCustomSheet(HT_Plotter_Definition& definition, CWnd& parent, const char16_t* caption) {
  CDlgCustomSettings loader(HT_Smart_Pointer<HT_Plotter_Definition>(&definition), &parent);
  CCustomsheet sheet(caption, nullptr, 0);
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  sheet.m_psh.dwFlags |= PSH_HASHELP;
  return sheet.DoModal();
}

}  // namespace zv::ui
