// The host's standard image routines in decomposing mode: each hands its
// image back through the action the colour system takes, and the block the
// device writes from it holds the image's colours.
#include <cstring>
#include <vector>

#include "htctl_draw.h"
#include "image_fixture.h"

namespace image_test {
namespace {

class RoutinesTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    htctl::SetDrawMode(htctl::DrawMode::Decomposing);
    device->set_action<HT_ACTION_DCI_RGB32_IMAGE>(device.get(), &HPGL2_Draw_DCI_RGB32_Image,
                                                  nullptr);
    device->set_action<HT_ACTION_DCI_INDEX8_IMAGE>(device.get(), &HPGL2_Draw_DCI_Index8_Image,
                                                   nullptr);
    device->set_action<HT_ACTION_DCI_BITONAL_IMAGE>(device.get(), &HPGL2_Draw_DCI_Bitonal_Image,
                                                    nullptr);
  }
  void TearDown() override {
    htctl::ResetDrawing();
    ImageTest::TearDown();
  }
  [[nodiscard]] rtldec::Block onlyBlock() {
    const rtldec::Decoded d = decode();
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.problems.front());
    EXPECT_EQ(d.blocks.size(), 1u);
    return d.blocks.empty() ? rtldec::Block{} : d.blocks[0];
  }
};

// Index-8 rows in colour system 1 go to the RGB32 action through the
// current palette; every pixel keeps its colour (mirrored, last row first,
// as the RGB32 action sends any rows).
TEST_F(RoutinesTest, Index8ExpandsThroughThePalette) {
  setPalettes({Rgba(200, 0, 0), Rgba(0, 150, 0), Rgba(0, 0, 100)});
  const std::vector<std::uint8_t> rows = {1, 2, 3, 0, 3, 2, 1, 1};
  const HT_DCI_Point start{100, 50, 0}, end{103, 49, 0};
  HD_Standard_Draw_DCI_Index8_Image(device.get(), &rendition, &start, &end, 4, rows.data());
  const rtldec::Block b = onlyBlock();
  ASSERT_EQ(b.rows.size(), 2u);
  ASSERT_TRUE(b.direct);
  const rtldec::Rgb colours[4] = {{0, 0, 0}, {200, 0, 0}, {0, 150, 0}, {0, 0, 100}};
  for (std::size_t y = 0; y < 2; ++y)
    for (std::size_t x = 0; x < 4; ++x)
      EXPECT_EQ(b.pixel(y, x), colours[rows[(1 - y) * 4 + (3 - x)]]);
}

// RGB32 rows in colour system 0 become the device palette's closest
// entries; in colour system 2 dithered bits, black as ink and white as
// paper.
TEST_F(RoutinesTest, Rgb32GoesToIndicesOrDitheredBits) {
  std::vector<HT_RGB32> rows = {Rgba(190, 10, 0), Rgba(0, 0, 90), Rgba(0, 0, 0), Rgba(255, 255, 255)};
  const HT_DCI_Point start{100, 50, 0}, end{103, 50, 0};
  setSystem(0);
  setPalettes({Rgba(200, 0, 0), Rgba(0, 150, 0), Rgba(0, 0, 100), Rgba(0, 0, 0),
               Rgba(255, 255, 255)});
  HD_Standard_Draw_DCI_RGB32_Image(device.get(), &rendition, &start, &end, 16, rows.data());
  rtldec::Block b = onlyBlock();
  ASSERT_EQ(b.rows.size(), 1u);
  EXPECT_EQ(b.pixel(0, 0), (rtldec::Rgb{255, 255, 255}));
  EXPECT_EQ(b.pixel(0, 1), (rtldec::Rgb{0, 0, 0}));
  EXPECT_EQ(b.pixel(0, 2), (rtldec::Rgb{0, 0, 100}));
  EXPECT_EQ(b.pixel(0, 3), (rtldec::Rgb{200, 0, 0}));
  (void)spool.take();

  setSystem(2);
  const std::size_t before = spool.all().size();
  HD_Standard_Draw_DCI_RGB32_Image(device.get(), &rendition, &start, &end, 16, rows.data());
  const rtldec::Decoded d =
      rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].pixel(0, 0), (rtldec::Rgb{255, 255, 255}));
  EXPECT_EQ(d.blocks[0].pixel(0, 1), (rtldec::Rgb{0, 0, 0}));
}

// A bitonal image of another format: in colour system 2 it is turned into
// the device's format; elsewhere it goes out as RGB32 black on white. Both
// keep every pixel; the DC form rounds its corners.
TEST_F(RoutinesTest, BitonalOfAnotherFormat) {
  const std::vector<std::uint8_t> rows = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};  // format 0, width 4
  const HT_DCI_Point start{100, 50, 0}, end{103, 49, 0};
  for (int system : {2, 1}) {
    SCOPED_TRACE(system);
    setSystem(system);
    (void)spool.take();
    const std::size_t before = spool.all().size();
    HD_Standard_Draw_DCI_Bitonal_Image(device.get(), &rendition, &start, &end, 4, rows.data(), 0);
    const rtldec::Decoded d =
        rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
    ASSERT_TRUE(d.ok()) << d.problems.front();
    ASSERT_EQ(d.blocks.size(), 1u);
    for (std::size_t y = 0; y < 2; ++y)
      for (std::size_t x = 0; x < 4; ++x) {
        const bool ink = (rows[(1 - y) * 4] >> (7 - (3 - x))) & 1;
        EXPECT_EQ(d.blocks[0].pixel(y, x), ink ? (rtldec::Rgb{0, 0, 0}) : (rtldec::Rgb{255, 255, 255}))
            << y << "," << x;
      }
  }
  (void)htctl::TakeImageCalls();
  const HT_Point s{100.4f, 49.6f, 0}, e{102.5f, 49.5f, 0};
  const std::size_t before = spool.all().size();
  const std::vector<std::uint8_t> indices(4, 0);
  HD_Standard_Draw_DC_Index8_Image(device.get(), &rendition, &s, &e, 4, indices.data());
  const rtldec::Decoded d =
      rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].width, 4);  // 100 to 103
  EXPECT_NE(spool.all().find("PA100,50", before), std::string::npos);
}

// The host draws a shared image of another format from its rows as RGBA,
// handed over as any direct image: the block carries the source's rows in
// their order, from the corner a shared image starts at.
TEST_F(RoutinesTest, SharedImageOfAnotherFormat) {
  std::vector<HT_RGB32> px = {Rgba(1, 2, 3), Rgba(4, 5, 6), Rgba(7, 8, 9),
                              Rgba(10, 11, 12), Rgba(13, 14, 15), Rgba(16, 17, 18)};
  htctl::PixelImage image(3, 2, 3, px);
  image.image().format = 4;
  const HT_DCI_Point at{500, 300, 0};
  const std::size_t before = spool.all().size();
  HPGL2_Draw_DCI_Image(device.get(), &rendition, &at, &image.image());
  const rtldec::Block b = onlyBlock();
  ASSERT_EQ(b.width, 3);
  ASSERT_EQ(b.rows.size(), 2u);
  for (std::size_t i = 0; i < px.size(); ++i)
    EXPECT_EQ(b.pixel(i / 3, i % 3), (rtldec::Rgb{px[i].r, px[i].g, px[i].b})) << i;
  EXPECT_NE(spool.all().find("PA9499,300", before), std::string::npos);
  EXPECT_EQ(image.released, 1);
}

}  // namespace
}  // namespace image_test
