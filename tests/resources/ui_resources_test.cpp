// The plug-in's resource set of every build: templates the window stand-in
// takes (a duplicate id or a control outside its dialog would make the
// module's registration refuse the whole set), the same resources in every
// build, each in the build's language, and the support faces and brightness
// icons as the pages draw them.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "zv/build.h"
#include "zv/ui_resources.h"
#include "zvwin/ui.h"

namespace {

using zv::BuildIndex;

std::vector<int> Ids(const auto& entries) {
  std::vector<int> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

TEST(UiResources, EveryBuildsTemplatesAreSound) {
  const zvwin::ResourceSet japanese = zv::res::UiResources(BuildIndex::ja10);
  ASSERT_FALSE(japanese.dialogs.empty());
  for (int i = 0; i < zv::kBuildCount; ++i) {
    const auto build = static_cast<BuildIndex>(i);
    const zv::BuildConstants& record = zv::BuildRecord(build);
    SCOPED_TRACE(record.id);
    const zvwin::ResourceSet set = zv::res::UiResources(build);
    for (const ZvDialogTemplate& t : set.dialogs) {
      EXPECT_STREQ(zvwin::TemplateFault(t), nullptr) << "template " << t.id;
      EXPECT_EQ(t.language, record.resourceLanguage) << "template " << t.id;
    }
    for (const auto& pictures : {set.bitmaps, set.icons})
      for (const zvwin::BitmapResource& b : pictures) EXPECT_EQ(b.language, record.resourceLanguage) << b.id;
    // The whole set as the module registers it: ids twice, pictures that do
    // not fit their palette.
    EXPECT_EQ(zvwin::CheckResources(set), "");
    // The builds differ in language only.
    EXPECT_EQ(Ids(set.dialogs), Ids(japanese.dialogs));
    EXPECT_EQ(Ids(set.bitmaps), Ids(japanese.bitmaps));
    EXPECT_EQ(Ids(set.icons), Ids(japanese.icons));
  }
}

std::string TextOf(HWND control) {
  char16_t text[256] = {};
  GetWindowTextW(control, text, 256);
  return zvwin::ToUtf8(text);
}

// The controls whose text the dialog's text screen does not show whole,
// "<id> <text>" each.
std::vector<std::string> Faults(HWND window) {
  std::vector<std::string> out;
  for (HWND c : zvwin::TextScreenFaults(window))
    out.push_back(std::to_string(static_cast<short>(GetDlgCtrlID(c))) + " " + TextOf(c));
  return out;
}

INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// Every control of every template in every build, each shown (those a
// dialog hides at first too, with what they cover hidden) and disabled:
// the text screen shows its text whole, at the template's own layout.
TEST(UiResources, EveryTextIsShownWholeOnTheTextScreens) {
  for (int i = 0; i < zv::kBuildCount; ++i) {
    const auto build = static_cast<BuildIndex>(i);
    SCOPED_TRACE(zv::BuildRecord(build).id);
    const zvwin::ResourceSet set = zv::res::UiResources(build);
    for (const ZvDialogTemplate& t : set.dialogs) {
      if (t.items.empty()) continue;
      SCOPED_TRACE(t.id);
      // A page stands in a frame of its own size, as in its sheet.
      const bool page = (t.style & WS_CHILD) != 0;
      HWND frame = nullptr;
      if (page) {
        frame = CreateWindowExW(0, u"#32770", u"", WS_POPUP | WS_VISIBLE, 0, 0, t.cx * 2, t.cy * 2,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
      }
      const HWND dialog = CreateDialogIndirectParamW(nullptr, &t, frame, Quiet, 0);
      ASSERT_NE(dialog, nullptr);
      ShowWindow(dialog, SW_SHOW);
      const HWND screen = page ? frame : dialog;
      EXPECT_THAT(Faults(screen), ::testing::IsEmpty());
      for (std::size_t k = 0; k < t.items.size(); ++k) {
        const ZvDialogItem& item = t.items[k];
        if ((item.style & WS_VISIBLE) != 0 && (item.style & WS_DISABLED) != 0) continue;
        // The control shown and disabled (its text then wears the marks),
        // with every shown control it lies on hidden.
        std::vector<HWND> hidden;
        for (std::size_t o = 0; o < t.items.size(); ++o) {
          const ZvDialogItem& other = t.items[o];
          const bool overlaps = o != k && (other.style & WS_VISIBLE) != 0 && other.x == item.x &&
                                other.y == item.y;
          if (overlaps) hidden.push_back(GetDlgItem(dialog, other.id));
        }
        const HWND control = GetDlgItem(dialog, item.id);
        if (control == nullptr || static_cast<short>(item.id) == -1) continue;
        for (HWND h : hidden) ShowWindow(h, SW_HIDE);
        ShowWindow(control, SW_SHOW);
        EnableWindow(control, FALSE);
        EXPECT_THAT(Faults(screen), ::testing::IsEmpty()) << "control " << item.id;
        EnableWindow(control, (item.style & WS_DISABLED) == 0);
        ShowWindow(control, (item.style & WS_VISIBLE) != 0 ? SW_SHOW : SW_HIDE);
        for (HWND h : hidden) ShowWindow(h, SW_SHOW);
      }
      DestroyWindow(dialog);
      if (frame != nullptr) DestroyWindow(frame);
    }
  }
}

// The page turns a face's key pixels into the button's face, and its frame
// and focus rectangle (corner and 4 pixels in) show only through key pixels.
TEST(UiResources, SupportFacesAndBrightnessIcons) {
  struct Face {
    int id;
    COLORREF key;
  };
  const Face faces[] = {{146, 0xC5C5C5}, {147, 0xC0C0C0}};
  const zvwin::ResourceSet set = zv::res::UiResources(BuildIndex::ru9);
  ASSERT_EQ(set.bitmaps.size(), std::size(faces));
  for (std::size_t i = 0; i < std::size(faces); ++i) {
    const zvwin::BitmapResource& b = set.bitmaps[i];
    SCOPED_TRACE(b.id);
    EXPECT_EQ(b.id, faces[i].id);
    ASSERT_EQ(b.width, 49);
    ASSERT_EQ(b.height, 41);
    for (const std::size_t at : {std::size_t{0}, std::size_t{4 * 49 + 4}})
      EXPECT_EQ(b.palette[b.pixels[at]], faces[i].key) << at;
  }
  EXPECT_EQ(set.bitmaps[0].pixels.data(), zv::res::SupportInfoBitmap().pixels.data());
  EXPECT_EQ(set.bitmaps[1].pixels.data(), zv::res::ManualBitmap().pixels.data());
  ASSERT_EQ(Ids(set.icons), (std::vector<int>{132, 134}));
  for (const zvwin::BitmapResource& icon : set.icons) {
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 16);
    EXPECT_GE(icon.transparent, 0) << icon.id;  // drawn over the page
  }
  // The unused dialog 112 is not there.
  for (const ZvDialogTemplate& t : set.dialogs) EXPECT_NE(t.id, 112);
}

}  // namespace
