// The settings pages' dialog templates of every build, labelled from the
// build's translated texts, with the two support-button faces.
#include <array>

#include "zv/texts.h"
#include "zv/ui_resources.h"

namespace zv::res {
namespace {

using tables::TextGroup;
using tables::UiText;

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION;

// One build's templates and bitmaps; the texts point into the translated
// tables, which live as long as the module.
struct BuildResources {
  std::array<ZvDialogItem, 6> supportItems{};
  std::array<ZvDialogTemplate, 3> dialogs{};
  std::array<zvwin::BitmapResource, 2> bitmaps{};
};

const char16_t* Label(BuildIndex build, UiText row) {
  return texts::WideTerminated(build, TextGroup::Ui, static_cast<int>(row));
}

void Fill(BuildIndex build, BuildResources& r) {
  const WORD language = BuildRecord(build).resourceLanguage;
  const auto button = [&](int id, short x, short y, UiText text) {
    return ZvDialogItem{id, u"BUTTON", kShown | BS_OWNERDRAW | WS_TABSTOP, x, y, 31, 28,
                        Label(build, text)};
  };
  const auto label = [&](short x, short y, short cx, short cy, UiText text) {
    return ZvDialogItem{-1, u"STATIC", kShown | SS_LEFT, x, y, cx, cy, Label(build, text)};
  };
  r.supportItems = {{
      label(14, 14, 200, 10, UiText::SupportInfoTitle),
      label(14, 28, 150, 40, UiText::SupportInfoText),
      button(kSupportInfoButton, 180, 28, UiText::SupportInfoButton),
      label(14, 90, 200, 10, UiText::ManualTitle),
      label(14, 104, 150, 40, UiText::ManualText),
      button(kManualButton, 180, 104, UiText::ManualButton),
  }};
  r.dialogs = {{
      // The loader's dialog is never shown: no controls.
      {kLoaderTemplate, language, DS_MODALFRAME, 100, 40, u"", {}},
      // The basic page's controls come with its own code.
      {kBasicPageTemplate, language, kPageStyle, 229, 238,
       Label(build, UiText::BasicPageCaption), {}},
      {kSupportPageTemplate, language, kPageStyle, 228, 206,
       Label(build, UiText::SupportPageCaption), r.supportItems},
  }};
  r.bitmaps = {SupportInfoBitmap(), ManualBitmap()};
  for (zvwin::BitmapResource& b : r.bitmaps) b.language = language;
}

}  // namespace

zvwin::ResourceSet UiResources(BuildIndex build) {
  static const std::array<BuildResources, kBuildCount> all = [] {
    std::array<BuildResources, kBuildCount> out{};
    for (int b = 0; b < kBuildCount; ++b) Fill(static_cast<BuildIndex>(b), out[static_cast<std::size_t>(b)]);
    return out;
  }();
  if (!KnownBuild(build)) return {};
  const BuildResources& r = all[static_cast<std::size_t>(build)];
  return {r.dialogs, r.bitmaps, {}};
}

}  // namespace zv::res
