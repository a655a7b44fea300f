// The paper detail dialog: the page's papers as a tree by category, so that
// a paper can be picked by its kind, and the paper's detail values (ink
// drying between pages and between scans, the roll's lead margin, the cut
// speed and the hidden outline-size flag) as rows of their fixed tables.
#include <cstdint>
#include <string>

#include "zv/build.h"
#include "zv/control_ids.h"
#include "zv/tables.h"
#include "zv/texts.h"
#include "zv/ui/basic_dialogs.h"
#include "zv/ui/media_lists.h"
#include "zv/ui/settings.h"
#include "zv/ui_resources.h"

// The paper index the dialog reports as chosen: the stored Paper_Kind on init and after Restore
// Defaults, then the item data of whichever paper node the tree selects.
std::int32_t g_chosen_paper = 0;
// What OnOK ends the dialog with: IDOK while a paper is selected, 0 once the selection moves to
// the root or a category node.
int g_detail_result = IDOK;
// Index into m_nodes of the node taken as current; 0 (the root) when no paper is current.
std::size_t g_current_node = 0;

namespace {

using zv::SettingKey;
using zv::tables::OptionTable;
using zv::ui::fillOptionCombo;
using zv::ui::gSettings;

using namespace zv::res::paper_detail;
// The item data of the root and the category nodes; papers carry their index.
constexpr LPARAM kNoPaper = -1;
// Text background for the selected item while the tree lacks the focus (see
// OnNMCustomdrawMediaTree).
constexpr COLORREF kSelectedWithoutFocus = 0xC0C0C0;
// The longest root text the tree is given.
constexpr std::size_t kRootTextChars = 200;

std::u16string rootText() {
  std::u16string text(zv::texts::Wide(zv::ThisBuild().index, zv::tables::TextGroup::Ui,
                                      static_cast<int>(zv::tables::UiText::MediaTreeRoot)));
  if (text.size() > kRootTextChars) text.resize(kRootTextChars);
  return text;
}

// Appends a text node under `parent` with `data` as its item data and no images.
HTREEITEM insertNode(CTreeCtrl& tree, const std::u16string& text, LPARAM data, HTREEITEM parent) {
  return tree.InsertItem(TVIF_TEXT | TVIF_PARAM, text.c_str(), 0, 0, 0, 0, data, parent, TVI_LAST);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDetailSetting, CDialog)
ON_BN_CLICKED(kRestoreDefaultsButton, OnBnClickedRestoreDefaults)
ON_CBN_EDITCHANGE(kDryPageCombo, OnCbnEditchangeDryPage)
ON_CBN_EDITCHANGE(kDryScanCombo, OnCbnEditchangeDryScan)
ON_CBN_EDITCHANGE(kLeadMarginCombo, OnCbnEditchangeSaftyLead)
ON_CBN_EDITCHANGE(kCutSpeedCombo, OnCbnEditchangeCutSpeed)
ON_BN_CLICKED(kOutlineCheck, OnBnClickedPaperHeadEdge)
ON_CBN_SELCHANGE(kDryPageCombo, OnCbnSelchangeDryPage)
ON_CBN_SELCHANGE(kDryScanCombo, OnCbnSelchangeDryScan)
ON_CBN_SELCHANGE(kLeadMarginCombo, OnCbnSelchangeSaftyLead)
ON_CBN_SELCHANGE(kCutSpeedCombo, OnCbnSelchangeCutSpeed)
ON_NOTIFY(TVN_SELCHANGEDW, kMediaTree, OnTvnSelchangedMediaTree)
ON_NOTIFY(NM_CUSTOMDRAW, kMediaTree, OnNMCustomdrawMediaTree)
ON_WM_CREATE()
ON_WM_CANCELMODE()
END_MESSAGE_MAP()

CDlgDetailSetting::CDlgDetailSetting(CWnd* parent)
    : CDialog(zv::res::kPaperDetailTemplate, parent), m_nodes(kFirstPaperNode, nullptr) {}

// Class name, title, style, rectangle, id and context are ignored: the window is always built from
// the paper detail template under `parent`.
BOOL CDlgDetailSetting::Create(LPCWSTR, LPCWSTR, DWORD, const RECT&, CWnd* parent, UINT,
                               CCreateContext*) {
  return CDialog::Create(zv::res::kPaperDetailTemplate, parent);
}

BOOL CDlgDetailSetting::PreCreateWindow(CREATESTRUCTW& cs) { return CDialog::PreCreateWindow(cs); }

INT_PTR CDlgDetailSetting::DoModal() { return CDialog::DoModal(); }

void CDlgDetailSetting::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kMediaTree, m_tree);
  DDX_Control(pDX, kOutlineCheck, m_outline);
  DDX_Control(pDX, kCutSpeedCombo, m_cutSpeed);
  DDX_Control(pDX, kLeadMarginCombo, m_leadMargin);
  DDX_Control(pDX, kDryScanCombo, m_dryScan);
  DDX_Control(pDX, kDryPageCombo, m_dryPage);
}

// Out-of-range entries give nullptr, which callers treat as "no node".
HTREEITEM CDlgDetailSetting::nodeAt(std::size_t entry) const {
  return entry < m_nodes.size() ? m_nodes[entry] : nullptr;
}

void CDlgDetailSetting::selectNode(HTREEITEM node) {
  m_tree.Select(node, TVGN_CARET);
  m_tree.Select(node, TVGN_FIRSTVISIBLE);
  m_tree.SetItemState(node, TVIS_SELECTED, TVIS_SELECTED);
  m_tree.SetItemState(node, TVIS_SELECTED, TVIS_SELECTED);
}

// Check box and combos come from gSettings first, then the tree is rebuilt and the current paper
// selected.
BOOL CDlgDetailSetting::OnInitDialog() {
  CDialog::OnInitDialog();
  m_outline.SetCheck(gSettings.detailPaperHeadEdge != 0 ? BST_CHECKED : BST_UNCHECKED);

  fillOptionCombo(m_dryScan, OptionTable::DryScan, gSettings.detailDryScan);
  fillOptionCombo(m_dryPage, OptionTable::DryPage, gSettings.detailDryPage);
  fillOptionCombo(m_leadMargin, OptionTable::LeadMargin, gSettings.detailSaftyLead);
  fillOptionCombo(m_cutSpeed, OptionTable::CutSpeed, gSettings.detailCutSpeed);

  // The table holds every paper of the page's list, however long it grew.
  m_nodes.assign(kFirstPaperNode, nullptr);
  m_nodes.reserve(kFirstPaperNode + zv::ui::MediaList.size());
  m_tree.DeleteAllItems();
  // Layout of m_nodes: the root at 0, category c at c + 1, papers pushed after the first
  // kFirstPaperNode entries in tree order.
  m_nodes[0] = insertNode(m_tree, rootText(), kNoPaper, TVI_ROOT);

  // Stays 0 when no paper's comboIndex equals Paper_Kind, so the root ends up selected.
  g_current_node = 0;
  const std::int32_t paperKind = gSettings[SettingKey::Paper_Kind];
  g_chosen_paper = paperKind;
  const zv::tables::Tables texts = zv::tables::thisBuildTables();
  // A category node is made only when its first paper turns up, so a category with no papers keeps
  // a nullptr entry; e.g. papers only in categories 0 and 2 leave m_nodes[2] empty.
  for (std::size_t category = 0; category < kCategoryCount; ++category) {
    HTREEITEM categoryNode = nullptr;
    for (const zv::ui::MediaListEntry& paper : zv::ui::MediaList) {
      if (paper.category != static_cast<int>(category)) continue;
      if (categoryNode == nullptr) {
        const std::u16string name =
            zv::ui::wideOfBuildText(texts.categoryText(static_cast<int>(category)));
        categoryNode = insertNode(m_tree, name, kNoPaper, m_nodes[0]);
        m_nodes[category + 1] = categoryNode;
      }
      const HTREEITEM node = insertNode(m_tree, zv::ui::wideOfBuildText(paper.name),
                                        static_cast<LPARAM>(paper.comboIndex), categoryNode);
      m_nodes.push_back(node);
      // When two papers share a comboIndex, the later one becomes current.
      if (paper.comboIndex == paperKind) g_current_node = m_nodes.size() - 1;
    }
  }

  // Root and category nodes (entries 0 to kCategoryCount) are expanded and bolded; empty
  // categories are skipped.
  for (std::size_t entry = 0; entry <= kCategoryCount; ++entry) {
    if (m_nodes[entry] == nullptr) continue;
    m_tree.Expand(m_nodes[entry], TVE_EXPAND);
    m_tree.SetItemState(m_nodes[entry], TVIS_BOLD, TVIS_BOLD);
  }

  // g_current_node is set before the selection, so the selection-change handler sees the caret on
  // the current node and keeps it.
  selectNode(nodeAt(g_current_node));
  g_detail_result = IDOK;
  UpdateData(FALSE);
  return TRUE;
}

// Leaving the current node clears its drop highlight and forgets it. A root or category selection
// restores the stored paper and sets the result to 0; a paper node's data becomes the chosen
// paper.
void CDlgDetailSetting::OnTvnSelchangedMediaTree(NMHDR*, LRESULT* result) {
  const HTREEITEM caret = m_tree.GetSelectedItem();
  const HTREEITEM current = nodeAt(g_current_node);
  if (caret != current) {
    if (current != nullptr) m_tree.SetItemState(current, 0, TVIS_DROPHILITED);
    g_current_node = 0;
  }
  const LPARAM data = caret != nullptr ? static_cast<LPARAM>(m_tree.GetItemData(caret)) : kNoPaper;
  if (data == kNoPaper) {
    g_chosen_paper = gSettings[SettingKey::Paper_Kind];
    g_detail_result = 0;
  } else {
    g_chosen_paper = static_cast<std::int32_t>(data);
    g_detail_result = IDOK;
  }
  *result = 0;
}

// Asks for per-item notifications at prepaint; at item prepaint, a selected item is repainted with
// kSelectedWithoutFocus only while the focus is elsewhere, and CDRF_NEWFONT makes the control use
// that color.
void CDlgDetailSetting::OnNMCustomdrawMediaTree(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
  } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
             (draw->nmcd.uItemState & CDIS_SELECTED) != 0 && CWnd::GetFocus() != &m_tree) {
    // The chosen paper stays marked while the user works in the lists.
    draw->clrTextBk = kSelectedWithoutFocus;
    *result = CDRF_NEWFONT;
  }
}

// Each combo writes its new index straight into gSettings when the selection changes, not when OK
// is pressed.
void CDlgDetailSetting::OnCbnSelchangeDryPage() {
  gSettings.detailDryPage = m_dryPage.GetCurSel();
  UpdateData(TRUE);
}
void CDlgDetailSetting::OnCbnSelchangeDryScan() {
  gSettings.detailDryScan = m_dryScan.GetCurSel();
  UpdateData(TRUE);
}
void CDlgDetailSetting::OnCbnSelchangeSaftyLead() {
  gSettings.detailSaftyLead = m_leadMargin.GetCurSel();
  UpdateData(TRUE);
}
void CDlgDetailSetting::OnCbnSelchangeCutSpeed() {
  gSettings.detailCutSpeed = m_cutSpeed.GetCurSel();
  UpdateData(TRUE);
}

// Toggles the stored flag instead of reading the check box, then makes the box show the new value.
void CDlgDetailSetting::OnBnClickedPaperHeadEdge() {
  std::int32_t& value = gSettings.detailPaperHeadEdge;
  value = value == 0 ? 1 : 0;
  m_outline.SetCheck(value != 0 ? BST_CHECKED : BST_UNCHECKED);
  UpdateData(TRUE);
}

// Zeroes the outline flag and all four combo values, moving each combo to its first row.
void CDlgDetailSetting::OnBnClickedRestoreDefaults() {
  gSettings.detailPaperHeadEdge = 0;
  m_outline.SetCheck(BST_UNCHECKED);
  gSettings.detailDryScan = 0;
  gSettings.detailDryPage = 0;
  gSettings.detailSaftyLead = 0;
  gSettings.detailCutSpeed = 0;
  for (CComboBox* combo : {&m_dryScan, &m_dryPage, &m_leadMargin, &m_cutSpeed}) combo->SetCurSel(0);

  // The chosen paper goes back to the stored Paper_Kind; when the tree has a paper, selecting it
  // below sends the selection change, which sets the chosen paper to that first paper.
  g_chosen_paper = gSettings[SettingKey::Paper_Kind];
  // The first paper of the tree; a tree without papers keeps its selection.
  if (const HTREEITEM first = nodeAt(kFirstPaperNode)) {
    g_current_node = kFirstPaperNode;
    selectNode(first);
  }
  // Set after the selection so the result is IDOK whatever the handler left.
  g_detail_result = IDOK;
  UpdateData(FALSE);
}

// Ends with g_detail_result, not always IDOK, so a dialog closed on a category node returns 0.
void CDlgDetailSetting::OnOK() {
  if (UpdateData(TRUE)) EndDialog(g_detail_result);
}

void CDlgDetailSetting::OnCancel() { CDialog::OnCancel(); }

// Typing in a combo's edit field changes nothing; only a selection change reaches gSettings.
void CDlgDetailSetting::OnCbnEditchangeDryPage() {}
void CDlgDetailSetting::OnCbnEditchangeDryScan() {}
void CDlgDetailSetting::OnCbnEditchangeSaftyLead() {}
void CDlgDetailSetting::OnCbnEditchangeCutSpeed() {}

// Both handlers only pass the message on to CDialog.
int CDlgDetailSetting::OnCreate(LPCREATESTRUCTW create) { return CDialog::OnCreate(create); }
void CDlgDetailSetting::OnCancelMode() { CDialog::OnCancelMode(); }
