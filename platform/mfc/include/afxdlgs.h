#pragma once
// Property sheets and pages of our MFC stand-in, over PropertySheetW.

#include <vector>

#include "afxwin.h"

class CPropertySheet;

// A page: a child dialog of the sheet, created from its template when the
// sheet first activates it. Sheet notifications reach the virtual
// operations below; EndDialog from a page ends the sheet.
class ZVMFC_API CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId = 0, UINT captionId = 0);
  static CRuntimeClass* GetThisClass();
  CRuntimeClass* GetRuntimeClass() const override;

  // PSN_SETACTIVE: the page becomes the active one. The base answers TRUE
  // (and exchanges data into the controls from the second activation on).
  virtual BOOL OnSetActive();
  // PSN_KILLACTIVE: UpdateData(TRUE); FALSE keeps the page active.
  virtual BOOL OnKillActive();
  // PSN_APPLY: OnOK, then TRUE.
  virtual BOOL OnApply();
  // PSN_RESET: OnCancel.
  virtual void OnReset();
  void OnOK() override;
  void OnCancel() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  PROPSHEETPAGEW m_psp{};

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

 private:
  bool m_firstSetActive = true;
};

class ZVMFC_API CPropertySheet : public CWnd {
 public:
  CPropertySheet() = default;
  explicit CPropertySheet(LPCWSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  // The caption by string id: our resource libraries carry no string table
  // the framework reads, so the caption stays empty.
  explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  static CRuntimeClass* GetThisClass();
  CRuntimeClass* GetRuntimeClass() const override;

  void AddPage(CPropertyPage* page);
  [[nodiscard]] int GetPageCount() const;
  [[nodiscard]] CPropertyPage* GetPage(int index) const;
  [[nodiscard]] CPropertyPage* GetActivePage() const;
  [[nodiscard]] int GetActiveIndex() const;
  BOOL SetActivePage(int index);
  [[nodiscard]] HWND GetTabControlHandle() const;

  // Runs the sheet modally; the code it ended with (-1 when a page's
  // template is missing).
  virtual INT_PTR DoModal();
  // WM_INITDIALOG: the base creates and activates the start page.
  virtual BOOL OnInitDialog();
  void EndDialog(int result);

  PROPSHEETHEADERW m_psh{};
  std::u16string m_caption;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<CPropertyPage*> m_pages;
  std::vector<PROPSHEETPAGEW> m_built;
  CWnd* m_pParentWnd = nullptr;
};
