// The colour processing of RGB rows on the device: every branch of both row
// transforms, the order of the stages, failures, and the white key of a
// transparent block.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "raster_fixture.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zvwin/control.h"

namespace raster_test {
namespace {

enum class Converter { None, Swap, Invert };
enum class Row { Rgb32, Rgb24 };

class TransformTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    (void)zvwin::TakeMessageBoxes();
    device->m_rtl_cmds = zv::kRtlImageData;
    device->current_options().set_color_system(1);
  }

  void useConverter(Converter c) {
    zv::destroyColorContexts();
    if (c == Converter::Swap) zv::g_csc1_context = BuildConverter(SwapTable());
    if (c == Converter::Invert) zv::g_csc1_context = BuildConverter(InvertTable());
  }

  // The rows the device sends for `pixels` (red, green, blue each) as one
  // direct-colour block, decoded strictly.
  std::vector<Bytes> sent(Row kind, const std::vector<Bytes>& pixels,
                          std::uint8_t transparent = 0) {
    const int w = static_cast<int>(pixels.size());
    (void)spool.take();
    const int colour[3] = {0, 0, 0};
    device->begin_raster_graphics(w, 1, w, 1, zv::kEncodingRgb, colour, transparent, 0, nullptr, 0);
    EXPECT_EQ(device->allocate_row_buffers(3 * w), 0);
    Bytes row;
    for (const Bytes& p : pixels) {
      if (kind == Row::Rgb32)
        row.insert(row.end(), {p[2], p[1], p[0], 0x77});
      else
        row.insert(row.end(), p.begin(), p.end());
    }
    if (kind == Row::Rgb32)
      device->transform_rgb32_row(row, w);
    else
      device->transform_rgb24_row(row, 3 * w);
    device->free_row_buffers();
    device->end_raster_image();
    const rtldec::Decoded d = rtldec::Decode(spool.take());
    EXPECT_TRUE(d.ok()) << (d.problems.empty() ? "" : d.problems.front());
    if (d.blocks.size() != 1) return {};
    return d.blocks[0].rows;
  }
  Bytes sentPixel(Row kind, const Bytes& pixel) {
    const std::vector<Bytes> rows = sent(kind, {pixel});
    return rows.empty() ? Bytes{} : rows[0];
  }
};

// What the job's converter makes of pixels (red, green, blue each).
Bytes converted(const Bytes& rgb) {
  Bytes out(rgb.size());
  (void)hbc2_xform_csc1(zv::g_csc1_context, rgb.data(), nullptr,
                        static_cast<std::uint32_t>(rgb.size() / 3), out.data());
  return out;
}

struct BranchCase {
  const char* name;
  Row kind;
  float gamma;
  int colourOutput;
  Converter converter;
  bool failed;
  Bytes prepared;  // (10, 20, 30) after the gamma table and the grey
  bool converts;   // the converter then runs (monochrome: its first byte)
};

TEST_F(TransformTest, EveryBranchOfBothTransforms) {
  // grey(10, 20, 30) = 18; at gamma 2.2 the table gives 59, 80, 96, whose
  // grey is 75. RGB24 rows at a gamma above 1 get the table alone, and their
  // monochrome grey is that of the input.
  const BranchCase cases[] = {
      {"rgb32 colour", Row::Rgb32, 1.0f, 1, Converter::None, false, {10, 20, 30}, false},
      {"rgb32 colour, converter", Row::Rgb32, 1.0f, 1, Converter::Swap, false, {10, 20, 30}, true},
      {"rgb32 colour, gamma, converter", Row::Rgb32, 2.2f, 1, Converter::Swap, false, {59, 80, 96}, true},
      {"rgb32 mono", Row::Rgb32, 1.0f, 0, Converter::None, false, {18, 18, 18}, false},
      {"rgb32 mono, converter", Row::Rgb32, 1.0f, 0, Converter::Invert, false, {18, 18, 18}, true},
      {"rgb32 mono, gamma", Row::Rgb32, 2.2f, 0, Converter::None, false, {75, 75, 75}, false},
      {"rgb32 mono, gamma, converter", Row::Rgb32, 2.2f, 0, Converter::Invert, false, {75, 75, 75}, true},
      {"rgb32 after a failure", Row::Rgb32, 1.0f, 1, Converter::Swap, true, {10, 20, 30}, false},
      {"rgb32 mono after a failure", Row::Rgb32, 1.0f, 0, Converter::Invert, true, {18, 18, 18}, false},
      {"rgb24 colour", Row::Rgb24, 1.0f, 1, Converter::None, false, {10, 20, 30}, false},
      {"rgb24 colour, converter", Row::Rgb24, 1.0f, 1, Converter::Swap, false, {10, 20, 30}, true},
      {"rgb24 colour, gamma: no transform", Row::Rgb24, 2.2f, 1, Converter::Swap, false, {59, 80, 96}, false},
      {"rgb24 mono", Row::Rgb24, 1.0f, 0, Converter::None, false, {18, 18, 18}, false},
      {"rgb24 mono, converter", Row::Rgb24, 1.0f, 0, Converter::Invert, false, {18, 18, 18}, true},
      {"rgb24 mono, gamma: grey of the input", Row::Rgb24, 2.2f, 0, Converter::Invert, false, {18, 18, 18}, false},
      {"rgb24 after a failure", Row::Rgb24, 1.0f, 1, Converter::Swap, true, {10, 20, 30}, false},
  };
  for (const BranchCase& c : cases) {
    setGamma(c.gamma);
    device->m_color_output = c.colourOutput;
    device->m_output_failed = c.failed ? 1 : 0;
    useConverter(c.converter);
    Bytes want = c.prepared;
    if (c.converts) {
      want = converted(c.prepared);
      if (c.colourOutput == 0) want = {want[0], want[0], want[0]};
      EXPECT_NE(want, c.prepared) << c.name << ": the converter must show";
    }
    EXPECT_EQ(sentPixel(c.kind, {10, 20, 30}), want) << c.name;
  }
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
}

// What the library makes of one pixel through `stage`.
Bytes through(const std::function<void(const std::uint8_t*, std::uint8_t*)>& stage, Bytes in) {
  Bytes out(3);
  stage(in.data(), out.data());
  return out;
}

TEST_F(TransformTest, TheConverterComesFirstThenThePreprocessor) {
  useConverter(Converter::Swap);
  HbcColorBalance warm{30, 0, -30};
  const std::uint32_t size3 = hbc_create_preproc3(&warm, nullptr, 0, 0, 0, 0, 0, nullptr);
  ASSERT_GT(size3, 0u);
  zv::g_preproc3_context = std::malloc(size3);
  ASSERT_GT(hbc_create_preproc3(&warm, nullptr, 0, 0, 0, 0, 0, zv::g_preproc3_context), 0u);
  const std::uint32_t sizeGrey = hbc2_create_preproc(0, 0, 0, 20, 10, 0, 0, nullptr, 0, nullptr);
  zv::g_preproc_context = std::malloc(sizeGrey);
  ASSERT_GT(hbc2_create_preproc(0, 0, 0, 20, 10, 0, 0, nullptr, 0, zv::g_preproc_context), 0u);

  auto csc1 = [](const std::uint8_t* in, std::uint8_t* out) {
    (void)hbc2_xform_csc1(zv::g_csc1_context, in, nullptr, 1, out);
  };
  auto pre3 = [](const std::uint8_t* in, std::uint8_t* out) {
    (void)hbc_xform_preproc3_8bit(zv::g_preproc3_context, in, nullptr, 1, out);
  };
  auto grey = [](const std::uint8_t* in, std::uint8_t* out) {
    (void)hbc2_xform_preproc_8bit(zv::g_preproc_context, in, 1, out);
  };
  const Bytes pixel = {200, 60, 20};
  const Bytes wanted = through(pre3, through(csc1, pixel));
  ASSERT_NE(wanted, through(csc1, through(pre3, pixel))) << "the stages must not commute";
  device->m_color_output = 1;
  EXPECT_EQ(sentPixel(Row::Rgb32, pixel), wanted);
  EXPECT_EQ(sentPixel(Row::Rgb24, pixel), wanted);

  // Monochrome: the grey (30 R + 59 G + 11 B) / 100 = 97, the converter's
  // first byte in all three, then the grey preprocessor.
  device->m_color_output = 0;
  const Bytes first = through(csc1, {97, 97, 97});
  const Bytes monoWanted = through(grey, {first[0], first[0], first[0]});
  EXPECT_EQ(sentPixel(Row::Rgb32, pixel), monoWanted);
  EXPECT_EQ(sentPixel(Row::Rgb24, pixel), monoWanted);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
}

TEST_F(TransformTest, FailingStagesShowTheirBoxOnceARowAndTheRowStillGoes) {
  // A preprocessor block that holds no object fails every run.
  zv::g_preproc3_context = std::calloc(1, 4096);
  zv::g_preproc_context = std::calloc(1, 4096);
  const struct {
    int colourOutput;
    std::uint8_t failed, suppressed;
    std::size_t boxes;
  } cases[] = {{1, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 0, 0}, {0, 0, 1, 0}};
  for (const auto& c : cases) {
    device->m_color_output = c.colourOutput;
    device->m_output_failed = c.failed;
    device->m_output_suppressed = c.suppressed;
    const std::vector<Bytes> pixels(50, Bytes{1, 2, 3});
    (void)sent(Row::Rgb32, pixels);
    const auto boxes = zvwin::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), c.boxes) << c.colourOutput << int{c.failed} << int{c.suppressed};
    for (const auto& b : boxes) {
      EXPECT_EQ(b.caption, u"Debug");
      EXPECT_EQ(b.text, u"hbc_xform_preproc3 error");
    }
  }
}

TEST_F(TransformTest, TheWhiteKeyOfATransparentBlockStays) {
  // White is the key: the inverting converter would turn it black, and turn
  // a visible black pixel white; at gamma 2.2 the table turns 254 into 255.
  device->m_rtl_cmds = zv::kRtlImageData | zv::kRtlSourceTransparency;
  device->m_color_output = 1;
  const std::vector<Bytes> pixels = {{255, 255, 255}, {0, 0, 0}, {254, 254, 254}, {5, 6, 7}};
  const struct {
    const char* name;
    Converter converter;
    float gamma;
    std::uint8_t transparent;
    std::vector<Bytes> want;
  } cases[] = {
      // The last pixel as the converter makes it, filled in below.
      {"converter, transparent", Converter::Invert, 1.0f, 1,
       {{255, 255, 255}, {255, 255, 254}, {1, 1, 1}, {}}},
      {"converter, opaque", Converter::Invert, 1.0f, 0,
       {{0, 0, 0}, {255, 255, 255}, {1, 1, 1}, {}}},
      {"gamma, transparent", Converter::None, 2.2f, 1,
       {{255, 255, 255}, {0, 0, 0}, {255, 255, 254}, {43, 46, 50}}},
      {"gamma, opaque", Converter::None, 2.2f, 0,
       {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {43, 46, 50}}},
  };
  for (auto c : cases) {
    useConverter(c.converter);
    setGamma(c.gamma);
    if (c.converter == Converter::Invert) c.want[3] = converted({5, 6, 7});
    for (const Row kind : {Row::Rgb32, Row::Rgb24}) {
      if (kind == Row::Rgb24 && c.gamma > 1.0f && c.converter != Converter::None) continue;
      const std::vector<Bytes> rows = sent(kind, pixels, c.transparent);
      ASSERT_EQ(rows.size(), 1u) << c.name;
      Bytes want;
      for (const Bytes& p : c.want) want.insert(want.end(), p.begin(), p.end());
      EXPECT_EQ(rows[0], want) << c.name << (kind == Row::Rgb32 ? " rgb32" : " rgb24");
    }
  }
}

TEST_F(TransformTest, RepeatedRowsGiveWhatEachRowGivesAlone) {
  // Equal RGB32 rows in a row are processed once; the rows decoded from the
  // block are still each row's own output, also when the state between two
  // equal rows changes what they become.
  useConverter(Converter::Swap);
  device->m_color_output = 1;
  const int w = 300;
  Bytes a, b;
  for (int x = 0; x < w; ++x) {
    a.insert(a.end(), {static_cast<std::uint8_t>(x), 20, 200, 0});
    b.insert(b.end(), {static_cast<std::uint8_t>(x), 21, 200, 0});
  }
  Bytes swappedA, swappedB, plainA;
  for (int x = 0; x < w; ++x) plainA.insert(plainA.end(), {200, 20, static_cast<std::uint8_t>(x)});
  const Bytes a24 = plainA;
  swappedA = converted(plainA);
  swappedB = converted([&] { Bytes p; for (int x = 0; x < w; ++x) p.insert(p.end(), {200, 21, static_cast<std::uint8_t>(x)}); return p; }());
  ASSERT_NE(swappedA, plainA);
  (void)spool.take();
  const int colour[3] = {0, 0, 0};
  device->begin_raster_graphics(w, 7, w, 7, zv::kEncodingRgb, colour, 0, 0, nullptr, 0);
  ASSERT_EQ(device->allocate_row_buffers(3 * w), 0);
  device->transform_rgb32_row(a, w);
  device->transform_rgb32_row(a, w);
  device->transform_rgb32_row(b, w);
  device->transform_rgb32_row(a, w);
  device->m_output_failed = 1;  // no colour objects from here
  device->transform_rgb32_row(a, w);
  device->transform_rgb32_row(a, w);
  device->m_output_failed = 0;
  device->transform_rgb24_row(a24, 3 * w);  // the same pixels as a
  device->transform_rgb32_row(a, w);
  device->free_row_buffers();
  device->end_raster_image();
  const rtldec::Decoded d = rtldec::Decode(spool.take());
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  const std::vector<Bytes> want = {swappedA, swappedA, swappedB, swappedA, plainA,
                                   plainA,   swappedA, swappedA};
  EXPECT_EQ(d.blocks[0].rows, want);
}

}  // namespace
}  // namespace raster_test
