/*
 * Declares six dialog templates, a bitmap and an icon as constexpr data, gathers them into one
 * resource set and lets `UiTest::SetUp` register that set before every test, so that
 * `DialogBoxParamW` can find the dialogs by number. `logProc` is the dialog procedure of every
 * test dialog: it appends one text line per message of interest to the shared `log()` vector, then
 * hands the message to the optional `handler()`, whose answer becomes the procedure's answer. A
 * test sets `handler()` before it runs a dialog and reads `log()` afterwards; the fixture clears
 * both at the start of each test and resets the handler at the end.
 */
#pragma once
// Test dialogs of the window tests, registered by the test program itself,
// and a dialog procedure that writes what it receives into a log.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zvwin/ui.h"

namespace uitest {

// Dialog numbers, used both as template ids and as the resource number that `runTestDialog` passes
// to `MAKEINTRESOURCEW`; failure texts in the tests name the test dialog as "dialog 500".
inline constexpr int kTestDialog = 500;
inline constexpr int kScreenDialog = 501;
inline constexpr int kPageOne = 502;
inline constexpr int kPageTwo = 503;
inline constexpr int kMnemonicDialog = 504;
inline constexpr int kZoomDialog = 505;

// Items 118 and 609 leave this flag out, so they are the hidden controls of their dialogs.
constexpr DWORD kShown = WS_VISIBLE;

// Item order is the dialog's tab and mnemonic order. `WS_GROUP` on 104, 106 and 108 makes the
// radio groups 104–105 and 106–107. Radios 105 and 107 have no `WS_TABSTOP`, and neither do the
// statics, so Tab skips them. The -1 id marks the separator, which no test addresses.
inline constexpr ZvDialogItem kTestItems[] = {
    {100, u"STATIC", kShown | SS_LEFT, 4, 4, 40, 8, u"&Name:"},
    {101, u"COMBOBOX", kShown | CBS_DROPDOWNLIST | WS_TABSTOP, 48, 4, 80, 40, u""},
    {102, u"BUTTON", kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 4, 20, 60, 10, u"&Auto"},
    {103, u"BUTTON", kShown | BS_CHECKBOX | WS_TABSTOP, 70, 20, 56, 10, u"&Plain"},
    {104, u"BUTTON", kShown | BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, 4, 34, 60, 10, u"Radio &1"},
    {105, u"BUTTON", kShown | BS_RADIOBUTTON, 70, 34, 56, 10, u"Radio &2"},
    {106, u"BUTTON", kShown | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 4, 46, 60, 10, u"Auto &3"},
    {107, u"BUTTON", kShown | BS_AUTORADIOBUTTON, 70, 46, 56, 10, u"Auto &4"},
    {108, TRACKBAR_CLASSW, kShown | TBS_AUTOTICKS | WS_TABSTOP | WS_GROUP, 4, 60, 100, 14, u""},
    {109, WC_TREEVIEWW, kShown | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS | WS_TABSTOP, 4,
     76, 120, 48, u""},
    {110, u"BUTTON", kShown | BS_OWNERDRAW | WS_TABSTOP, 130, 76, 31, 28, u"&Q"},
    {111, u"EDIT", kShown | WS_TABSTOP, 130, 108, 60, 12, u"text"},
    {112, u"STATIC", kShown | SS_RIGHT, 130, 4, 40, 8, u"Right"},
    {113, u"BUTTON", kShown | BS_GROUPBOX, 164, 76, 32, 30, u"&Group"},
    {114, u"STATIC", kShown | SS_SUNKEN, 130, 20, 32, 8, u"sunk"},
    {-1, u"STATIC", kShown | SS_ETCHEDHORZ, 4, 126, 192, 1, u""},
    {116, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 20, 132, 40, 14, u"&Do"},
    {IDCANCEL, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 80, 132, 50, 14, u"Cancel"},
    {IDOK, u"BUTTON", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 132, 50, 14, u"OK"},
    {117, u"BUTTON", kShown | WS_DISABLED | BS_PUSHBUTTON | WS_TABSTOP, 130, 34, 30, 10, u"&Off"},
    {118, u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 164, 34, 30, 10, u"&Hidden"},
};
// The size is 200 x 150 and the language is 0x409. The `static_assert` makes the build fail if
// `TemplateFault` reports any fault in this template.
inline constexpr ZvDialogTemplate kTestTemplate{kTestDialog, 0x409, DS_MODALFRAME, 200, 150,
                                                u"Test", kTestItems};
static_assert(zvwin::TemplateFault(kTestTemplate) == nullptr);

// Labels in Japanese, Korean and Russian, one of wide characters longer than
// its control (the screen's columns widen for it).
inline constexpr ZvDialogItem kScreenItems[] = {
    {-1, u"STATIC", kShown, 4, 4, 60, 8, u"用紙の種類(&T) :"},
    {201, u"COMBOBOX", kShown | CBS_DROPDOWNLIST | WS_TABSTOP, 68, 4, 80, 40, u""},
    {-1, u"STATIC", kShown, 4, 16, 60, 8, u"용지 종류(&K) :"},
    {202, u"BUTTON", kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 68, 16, 80, 10, u"Тип носителя"},
    {203, u"STATIC", kShown | SS_RIGHT, 4, 28, 40, 8, u"明るく"},
    {204, u"STATIC", kShown, 48, 28, 10, 8, u"カットスピード"},
    {205, TRACKBAR_CLASSW, kShown | WS_TABSTOP, 68, 28, 44, 12, u""},
    {206, u"BUTTON", kShown | WS_DISABLED | WS_TABSTOP, 116, 28, 40, 12, u"取消"},
    {IDOK, u"BUTTON", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 108, 44, 48, 14, u"확인"},
};
// This template uses language 0x411, while the other templates use 0x409.
inline constexpr ZvDialogTemplate kScreenTemplate{kScreenDialog, 0x411, DS_MODALFRAME, 160, 62,
                                                  u"画面 экран", kScreenItems};
static_assert(zvwin::TemplateFault(kScreenTemplate) == nullptr);

inline constexpr ZvDialogItem kPageOneItems[] = {
    {-1, u"STATIC", kShown, 4, 4, 40, 8, u"&First:"},
    {301, u"COMBOBOX", kShown | CBS_DROPDOWNLIST | WS_TABSTOP, 48, 4, 60, 40, u""},
    {302, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 4, 20, 50, 14, u"&End"},
};
// The two pages are `WS_CHILD` templates rather than modal frames, and no `static_assert` checks
// them.
inline constexpr ZvDialogTemplate kPageOneTemplate{kPageOne, 0x409, WS_CHILD, 120, 60, u"One",
                                                   kPageOneItems};
inline constexpr ZvDialogItem kPageTwoItems[] = {
    {401, u"BUTTON", kShown | BS_OWNERDRAW | WS_TABSTOP, 4, 4, 31, 28, u"&S"},
};
inline constexpr ZvDialogTemplate kPageTwoTemplate{kPageTwo, 0x409, WS_CHILD, 100, 40, u"Two",
                                                   kPageTwoItems};

// Alt letters: a label and a button with letters of their own (the button's
// shared with a hidden one only), one letter carried by a label and two
// buttons, one by a disabled button and a check box.
inline constexpr ZvDialogItem kMnemonicItems[] = {
    {600, u"STATIC", kShown, 4, 4, 40, 8, u"&Name:"},
    {601, u"COMBOBOX", kShown | CBS_DROPDOWNLIST | WS_TABSTOP, 48, 4, 80, 40, u""},
    {602, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 4, 20, 50, 14, u"&Copy"},
    {603, u"STATIC", kShown, 4, 40, 40, 8, u"&Hue:"},
    {604, TRACKBAR_CLASSW, kShown | WS_TABSTOP, 48, 40, 80, 14, u""},
    {605, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 4, 58, 50, 14, u"&Help"},
    {606, u"BUTTON", kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 58, 58, 50, 10, u"&Hold"},
    {607, u"BUTTON", kShown | WS_DISABLED | BS_PUSHBUTTON | WS_TABSTOP, 4, 76, 50, 14, u"&Keep"},
    {608, u"BUTTON", kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 58, 76, 50, 10, u"&Key"},
    {609, u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 112, 76, 40, 14, u"&Cut"},
    {IDCANCEL, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 48, 96, 50, 14, u"Cancel"},
    {IDOK, u"BUTTON", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 102, 96, 50, 14, u"OK"},
};
inline constexpr ZvDialogTemplate kMnemonicTemplate{kMnemonicDialog, 0x409, DS_MODALFRAME, 160,
                                                    114, u"Letters", kMnemonicItems};
static_assert(zvwin::TemplateFault(kMnemonicTemplate) == nullptr);

// A label whose list is disabled, its letter carried by a button after it
// too, and by a check box that a test may enable.
inline constexpr ZvDialogItem kZoomItems[] = {
    {700, u"STATIC", kShown, 4, 4, 40, 8, u"&Zoom:"},
    {701, u"COMBOBOX", kShown | WS_DISABLED | CBS_DROPDOWNLIST | WS_TABSTOP, 48, 4, 80, 40, u""},
    {702, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 4, 20, 50, 14, u"&Zap"},
    {703, u"BUTTON", kShown | WS_DISABLED | BS_AUTOCHECKBOX | WS_TABSTOP, 58, 20, 50, 10, u"&Zero"},
    {IDOK, u"BUTTON", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP, 48, 40, 50, 14, u"OK"},
    {IDCANCEL, u"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP, 102, 40, 50, 14, u"Cancel"},
};
inline constexpr ZvDialogTemplate kZoomTemplate{kZoomDialog, 0x409, DS_MODALFRAME, 160, 58, u"Zoom",
                                                kZoomItems};
static_assert(zvwin::TemplateFault(kZoomTemplate) == nullptr);

// Lists all six templates; `SetUp` registers them through `kResources` on every test.
inline constexpr ZvDialogTemplate kTemplates[] = {kTestTemplate,    kScreenTemplate,
                                                  kPageOneTemplate, kPageTwoTemplate,
                                                  kMnemonicTemplate, kZoomTemplate};

// A 4 x 3 bitmap and a 2 x 2 icon.
inline constexpr COLORREF kPalette[] = {RGB(0xC5, 0xC5, 0xC5), RGB(255, 0, 0), RGB(0, 0, 255)};
// There are twelve pixels, 4 x 3 row by row, and each is an index 0..2 into `kPalette`.
// `kIconPixels` holds 2 x 2 = 4 pixels.
inline constexpr BYTE kBitmapPixels[] = {0, 1, 1, 0, 2, 0, 0, 2, 1, 1, 2, 2};
inline constexpr BYTE kIconPixels[] = {0, 1, 1, 0};
inline constexpr zvwin::BitmapResource kBitmaps[] = {{146, 0x409, 4, 3, kPalette, kBitmapPixels}};
inline constexpr zvwin::BitmapResource kIcons[] = {{134, 0x409, 2, 2, kPalette, kIconPixels, 0}};

// Groups the templates, bitmaps and icons for `RegisterResources`. It is `inline const` rather
// than constexpr.
inline const zvwin::ResourceSet kResources{kTemplates, kBitmaps, kIcons};

// What the test dialog procedure saw, one line per message of interest.
inline std::vector<std::string>& log() {
  // A function-local static, so every file that includes this header shares one vector, created on
  // first use.
  static std::vector<std::string> l;
  return l;
}
inline std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>& handler() {
  // When this is empty, `logProc` answers FALSE to every message.
  static std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> h;
  return h;
}

inline INT_PTR logProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto& out = log();
  // The low word is read as a signed short, so ids such as -1 print as "-1" rather than 65535. It
  // is computed for every message but used only for `WM_COMMAND`.
  const std::string id = std::to_string(static_cast<short>(LOWORD(w)));
  switch (m) {
    case WM_INITDIALOG: out.push_back("init"); break;
    // The line is formed as "command <id> <notification code>", so a click on button 116 logs
    // "command 116 0" because `BN_CLICKED` is 0.
    case WM_COMMAND: out.push_back("command " + id + " " + std::to_string(HIWORD(w))); break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(l);
      // Custom-draw notices are left out of the log, so only the other notices appear in it.
      if (hdr->code != NM_CUSTOMDRAW) {
        out.push_back("notify " + std::to_string(hdr->idFrom) + " " +
                      std::to_string(static_cast<int>(hdr->code)));
      }
      break;
    }
    case WM_HSCROLL:
      out.push_back("hscroll " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
      break;
    // The line records `GetTickCount` at the moment of handling, so a timer firing at tick 100
    // logs "timer 2000 @100".
    case WM_TIMER: out.push_back("timer " + std::to_string(w) + " @" + std::to_string(GetTickCount())); break;
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      // Tests usually drop these lines with `without(log(), "draw")`, so their expectations do not
      // depend on how often buttons are painted.
      out.push_back("draw " + std::to_string(dis->CtlID) + " " + std::to_string(dis->itemState));
      break;
    }
    case WM_DESTROY: out.push_back("destroy"); break;
    default: break;
  }
  // The message is logged before the handler runs. The handler's answer, such as a TRUE from
  // `WM_INITDIALOG` to let the dialog set the focus, is the answer the dialog sees.
  return handler() ? handler()(h, m, w, l) : FALSE;
}

// Uses an exact, whole-line comparison, so "command 1 0" does not match "command 116 0".
inline bool contains(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& e : v) {
    if (e == s) return true;
  }
  return false;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both resets run before registration, and the `ASSERT` stops the test at once if registration
    // fails.
    zvwin::ResetWindowsForTests();
    zvwin::ResetForTests();
    ASSERT_TRUE(zvwin::RegisterResources(&kTemplates, kResources));
    log().clear();
    // Handlers capture the locals of their test by reference, so one left over from an earlier
    // test must never be called.
    handler() = nullptr;
  }
  void TearDown() override {
    zvwin::ResetWindowsForTests();
    // Resetting here as well keeps the handler from outliving the locals it captured.
    handler() = nullptr;
  }
  static INT_PTR runTestDialog(int id = kTestDialog) {
    // The dialog has no owner and `logProc` as its procedure. The result is the value passed to
    // `EndDialog`, or -1 when the dialog could not run or a scripted step failed.
    return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(id), nullptr, logProc, 0);
  }
};

}  // namespace uitest
