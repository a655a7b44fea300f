// The settings pages' dialog templates of every build, labelled from the
// build's translated texts, with the two support-button faces.
#include <commctrl.h>

#include <array>

#include "zv/texts.h"
#include "zv/ui_resources.h"

namespace zv::res {
namespace {

using tables::TextGroup;
using tables::UiText;

// The brightness icons, generated with the other pictures of the settings
// pages from their readable grids.
namespace pictures {
#include "pictures.inc"
}

// Controls built without this flag start hidden: the data name edit, the save-and-print and
// outline check boxes, and the output dialog's line.
constexpr DWORD kShown = WS_VISIBLE;
// The two settings pages are child windows whose captions become their tab labels in the property
// sheet.
constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION;
// The basic page's three dialogs are modal popups with a frame, caption and system menu.
constexpr DWORD kModalStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// One build's templates and bitmaps; the texts point into the translated
// tables, which live as long as the module.
struct BuildResources {
  // Each array's size matches the controls Fill puts in it: six on the support page, up to
  // twenty-five on the basic page, fifteen, seven and sixteen in the three dialogs.
  std::array<ZvDialogItem, 6> supportItems{};
  std::array<ZvDialogItem, 25> basicItems{};
  // How many of basicItems the basic page uses: 25 for the Japanese build, 24 for the others,
  // which drop the final etched line.
  std::size_t basicCount = 0;
  std::array<ZvDialogItem, 15> outputItems{};
  std::array<ZvDialogItem, 7> profileItems{};
  std::array<ZvDialogItem, 16> detailItems{};
  // One template per dialog id, in the order loader, basic, support, output method, colour
  // compatibility, paper detail.
  std::array<ZvDialogTemplate, 6> dialogs{};
  // Copies of the shared pictures, stamped with the build's resource language.
  std::array<zvwin::BitmapResource, 2> bitmaps{};
  std::array<zvwin::BitmapResource, 2> icons{};
};

// Both lookups give terminated wide text that the templates point at directly.
const char16_t* Label(BuildIndex build, UiText row) {
  return texts::WideTerminated(build, TextGroup::Ui, static_cast<int>(row));
}
const char16_t* MessageLabel(BuildIndex build, tables::Message row) {
  return texts::WideTerminated(build, TextGroup::Message, static_cast<int>(row));
}

// Fills the item arrays first, then templates that view them by span. r therefore must stay where
// it is, as an element of the static array in UiResources.
void Fill(BuildIndex build, BuildResources& r) {
  const WORD language = BuildRecord(build).resourceLanguage;
  // Owner-drawn, so the page draws their face; each is a fixed 31 by 28 dialog units.
  const auto button = [&](int id, short x, short y, UiText text) {
    return ZvDialogItem{id, u"BUTTON", kShown | BS_OWNERDRAW | WS_TABSTOP, x, y, 31, 28,
                        Label(build, text)};
  };
  const auto label = [&](short x, short y, short cx, short cy, UiText text) {
    return ZvDialogItem{-1, u"STATIC", kShown | SS_LEFT, x, y, cx, cy, Label(build, text)};
  };
  // Title and text for support information, then the same for the manual, each pair with its
  // button to the right at x 180.
  r.supportItems = {{
      label(14, 14, 200, 10, UiText::SupportInfoTitle),
      label(14, 28, 150, 40, UiText::SupportInfoText),
      button(kSupportInfoButton, 180, 28, UiText::SupportInfoButton),
      label(14, 90, 200, 10, UiText::ManualTitle),
      label(14, 104, 150, 40, UiText::ManualText),
      button(kManualButton, 180, 104, UiText::ManualButton),
  }};
  constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | kShown | WS_TABSTOP;
  constexpr DWORD kPush = BS_PUSHBUTTON | kShown | WS_TABSTOP;
  constexpr DWORD kEtched = SS_ETCHEDHORZ | kShown;
  const auto text = [&](int id, DWORD style, short x, short y, short cx, short cy, UiText row) {
    return ZvDialogItem{id, u"STATIC", style, x, y, cx, cy, Label(build, row)};
  };
  const auto push = [&](int id, short x, short y, short cx, UiText row) {
    return ZvDialogItem{id, u"BUTTON", kPush, x, y, cx, 14, Label(build, row)};
  };
  const auto list = [&](int id, short x, short y, short cx) {
    return ZvDialogItem{id, u"COMBOBOX", kList, x, y, cx, 80, u""};
  };
  // An etched line one unit high across the page, from x 7 with width 215, at height y.
  const auto etched = [&](short y) { return ZvDialogItem{-1, u"STATIC", kEtched, 7, y, 215, 1, u""}; };
  // Rows step 18 units down from y 36. Each label sits 2 units below the top of its list so the
  // texts line up: label at 38, list at 36.
  r.basicItems = {{
      text(basic::kPaperLabel, kShown, 7, 10, 88, 8, UiText::PaperTypeLabel),
      list(basic::kPaperCombo, 96, 8, 76),
      push(basic::kPaperDetailButton, 176, 7, 46, UiText::PaperDetailButton),
      etched(28),
      text(basic::kPriorityLabel, kShown, 7, 38, 88, 8, UiText::PriorityLabel),
      list(basic::kPriorityCombo, 96, 36, 126),
      text(basic::kQualityLabel, kShown, 7, 56, 88, 8, UiText::QualityLabel),
      list(basic::kQualityCombo, 96, 54, 126),
      text(basic::kColourModeLabel, kShown, 7, 74, 88, 8, UiText::ColourModeLabel),
      list(basic::kColourModeCombo, 96, 72, 126),
      etched(92),
      text(basic::kColourMatchLabel, kShown, 7, 102, 88, 8, UiText::ColourMatchLabel),
      list(basic::kColourMatchCombo, 96, 100, 126),
      text(basic::kBrightnessLabel, kShown, 7, 120, 88, 8, UiText::BrightnessLabel),
      {basic::kDarkerIcon, u"STATIC", SS_ICON | kShown, 96, 118, 8, 8, u"#134"},
      text(basic::kDarkerText, kShown, 106, 120, 20, 8, UiText::DarkerText),
      {basic::kBrightnessSlider, TRACKBAR_CLASSW, TBS_AUTOTICKS | kShown | WS_TABSTOP, 126, 116, 60,
       16, u""},
      text(basic::kBrighterText, SS_RIGHT | kShown, 186, 120, 24, 8, UiText::BrighterText),
      {basic::kBrighterIcon, u"STATIC", SS_ICON | kShown, 212, 118, 8, 8, u"#132"},
      {basic::kEmphasisCheck, u"BUTTON", BS_CHECKBOX | kShown | WS_TABSTOP, 7, 140, 215, 10,
       Label(build, UiText::EmphasisCheck)},
      {basic::kEconomyCheck, u"BUTTON", BS_AUTOCHECKBOX | kShown | WS_TABSTOP, 7, 154, 215, 10,
       Label(build, UiText::EconomyCheck)},
      push(basic::kCompatButton, 7, 180, 104, UiText::CompatibilityButton),
      push(basic::kOutputMethodButton, 118, 180, 104, UiText::OutputMethodButton),
      push(basic::kRestoreDefaultsButton, 140, 214, 82, UiText::RestoreDefaultsButton),
      // The Japanese page alone sets its dialog buttons apart with a third line.
      etched(170),
  }};
  // Drops the last item, the extra line at y 170, for every build but ja10, so 25 − 1 = 24 items
  // elsewhere.
  r.basicCount = r.basicItems.size() - (build == BuildIndex::ja10 ? 0 : 1);

  // The basic page's three dialogs. Labels stand above their lists where a
  // translation needs the width.
  const auto ok = [&](short x, short y, short cx, DWORD kind) {
    // The caller picks default or plain push style. The OK, Cancel and Help texts come from the
    // message table, not the UI table.
    return ZvDialogItem{IDOK, u"BUTTON", kind | kShown | WS_TABSTOP, x, y, cx, 14,
                        MessageLabel(build, tables::Message::OkButton)};
  };
  const auto cancel = [&](short x, short y, short cx) {
    return ZvDialogItem{IDCANCEL, u"BUTTON", kPush, x, y, cx, 14,
                        MessageLabel(build, tables::Message::CancelButton)};
  };
  const auto help = [&](short x, short y, short cx) {
    return ZvDialogItem{kHelpButton, u"BUTTON", kPush, x, y, cx, 14,
                        MessageLabel(build, tables::Message::HelpButton)};
  };
  const auto group = [&](int id, short x, short y, short cx, short cy, UiText row) {
    return ZvDialogItem{id, u"BUTTON", BS_GROUPBOX | kShown, x, y, cx, cy, Label(build, row)};
  };
  const auto dropList = [&](int id, short x, short y, short cx, short cy) {
    return ZvDialogItem{id, u"COMBOBOX", kList, x, y, cx, cy, u""};
  };
  // The sunken static and the disabled edit share the rectangle at 27,76 with size 150 by 12; as
  // built, only the static is visible.
  r.outputItems = {{
      group(-1, 7, 7, 180, 108, UiText::OutputGroup),
      {output_method::kPrintRadio, u"BUTTON", BS_RADIOBUTTON | WS_GROUP | kShown | WS_TABSTOP, 15, 20, 165, 10,
       Label(build, UiText::PrintRadio)},
      {output_method::kSaveToBoxRadio, u"BUTTON", BS_RADIOBUTTON | kShown, 15, 34, 165, 10,
       Label(build, UiText::SaveToBoxRadio)},
      text(output_method::kBoxNumberLabel, WS_GROUP | kShown, 27, 50, 70, 8, UiText::BoxNumberLabel),
      dropList(output_method::kBoxCombo, 100, 48, 40, 64),
      text(output_method::kBoxRangeText, kShown, 144, 50, 36, 8, UiText::BoxRangeText),
      text(output_method::kDataNameLabel, kShown, 27, 64, 153, 8, UiText::DataNameLabel),
      {output_method::kDataNameText, u"STATIC", SS_SUNKEN | kShown, 27, 76, 150, 12, u""},
      {output_method::kDataNameEdit, u"EDIT", ES_AUTOHSCROLL | WS_DISABLED | WS_TABSTOP, 27, 76, 150, 12, u""},
      {output_method::kSavePrintCheck, u"BUTTON", BS_CHECKBOX | WS_DISABLED | WS_TABSTOP, 15, 96, 165, 10,
       Label(build, UiText::PrintAfterSaveCheck)},
      {-1, u"STATIC", SS_ETCHEDHORZ, 191, 100, 62, 1, u""},
      ok(191, 7, 62, BS_DEFPUSHBUTTON),
      cancel(191, 24, 62),
      push(kRestoreDefaultsButton, 191, 48, 62, UiText::DialogRestoreButton),
      help(191, 65, 62),
  }};
  // Labels and list sit on one line at y 8 to 10, then an etched line at y 50 and a row of four
  // buttons at y 60.
  r.profileItems = {{
      text(-1, kShown, 7, 10, 102, 8, UiText::ProfileLabel),
      dropList(colour_compat::kProfileCombo, 112, 8, 116, 40),
      {-1, u"STATIC", kEtched, 7, 50, 221, 1, u""},
      ok(7, 60, 46, BS_PUSHBUTTON),
      cancel(57, 60, 52),
      push(kRestoreDefaultsButton, 113, 60, 60, UiText::DialogRestoreButton),
      help(177, 60, 51),
  }};
  // The tree fills the left side from x 7 to 177, with the drying and margin groups to the right
  // from x 185. The tree alone carries an extended style.
  r.detailItems = {{
      text(-1, kShown, 7, 7, 170, 8, UiText::PaperTypeLabel),
      {paper_detail::kMediaTree, WC_TREEVIEWW,
       TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | kShown |
           WS_TABSTOP,
       7, 18, 170, 240, u"", WS_EX_CLIENTEDGE},
      group(paper_detail::kDryingGroup, 185, 7, 162, 74, UiText::DryingGroup),
      text(paper_detail::kBetweenPagesLabel, kShown, 193, 20, 146, 8, UiText::BetweenPagesLabel),
      dropList(paper_detail::kDryPageCombo, 193, 30, 146, 100),
      text(paper_detail::kBetweenScansLabel, kShown, 193, 48, 146, 8, UiText::BetweenScansLabel),
      dropList(paper_detail::kDryScanCombo, 193, 58, 146, 100),
      group(paper_detail::kMarginGroup, 185, 88, 162, 46, UiText::MarginGroup),
      text(paper_detail::kLeadMarginLabel, kShown, 193, 101, 146, 8, UiText::LeadMarginLabel),
      dropList(paper_detail::kLeadMarginCombo, 193, 111, 146, 60),
      text(paper_detail::kCutSpeedLabel, kShown, 185, 142, 162, 8, UiText::CutSpeedLabel),
      dropList(paper_detail::kCutSpeedCombo, 185, 152, 162, 60),
      {paper_detail::kOutlineCheck, u"BUTTON", BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 185, 172, 162, 10,
       Label(build, UiText::OutlineFirstCheck)},
      ok(181, 266, 46, BS_DEFPUSHBUTTON),
      cancel(231, 266, 52),
      push(paper_detail::kRestoreDefaultsButton, 287, 266, 60, UiText::DialogRestoreButton),
  }};
  // The basic page takes a span over its first basicCount items, so the extra line is the only
  // difference in item count between builds.
  r.dialogs = {{
      // The loader's dialog is never shown: no controls.
      {kLoaderTemplate, language, DS_MODALFRAME, 100, 40, u"", {}},
      {kBasicPageTemplate, language, kPageStyle, 229, 238,
       Label(build, UiText::BasicPageCaption), std::span(r.basicItems).first(r.basicCount)},
      {kSupportPageTemplate, language, kPageStyle, 228, 206,
       Label(build, UiText::SupportPageCaption), r.supportItems},
      {kOutputMethodTemplate, language, kModalStyle, 259, 123, Label(build, UiText::OutputCaption),
       r.outputItems},
      {kColourCompatTemplate, language, kModalStyle, 235, 83, Label(build, UiText::ProfileCaption),
       r.profileItems},
      {kPaperDetailTemplate, language, kModalStyle, 354, 287, Label(build, UiText::DetailCaption),
       r.detailItems},
  }};
  // Copied, so each build can carry its own language without changing the shared pictures.
  r.bitmaps = {SupportInfoBitmap(), ManualBitmap()};
  for (zvwin::BitmapResource& b : r.bitmaps) b.language = language;
  // The first two entries of pictures::kIcons, each stamped with the language.
  r.icons = {pictures::kIcons[0], pictures::kIcons[1]};
  for (zvwin::BitmapResource& i : r.icons) i.language = language;
}

}  // namespace

// All builds are filled once, on the first call, in a function-local static that the language
// initialises only once even with concurrent callers.
zvwin::ResourceSet UiResources(BuildIndex build) {
  static const std::array<BuildResources, kBuildCount> all = [] {
    std::array<BuildResources, kBuildCount> out{};
    // Each index from 0 to kBuildCount − 1 is one BuildIndex value.
    for (int b = 0; b < kBuildCount; ++b) Fill(static_cast<BuildIndex>(b), out[static_cast<std::size_t>(b)]);
    return out;
  }();
  // Checked before indexing, so a value outside the table never reads past all.
  if (!KnownBuild(build)) return {};
  const BuildResources& r = all[static_cast<std::size_t>(build)];
  return {r.dialogs, r.bitmaps, r.icons};
}

}  // namespace zv::res
