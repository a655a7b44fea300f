#pragma once
// The control ids of the settings pages and their dialogs, named once for
// both sides that must agree on them: the dialog templates
// (ui_resources.cpp) and the pages' message maps and control look-ups (ui/).
// An id is unique only within its dialog, so each dialog has its own
// namespace; the same number may stand for another control elsewhere.

namespace zv::res {

// The buttons every dialog of the basic page shares.
inline constexpr int kRestoreDefaultsButton = 136;
inline constexpr int kHelpButton = 137;

// The support page.
inline constexpr int kSupportInfoButton = 136;
inline constexpr int kManualButton = 137;

// The basic page.
namespace basic {
inline constexpr int kPaperLabel = 1030;
inline constexpr int kPaperCombo = 1007;
inline constexpr int kPaperDetailButton = 1037;
inline constexpr int kPriorityLabel = 1069;
inline constexpr int kPriorityCombo = 141;
inline constexpr int kQualityLabel = 1070;
inline constexpr int kQualityCombo = 142;
inline constexpr int kColourModeLabel = 1068;
inline constexpr int kColourModeCombo = 143;
inline constexpr int kColourMatchLabel = 1058;
inline constexpr int kColourMatchCombo = 1050;
inline constexpr int kBrightnessLabel = 1059;
inline constexpr int kDarkerIcon = 148;
inline constexpr int kDarkerText = 146;
inline constexpr int kBrightnessSlider = 145;
inline constexpr int kBrighterText = 147;
inline constexpr int kBrighterIcon = 149;
inline constexpr int kEmphasisCheck = 1005;
inline constexpr int kEconomyCheck = 1001;
inline constexpr int kCompatButton = 140;
inline constexpr int kOutputMethodButton = 137;
inline constexpr int kRestoreDefaultsButton = res::kRestoreDefaultsButton;
}  // namespace basic

// The output method dialog.
namespace output_method {
inline constexpr int kPrintRadio = 1075;
inline constexpr int kSaveToBoxRadio = 1077;
inline constexpr int kBoxNumberLabel = 1078;
inline constexpr int kBoxCombo = 1006;
inline constexpr int kBoxRangeText = 1079;
inline constexpr int kDataNameLabel = 1080;
inline constexpr int kDataNameText = 1081;
inline constexpr int kDataNameEdit = 1010;
inline constexpr int kSavePrintCheck = 1001;
}  // namespace output_method

// The colour compatibility dialog.
namespace colour_compat {
inline constexpr int kProfileCombo = 1006;
}  // namespace colour_compat

// The paper detail dialog.
namespace paper_detail {
inline constexpr int kMediaTree = 1080;
inline constexpr int kDryingGroup = 1056;
inline constexpr int kBetweenPagesLabel = 1047;
inline constexpr int kDryPageCombo = 1008;
inline constexpr int kBetweenScansLabel = 1048;
inline constexpr int kDryScanCombo = 1060;
inline constexpr int kMarginGroup = 1071;
inline constexpr int kLeadMarginLabel = 1072;
inline constexpr int kLeadMarginCombo = 1061;
inline constexpr int kCutSpeedLabel = 1075;
inline constexpr int kCutSpeedCombo = 1053;
inline constexpr int kOutlineCheck = 1021;
inline constexpr int kRestoreDefaultsButton = 1035;
}  // namespace paper_detail

}  // namespace zv::res
