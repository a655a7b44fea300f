// The colour system set-up: the colour system, the image actions, the
// palettes of each colour mode and the list of redefinable pens.
#include <string>
#include <vector>

#include "pens_fixture.h"

namespace pens_test {
namespace {

std::vector<int> PenList(const HPGL2_Driver& d) {
  std::vector<int> pens;
  for (int i = 0; i < d.m_free_pens.count(); ++i) pens.push_back(d.m_free_pens.at(i));
  return pens;
}

// The function an image action holds; null when disabled.
HT_Action_Function ActionOf(const HPGL2_Driver& d, int number) {
  const HT_Action_Entry* e = d.action(number);
  return e && e->enabled ? e->action : nullptr;
}

// A function as the action table keeps it.
template <class F>
HT_Action_Function Fn(F* f) {
  return reinterpret_cast<HT_Action_Function>(f);
}

struct ModeCase {
  int mode;
  bool raster;
  int system;
  // The actions of `numbers` below, in order.
  HT_Action_Function actions[5];
  bool dynamicPalette;   // m_palette holds the standard layout
  bool rendererPalette;  // the renderer options hold the standard layout
};

TEST_F(PenTest, EachColourModeSetsItsSystemActionsAndPalettes) {
  const HT_Action_Function none = nullptr;
  const auto dcIdx = Fn(&HD_Standard_Draw_DC_Index8_Image);
  const auto dciIdx = Fn(&HD_Standard_Draw_DCI_Index8_Image);
  const auto dcRgb = Fn(&HD_Standard_Draw_DC_RGB32_Image);
  const auto dciRgb = Fn(&HD_Standard_Draw_DCI_RGB32_Image);
  const auto ownRgb = Fn(&HPGL2_Draw_DCI_RGB32_Image);
  const auto ownBitonal = Fn(&HPGL2_Draw_DCI_Bitonal_Image);
  const auto ownIdx = Fn(&HPGL2_Draw_DCI_Index8_Image);
  const ModeCase cases[] = {
      {1, true, 1, {none, ownRgb, dcIdx, dciIdx, none}, true, false},
      {1, false, 1, {none, ownRgb, dcIdx, dciIdx, none}, true, false},
      {2, true, 2, {dcRgb, dciRgb, dcIdx, dciIdx, ownBitonal}, false, false},
      {2, false, 2, {dcRgb, dciRgb, dcIdx, dciIdx, ownBitonal}, false, false},
      {0, true, 0, {dcRgb, dciRgb, none, ownIdx, none}, false, true},
      {0, false, 0, {dcRgb, dciRgb, none, ownIdx, none}, false, false},
      {3, true, 0, {dcRgb, dciRgb, none, ownIdx, none}, false, true},
      {3, false, 0, {dcRgb, dciRgb, none, ownIdx, none}, false, false},
  };
  const int numbers[5] = {HT_ACTION_DC_RGB32_IMAGE, HT_ACTION_DCI_RGB32_IMAGE, HT_ACTION_DC_INDEX8_IMAGE,
                          HT_ACTION_DCI_INDEX8_IMAGE, HT_ACTION_DCI_BITONAL_IMAGE};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.raster ? " raster" : " vector"));
    device.reset(new TestDevice);
    use(Mode(c.mode, c.raster));
    EXPECT_EQ(device->current_options().color_system(), c.system);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ActionOf(*device, numbers[i]), c.actions[i]) << numbers[i];
    EXPECT_EQ(device->m_palette_ready, c.dynamicPalette ? 1 : 0);
    EXPECT_EQ(device->m_palette.get() != nullptr, c.dynamicPalette);
    const std::vector<int> pens =
        c.dynamicPalette ? std::vector<int>{7, 6, 5, 4, 3, 2, 1} : std::vector<int>{};
    EXPECT_EQ(PenList(*device), pens);
    const HT_Palette* renderer = device->renderer_options().palette();
    EXPECT_EQ(renderer != nullptr, c.system == 0);

    const HT_Palette* p = c.dynamicPalette ? device->m_palette.get()
                                           : c.rendererPalette ? renderer : nullptr;
    if (!p) {
      // A vector device without physical pens: a palette with nothing in it.
      if (renderer) {
        EXPECT_EQ(renderer->closest_match(Rgb(0, 0, 0), false), -1);
      }
      continue;
    }
    EXPECT_EQ(p->entry(0).count, 0);
    const HT_RGB32 first[7] = {Rgb(0, 0, 0),     Rgb(255, 0, 0),   Rgb(0, 255, 0),
                               Rgb(255, 255, 0), Rgb(0, 0, 255),   Rgb(255, 0, 255),
                               Rgb(0, 255, 255)};
    for (int i = 1; i <= 7; ++i) {
      EXPECT_EQ(p->entry(i).color, first[i - 1]) << i;
      EXPECT_EQ(p->entry(i).count, 1) << i;
    }
    EXPECT_EQ(p->entry(8).color, Rgb(0, 0, 0));
    EXPECT_EQ(p->entry(9).color, Rgb(0, 0, 51));
    EXPECT_EQ(p->entry(223).color, Rgb(255, 255, 255));
    EXPECT_EQ(p->entry(224).color, Rgb(0, 0, 0));
    EXPECT_EQ(p->entry(255).color, Rgb(255, 255, 255));
    EXPECT_EQ(p->entry(255).count, 1);
  }
}

TEST_F(PenTest, ColourModeOneTwiceGivesANewPaletteAndAFullPenList) {
  use(Mode(1, true));
  device->m_free_pens.remove(7);
  device->m_free_pens.remove(3);
  const long live = htctl::LiveObjects();
  {
    const HT_Smart_Pointer<HT_Palette> first = device->m_palette;
    device->setup_color_system();
    EXPECT_NE(device->m_palette.get(), first.get());
    // The old palette is the test's alone now.
    EXPECT_EQ(first->ref_count(), 1);
  }
  EXPECT_EQ(PenList(*device), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  // Nothing of the first set-up stays behind.
  EXPECT_EQ(htctl::LiveObjects(), live);
}

struct NameCase {
  const char16_t* name;
  int entry;  // -1: no entry is set
};

TEST_F(PenTest, PhysicalPenNamesSetOnlyEntriesOneTo255) {
  const NameCase cases[] = {
      {u"", -1},   {u"abc", -1},   {u"0", -1},     {u"-4", -1}, {u"99999999999", -1},
      {u"300", -1}, {u"256", -1},  {u"12abc", 12}, {u"12", 12}, {u" 7", 7},
      {u"1", 1},   {u"255", 255},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::u16string(c.name).size());
    device.reset(new TestDevice);
    use(Mode(0, false, {{c.name, Rgb(10, 20, 30), 3}}));
    const HT_Palette* p = device->renderer_options().palette();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < HT_Palette::kEntries; ++i)
      EXPECT_EQ(p->entry(i).count, i == c.entry ? 1 : 0) << i;
    if (c.entry > 0) {
      EXPECT_EQ(p->entry(c.entry).color, Rgb(10, 20, 30));
    }
  }
  // The list is walked to its end and no further; two pens, two entries.
  device.reset(new TestDevice);
  use(Mode(0, false, {{u"2", Rgb(1, 1, 1), 1}, {u"9", Rgb(2, 2, 2), 1}}));
  const HT_Palette* p = device->renderer_options().palette();
  EXPECT_EQ(p->entry(2).color, Rgb(1, 1, 1));
  EXPECT_EQ(p->entry(9).color, Rgb(2, 2, 2));
  EXPECT_EQ(p->closest_match(Rgb(0, 0, 0), false), 2);
}

TEST(SimpleListTest, RemoveAndMoveKeepHeadTailAndCount) {
  struct Case {
    std::vector<short> start;
    short removed;
    std::vector<short> left;
  };
  const Case cases[] = {
      {{1, 2, 3}, 1, {2, 3}},   // head
      {{1, 2, 3}, 3, {1, 2}},   // tail
      {{1, 2, 3}, 2, {1, 3}},   // middle
      {{1, 2, 3}, 9, {1, 2, 3}},  // absent
      {{5}, 5, {}},             // the only node
      {{4, 4, 2}, 4, {4, 2}},   // only the first of equal values
  };
  for (const Case& c : cases) {
    SimpleList list;
    for (short v : c.start) ASSERT_TRUE(list.append(v));
    list.remove(c.removed);
    std::vector<short> left;
    for (int i = 0; i < list.count(); ++i) left.push_back(list.at(i));
    EXPECT_EQ(left, c.left) << c.removed;
    EXPECT_EQ(list.empty(), c.left.empty());
    // The tail is right: an append lands behind the last value left.
    ASSERT_TRUE(list.append(8));
    EXPECT_EQ(list.back(), 8);
    EXPECT_EQ(list.at(list.count() - 2, -1), c.left.empty() ? -1 : c.left.back());
  }
  SimpleList list;
  for (short v : {7, 6, 5}) ASSERT_TRUE(list.append(v));
  EXPECT_TRUE(list.move_to_back(7));
  EXPECT_TRUE(list.move_to_back(5));  // the tail itself stays the tail
  EXPECT_FALSE(list.move_to_back(1));
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ((std::vector<short>{list.at(0), list.at(1), list.at(2)}),
            (std::vector<short>{6, 7, 5}));
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.front(-1), -1);
}

}  // namespace
}  // namespace pens_test
