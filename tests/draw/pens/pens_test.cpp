// Pen selection and colour-to-pen mapping: the redefinable pens of colour
// system 1, the other colour systems, the pen colour transform and the
// palette download.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "pens_fixture.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/table_writers.h"

namespace pens_test {
namespace {

namespace w = zv::colour::writers;

// A converter that swaps red and blue: a two-point lattice whose node
// (r, g, b) holds (b, g, r).
std::vector<std::uint8_t> SwapTable() {
  w::Csc1Lattice t;
  t.n = 2;
  t.encoding = 0;
  t.axes = {std::vector<std::uint16_t>{0, 0xFFFF}, {0, 0xFFFF}, {0, 0xFFFF}};
  for (int r = 0; r < 2; ++r)
    for (int g = 0; g < 2; ++g)
      for (int b = 0; b < 2; ++b)
        t.nodes.push_back({static_cast<std::uint16_t>(b * 0xFFFF),
                           static_cast<std::uint16_t>(g * 0xFFFF),
                           static_cast<std::uint16_t>(r * 0xFFFF)});
  return w::writeCsc1(t);
}

// Installs the swapping converter as the job's.
void UseSwapConverter() {
  std::vector<std::uint8_t> table = SwapTable();
  const HbcBlob blob{static_cast<std::uint32_t>(table.size()), table.data()};
  const int size = hbc2_create_csc1(&blob, 0, nullptr);
  ASSERT_GT(size, 0);
  zv::g_csc1_context = static_cast<HbcCsc1*>(std::malloc(static_cast<std::size_t>(size)));
  ASSERT_GT(hbc2_create_csc1(&blob, 0, zv::g_csc1_context), 0);
}

// What the job's converter makes of a colour, as "r,g,b".
std::string Converted(int r, int g, int b) {
  const std::uint8_t in[3] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                              static_cast<std::uint8_t>(b)};
  std::uint8_t out[3] = {};
  EXPECT_EQ(hbc2_xform_csc1(zv::g_csc1_context, in, nullptr, 1, out), 1);
  return std::to_string(out[0]) + "," + std::to_string(out[1]) + "," + std::to_string(out[2]);
}

// A plain grey preprocessor and a plain three-channel one (brightness 0).
void UsePreprocessors() {
  const std::uint32_t grey = hbc2_create_preproc(0, 0, 0, 0, 5, 0, 0, nullptr, 0, nullptr);
  zv::g_preproc_context = std::malloc(grey);
  ASSERT_NE(hbc2_create_preproc(0, 0, 0, 0, 5, 0, 0, nullptr, 0, zv::g_preproc_context), 0u);
  const std::uint32_t three = hbc_create_preproc3(nullptr, nullptr, -15, 0, 0, 0, 0, nullptr);
  zv::g_preproc3_context = std::malloc(three);
  ASSERT_NE(hbc_create_preproc3(nullptr, nullptr, -15, 0, 0, 0, 0, zv::g_preproc3_context), 0u);
}

TEST_F(PenTest, MissesRedefineTheLeastRecentlyUsedPenAndAnExactHitRefreshesIt) {
  use(Mode(1, true));
  (void)spool.take();
  std::vector<int> pens;
  std::string sent;
  // Colours off the cube and the ramp.
  auto colour = [](int i) { return Rgb(1 + i, 2, 3); };
  for (int i = 0; i < 8; ++i) pens.push_back(device->map_line_color_to_pen(LineIn(colour(i))));
  EXPECT_EQ(pens, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 7}));
  EXPECT_EQ(spool.take(),
            "PC7,1,2,3PC6,2,2,3PC5,3,2,3PC4,4,2,3PC3,5,2,3PC2,6,2,3PC1,7,2,3PC7,8,2,3");
  // Pen 3 holds colour(4): an exact hit selects it without a PC and makes it
  // the most recently used, so it is redefined last.
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(colour(4))), 3);
  EXPECT_EQ(spool.take(), "");
  pens.clear();
  for (int i = 10; i < 17; ++i) pens.push_back(device->map_line_color_to_pen(LineIn(colour(i))));
  EXPECT_EQ(pens, (std::vector<int>{6, 5, 4, 2, 1, 7, 3}));
  EXPECT_EQ(device->m_free_pens.count(), 7);
  (void)spool.take();
  // A colour of the cube is its entry, with nothing sent.
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(Rgb(51, 102, 153))), 8 + 36 * 1 + 6 * 2 + 3);
  EXPECT_EQ(spool.take(), "");
}

TEST_F(PenTest, SelectionWritesSpOnlyWhenThePenChanges) {
  use(Mode(1, true));
  (void)spool.take();
  device->select_pen_for_rendition(LineIn(Rgb(255, 0, 0)));
  device->select_pen_for_rendition(LineIn(Rgb(255, 0, 0)));
  device->select_pen_for_rendition(LineIn(Rgb(0, 0, 0)));
  EXPECT_EQ(spool.take(), "SP2SP1");
  EXPECT_EQ(device->m_cmd_state.pen, 1);
}

TEST_F(PenTest, MonochromeTurnsColoursGreyBeforeTheTransforms) {
  use(Mode(1, true));
  device->m_color_output = 0;
  (void)spool.take();
  // (30 x 255 + 11) / 100 = 76.
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(Rgb(255, 0, 1))), 7);
  EXPECT_EQ(spool.take(), "PC7,76,76,76");
  EXPECT_EQ(zv::g_preproc_context, nullptr);
  std::uint8_t rgb[3] = {255, 0, 0};
  zv::applyGreyRule(rgb);
  EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<int, 3>{76, 76, 76}));
  std::uint8_t same[3] = {9, 9, 9};
  zv::applyGreyRule(same);
  EXPECT_EQ(same[0], 9);
}

TEST_F(PenTest, TheConverterComesBeforeThePreprocessor) {
  UseSwapConverter();
  UsePreprocessors();
  // Colour: red through the converter (to blue), then the three-channel
  // preprocessor.
  const std::uint8_t red[3] = {255, 0, 0};
  std::uint8_t converted[3] = {};
  ASSERT_EQ(hbc2_xform_csc1(zv::g_csc1_context, red, nullptr, 1, converted), 1);
  EXPECT_LT(converted[0], 8);
  EXPECT_GT(converted[2], 247);
  std::uint8_t expected[4] = {};
  ASSERT_EQ(hbc_xform_preproc3_8bit(zv::g_preproc3_context, converted, nullptr, 1, expected), 1);
  std::uint8_t rgb[3] = {255, 0, 0};
  zv::transformPenColour(true, rgb);
  EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}),
            (std::array<int, 3>{expected[0], expected[1], expected[2]}));
  // Monochrome: the converter's first byte is the grey, so red (near blue
  // after the converter) comes out near the preprocessor's black, not as
  // the grey of red.
  std::uint8_t grey[4] = {};
  const std::uint8_t first[3] = {converted[0], converted[0], converted[0]};
  ASSERT_EQ(hbc2_xform_preproc_8bit(zv::g_preproc_context, first, 1, grey), 1);
  std::uint8_t mono[3] = {255, 0, 0};
  zv::transformPenColour(false, mono);
  EXPECT_EQ((std::array<int, 3>{mono[0], mono[1], mono[2]}),
            (std::array<int, 3>{grey[0], grey[1], grey[2]}));
  EXPECT_LT(mono[0], 40);
  // Without objects the colour stays as it is.
  zv::destroyColorContexts();
  std::uint8_t plain[3] = {1, 2, 3};
  zv::transformPenColour(true, plain);
  EXPECT_EQ((std::array<int, 3>{plain[0], plain[1], plain[2]}), (std::array<int, 3>{1, 2, 3}));
}

TEST_F(PenTest, NoTransformOnceTheOutputFailedOrIsSuppressed) {
  use(Mode(1, true));
  UseSwapConverter();
  (void)spool.take();
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(Rgb(200, 2, 3))), 7);
  EXPECT_EQ(spool.take(), "PC7," + Converted(200, 2, 3));
  device->m_output_failed = 1;
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(Rgb(201, 2, 3))), 6);
  EXPECT_EQ(spool.take(), "PC6,201,2,3");  // untouched
}

TEST_F(PenTest, ColourSystemOneWithoutPaletteSetsPensOneAndTwo) {
  use(Mode(1, true));
  device->m_palette.reset();
  (void)spool.take();
  HT_Rendition r = LineIn(Rgb(10, 20, 30));
  r.modify().fill_color = Rgb(40, 50, 60);
  EXPECT_EQ(device->map_line_color_to_pen(r), 1);
  EXPECT_EQ(device->map_line_color_to_pen(r), 1);
  EXPECT_EQ(device->map_fill_color_to_pen(r), 2);
  EXPECT_EQ(device->map_fill_color_to_pen(r), 2);
  EXPECT_EQ(spool.take(), "PC1,10,20,30PC2,40,50,60");
  // Nothing to download without the palette.
  device->download_pen_palette();
  EXPECT_EQ(spool.take(), "");
}

TEST_F(PenTest, TheGammaTableOfARasterDeviceComesFirst) {
  use(Mode(1, true));
  device->m_gamma = 2.0f;
  for (int i = 0; i < 256; ++i) device->m_gamma_lut[i] = static_cast<std::uint8_t>(i / 2);
  (void)spool.take();
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(Rgb(200, 4, 6))), 7);
  EXPECT_EQ(spool.take(), "PC7,100,2,3");
  device->m_gamma = 1.0f;
  EXPECT_EQ(device->map_line_color_to_pen(LineIn(Rgb(200, 4, 6))), 6);
  EXPECT_EQ(spool.take(), "PC6,200,4,6");
}

TEST_F(PenTest, ColourSystemTwoSelectsOnePenOncePerCacheReset) {
  struct Case {
    bool raster;
    const char16_t* current;  // name of the physical pen in use
    const char* sp;
  };
  const Case cases[] = {{true, u"5", "SP1"},    {false, u"5", "SP5"}, {false, u"abc", "SP1"},
                        {false, u"-3", "SP1"},  {false, u"12x", "SP12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sp);
    device.reset(new TestDevice);
    use(Mode(2, c.raster, {{c.current, Rgb(0, 0, 0), 1}}));
    (void)spool.take();
    device->select_pen_for_rendition(LineIn(Rgb(255, 0, 0)));
    device->select_pen_for_rendition(LineIn(Rgb(0, 255, 0)));
    EXPECT_EQ(spool.take(), c.sp);
    EXPECT_EQ(device->map_fill_color_to_pen(LineIn(Rgb(0, 255, 0))), 0);
    device->m_cmd_state.reset();
    device->m_current_pen = -1;
    device->select_pen_for_rendition(LineIn(Rgb(0, 0, 255)));
    EXPECT_EQ(spool.take(), c.sp);
  }
}

TEST_F(PenTest, FillModeOneOnMonochromeSelectsTheBlackPen) {
  use(Mode(1, true));
  device->m_color_output = 0;
  device->m_fill_mode = 1;
  device->m_black_pen = 1;
  (void)spool.take();
  // A miss whose grey is black makes pen 7 the black pen, and every pen
  // change selects it.
  device->select_pen_for_rendition(LineIn(Rgb(0, 0, 1)));
  EXPECT_EQ(spool.take(), "PC7,0,0,0SP7");
  device->select_pen_for_rendition(LineIn(Rgb(255, 0, 0)));
  EXPECT_EQ(spool.take(), "");  // pen 7 is still selected
  EXPECT_EQ(device->m_cmd_state.pen, 2);
  // A colour device draws with its own pens.
  device->m_color_output = 1;
  device->select_pen_for_rendition(LineIn(Rgb(0, 255, 0)));
  EXPECT_EQ(spool.take(), "SP3");
}

TEST_F(PenTest, OtherColourSystemsUseTheRenditionsPenIndices) {
  use(Mode(0, false));
  (void)spool.take();
  HT_Rendition r;
  r.modify().line_pen = 4;
  r.modify().fill_pen = 9;
  device->select_pen_for_rendition(r);
  device->select_pen_for_rendition(r);
  EXPECT_EQ(spool.take(), "SP4");
  EXPECT_EQ(device->map_fill_color_to_pen(r), 9);
  // With virtual pens the line pen index, whatever the colour system.
  device->m_virtual_pens = 1;
  r.modify().line_pen = 6;
  device->select_pen_for_rendition(r);
  EXPECT_EQ(spool.take(), "SP6");
}

TEST_F(PenTest, PaletteDownloadRules) {
  // Colour system 1: every entry, free ones as black; 1,1,1 goes as black.
  use(Mode(1, true));
  device->m_palette->entry_helper(9)->color = Rgb(1, 1, 1);
  zv::release_palette_entry(*device->m_palette, 3);
  (void)spool.take();
  device->download_pen_palette();
  std::string sent = spool.take();
  EXPECT_EQ(sent.substr(0, 35), "NP256CR0,255,0,255,0,255PC1,0,0,0PC");
  EXPECT_NE(sent.find("PC3,0,0,0PC4,255,255,0"), std::string::npos) << sent;
  EXPECT_NE(sent.find("PC9,0,0,0PC10,0,0,102"), std::string::npos) << sent;
  EXPECT_NE(sent.find("PC223,255,255,255"), std::string::npos);  // white stays white here
  EXPECT_EQ(sent.find("PC0,"), std::string::npos);
  EXPECT_NE(sent.find("PC255,255,255,255"), std::string::npos);

  // Colour system 0, physical pens: white becomes 254, 1,1,1 black, free
  // entries black without the transform.
  device.reset(new TestDevice);
  use(Mode(0, false, {{u"2", Rgb(255, 255, 255), 1}, {u"5", Rgb(1, 1, 1), 1}, {u"6", Rgb(9, 8, 7), 1}}));
  UseSwapConverter();
  (void)spool.take();
  device->download_pen_palette();
  sent = spool.take();
  EXPECT_EQ(sent.substr(0, sent.find("PC4")),
            "NP256CR0,255,0,255,0,255PC1,0,0,0PC2," + Converted(254, 254, 254) + "PC3,0,0,0");
  EXPECT_NE(sent.find("PC5," + Converted(0, 0, 0) + "PC6," + Converted(9, 8, 7) + "PC7,0,0,0"),
            std::string::npos)
      << sent;
  EXPECT_NE(sent.find("PC255,0,0,0"), std::string::npos);

  // Colour system 2 and virtual pens: nothing.
  for (const bool virtualPens : {false, true}) {
    device.reset(new TestDevice);
    use(Mode(virtualPens ? 1 : 2, true));
    device->m_virtual_pens = virtualPens ? 1 : 0;
    (void)spool.take();
    device->download_pen_palette();
    EXPECT_EQ(spool.take(), "") << virtualPens;
  }
}

}  // namespace
}  // namespace pens_test
