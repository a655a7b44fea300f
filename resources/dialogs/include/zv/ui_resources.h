#pragma once
// Ids and contents of the plug-in module's own dialogs and bitmaps (the
// language resource library carries only the string table); the controls'
// ids are in zv/control_ids.h.

#include <windows.h>

#include "zv/build.h"
#include "zv/control_ids.h"
#include "zvwin/ui.h"

namespace zv::res {

inline constexpr int kLoaderTemplate = 101;       // the settings loader's dialog, never shown
inline constexpr int kBasicPageTemplate = 102;    // first page of the custom-properties sheet
inline constexpr int kSupportPageTemplate = 153;  // second page
inline constexpr int kOutputMethodTemplate = 148;  // the basic page's output method dialog
inline constexpr int kColourCompatTemplate = 149;  // its colour compatibility dialog
inline constexpr int kPaperDetailTemplate = 152;   // its paper detail dialog

inline constexpr int kSupportInfoBitmap = 146;
inline constexpr int kManualBitmap = 147;
inline constexpr int kSupportBitmapWidth = 49;
inline constexpr int kSupportBitmapHeight = 41;
// The colours of the two faces that the buttons show as their face.
inline constexpr COLORREF kSupportInfoKeyColour = 0xC5C5C5;
inline constexpr COLORREF kManualKeyColour = 0xC0C0C0;

// The dialogs and bitmaps of a build, in its language and resource language.
// The storage lives as long as the process; an unknown build answers an
// empty set.
[[nodiscard]] zvwin::ResourceSet UiResources(BuildIndex build);

// The two support-button faces (language-neutral pictures).
[[nodiscard]] const zvwin::BitmapResource& SupportInfoBitmap();
[[nodiscard]] const zvwin::BitmapResource& ManualBitmap();

}  // namespace zv::res
