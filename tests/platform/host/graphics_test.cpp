// Strings, palettes, options and renderer data.
#include <gtest/gtest.h>

#include <limits>

#include "htctl.h"
#include "zenfa.h"

namespace {

TEST(HtString, CopyConcatenateAndFormat) {
  HT_String s;
  s.copy(u"zvguide_j");
  s.concatenate(u".chm");
  EXPECT_EQ(s.str(), u"zvguide_j.chm");
  // A null source is accepted: copy leaves the string empty rather than failing.
  s.copy(static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(s.empty());
  // "%s" in a wide format is a wide string; numbers ignore the locale.
  s.Format(u"%s%s|%d|%.2f|%X", u"2.10", u" - CLIP", -3, 2.5, 0x4B00409);
  // %.2f turns 2.5 into 2.50, and %X writes upper-case hex digits with no prefix.
  EXPECT_EQ(s.str(), u"2.10 - CLIP|-3|2.50|4B00409");
  HT_String t;
  // Copying from another HT_String takes its contents, and == compares contents.
  t.copy(s);
  EXPECT_EQ(t, s);
}

// A copy-constructed palette starts out sharing its entry table with the source. The first write
// through entry_helper gives the copy its own table, filled from the shared one, before the write
// lands.
TEST(HtPalette, WritesCopyTheSharedEntriesFirst) {
  HT_Palette a;
  // entry_helper answers a writable entry, while entry answers one for reading only.
  HT_Palette_Entry* e = a.entry_helper(5);
  ASSERT_NE(e, nullptr);
  e->color = HT_RGB32{1, 2, 3, 4};
  e->count = 1;
  HT_Palette b(a);
  EXPECT_TRUE(b.shares_entries_with(a));
  // The write detaches b, and the count set through a is still 1 in b, because the entries were
  // copied before the colour was changed.
  b.entry_helper(5)->color = HT_RGB32{9, 9, 9, 9};
  EXPECT_FALSE(b.shares_entries_with(a));
  EXPECT_EQ(a.entry(5).color, (HT_RGB32{1, 2, 3, 4}));
  EXPECT_EQ(b.entry(5).color, (HT_RGB32{9, 9, 9, 9}));
  EXPECT_EQ(b.entry(5).count, 1);
}

// Only indexes 0 to 255 are valid. Outside them, entry_helper answers null and entry answers an
// unused entry with count 0, so a reader needs no range check.
TEST(HtPalette, IndexesOutsideTheTableAreRefused) {
  HT_Palette p;
  EXPECT_EQ(p.entry_helper(256), nullptr);
  EXPECT_EQ(p.entry_helper(-1), nullptr);
  EXPECT_EQ(p.entry(300).count, 0);
  // closest_match answers -1 when no entry is in use.
  EXPECT_EQ(p.closest_match(HT_RGB32{}, false), -1);  // empty by default
}

TEST(HtPalette, InstallsRampsAndCubesAndFindsTheClosestEntry) {
  HT_Palette p;
  // A ramp of a single entry is refused. A ramp of 256 fills entry i with grey i and alpha 255.
  EXPECT_FALSE(p.install(HT_Gray_Ramp(1)));
  ASSERT_TRUE(p.install(HT_Gray_Ramp(256)));
  EXPECT_EQ(p.entry(255).color, (HT_RGB32{255, 255, 255, 255}));
  // With the flag false, a colour one step off in blue still finds grey 100. With the flag true,
  // the same colour finds nothing, so the flag narrows what counts as a match.
  EXPECT_EQ(p.closest_match(HT_RGB32{100, 100, 101, 0}, false), 100);
  EXPECT_EQ(p.closest_match(HT_RGB32{100, 100, 101, 0}, true), -1);
  // A 6 x 6 x 6 cube from entry 0 covers entries 0 to 215, ending in white.
  ASSERT_TRUE(p.install(HT_Color_Cube(6, 6, 6)));
  EXPECT_EQ(p.entry(215).color, (HT_RGB32{255, 255, 255, 255}));
  // The cube writes only its own entries: the ramp's stay behind it.
  EXPECT_EQ(p.entry(216).color, (HT_RGB32{216, 216, 216, 255}));
  // 7 x 7 x 7 = 343 entries, which is more than the 256 the table holds.
  EXPECT_FALSE(p.install(HT_Color_Cube(7, 7, 7)));  // more than 256 entries
}

TEST(HtPalette, RampsAndCubesFillOnlyTheirEntriesFromTheirFirst) {
  HT_Palette p;
  // An entry in use before either install shows that installs leave other entries alone.
  p.entry_helper(0)->color = HT_RGB32{1, 2, 3, 4};
  p.entry_helper(0)->count = 1;
  // Constructed as a device does, then set to their place.
  HT_Color_Cube cube(2, 2, 2, 1.0f, 0);
  cube.set_dimensions(6, 6, 6);
  cube.set_first_entry(8);
  // validate checks the place before install writes anything.
  ASSERT_TRUE(cube.validate());
  ASSERT_TRUE(p.install(cube));
  // The ramp is built at entry 0, then moved to 224 with 32 entries, so it fills 224 to 255
  // exactly.
  HT_Gray_Ramp ramp(2, 1.0f, 0);
  ramp.set_first_entry(224);
  ramp.set_count(32);
  ASSERT_TRUE(ramp.validate());
  ASSERT_TRUE(p.install(ramp));
  EXPECT_EQ(p.entry(0).color, (HT_RGB32{1, 2, 3, 4}));
  // Entries 1 to 7 lie before the cube and stay unused.
  for (int i = 1; i < 8; ++i) EXPECT_EQ(p.entry(i).count, 0) << i;
  EXPECT_EQ(p.entry(8).color, (HT_RGB32{0, 0, 0, 255}));
  // Six levels on an axis step by 255 / 5 = 51.
  EXPECT_EQ(p.entry(9).color, (HT_RGB32{51, 0, 0, 255}));     // blue is the fast axis
  // One step on the slow axis skips 6 x 6 = 36 entries.
  EXPECT_EQ(p.entry(8 + 36).color, (HT_RGB32{0, 0, 51, 255})); // red the slow one
  // The last cube entry, 8 + 215 = 223, is white.
  EXPECT_EQ(p.entry(223).color, (HT_RGB32{255, 255, 255, 255}));
  EXPECT_EQ(p.entry(224).color, (HT_RGB32{0, 0, 0, 255}));
  EXPECT_EQ(p.entry(225).color, (HT_RGB32{8, 8, 8, 255}));    // 255 / 31, rounded
  EXPECT_EQ(p.entry(255).color, (HT_RGB32{255, 255, 255, 255}));

  // Places that do not fit are refused before anything is written.
  struct Fit {
    int first, count;
    bool ok;
  };
  // 224 + 32 = 256 just fits, while 225 + 32 = 257 is one past the end. A negative first entry and
  // a single entry are refused. 254 + 2 = 256 fits, and 257 entries exceed the table.
  for (const Fit f : {Fit{224, 32, true}, Fit{225, 32, false}, Fit{-1, 2, false},
                      Fit{0, 1, false}, Fit{254, 2, true}, Fit{0, 257, false}}) {
    HT_Gray_Ramp r(2, 1.0f, f.first);
    r.set_count(f.count);
    // validate and install must give the same answer for every place.
    EXPECT_EQ(r.validate(), f.ok) << f.first << "+" << f.count;
    HT_Palette q;
    EXPECT_EQ(q.install(r), f.ok);
  }
  HT_Color_Cube big(2, 2, 2, 1.0f, 0);
  // 65536 x 65536 overflows int, and validate must refuse it rather than let the product wrap.
  big.set_dimensions(65536, 65536, 2);  // a product past any int
  EXPECT_FALSE(big.validate());
  big.set_dimensions(6, 6, 6);
  big.set_first_entry(41);  // 41 + 216 = 257
  EXPECT_FALSE(big.validate());
  // 40 + 216 = 256 fills the table to its last entry.
  big.set_first_entry(40);
  EXPECT_TRUE(big.validate());
}

// A default rendition draws lines in opaque black with pattern 0.
TEST(HtRendition, CopiesShareValuesUntilOneWrites) {
  HT_Rendition a;
  EXPECT_EQ(a.line_color(), (HT_RGB32{0, 0, 0, 255}));
  EXPECT_EQ(a.line_pattern(), 0);
  HT_Rendition b(a);
  EXPECT_TRUE(b.shares_values_with(a));
  // With false, set_color sets both the line and the fill colour. With true, it sets only the fill
  // colour, as the next lines show.
  b.set_color(HT_RGB32{1, 2, 3, 255}, false);
  EXPECT_FALSE(b.shares_values_with(a));
  EXPECT_EQ(b.line_color(), (HT_RGB32{1, 2, 3, 255}));
  EXPECT_EQ(b.fill_color(), (HT_RGB32{1, 2, 3, 255}));
  EXPECT_EQ(a.line_color(), (HT_RGB32{0, 0, 0, 255}));
  b.set_color(HT_RGB32{9, 9, 9, 255}, true);
  EXPECT_EQ(b.line_color(), (HT_RGB32{1, 2, 3, 255}));
  EXPECT_EQ(b.fill_color(), (HT_RGB32{9, 9, 9, 255}));
  HT_Rendition c;
  // Assignment shares values just as the copy constructor does.
  c = b;
  // modify() gives writable values and detaches c first, so b keeps line width 0.
  c.modify().line_width = 7;
  EXPECT_EQ(c.line_width(), 7);
  EXPECT_EQ(b.line_width(), 0);
}

TEST(HtZenfaTables, LinePatternsAndFillBitmapsByKind) {
  // Length first, in 1/100 inch; kinds past 16 exist too.
  ASSERT_GT(ZENFA.line_pattern_count(), 17);
  // Kind 3 starts with a length of 50, which is half an inch.
  EXPECT_EQ(ZENFA.line_pattern(3)[0], 50);
  EXPECT_FALSE(ZENFA.line_pattern(17).empty());
  // Kinds outside the table answer an empty pattern rather than failing.
  EXPECT_TRUE(ZENFA.line_pattern(-1).empty());
  EXPECT_TRUE(ZENFA.line_pattern(100000).empty());
  // set_line_pattern can define a kind past the built-in ones. ZENFA is global, so reset removes
  // that kind again and later tests see only the built-in kinds.
  ZENFA.set_line_pattern(40, {7});
  EXPECT_EQ(ZENFA.line_pattern(40)[0], 7);
  ZENFA.reset();
  EXPECT_TRUE(ZENFA.line_pattern(40).empty());
  EXPECT_EQ(ZENFA.fill_bitmap(64)[0], 0xFF);
  // A negative kind still answers a bitmap.
  EXPECT_EQ(ZENFA.fill_bitmap(-5)[7], 0x00);
}

TEST(HtOptionTable, AddAnswersTheTablesOwnOptionOfThatName) {
  HT_Option_Table table;
  HT_Option* a = table.add(new HT_Option(HT_String(u"FreezeAnchor"), 0, false));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value()[0], 0);
  // Adding a second option with a name already in the table answers the option the table already
  // holds, and the count stays 1.
  HT_Option* again = table.add(new HT_Option(HT_String(u"FreezeAnchor"), 0, true));
  EXPECT_EQ(again, a);
  EXPECT_EQ(table.count(), 1);
  // Adding null answers null.
  EXPECT_EQ(table.add(nullptr), nullptr);
  EXPECT_EQ(table.find(u"FreezeAnchor"), a);
  EXPECT_EQ(table.find(u"DrawRectIfNoRasterSupport"), nullptr);
}

// A square with a square hole: even-odd inside, edges of either contour
// inside, a point that is not finite nowhere.
TEST(HtContourSet, PointInsideByTheEvenOddRuleWithEdgesInside) {
  HT_Contour_Set_Data set;
  const HT_Point outer[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const HT_Point hole[4] = {{3, 3, 0}, {7, 3, 0}, {7, 7, 0}, {3, 7, 0}};
  // With no contour, every point is outside.
  EXPECT_FALSE(set.point_inside({1, 1, 0}));  // no contour yet
  ASSERT_TRUE(set.add_contour(outer));
  ASSERT_TRUE(set.add_contour(hole));
  struct Case {
    float x, y;
    bool inside;
  };
  // Points on an edge of either contour count as inside: (10,5), (0,0), (3,5) and (7,7). (5,5) and
  // (4,6) lie in the hole. (11,5), (-1,-1) and (5,10.5) lie beyond the outer square.
  const Case cases[] = {
      {1, 1, true},   {9, 5, true},   {5, 5, false},  {4, 6, false}, {10, 5, true},
      {0, 0, true},   {3, 5, true},   {7, 7, true},   {11, 5, false}, {-1, -1, false},
      {5, 10.5f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(set.point_inside({c.x, c.y, 0}), c.inside) << c.x << "," << c.y;
  // A NaN or infinite coordinate is never inside.
  EXPECT_FALSE(set.point_inside({std::numeric_limits<float>::quiet_NaN(), 5, 0}));
  EXPECT_FALSE(set.point_inside({5, std::numeric_limits<float>::infinity(), 0}));
}

TEST(HtRendererData, ActionsAndCurrentOptions) {
  HT_Renderer_Data r;
  // A lambda with no captures converts to the plain function pointer type HT_Action_Of.
  HT_Action_Of<HT_ACTION_DCI_POLYLINE> fn = [](HT_Renderer_Data*, const HT_Rendition*, int,
                                               const HT_DCI_Point*) {};
  int data = 0;
  // set_action records the device, the function and the data pointer, and enables the entry.
  EXPECT_TRUE(r.set_action<HT_ACTION_DCI_POLYLINE>(&r, fn, &data));
  const HT_Action_Entry* polyline = r.action(HT_ACTION_DCI_POLYLINE);
  ASSERT_NE(polyline, nullptr);
  EXPECT_TRUE(polyline->enabled);
  EXPECT_EQ(polyline->device, &r);
  EXPECT_EQ(polyline->data, &data);
  // Kept under the table's common type, handed back as the entry's own.
  EXPECT_EQ(reinterpret_cast<HT_Action_Of<HT_ACTION_DCI_POLYLINE>>(polyline->action), fn);
  EXPECT_TRUE(r.set_action<HT_ACTION_DCI_POLYTRIANGLE>(&r, nullptr, nullptr));
  EXPECT_FALSE(r.action(HT_ACTION_DCI_POLYTRIANGLE)->enabled);  // a null function is set disabled
  // kActionCount is one past the last valid index, so it answers null, as -1 does.
  EXPECT_EQ(r.action(HT_Renderer_Data::kActionCount), nullptr);
  EXPECT_EQ(r.action(-1), nullptr);
  // Setting the standard actions with false disables the polyline entry that was set before.
  r.set_standard_actions(false);
  EXPECT_FALSE(r.action(HT_ACTION_DCI_POLYLINE)->enabled);

  // A window of 32767 x 32767 gives an extent whose right edge is 32766, which is the size minus
  // one.
  r.renderer_options().set_window_size({32767, 32767});
  r.renderer_options().set_color_system(1);
  // update_current_options copies the renderer options into the current ones. Writing to the
  // current options afterwards leaves the renderer options unchanged.
  r.update_current_options();
  EXPECT_EQ(r.current_options().window_extent().right, 32766);
  EXPECT_EQ(r.current_options().color_system(), 1);
  r.current_options().set_color_system(0);
  EXPECT_EQ(r.renderer_options_const().color_system(), 1);
}

TEST(HdMemory, ComesFromTheHostAllocatorWithItsFailureAndLeakControls) {
  htctl::ResetForTests();
  // Counts are measured against a baseline, since the allocator is shared process state.
  const long blocks = htctl::LiveBlocks();
  void* block = HD_AllocateMemory(100, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(htctl::LiveBlocks(), blocks + 1);
  HD_ReleaseMemory(block);
  // Releasing null is accepted and leaves the count unchanged.
  HD_ReleaseMemory(nullptr);
  EXPECT_EQ(htctl::LiveBlocks(), blocks);
  // FailAllocation(1) makes the next allocation answer null. A failed allocation adds no live
  // block.
  htctl::FailAllocation(1);
  EXPECT_EQ(HD_AllocateMemory(100, nullptr), nullptr);
  EXPECT_EQ(htctl::LiveBlocks(), blocks);
  // The reset keeps the failure setting and the counts from reaching later tests.
  htctl::ResetForTests();
}

}  // namespace
