#pragma once
// The three dialogs the basic page opens: paper detail (a tree of the page's
// papers by category and the paper's drying, margin and cut settings),
// output method (print, or save in one of the printer's boxes) and colour
// compatibility (the CAD colour profile).
//
// Each runs modally without a parent on the working copies of the settings
// block; the page copies its values in before and takes them back only when
// the dialog ends with IDOK. A working value outside its list shows no
// entry and stays as it was until the user picks one.

#include <afxcmn.h>
#include <afxwin.h>

#include <cstdint>
#include <vector>

// The paper chosen in the detail dialog's tree (an index of the page's paper
// list); the page's paper until the user picks another one.
extern std::int32_t g_chosen_paper;
// What the detail dialog's OK ends it with: IDOK while a paper is selected,
// 0 while the root or a category is.
extern int g_detail_result;
// The node-table entry of the page's paper while the tree's selection is
// still on it; 0 once the selection has moved away.
extern std::size_t g_current_node;

class CDlgDetailSetting : public CDialog {
 public:
  explicit CDlgDetailSetting(CWnd* parent = nullptr);
  // Creates the dialog modeless under `parent`; the other arguments are not used.
  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
              UINT id, CCreateContext* context = nullptr) override;
  using CDialog::Create;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  // The node table: entry 0 the root, 1..9 the categories (category c at
  // c + 1, null when it has no paper), papers from kFirstPaperNode on in
  // the order they were inserted. Sized by the page's paper list.
  static constexpr std::size_t kCategoryCount = 9;
  static constexpr std::size_t kFirstPaperNode = 1 + kCategoryCount;
  std::vector<HTREEITEM> m_nodes;

  CTreeCtrl m_tree;        // paper_detail::kMediaTree
  CButton m_outline;       // paper_detail::kOutlineCheck
  CComboBox m_cutSpeed;    // paper_detail::kCutSpeedCombo
  CComboBox m_leadMargin;  // paper_detail::kLeadMarginCombo
  CComboBox m_dryScan;     // paper_detail::kDryScanCombo
  CComboBox m_dryPage;     // paper_detail::kDryPageCombo

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnBnClickedRestoreDefaults();
  afx_msg void OnCbnEditchangeDryPage();
  afx_msg void OnCbnEditchangeDryScan();
  afx_msg void OnCbnEditchangeSaftyLead();
  afx_msg void OnCbnEditchangeCutSpeed();
  afx_msg void OnBnClickedPaperHeadEdge();
  afx_msg void OnCbnSelchangeDryPage();
  afx_msg void OnCbnSelchangeDryScan();
  afx_msg void OnCbnSelchangeSaftyLead();
  afx_msg void OnCbnSelchangeCutSpeed();
  afx_msg void OnTvnSelchangedMediaTree(NMHDR* header, LRESULT* result);
  afx_msg void OnNMCustomdrawMediaTree(NMHDR* header, LRESULT* result);
  afx_msg int OnCreate(LPCREATESTRUCTW create);
  afx_msg void OnCancelMode();
  DECLARE_MESSAGE_MAP()

 private:
  [[nodiscard]] HTREEITEM nodeAt(std::size_t entry) const;
  // Makes the node the caret, scrolls it to the top and marks it selected.
  void selectNode(HTREEITEM node);
};

class CHdd : public CDialog {
 public:
  explicit CHdd(CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnBnClickedRestoreDefaults();
  afx_msg void OnBnClickedPrint();
  afx_msg void OnBnClickedSaveToBox();
  afx_msg void OnBnClickedSavePrint();
  afx_msg void OnBnClickedHelp();
  afx_msg void OnCbnEditchangeBoxId();
  afx_msg void OnCbnSelchangeBoxId();
  afx_msg void OnCbnEditupdateBoxId();
  DECLARE_MESSAGE_MAP()

 private:
  void showMethod(bool saveToBox);
};

class Cprofile : public CDialog {
 public:
  explicit Cprofile(CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnBnClickedRestoreDefaults();
  afx_msg void OnBnClickedHelp();
  DECLARE_MESSAGE_MAP()
};
