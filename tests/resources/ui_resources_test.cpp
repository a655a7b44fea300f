// The plug-in's resource set of every build: templates the window stand-in
// takes (a duplicate id or a control outside its dialog would make the
// module's registration refuse the whole set), the same resources in every
// build, each in the build's language, and the support faces and brightness
// icons as the pages draw them.
#include <gtest/gtest.h>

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
