// Window objects of the MFC stand-in over the window model: message maps,
// data exchange, dialogs, property sheets and pre-translation.
#include <gmock/gmock.h>

#include "afxcmn.h"
#include "afxdlgs.h"
#include "ui_fixture.h"
#include "zvmfc/control.h"

namespace {

using namespace uitest;
using ::testing::ElementsAre;
using zvwin::ScriptedUser;
namespace step = zvwin::step;

// Every handler below appends to this shared log, and the tests compare the whole sequence or its
// last entry.
std::vector<std::string>& events() { return log(); }

// Dialog on the kTestDialog template that binds the slider (108), combo (101) and tree (109) in
// its exchange, fills them in OnInitDialog and records each handled message in the log.
class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(kTestDialog) {}
  DECLARE_DYNCREATE(CTestDialog)

  CSliderCtrl m_slider;
  CComboBox m_combo;
  CTreeCtrl m_tree;
  // Counts DoDataExchange calls, so a test can see how many exchanges ran over a dialog's life.
  int m_exchanges = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    ++m_exchanges;
    // These IDs must exist in the template: an exchange that names an unknown ID fails, as
    // ExchangeWithAMissingControlFails shows.
    DDX_Control(pDX, 108, m_slider);
    DDX_Control(pDX, 101, m_combo);
    DDX_Control(pDX, 109, m_tree);
  }
  BOOL OnInitDialog() override {
    // Sampled before the base call, so the logged line tells whether the binding happens inside
    // CDialog::OnInitDialog; the tests expect "after yes".
    const bool boundBefore = m_slider.m_hWnd != nullptr;
    CDialog::OnInitDialog();
    events().push_back(std::string("init bound ") + (boundBefore ? "before" : "after") + " " +
                       (m_slider.m_hWnd != nullptr ? "yes" : "no"));
    // The range ends at 4, so the script's Slide(108, 9) is clamped and logged as "slider 4 4".
    m_slider.SetRange(0, 4, TRUE);
    m_slider.SetPos(2);
    m_combo.AddString(u"a");
    m_combo.AddString(u"b");
    const HTREEITEM root = m_tree.InsertItem(u"root");
    // The data value 5 on "leaf" is what OnTree logs when the script selects that item.
    m_tree.SetItemData(m_tree.InsertItem(u"leaf", root), 5);
    m_tree.Expand(root, TVE_EXPAND);
    return TRUE;
  }
  afx_msg void OnDo() { events().push_back("do"); }
  afx_msg void OnCombo() { events().push_back("combo " + std::to_string(m_combo.GetCurSel())); }
  // For TVN_SELCHANGEDW the header is the start of an NMTREEVIEWW, and itemNew names the item just
  // selected.
  afx_msg void OnTree(NMHDR* header, LRESULT* result) {
    const auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
    events().push_back("tree " + std::to_string(m_tree.GetItemData(nm->itemNew.hItem)));
    *result = 0;
  }
  afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar) {
    // Only the final thumb position from this slider is logged; the notification's position and
    // the control's own GetPos must agree.
    if (bar == &m_slider && code == TB_THUMBPOSITION) {
      events().push_back("slider " + std::to_string(position) + " " + std::to_string(m_slider.GetPos()));
    }
    CDialog::OnHScroll(code, position, bar);
  }
  afx_msg void OnDestroy() {
    // The base runs first and then the log entry is added, so "destroyed" is the last event of
    // each dialog; several tests check events().back().
    CDialog::OnDestroy();
    events().push_back("destroyed");
  }

  DECLARE_MESSAGE_MAP()
};

// Gives CTestDialog a CreateObject, which DynamicCreationAndRunTimeClasses uses; CDialog has none,
// so its CreateObject answers nullptr.
IMPLEMENT_DYNCREATE(CTestDialog, CDialog)

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
ON_BN_CLICKED(116, OnDo)
ON_CBN_SELCHANGE(101, OnCombo)
ON_NOTIFY(TVN_SELCHANGEDW, 109, OnTree)
ON_WM_HSCROLL()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// A derived dialog's map comes first; the base map still takes the rest.
class CDerivedDialog : public CTestDialog {
 protected:
  afx_msg void OnAuto() { events().push_back("auto"); }
  afx_msg void OnDoAgain() { events().push_back("derived do"); }
  DECLARE_MESSAGE_MAP()
};

// ID 116 appears in both maps, so the derived OnDoAgain handles it and "do" is never logged.
// Messages this map lacks (101, 109, scroll, destroy) still fall through to CTestDialog's map.
BEGIN_MESSAGE_MAP(CDerivedDialog, CTestDialog)
ON_BN_CLICKED(102, OnAuto)
ON_BN_CLICKED(116, OnDoAgain)
END_MESSAGE_MAP()

class MfcTest : public UiTest {};

// Each script step yields one event, in order; the final Click(IDOK) yields only "destroyed".
// "init bound after yes" comes first, from OnInitDialog.
TEST_F(MfcTest, MessageMapsDispatchEveryKindOfEntryWithBaseMapsChained) {
  CDerivedDialog dialog;
  ScriptedUser user({step::Click(116), step::Click(102), step::Select(101, 1),
                     step::SelectTree(109, u"leaf"), step::Slide(108, 9), step::Click(IDOK)});
  // Failure() explains any script step that could not be played, which is why it is streamed into
  // the check.
  EXPECT_EQ(dialog.DoModal(), IDOK) << user.Failure();
  EXPECT_THAT(events(), ElementsAre("init bound after yes", "derived do", "auto", "combo 1",
                                    "tree 5", "slider 4 4", "destroyed"));
  // The window is gone and the objects let go of it.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  // Destroying the dialog also detaches its bound member controls, not only the dialog object.
  EXPECT_EQ(dialog.m_slider.m_hWnd, nullptr);
}

// Failing arms a one-shot update failure after its own initial exchange. The first OK therefore
// cannot close the dialog, ExpectDialog confirms it is still showing, and the second OK closes it.
TEST_F(MfcTest, DataExchangeBindsOnceAndAFailedExchangeKeepsTheDialogOpen) {
  struct Failing : CTestDialog {
    BOOL OnInitDialog() override {
      CTestDialog::OnInitDialog();
      zvmfc::FailNextUpdateData();
      return TRUE;
    }
  } dialog;
  // The first OK's exchange fails, so the dialog stays; the second closes it.
  ScriptedUser user({step::Click(IDOK), step::ExpectDialog(kTestDialog), step::Click(IDOK)});
  EXPECT_EQ(dialog.DoModal(), IDOK) << user.Failure();
  // The count is checked across initialisation and both OK clicks.
  EXPECT_EQ(dialog.m_exchanges, 2);
  EXPECT_EQ(events().front(), "init bound after yes");
}

// ID 999 is not in the template, so UpdateData(FALSE) returns FALSE. EndDialog(5) from
// OnInitDialog then ends DoModal without any script.
TEST_F(MfcTest, ExchangeWithAMissingControlFails) {
  struct Missing : CDialog {
    Missing() : CDialog(kTestDialog) {}
    CButton m_button;
    // Starts at -1, so FALSE afterwards proves UpdateData was called and returned FALSE.
    BOOL m_first = -1;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 999, m_button); }
    BOOL OnInitDialog() override {
      m_first = UpdateData(FALSE);
      EndDialog(5);
      return TRUE;
    }
  } dialog;
  EXPECT_EQ(dialog.DoModal(), 5);
  EXPECT_EQ(dialog.m_first, FALSE);
}

TEST_F(MfcTest, DialogEndsAndMissingTemplatesFail) {
  struct Case {
    std::vector<zvwin::ScriptStep> steps;
    INT_PTR result;
  };
  // The OK button gives IDOK; the Cancel button, Esc and the close box all give IDCANCEL.
  const std::vector<Case> cases = {{{step::Click(IDOK)}, IDOK},
                                   {{step::Click(IDCANCEL)}, IDCANCEL},
                                   {{step::Esc()}, IDCANCEL},
                                   {{step::CloseBox()}, IDCANCEL}};
  for (const Case& c : cases) {
    // Cleared per case, so back() is this dialog's own "destroyed".
    events().clear();
    CTestDialog dialog;
    ScriptedUser user(c.steps);
    EXPECT_EQ(dialog.DoModal(), c.result) << user.Failure();
    EXPECT_EQ(events().back(), "destroyed");
  }
  // There is no template 777, so DoModal returns -1 without making a window.
  CDialog missing(777);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(MfcTest, DynamicCreationAndRunTimeClasses) {
  CObject* made = RUNTIME_CLASS(CTestDialog)->CreateObject();
  ASSERT_NE(made, nullptr);
  // IsKindOf walks up the base chain, so a CTestDialog is also a CDialog and a CWnd.
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDialog)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CTestDialog");
  delete made;
  EXPECT_EQ(RUNTIME_CLASS(CDialog)->CreateObject(), nullptr);
}

// A MessageBox call without a caption gets the application name and the dialog as its owner.
TEST_F(MfcTest, MessageBoxWithoutCaptionTakesTheApplicationName) {
  struct Boxing : CDialog {
    Boxing() : CDialog(kTestDialog) {}
    BOOL OnInitDialog() override {
      MessageBox(u"DLL not found: zvwebdoc.dll");
      EndDialog(IDOK);
      return TRUE;
    }
  } dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Takes the recorded boxes, so exactly one must be there after this dialog.
  const auto boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"zvmfc_tests");
  EXPECT_NE(boxes[0].owner, nullptr);
}

// Create runs OnInitDialog before it returns, so the slider is already at 2. DestroyWindow clears
// m_hWnd and runs OnDestroy.
TEST_F(MfcTest, ModelessDialogRunsItsInitialisation) {
  CTestDialog dialog;
  ASSERT_TRUE(dialog.Create(kTestDialog));
  EXPECT_NE(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_slider.GetPos(), 2);
  EXPECT_TRUE(dialog.DestroyWindow());
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(events().back(), "destroyed");
}

// ---- property sheets ----------------------------------------------------------

int gActivePage = 0;

// Start page of the test sheet: logs its init, each activation and 'X' key pretranslation, and
// ends the sheet with 33 from button 302.
class CPageOne : public CPropertyPage {
 public:
  CPageOne() : CPropertyPage(kPageOne) {}
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    events().push_back("page one init");
    return TRUE;
  }
  BOOL OnSetActive() override {
    gActivePage = 1;
    events().push_back("page one active");
    return CPropertyPage::OnSetActive();
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Only the 'X' key is logged, so other scripted keys leave no trace.
    if (msg->message == WM_KEYDOWN && msg->wParam == 'X') events().push_back("page pretranslate");
    return CPropertyPage::PreTranslateMessage(msg);
  }
  afx_msg void OnEnd() { EndDialog(33); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPageOne, CPropertyPage)
ON_BN_CLICKED(302, OnEnd)
END_MESSAGE_MAP()

std::vector<std::string> gDraws;

// Second page: it focuses owner-drawn button 401 on each activation and records the item state of
// every draw of 401 in gDraws.
class CPageTwo : public CPropertyPage {
 public:
  CPageTwo() : CPropertyPage(kPageTwo) {}
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    events().push_back("page two init");
    return TRUE;
  }
  BOOL OnSetActive() override {
    gActivePage = 2;
    events().push_back("page two active");
    // Focused before the page shows: its first drawing has the focus.
    GetDlgItem(401)->SetFocus();
    return CPropertyPage::OnSetActive();
  }

 protected:
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT drawItem) {
    // itemState is stored as a number; the focus test compares the first entry with ODS_FOCUS
    // exactly.
    if (id == 401) gDraws.push_back(std::to_string(drawItem->itemState));
    CPropertyPage::OnDrawItem(id, drawItem);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPageTwo, CPropertyPage)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

class CTestSheet : public CPropertySheet {
 public:
  // Members are constructed before this body runs, so AddPage gets live pages; the first page
  // added is the start page.
  CTestSheet() : CPropertySheet(u"Sheet") {
    AddPage(&m_one);
    AddPage(&m_two);
  }
  CPageOne m_one;
  CPageTwo m_two;
  // Own OK button with ID 2000 that replaces the stock OK, which is hidden.
  CButton m_ok;
  HFONT m_stockFont = nullptr;
  RECT m_stockRect{};

  BOOL OnInitDialog() override {
    // The base runs first and creates only the start page, so the log shows page one made and page
    // two still missing.
    const BOOL r = CPropertySheet::OnInitDialog();
    events().push_back(std::string("sheet init, page one ") +
                       (m_one.m_hWnd != nullptr ? "made" : "missing") + ", page two " +
                       (m_two.m_hWnd != nullptr ? "made" : "missing"));
    CWnd* stock = GetDlgItem(IDOK);
    stock->GetWindowRect(&m_stockRect);
    stock->ShowWindow(SW_HIDE);
    // GetWindowRect gives screen coordinates, while Create needs the sheet's client coordinates.
    ScreenToClient(&m_stockRect);
    m_stockFont = stock->GetFont();
    m_ok.Create(u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, m_stockRect, this, 2000);
    m_ok.SetFont(m_stockFont);
    // lParam 1 makes wParam the handle to focus. The message is posted, so it is handled after
    // OnInitDialog returns, and Watch then reads focus on 2000.
    PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_ok.m_hWnd), 1);
    return r;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Logged before delegating, so the log order is the order in which the pretranslation chain
    // reaches each window.
    if (msg->message == WM_KEYDOWN && msg->wParam == 'X') events().push_back("sheet pretranslate");
    return CPropertySheet::PreTranslateMessage(msg);
  }
  afx_msg void OnOwnOk() { EndDialog(IDOK); }
  afx_msg void OnDestroy() {
    CPropertySheet::OnDestroy();
    events().push_back("sheet destroyed");
    // The sheet has ended already: this second end changes nothing.
    EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestSheet, CPropertySheet)
ON_BN_CLICKED(2000, OnOwnOk)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(MfcTest, SheetMakesTheStartPageInItsInitialisationAndOthersOnFirstActivation) {
  CTestSheet sheet;
  // No Apply button and a Help button; the checks on apply and help read the result.
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
  // Starts non-null, so a nullptr afterwards proves Watch wrote it.
  HWND apply = reinterpret_cast<HWND>(1);
  HWND help = nullptr;
  HFONT ownFont = nullptr;
  RECT ownRect{};
  int focusAfterStart = 0;
  // Ctrl+Tab moves to page two and back again; the second activation of page one logs "page one
  // active" but no second init.
  ScriptedUser user({step::Keys(u"Ctrl+Tab"), step::ExpectDialog(kPageTwo), step::Keys(u"Ctrl+Tab"),
                     step::ExpectDialog(kPageOne), step::Click(2000)});
  handler() = nullptr;
  // Look at the sheet once it runs.
  struct Watch : zvwin::InputDriver {
    CTestSheet* sheet;
    zvwin::InputDriver* next;
    HWND* apply;
    HWND* help;
    HFONT* font;
    RECT* rect;
    int* focus;
    bool first = true;
    // The first idle turn records the running sheet's state and consumes no script step; every
    // later turn goes to the script.
    bool Idle(HWND top) override {
      if (first) {
        first = false;
        *apply = ::GetDlgItem(top, ID_APPLY_NOW);
        *help = ::GetDlgItem(top, IDHELP);
        *font = sheet->m_ok.GetFont();
        sheet->m_ok.GetWindowRect(rect);
        sheet->ScreenToClient(rect);
        *focus = GetDlgCtrlID(GetFocus());
        return true;
      }
      return next->Idle(top);
    }
  } watch;
  watch.sheet = &sheet;
  watch.next = &user;
  watch.apply = &apply;
  watch.help = &help;
  watch.font = &ownFont;
  watch.rect = &ownRect;
  watch.focus = &focusAfterStart;
  // Installs Watch as the input driver, so it sees idle turns before the script does.
  zvwin::SetInputDriver(&watch);
  EXPECT_EQ(sheet.DoModal(), IDOK) << user.Failure();
  // Page two is created only on its first activation, after the sheet's init line; closing logs
  // "sheet destroyed" last.
  EXPECT_THAT(events(), ElementsAre("page one init", "page one active",
                                    "sheet init, page one made, page two missing", "page two init",
                                    "page two active", "page one active", "sheet destroyed"));
  EXPECT_EQ(apply, nullptr);
  EXPECT_NE(help, nullptr);
  // The replacement OK has the stock OK's font and position.
  EXPECT_EQ(ownFont, sheet.m_stockFont);
  EXPECT_NE(ownFont, nullptr);
  EXPECT_EQ(ownRect.left, sheet.m_stockRect.left);
  EXPECT_EQ(ownRect.top, sheet.m_stockRect.top);
  EXPECT_EQ(focusAfterStart, 2000);
}

TEST_F(MfcTest, OwnerDrawnButtonFocusedOnActivationIsFirstDrawnWithTheFocus) {
  gDraws.clear();
  CTestSheet sheet;
  ScriptedUser user({step::Keys(u"Ctrl+Tab"), step::Keys(u"Alt+S"), step::Click(2000)});
  EXPECT_EQ(sheet.DoModal(), IDOK) << user.Failure();
  ASSERT_FALSE(gDraws.empty());
  // The first draw of 401 after activation already has the focus state and no other flag.
  EXPECT_EQ(gDraws.front(), std::to_string(ODS_FOCUS));
}

// Button 302 on page one calls EndDialog on the page, which ends the whole sheet with 33 and still
// destroys it.
TEST_F(MfcTest, EndDialogFromAPageEndsTheSheet) {
  CTestSheet sheet;
  ScriptedUser user({step::Click(302)});
  EXPECT_EQ(sheet.DoModal(), 33) << user.Failure();
  EXPECT_EQ(events().back(), "sheet destroyed");
}

// Gives the active page's combo box (301) an entry on the first idle turn,
// then hands the turns to the script.
struct PageComboFiller : zvwin::InputDriver {
  // Installs itself as the input driver at construction; the script it forwards to must outlive
  // it.
  explicit PageComboFiller(zvwin::InputDriver& script) : next(&script) { zvwin::SetInputDriver(this); }
  zvwin::InputDriver* next;
  bool filled = false;
  bool Idle(HWND top) override {
    if (!filled) {
      filled = true;
      ::SendDlgItemMessageW(zvwin::ActivePage(top), 301, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
      return true;
    }
    return next->Idle(top);
  }
};

// Each case first selects in the combo, so focus rests on a control that is not a push button when
// the ending step is played.
TEST_F(MfcTest, SheetEndsByEscCloseBoxAndEnter) {
  struct Case {
    zvwin::ScriptStep step;
    INT_PTR result;
  };
  const Case cases[] = {{step::Esc(), IDCANCEL}, {step::CloseBox(), IDCANCEL},
                        // Enter on a control that is not a push button is the
                        // stock OK, hidden or not.
                        {step::Keys(u"Enter"), IDOK}};
  for (const Case& c : cases) {
    events().clear();
    CTestSheet sheet;
    ScriptedUser user({step::Select(301, 0), c.step});
    PageComboFiller filler(user);
    EXPECT_EQ(sheet.DoModal(), c.result) << user.Failure();
    EXPECT_EQ(events().back(), "sheet destroyed");
  }
}

// With focus in page one's combo, the 'X' key reaches the page's PreTranslateMessage before the
// sheet's.
TEST_F(MfcTest, PreTranslationRunsFromTheFocusedWindowUpPageBeforeSheet) {
  CTestSheet sheet;
  ScriptedUser user({step::Select(301, 0), step::Keys(u"X"), step::Click(2000)});
  PageComboFiller filler(user);
  EXPECT_EQ(sheet.DoModal(), IDOK) << user.Failure();
  // Keeps only the pretranslation entries, so other events do not affect the comparison.
  std::vector<std::string> pre;
  for (const auto& e : events()) {
    if (e.find("pretranslate") != std::string::npos) pre.push_back(e);
  }
  EXPECT_THAT(pre, ElementsAre("page pretranslate", "sheet pretranslate"));
}

}  // namespace

namespace {

using namespace uitest;

// Fixture for controls fetched with GetDlgItem that no member is bound to.
class MfcTemporaries : public UiTest {};

// GetDlgItem of a control nobody bound answers an object of the control's
// class, so the usual cast is sound.
TEST_F(MfcTemporaries, GetDlgItemAnswersObjectsOfTheControlsClass) {
  // Plain binds no members. It casts each GetDlgItem result to the control's class and uses it:
  // one AddString gives count 1, and an unknown ID gives nullptr.
  struct Plain : CDialog {
    Plain() : CDialog(kTestDialog) {}
    int count = -1;
    HTREEITEM root = nullptr;
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      auto* combo = static_cast<CComboBox*>(GetDlgItem(101));
      combo->AddString(u"x");
      count = combo->GetCount();
      root = static_cast<CTreeCtrl*>(GetDlgItem(109))->InsertItem(u"r");
      static_cast<CSliderCtrl*>(GetDlgItem(108))->SetPos(3);
      static_cast<CButton*>(GetDlgItem(102))->SetCheck(BST_CHECKED);
      EXPECT_TRUE(GetDlgItem(101)->IsKindOf(RUNTIME_CLASS(CWnd)));
      EXPECT_EQ(GetDlgItem(999), nullptr);
      EndDialog(IDOK);
      return TRUE;
    }
  } dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.count, 1);
  EXPECT_NE(dialog.root, nullptr);
}

}  // namespace
