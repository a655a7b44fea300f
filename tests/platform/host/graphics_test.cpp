// Strings, palettes, options and renderer data.
#include <gtest/gtest.h>

#include "htctl.h"
#include "zenfa.h"

namespace {

TEST(HtString, CopyConcatenateAndFormat) {
  HT_String s;
  s.copy(u"zvguide_j");
  s.concatenate(u".chm");
  EXPECT_EQ(s.str(), u"zvguide_j.chm");
  s.copy(static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(s.empty());
  // "%s" in a wide format is a wide string; numbers ignore the locale.
  s.Format(u"%s%s|%d|%.2f|%X", u"2.10", u" - CLIP", -3, 2.5, 0x4B00409);
  EXPECT_EQ(s.str(), u"2.10 - CLIP|-3|2.50|4B00409");
  HT_String t;
  t.copy(s);
  EXPECT_EQ(t, s);
}

TEST(HtPalette, WritesCopyTheSharedEntriesFirst) {
  HT_Palette a;
  HT_Palette_Entry* e = a.entry_helper(5);
  ASSERT_NE(e, nullptr);
  e->color = HT_RGB32{1, 2, 3, 4};
  e->count = 1;
  HT_Palette b(a);
  EXPECT_TRUE(b.shares_entries_with(a));
  b.entry_helper(5)->color = HT_RGB32{9, 9, 9, 9};
  EXPECT_FALSE(b.shares_entries_with(a));
  EXPECT_EQ(a.entry(5).color, (HT_RGB32{1, 2, 3, 4}));
  EXPECT_EQ(b.entry(5).color, (HT_RGB32{9, 9, 9, 9}));
  EXPECT_EQ(b.entry(5).count, 1);
}

TEST(HtPalette, IndexesOutsideTheTableAreRefused) {
  HT_Palette p;
  EXPECT_EQ(p.entry_helper(256), nullptr);
  EXPECT_EQ(p.entry_helper(-1), nullptr);
  EXPECT_EQ(p.entry(300).count, 0);
  EXPECT_EQ(p.closest_match(HT_RGB32{}, false), -1);  // empty by default
}

TEST(HtPalette, InstallsRampsAndCubesAndFindsTheClosestEntry) {
  HT_Palette p;
  EXPECT_FALSE(p.install(HT_Gray_Ramp(1)));
  ASSERT_TRUE(p.install(HT_Gray_Ramp(256)));
  EXPECT_EQ(p.entry(255).color, (HT_RGB32{255, 255, 255, 255}));
  EXPECT_EQ(p.closest_match(HT_RGB32{100, 100, 101, 0}, false), 100);
  EXPECT_EQ(p.closest_match(HT_RGB32{100, 100, 101, 0}, true), -1);
  ASSERT_TRUE(p.install(HT_Color_Cube(6, 6, 6)));
  EXPECT_EQ(p.entry(215).color, (HT_RGB32{255, 255, 255, 255}));
  EXPECT_EQ(p.entry(216).count, 0);
  EXPECT_FALSE(p.install(HT_Color_Cube(7, 7, 7)));  // more than 256 entries
}

TEST(HtOptionTable, AddAnswersTheTablesOwnOptionOfThatName) {
  HT_Option_Table table;
  HT_Option* a = table.add(new HT_Option(HT_String(u"FreezeAnchor"), 0, false));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value()[0], 0);
  HT_Option* again = table.add(new HT_Option(HT_String(u"FreezeAnchor"), 0, true));
  EXPECT_EQ(again, a);
  EXPECT_EQ(table.count(), 1);
  EXPECT_EQ(table.add(nullptr), nullptr);
  EXPECT_EQ(table.find(u"FreezeAnchor"), a);
  EXPECT_EQ(table.find(u"DrawRectIfNoRasterSupport"), nullptr);
}

TEST(HtRendererData, ActionsAndCurrentOptions) {
  HT_Renderer_Data r;
  auto fn = reinterpret_cast<HT_Action_Function>(+[] {});
  EXPECT_TRUE(r.set_action(38, &r, fn, nullptr));
  EXPECT_TRUE(r.action(38)->enabled);
  EXPECT_TRUE(r.set_action(13, &r, nullptr, nullptr));
  EXPECT_FALSE(r.action(13)->enabled);  // a null function is set disabled
  EXPECT_FALSE(r.set_action(HT_Renderer_Data::kActionCount, &r, fn, nullptr));
  EXPECT_EQ(r.action(-1), nullptr);
  r.set_standard_actions(false);
  EXPECT_FALSE(r.action(38)->enabled);

  r.renderer_options().set_window_size({32767, 32767});
  r.renderer_options().set_color_system(1);
  r.update_current_options();
  EXPECT_EQ(r.current_options().window_extent().y, 32767);
  EXPECT_EQ(r.current_options().color_system(), 1);
  r.current_options().set_color_system(0);
  EXPECT_EQ(r.renderer_options_const().color_system(), 1);
}

TEST(HdMemory, ComesFromTheHostAllocatorWithItsFailureAndLeakControls) {
  htctl::ResetForTests();
  const long blocks = htctl::LiveBlocks();
  void* block = HD_AllocateMemory(100, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(htctl::LiveBlocks(), blocks + 1);
  HD_ReleaseMemory(block);
  HD_ReleaseMemory(nullptr);
  EXPECT_EQ(htctl::LiveBlocks(), blocks);
  htctl::FailAllocation(1);
  EXPECT_EQ(HD_AllocateMemory(100, nullptr), nullptr);
  EXPECT_EQ(htctl::LiveBlocks(), blocks);
  htctl::ResetForTests();
}

}  // namespace
