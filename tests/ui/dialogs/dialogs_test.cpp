// The basic page's three dialogs: the paper detail tree and values, the
// output method and the colour compatibility, opened from the page (what the
// sheet then writes) or run alone over a paper list set up by the test.
#include <htctl.h>

#include <string>
#include <vector>

#include "../basicpage/page_fixture.h"
#include "zv/ui/basic_dialogs.h"
#include "zv/ui_resources.h"

namespace {

using namespace pagetest;
namespace colour_compat = zv::res::colour_compat;
namespace output_method = zv::res::output_method;
namespace paper_detail = zv::res::paper_detail;
using zv::res::kBasicPageTemplate;
using zv::res::kColourCompatTemplate;
using zv::res::kOutputMethodTemplate;
using zv::res::kPaperDetailTemplate;

// Three papers of categories 0 (plain), 2 (photo) and 0 again, every one
// offering line art and text at 600 dpi.
const std::string kThreePapers =
    Database(Paper("0x100", "Plain") + Paper("0x300", "Photo", "type=38 class=2 support=0x1180,0x1180") +
             Paper("0x101", "Bond"));

// One row of the media tree as TreeOf reads it: level is the depth below the root (root 0,
// categories 1, papers 2), data is the item's lParam (-1 on the root and category nodes in the
// expected tables), and caret marks the selected item. The defaulted == lets EXPECT_EQ compare
// whole vectors of rows.
struct TreeNode {
  int level;
  std::u16string text;
  long data;
  bool bold, expanded, caret;
  friend bool operator==(const TreeNode&, const TreeNode&) = default;
};
// Lets gtest print a row in failure messages; the three flags are printed only when set, so a
// plain paper row reads like "2 P1 data 1".
std::ostream& operator<<(std::ostream& os, const TreeNode& n) {
  return os << n.level << " " << zvwin::ToUtf8(n.text) << " data " << n.data << (n.bold ? " bold" : "")
            << (n.expanded ? " expanded" : "") << (n.caret ? " caret" : "");
}

// Thin wrapper over TVM_GETNEXTITEM; code is a TVGN_ value, item may be null for TVGN_ROOT and
// TVGN_CARET, and the result is null when there is no such item, which ends the walks below.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// The tree of the top dialog in display order, collapsed nodes' children too.
std::vector<TreeNode> TreeOf(HWND dialog) {
  // Reads the dialog's media tree, so the dialog must be the paper detail dialog.
  const HWND tree = GetDlgItem(dialog, paper_detail::kMediaTree);
  // The selected item is fetched once before the walk so each row can be flagged by comparing
  // handles.
  const HTREEITEM caret = Next(tree, TVGN_CARET, nullptr);
  std::vector<TreeNode> out;
  // A lambda cannot name itself, so it takes itself as self. The walk is preorder (node, then its
  // children, then the next sibling), which gives display order; TVGN_CHILD also returns children
  // of collapsed nodes, so they are listed too.
  auto walk = [&](auto& self, HTREEITEM item, int level) -> void {
    for (; item != nullptr; item = Next(tree, TVGN_NEXT, item)) {
      // Texts longer than 255 characters come back cut short; the zero fill keeps the buffer
      // terminated.
      char16_t text[256] = {};
      TVITEMW it{};
      it.mask = TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
      it.hItem = item;
      // Asking for every state bit fills both TVIS_BOLD and TVIS_EXPANDED in one call.
      it.stateMask = 0xFFFF;
      it.pszText = text;
      it.cchTextMax = 256;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
      // The char16_t array converts to std::u16string up to its first null.
      out.push_back({level, text, static_cast<long>(it.lParam), (it.state & TVIS_BOLD) != 0,
                     (it.state & TVIS_EXPANDED) != 0, item == caret});
      self(self, Next(tree, TVGN_CHILD, item), level + 1);
    }
  };
  walk(walk, Next(tree, TVGN_ROOT, nullptr), 0);
  return out;
}

using uitest::turn::Turn;
// The turn ignores the window it is handed and looks at the top modal window, so checks reach the
// open dialog rather than the page underneath.
Turn Top(std::function<void(HWND)> look) {
  return [look](HWND) { look(zvwin::TopModalWindow()); };
}
// UserAction returns an empty string on success and an error text otherwise; the item text is
// printed with any failure.
Turn Tree(const std::u16string& text) {
  return [text](HWND) {
    EXPECT_EQ(zvwin::UserAction::SelectTreeItem(paper_detail::kMediaTree, text), u"") << zvwin::ToUtf8(text);
  };
}

// Adds running a dialog without the page to the page fixture, over a MediaList the test fills
// itself.
class DialogsTest : public BasicPageTest {
 protected:
  // Runs one dialog alone, as the page does, with the turns given.
  template <class Dialog>
  INT_PTR RunAlone(std::vector<Turn> turns) {
    // The user is created before DoModal so its turns play inside the modal loop; Finished then
    // reports whether every turn ran.
    uitest::TurnUser user(std::move(turns));
    // No parent window: the dialog runs on its own.
    Dialog dialog(nullptr);
    const INT_PTR result = dialog.DoModal();
    finished = user.Finished();
    return result;
  }
  // MediaList is global and tests fill it, so it is emptied here or the next test would start with
  // these papers.
  void TearDown() override {
    zv::ui::MediaList.clear();
    BasicPageTest::TearDown();
  }
};

// ---- paper detail --------------------------------------------------------------

TEST_F(DialogsTest, TreeGroupsThePapersByCategory) {
  // Every category but 4, one paper of none, in an order the tree regroups.
  zv::ui::MediaList = {{0, 8, "S"}, {1, 0, "P1"}, {2, 2, "F"}, {3, -1, "None"}, {4, 7, "O"},
                       {5, 0, "P2"}, {6, 1, "C"},  {7, 3, "A"},  {8, 5, "Film"},  {9, 6, "Pop"}};
  // The page's paper is list entry 5 (P2), which is why P2 carries the caret below.
  gSettings[SettingKey::Paper_Kind] = 5;
  std::vector<TreeNode> tree;
  EXPECT_EQ(RunAlone<CDlgDetailSetting>({Top([&](HWND d) {
                                            tree = TreeOf(d);
                                            EXPECT_EQ(zvwin::DialogTemplateId(d), kPaperDetailTemplate);
                                          }),
                                          Click(IDOK)}),
            IDOK);
  // Categories follow their own order 0, 1, 2, 3, 5, 6, 7, 8, not the list's; category 4 gets no
  // node because no paper has it, and the paper of category -1 appears nowhere. Within a category
  // papers keep list order (P1 before P2), each paper's data is its entry's first field, and
  // category nodes are bold and expanded while papers are neither.
  const std::vector<TreeNode> expected = {
      {0, u"用紙の種類", -1, true, true, false},
      {1, u"普通紙", -1, true, true, false},
      {2, u"P1", 1, false, false, false},
      {2, u"P2", 5, false, false, true},
      {1, u"コート紙", -1, true, true, false},
      {2, u"C", 6, false, false, false},
      {1, u"フォト用紙/プルーフ", -1, true, true, false},
      {2, u"F", 2, false, false, false},
      {1, u"アート紙", -1, true, true, false},
      {2, u"A", 7, false, false, false},
      {1, u"フィルム/CAD専用", -1, true, true, false},
      {2, u"Film", 8, false, false, false},
      {1, u"POPボード", -1, true, true, false},
      {2, u"Pop", 9, false, false, false},
      {1, u"その他", -1, true, true, false},
      {2, u"O", 4, false, false, false},
      {1, u"スペシャル", -1, true, true, false},
      {2, u"S", 0, false, false, false},
  };
  // OK without a new selection keeps the page's paper as the chosen one.
  EXPECT_EQ(tree, expected);
  EXPECT_EQ(g_chosen_paper, 5);
}

// Even entries fall in category 5 and odd ones in category 1, 150 papers each.
TEST_F(DialogsTest, NodeTableGrowsWithTheList) {
  // More papers than any fixed table would hold; the last one is the page's.
  for (int i = 0; i < 300; ++i) zv::ui::MediaList.push_back({i, i % 2 == 0 ? 5 : 1, "M" + std::to_string(i)});
  gSettings[SettingKey::Paper_Kind] = 299;
  std::vector<TreeNode> opened, restored;
  EXPECT_EQ(RunAlone<CDlgDetailSetting>({Top([&](HWND d) { opened = TreeOf(d); }),
                                          Click(paper_detail::kRestoreDefaultsButton),
                                          Top([&](HWND d) { restored = TreeOf(d); }), Click(IDOK)}),
            IDOK);
  // 303 rows = root + 2 category nodes + 300 papers.
  ASSERT_EQ(opened.size(), 303u);
  // Category 1 (the odd papers) comes first, then category 5.
  EXPECT_EQ(opened[2], (TreeNode{2, u"M1", 1, false, false, false}));
  // Category 1's 150 papers fill rows 2 to 151; the last, M299, is the page's paper and holds the
  // caret.
  EXPECT_EQ(opened[151], (TreeNode{2, u"M299", 299, false, false, true}));
  // Category 5's node follows directly at row 152.
  EXPECT_EQ(opened[152], (TreeNode{1, u"フィルム/CAD専用", -1, true, true, false}));
  // Restore defaults moves to the tree's first paper, which becomes the chosen one.
  ASSERT_EQ(restored.size(), 303u);
  // After restore defaults the caret is on row 2 (M1), no longer on M299, and the chosen paper
  // becomes M1's data, 1.
  EXPECT_TRUE(restored[2].caret);
  EXPECT_FALSE(restored[151].caret);
  EXPECT_EQ(g_chosen_paper, 1);
}

// Each case leaves the tree with no paper node, so restore defaults has nothing to select.
TEST_F(DialogsTest, TreeWithoutPapers) {
  struct Case {
    const char* name;
    std::vector<zv::ui::MediaListEntry> list;
  };
  // Papers of category -1 get no node, so the second case builds the same tree as the empty list.
  const Case cases[] = {{"empty list", {}}, {"only papers of no category", {{0, -1, "X"}, {1, -1, "Y"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zv::ui::MediaList = c.list;
    gSettings[SettingKey::Paper_Kind] = 0;
    // Nonzero values, so the zeros checked afterwards can only come from restore defaults.
    gSettings.detailDryPage = 4;
    gSettings.detailCutSpeed = 2;
    std::vector<TreeNode> before, after;
    // Restore defaults finds no paper to select: the root stays selected,
    // the values still go back to the printer's own.
    EXPECT_EQ(RunAlone<CDlgDetailSetting>({Top([&](HWND d) { before = TreeOf(d); }),
                                            Click(paper_detail::kRestoreDefaultsButton),
                                            Top([&](HWND d) {
                                              after = TreeOf(d);
                                              EXPECT_EQ(Selection(d, paper_detail::kDryPageCombo), 0);
                                            }),
                                            Click(IDOK)}),
              IDOK);
    // The root alone, bold, expanded and selected, both before and after restore defaults.
    const std::vector<TreeNode> root = {{0, u"用紙の種類", -1, true, true, true}};
    EXPECT_EQ(before, root);
    EXPECT_EQ(after, root);
    EXPECT_EQ(gSettings.detailDryPage, 0);
    EXPECT_EQ(gSettings.detailCutSpeed, 0);
    EXPECT_EQ(g_chosen_paper, 0);
  }
}

// One paper of category 0 is enough to open the dialog; the stored values probe each combo's
// range.
TEST_F(DialogsTest, DetailCombosShowTheTablesAndOutOfRangeValues) {
  zv::ui::MediaList = {{0, 0, "P"}};
  // 8 is the last of the 9 dry page entries, so it is still selected.
  gSettings.detailDryPage = 8;
  // DryScan's list has 7 entries (indices 0 to 6), so 7 selects nothing and the combo shows -1.
  gSettings.detailDryScan = 7;  // one past the table
  // A negative value also leaves the combo with no selection.
  gSettings.detailSaftyLead = -1;
  gSettings.detailCutSpeed = 3;
  // A PaperHeadEdge of 1 shows as a checked outline box, although that box is hidden and disabled.
  gSettings.detailPaperHeadEdge = 1;
  EXPECT_EQ(RunAlone<CDlgDetailSetting>({Top([&](HWND d) {
                                            EXPECT_EQ(ComboTexts(d, paper_detail::kDryPageCombo).size(), 9u);
                                            EXPECT_EQ(ComboTexts(d, paper_detail::kDryPageCombo)[8], u"60分");
                                            EXPECT_EQ(ComboTexts(d, paper_detail::kDryScanCombo),
                                                      (std::vector<std::u16string>{
                                                          u"パネル優先", u"なし", u"1秒", u"3秒", u"5秒",
                                                          u"7秒", u"9秒"}));
                                            EXPECT_EQ(ComboTexts(d, paper_detail::kLeadMarginCombo),
                                                      (std::vector<std::u16string>{u"パネル優先", u"3mm",
                                                                                   u"20mm"}));
                                            EXPECT_EQ(ComboTexts(d, paper_detail::kCutSpeedCombo),
                                                      (std::vector<std::u16string>{u"パネル優先", u"高速",
                                                                                   u"標準", u"低速"}));
                                            EXPECT_EQ(Selection(d, paper_detail::kDryPageCombo), 8);
                                            EXPECT_EQ(Selection(d, paper_detail::kDryScanCombo), -1);
                                            EXPECT_EQ(Selection(d, paper_detail::kLeadMarginCombo), -1);
                                            EXPECT_EQ(Selection(d, paper_detail::kCutSpeedCombo), 3);
                                            EXPECT_TRUE(Checked(d, paper_detail::kOutlineCheck));
                                            EXPECT_FALSE(
                                                IsWindowVisible(GetDlgItem(d, paper_detail::kOutlineCheck)));
                                            EXPECT_FALSE(Enabled(d, paper_detail::kOutlineCheck));
                                          }),
                                          Click(IDOK)}),
            IDOK);
  // Untouched, a value outside its list stays as it was.
  EXPECT_EQ(gSettings.detailDryScan, 7);
  // -1 is handed back unchanged as well.
  EXPECT_EQ(gSettings.detailSaftyLead, -1);
}

// Feeds NM_CUSTOMDRAW notifications straight to the dialog and checks what it answers and whether
// it rewrites the text background.
TEST_F(DialogsTest, SelectedItemKeepsAGreyBackgroundWithoutTheFocus) {
  zv::ui::MediaList = {{0, 0, "P"}};
  struct Case {
    DWORD stage;
    UINT itemState;
    bool treeFocused;
    LRESULT answer;
    COLORREF background;
  };
  // A marker colour: any background other than kOwn afterwards means the dialog replaced it.
  constexpr COLORREF kOwn = 0x123456;
  // Only a selected item drawn while the tree lacks focus gets the grey background with
  // CDRF_NEWFONT; prepaint asks for item notifications, and the other stages and states keep the
  // default and the marker.
  const Case cases[] = {
      {CDDS_PREPAINT, 0, false, CDRF_NOTIFYITEMDRAW, kOwn},
      {CDDS_ITEMPREPAINT, CDIS_SELECTED, false, CDRF_NEWFONT, 0xC0C0C0},
      {CDDS_ITEMPREPAINT, CDIS_SELECTED, true, CDRF_DODEFAULT, kOwn},
      {CDDS_ITEMPREPAINT, 0, false, CDRF_DODEFAULT, kOwn},
      {CDDS_ITEMPREPAINT, 0, true, CDRF_DODEFAULT, kOwn},
      {CDDS_POSTPAINT, CDIS_SELECTED, false, CDRF_DODEFAULT, kOwn},
  };
  // One turn per case, all run in the same dialog, then Cancel.
  std::vector<Turn> turns;
  for (const Case& c : cases) {
    turns.push_back(Top([c](HWND d) {
      const HWND tree = GetDlgItem(d, paper_detail::kMediaTree);
      // The answer depends on focus, so before each notification focus goes either to the tree or
      // to the dry page combo.
      SetFocus(c.treeFocused ? tree : GetDlgItem(d, paper_detail::kDryPageCombo));
      NMTVCUSTOMDRAW nm{};
      // hwndFrom, idFrom and code, as the tree itself would fill them.
      nm.nmcd.hdr = {tree, paper_detail::kMediaTree, NM_CUSTOMDRAW};
      nm.nmcd.dwDrawStage = c.stage;
      nm.nmcd.uItemState = c.itemState;
      nm.clrTextBk = kOwn;
      EXPECT_EQ(SendMessageW(d, WM_NOTIFY, paper_detail::kMediaTree, reinterpret_cast<LPARAM>(&nm)), c.answer)
          << c.stage << " " << c.itemState << " " << c.treeFocused;
      // Either kOwn untouched or the dialog's own grey.
      EXPECT_EQ(nm.clrTextBk, c.background);
    }));
  }
  turns.push_back(Click(IDCANCEL));
  // Cancel ends the run with IDCANCEL.
  EXPECT_EQ(RunAlone<CDlgDetailSetting>(turns), IDCANCEL);
}

// What the sheet writes after the paper detail dialog, opened from the page
// whose paper is `paper` with every detail value stored as 3 (2 for the
// lead margin).
struct DetailCase {
  // One run of the paper detail dialog opened from the page, with what the sheet is expected to
  // write afterwards.
  const char* name;
  // The page's paper index in kThreePapers order: Plain 0, Photo 1, Bond 2.
  long paper;
  std::vector<Turn> dialog;
  long paperKind;
  long clipId;
  // Same order as the keys array below and as the stored vector.
  std::vector<long> detail;  // PaperHeadEdge, DryScan, DryPage, SaftyLead, CutSpeed
};

TEST_F(DialogsTest, PaperDetailFromThePage) {
  // Stored detail values in the same order as DetailCase::detail; the unchanged cases expect
  // exactly these back.
  const std::vector<long> stored = {0, 3, 3, 2, 3};
  // Selecting a category or the root before OK writes neither the paper nor the dialog's values,
  // and Cancel or Esc drops every change. Restore defaults on paper 1 moves to Plain, the tree's
  // first paper, with every value 0.
  const DetailCase cases[] = {
      {"OK on the page's paper", 0,
       {Select(paper_detail::kDryPageCombo, 5), Select(paper_detail::kDryScanCombo, 1),
        Select(paper_detail::kLeadMarginCombo, 1), Select(paper_detail::kCutSpeedCombo, 2), Click(IDOK)},
       0, 0x100, {0, 1, 5, 1, 2}},
      {"another paper: the page switches and keeps the dialog's values", 0,
       {Tree(u"Photo"), Select(paper_detail::kDryPageCombo, 6), Click(IDOK)}, 1, 0x300, {0, 3, 6, 2, 3}},
      {"Enter on another paper", 0, {Tree(u"Bond"), Keys(u"Enter")}, 2, 0x101, {0, 3, 3, 2, 3}},
      {"a category: ends with 0, nothing taken", 0,
       {Select(paper_detail::kDryPageCombo, 6), Tree(u"普通紙"), Click(IDOK)},
       0, 0x100, stored},
      {"the root: ends with 0, nothing taken", 1,
       {Tree(u"Bond"), Select(paper_detail::kDryPageCombo, 1), Tree(u"用紙の種類"), Click(IDOK)},
       1, 0x300, stored},
      {"Cancel after changes", 0, {Select(paper_detail::kDryPageCombo, 6), Tree(u"Photo"), Click(IDCANCEL)},
       0, 0x100, stored},
      {"Esc after changes", 0, {Select(paper_detail::kCutSpeedCombo, 1), Tree(u"Photo"), Keys(u"Esc")},
       0, 0x100, stored},
      {"restore defaults: every value 0, the first paper of the tree", 1,
       {Click(paper_detail::kRestoreDefaultsButton), Click(IDOK)},
       0, 0x100, {0, 0, 0, 0, 0}},
  };
  for (const DetailCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The button opens the dialog, which is checked before the case's own turns run.
    std::vector<PageTurn> turns = {
        Click(basic::kPaperDetailButton),
        Top([](HWND d) { EXPECT_EQ(zvwin::DialogTemplateId(d), kPaperDetailTemplate); })};
    for (const Turn& t : c.dialog) turns.push_back(t);
    // After the case's turns the page must be on top again, so every case closes the dialog.
    turns.push_back(Top([](HWND top) { EXPECT_EQ(zvwin::DialogTemplateId(top), kBasicPageTemplate); }));
    turns.push_back(Ok());
    // The clip id stored matches the paper: 0x100 (Plain) for paper 0, otherwise 0x300 (Photo).
    Run(Stored({{SettingKey::Paper_Kind, c.paper}, {SettingKey::ClipID, c.paper == 0 ? 0x100 : 0x300},
                {SettingKey::PaperHeadEdge, stored[0]}, {SettingKey::DryScan, stored[1]},
                {SettingKey::DryPage, stored[2]}, {SettingKey::SaftyLead, stored[3]},
                {SettingKey::CutSpeed, stored[4]}}),
        kThreePapers, turns);
    EXPECT_TRUE(finished);
    // Written reads what the sheet wrote once it closed with OK.
    EXPECT_EQ(Written(SettingKey::Paper_Kind), c.paperKind);
    EXPECT_EQ(Written(SettingKey::ClipID), c.clipId);
    const SettingKey keys[] = {SettingKey::PaperHeadEdge, SettingKey::DryScan, SettingKey::DryPage,
                               SettingKey::SaftyLead, SettingKey::CutSpeed};
    std::vector<long> written;
    for (SettingKey k : keys) written.push_back(Written(k));
    EXPECT_EQ(written, c.detail);
  }
}

// ---- output method -----------------------------------------------------------------

TEST_F(DialogsTest, OutputMethodShowsTheStoredMethod) {
  // mode, box and savePrint are the stored values; the remaining fields are what the dialog should
  // show for them.
  struct Case {
    long mode, box, savePrint;
    bool print, save, boxControls;
    int selection;
  };
  // Mode 0 checks Print, mode 1 neither radio, modes 2 and 3 Save to box, and only the last two
  // enable the box controls. The combo selection is box - 1 for boxes 1 to 9 (box 7 selects 6) and
  // -1 for 0 and 12.
  const Case cases[] = {
      {0, 3, 0, true, false, false, 2},  {1, 9, 0, false, false, false, 8},
      {2, 7, 1, false, true, true, 6},   {3, 1, 0, false, true, true, 0},
      {2, 12, 0, false, true, true, -1}, {0, 0, 0, true, false, false, -1},
  };
  for (const Case& c : cases) {
    // The trace reads as mode and box together, e.g. 207 for mode 2, box 7.
    SCOPED_TRACE(c.mode * 100 + c.box);
    Run(Stored({{SettingKey::BoxMode, c.mode}, {SettingKey::BoxID, c.box}, {SettingKey::SavePrint, c.savePrint}}),
        kThreePapers,
        {Click(basic::kOutputMethodButton), Top([&](HWND d) {
           EXPECT_EQ(zvwin::DialogTemplateId(d), kOutputMethodTemplate);
           EXPECT_EQ(Checked(d, output_method::kPrintRadio), c.print);
           EXPECT_EQ(Checked(d, output_method::kSaveToBoxRadio), c.save);
           EXPECT_EQ(Checked(d, output_method::kSavePrintCheck), c.savePrint != 0);
           // All six box controls follow the Save to box radio together.
           for (int id : {output_method::kBoxNumberLabel, output_method::kBoxRangeText,
                          output_method::kDataNameLabel, output_method::kDataNameEdit,
                          output_method::kDataNameText, output_method::kBoxCombo})
             EXPECT_EQ(Enabled(d, id), c.boxControls) << id;
           EXPECT_EQ(ComboTexts(d, output_method::kBoxCombo),
                     (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}));
           EXPECT_EQ(Selection(d, output_method::kBoxCombo), c.selection);
           char16_t name[64] = {};
           GetWindowTextW(GetDlgItem(d, output_method::kDataNameText), name, 64);
           EXPECT_EQ(std::u16string(name), u"(現在の図面名)");
           GetWindowTextW(GetDlgItem(d, output_method::kDataNameEdit), name, 64);
           EXPECT_EQ(std::u16string(name), u"(現在の図面名)");
           // Both controls exist in the dialog but are never shown.
           EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, output_method::kDataNameEdit)));
           EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, output_method::kSavePrintCheck)));
         }),
         Click(IDOK), Ok()});
    EXPECT_TRUE(finished);
    // OK without a change hands every value back as it was, 1 and 12 included.
    EXPECT_EQ(Written(SettingKey::BoxMode), c.mode);
    EXPECT_EQ(Written(SettingKey::BoxID), c.box);
    EXPECT_EQ(Written(SettingKey::SavePrint), c.savePrint);
  }
}

TEST_F(DialogsTest, OutputMethodChoices) {
  struct Case {
    const char* name;
    std::vector<Turn> dialog;
    long mode, box, savePrint;
  };
  // Stored values are mode 2, box 4, print after saving 1. Choosing Print keeps box 4 and
  // savePrint 1; restore defaults gives 0, 1, 0 (combo row 0 is box 1); Cancel and Esc write back
  // the stored values even after restore defaults.
  const Case cases[] = {
      {"save to box 7",
       {Click(output_method::kSaveToBoxRadio), Select(output_method::kBoxCombo, 6), Click(IDOK)}, 2, 7, 1},
      {"print", {Click(output_method::kPrintRadio), Click(IDOK)}, 0, 4, 1},
      {"restore defaults", {Click(zv::res::kRestoreDefaultsButton), Top([](HWND d) {
                              EXPECT_TRUE(Checked(d, output_method::kPrintRadio));
                              EXPECT_FALSE(Checked(d, output_method::kSaveToBoxRadio));
                              EXPECT_FALSE(Enabled(d, output_method::kBoxCombo));
                              EXPECT_EQ(Selection(d, output_method::kBoxCombo), 0);
                            }),
                            Click(IDOK)},
       0, 1, 0},
      {"Cancel after changes",
       {Select(output_method::kBoxCombo, 0), Click(output_method::kPrintRadio),
        Click(zv::res::kRestoreDefaultsButton), Click(IDCANCEL)},
       2, 4, 1},
      {"Esc after changes", {Click(zv::res::kRestoreDefaultsButton), Keys(u"Esc")}, 2, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog needs no extra check before its turns here; each case ends with the page's Ok.
    std::vector<PageTurn> turns = {Click(basic::kOutputMethodButton)};
    for (const Turn& t : c.dialog) turns.push_back(t);
    turns.push_back(Ok());
    Run(Stored({{SettingKey::BoxMode, 2}, {SettingKey::BoxID, 4}, {SettingKey::SavePrint, 1}}), kThreePapers,
        turns);
    EXPECT_TRUE(finished);
    EXPECT_EQ(Written(SettingKey::BoxMode), c.mode);
    EXPECT_EQ(Written(SettingKey::BoxID), c.box);
    EXPECT_EQ(Written(SettingKey::SavePrint), c.savePrint);
  }
}

TEST_F(DialogsTest, HelpLeavesTheDialogsOpen) {
  // The same Help check on both dialogs the page opens this way.
  for (int button : {basic::kOutputMethodButton, basic::kCompatButton}) {
    SCOPED_TRACE(button);
    // ColorMode 1 and SelectedColor 1 make the page offer the compatibility button; the output
    // method dialog ignores them.
    Run(Stored({{SettingKey::ColorMode, 1}, {SettingKey::SelectedColor, 1}}), kThreePapers,
        {Click(button), Click(zv::res::kHelpButton),
         Top([](HWND d) { EXPECT_NE(zvwin::DialogTemplateId(d), kBasicPageTemplate); }),
         Click(IDCANCEL), Ok()});
    EXPECT_TRUE(finished);
    const auto calls = htctl::TakeHelpCalls();
    // Exactly one help call per iteration, with this file, topic and command 0.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, u"zvguide_j.chm");
    EXPECT_EQ(calls[0].topic, u"html/ZVT010000100");
    EXPECT_EQ(calls[0].command, 0);
  }
}

// ---- colour compatibility -------------------------------------------------------------

TEST_F(DialogsTest, ColourCompatibility) {
  struct Case {
    const char* name;
    long stored;
    std::vector<Turn> dialog;
    int shown;
    long written;
  };
  // The stored profile is shown as the combo's selection when 0 to 5. 9 has no entry, so nothing
  // is selected and 9 is written back. Restore defaults writes 0 only with OK; Cancel and Esc keep
  // the stored value.
  const Case cases[] = {
      {"3 shows the fourth entry", 3, {Click(IDOK)}, 3, 3},
      {"the sixth entry", 1, {Select(colour_compat::kProfileCombo, 5), Click(IDOK)}, 1, 5},
      {"restore defaults and OK", 4, {Click(zv::res::kRestoreDefaultsButton), Click(IDOK)}, 4, 0},
      {"restore defaults and Cancel", 4, {Click(zv::res::kRestoreDefaultsButton), Click(IDCANCEL)}, 4, 4},
      {"change and Esc", 2, {Select(colour_compat::kProfileCombo, 0), Keys(u"Esc")}, 2, 2},
      {"9 has no entry and stays", 9, {Click(IDOK)}, -1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PageTurn> turns = {Click(basic::kCompatButton), Top([&](HWND d) {
                                     EXPECT_EQ(zvwin::DialogTemplateId(d), kColourCompatTemplate);
                                     EXPECT_EQ(ComboTexts(d, colour_compat::kProfileCombo),
                                               (std::vector<std::u16string>{
                                                   u"カラー(CAD)1", u"カラー(CAD)2", u"カラー(CAD)3",
                                                   u"カラー(CAD)4", u"カラー(CAD)5", u"カラー(CAD)6"}));
                                     EXPECT_EQ(Selection(d, colour_compat::kProfileCombo), c.shown);
                                   })};
    for (const Turn& t : c.dialog) turns.push_back(t);
    turns.push_back(Ok());
    // Colour (CAD) on a colour configuration: the page offers the button.
    Run(Stored({{SettingKey::Profile, c.stored}, {SettingKey::ColorMode, 1}, {SettingKey::SelectedColor, 1}}),
        kThreePapers, turns);
    EXPECT_TRUE(finished);
    EXPECT_EQ(Written(SettingKey::Profile), c.written);
  }
}

}  // namespace
