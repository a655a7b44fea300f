// Property sheets and pages over PropertySheetW.
#include "afxdlgs.h"
#include "internal.h"

// Registers the page and sheet run-time classes with CDialog and CWnd as their bases, so IsKindOf
// on a page also matches CDialog.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// Hooks the page's object to the page window the sheet is about to create.
UINT pageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  // DoModal sets lParam to the page object. Hooking that object here subclasses the page window
  // the sheet creates next, so the page's messages reach its handlers. Returning 1 lets creation
  // go on, and other callback messages do nothing.
  if (message == PSPCB_CREATE && page != nullptr) {
    AfxHookWindowCreate(reinterpret_cast<CPropertyPage*>(page->lParam));
  }
  return 1;
}

}  // namespace

// ---- CPropertyPage --------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId, nullptr) {
  // Only the size is set here. DoModal copies this structure for each run and fills in the
  // template, instance, callback and lParam, so flags a derived page puts here are kept.
  m_psp.dwSize = sizeof(m_psp);
}

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
END_MESSAGE_MAP()

BOOL CPropertyPage::OnSetActive() {
  // The first time through, the controls already hold what OnInitDialog's exchange put there, so
  // only the flag is cleared. Later activations reload the controls from the members, picking up
  // changes made while the page was hidden.
  if (m_firstSetActive) {
    m_firstSetActive = false;
  } else {
    UpdateData(FALSE);
  }
  return TRUE;
}

// A failed save keeps the user on the page, because OnNotify turns FALSE into a refusal of
// PSN_KILLACTIVE.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
  // Apply runs the page's OnOK, which does nothing here unless a derived page overrides it, and it
  // always reports success.
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

// A page does not end anything itself on OK and Cancel: the sheet does.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Only notifications sent by the sheet, the page's parent, become these virtual calls. The rest,
  // such as those from the page's own controls, go through the message map.
  if (header != nullptr && header->hwndFrom != nullptr && header->hwndFrom == ::GetParent(m_hWnd)) {
    switch (header->code) {
      // A reply of 0 lets activation or apply go on. PSN_KILLACTIVE answers TRUE to keep the page
      // when OnKillActive fails.
      case PSN_SETACTIVE: *result = OnSetActive() ? 0 : -1; return TRUE;
      case PSN_KILLACTIVE: *result = OnKillActive() ? FALSE : TRUE; return TRUE;
      case PSN_APPLY: *result = OnApply() ? 0 : 2; return TRUE;
      case PSN_RESET: OnReset(); *result = 0; return TRUE;
      default: break;
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

// ---- CPropertySheet -------------------------------------------------------------

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_caption(caption != nullptr ? caption : u""), m_pParentWnd(parent) {
  m_psh.dwSize = sizeof(m_psh);
  // The start page is kept in the header, so SetActivePage before DoModal and GetActiveIndex with
  // no matching page both use it.
  m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(UINT, CWnd* parent, UINT selectPage)
    : CPropertySheet(static_cast<LPCWSTR>(nullptr), parent, selectPage) {}

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page != nullptr) m_pages.push_back(page);
}

int CPropertySheet::GetPageCount() const { return static_cast<int>(m_pages.size()); }

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const {
  const HWND active = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
  // Matches the sheet's current page window against the pages' handles. For example, with pages A,
  // B and C and B showing, the answer is 1. With no match, such as before any page window exists,
  // the start page index is answered.
  for (int i = 0; i < GetPageCount(); ++i) {
    if (active != nullptr && m_pages[static_cast<std::size_t>(i)]->m_hWnd == active) return i;
  }
  return static_cast<int>(m_psh.nStartPage);
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int index) {
  if (m_hWnd == nullptr) {
    // Before the sheet window exists, the index is only range-checked and stored as the start
    // page: with three pages, 2 is kept and 3 gives FALSE. Once the sheet runs, its reply to
    // PSM_SETCURSEL is answered.
    if (index < 0 || index >= GetPageCount()) return FALSE;
    m_psh.nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  return static_cast<BOOL>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index)));
}

HWND CPropertySheet::GetTabControlHandle() const {
  return reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL));
}

INT_PTR CPropertySheet::DoModal() {
  // m_built is rebuilt for every run and must stay alive while PropertySheetW reads ppsp, which is
  // why it is a member rather than a local.
  m_built.clear();
  for (CPropertyPage* page : m_pages) {
    PROPSHEETPAGEW psp = page->m_psp;
    psp.dwSize = sizeof(psp);
    psp.dwFlags |= PSP_USECALLBACK;
    psp.pfnCallback = &pageCallback;
    psp.lParam = reinterpret_cast<LPARAM>(page);
    // The page's m_nIDHelp, set by the CDialog constructor, serves as the template id, and its
    // resource handle is looked up the same way a dialog's is.
    psp.pszTemplate = MAKEINTRESOURCEW(page->m_nIDHelp);
    psp.hInstance = AfxFindResourceHandle(psp.pszTemplate, RT_DIALOG);
    m_built.push_back(psp);
  }
  m_psh.dwSize = sizeof(m_psh);
  m_psh.hwndParent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  m_psh.hInstance = AfxGetInstanceHandle();
  m_psh.pszCaption = m_caption.c_str();
  m_psh.nPages = static_cast<UINT>(m_built.size());
  m_psh.ppsp = m_built.data();
  // runModal hooks the sheet object to the first window created, the sheet itself, before the
  // pages' callbacks hook their own objects.
  return zvmfc::detail::runModal(
      this, [](void* self) -> INT_PTR { return PropertySheetW(&static_cast<CPropertySheet*>(self)->m_psh); },
      this);
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Answers the default processing of the WM_INITDIALOG being dispatched, which Default takes from
// the current message.
BOOL CPropertySheet::OnInitDialog() { return static_cast<BOOL>(Default()); }

void CPropertySheet::EndDialog(int result) { ::EndDialog(m_hWnd, result); }
