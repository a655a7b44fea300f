// The image actions read back with the RTL decoder in strict mode: direct
// images mirrored with their padding, shared images band by band with their
// scale, paths and faults, and bad input that draws nothing or ends the
// block cleanly.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image_fixture.h"

namespace image_test {
namespace {

constexpr char kEndRaster[] = "\x1b*rC";

// ---- direct images ---------------------------------------------------------------

TEST_F(ImageTest, Index8RowsGoLastFirstMirroredWithEntryZeroWhite) {
  setSystem(0);
  setPalettes({Rgba(200, 0, 0), Rgba(0, 150, 0), Rgba(0, 0, 100), Rgba(9, 9, 9)});
  // Width 5 in rows of 8 bytes: the padding must stay out of the image.
  const Bytes rows = {0, 1, 2, 3, 4, 7, 7, 7,   //
                      4, 3, 2, 1, 0, 7, 7, 7,   //
                      1, 1, 2, 2, 3, 7, 7, 7};
  const HT_DCI_Point start{100, 50, 0}, end{104, 48, 0};
  HPGL2_Draw_DCI_Index8_Image(device.get(), &rendition, &start, &end, 8, rows.data());
  const rtldec::Decoded d = decode();
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  const rtldec::Block& b = d.blocks[0];
  ASSERT_EQ(b.width, 5);
  ASSERT_EQ(b.rows.size(), 3u);
  EXPECT_TRUE(b.ended);
  const rtldec::Rgb colours[5] = {{255, 255, 255}, {200, 0, 0}, {0, 150, 0}, {0, 0, 100}, {9, 9, 9}};
  for (std::size_t y = 0; y < 3; ++y)
    for (std::size_t x = 0; x < 5; ++x)
      EXPECT_EQ(b.pixel(y, x), colours[rows[(2 - y) * 8 + (4 - x)]]) << y << "," << x;
}

// Bitonal rows of 13 pixels in 4-byte rows, in each bit order and polarity
// the device may be set to, come out mirrored with the padding cut off.
TEST_F(ImageTest, BitonalWidth13MirrorsInEveryFormat) {
  setSystem(2);
  const int w = 13, h = 2;
  const bool ink[h][w] = {{1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1},
                          {0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1}};
  for (int format = 0; format < 4; ++format) {
    SCOPED_TRACE(format);
    device->current_options().set_bitonal_format(format);
    Bytes rows(4 * h, 0xA5);  // padding of mixed bits
    for (int y = 0; y < h; ++y) {
      std::fill_n(rows.begin() + 4 * y, 2, std::uint8_t{0});
      for (int x = 0; x < 16; ++x) {
        const bool bit = x < w ? ink[y][x] != HT_Bitonal_Format::one_is_paper(format) : (x & 1);
        const int shift = HT_Bitonal_Format::lsb_first(format) ? x % 8 : 7 - x % 8;
        if (bit) rows[4 * y + x / 8] |= static_cast<std::uint8_t>(1 << shift);
      }
    }
    (void)spool.take();
    const std::size_t before = spool.all().size();
    const HT_DCI_Point start{10, 5, 0}, end{22, 4, 0};
    HPGL2_Draw_DCI_Bitonal_Image(device.get(), &rendition, &start, &end, 4, rows.data(), format);
    const rtldec::Decoded d = rtldec::Decode(spool.all().substr(before), true,
                                             jobcheck::StartMode::Hpgl);
    ASSERT_TRUE(d.ok()) << d.problems.front();
    ASSERT_EQ(d.blocks.size(), 1u);
    const rtldec::Block& b = d.blocks[0];
    ASSERT_EQ(b.width, w);
    ASSERT_EQ(b.rows.size(), 2u);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const rtldec::Rgb want = ink[h - 1 - y][w - 1 - x] ? rtldec::Rgb{0, 0, 0}
                                                           : rtldec::Rgb{255, 255, 255};
        EXPECT_EQ(b.pixel(y, x), want) << y << "," << x;
      }
  }
}

TEST_F(ImageTest, BitonalFormatOtherThanTheDevicesGoesToTheHost) {
  setSystem(2);
  const Bytes rows(8, 0xFF);
  const HT_DCI_Point start{10, 5, 0}, end{17, 4, 0};
  HPGL2_Draw_DCI_Bitonal_Image(device.get(), &rendition, &start, &end, 4, rows.data(), 0);
  EXPECT_EQ(spool.all(), "");
  const auto calls = htctl::TakeImageCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].routine, "HD_Standard_Draw_DCI_Bitonal_Image");
  EXPECT_EQ(calls[0].format, 0);
}

TEST_F(ImageTest, Rgb32RowsMirroredWithTheirPaddingCut) {
  const int w = 5, h = 3, rowBytes = 24;  // one pixel of padding a row
  Bytes rows(static_cast<std::size_t>(rowBytes * h), 0x77);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const HT_RGB32 c = PixelColour(x, y);
      std::memcpy(&rows[static_cast<std::size_t>(y * rowBytes + 4 * x)], &c, 4);
    }
  const HT_DCI_Point start{300, 40, 0}, end{304, 38, 0};
  HPGL2_Draw_DCI_RGB32_Image(device.get(), &rendition, &start, &end, rowBytes, rows.data());
  const rtldec::Decoded d = decode();
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  const rtldec::Block& b = d.blocks[0];
  ASSERT_TRUE(b.direct);
  ASSERT_EQ(b.rows.size(), 3u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const HT_RGB32 c = PixelColour(w - 1 - x, h - 1 - y);
      EXPECT_EQ(b.pixel(static_cast<std::size_t>(y), static_cast<std::size_t>(x)),
                (rtldec::Rgb{c.r, c.g, c.b}))
          << y << "," << x;
    }
}

// Sizes and rows that cannot be an image draw nothing at all.
TEST_F(ImageTest, DirectImagesThatCannotBeDrawnWriteNothing) {
  const Bytes rows(64, 1);
  struct Case {
    const char* what;
    HT_DCI_Point start, end;
    int rowBytes;
    const void* rows;
  } cases[] = {
      {"height 0", {10, 5, 0}, {12, 6, 0}, 16, rows.data()},
      {"null rows", {10, 5, 0}, {12, 4, 0}, 16, nullptr},
      {"rows too short for the width", {10, 5, 0}, {14, 4, 0}, 16, rows.data()},
      {"no row bytes", {10, 5, 0}, {12, 4, 0}, 0, rows.data()},
      {"corner off the page", {1 << 30 | 5, 5, 0}, {(1 << 30) + 6, 4, 0}, 16, rows.data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HPGL2_Draw_DCI_RGB32_Image(device.get(), &rendition, &c.start, &c.end, c.rowBytes, c.rows);
    HPGL2_Draw_DCI_Index8_Image(device.get(), &rendition, &c.start, &c.end, c.rowBytes / 4,
                                c.rows);
    EXPECT_EQ(spool.take(), "");
  }
}

TEST_F(ImageTest, CancelMidImageEndsTheBlockThenTheJob) {
  device->cancel_at = 2;
  const Bytes rows(4 * 4 * 5, 9);
  const HT_DCI_Point start{10, 5, 0}, end{13, 1, 0};
  HPGL2_Draw_DCI_RGB32_Image(device.get(), &rendition, &start, &end, 16, rows.data());
  EXPECT_EQ(device->aborts, 1);
  const std::string out = spool.all();
  const rtldec::Decoded d = decode();
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].rows.size(), 2u);
  EXPECT_TRUE(d.blocks[0].ended);
  // The end of the block is the last raster sequence; nothing goes out
  // once the job is aborted.
  EXPECT_NE(out.find(kEndRaster), std::string::npos);
  EXPECT_FALSE(device->m_raster_block_open);
  const std::size_t after = out.size();
  const HT_DCI_Point p{1, 1, 0};
  HPGL2_Draw_DCI_Index8_Image(device.get(), &rendition, &p, &p, 4, rows.data());
  EXPECT_EQ(spool.all().size(), after);
}

// ---- shared images --------------------------------------------------------------

// An RGB source of w x h distinct pixels.
std::unique_ptr<htctl::PixelImage> RgbImage(int w, int h, bool transparent = false) {
  std::vector<HT_RGB32> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(PixelColour(x, y));
  auto image = std::make_unique<htctl::PixelImage>(w, h, 3, std::move(px));
  image->source().transparent = transparent ? 1 : 0;
  return image;
}

class SharedTest : public ImageTest {
 protected:
  void place(htctl::PixelImage& image, int x = 9000, int y = 500) {
    const HT_DCI_Point at{x, y, 0};
    HPGL2_Draw_DCI_Image(device.get(), &rendition, &at, &image.image());
  }
};

// Exactly h' rows in every branch: with the page turned or not, one band or
// many, the scale carried across bands; the block's pixels are every P-th
// pixel of every P-th row of the picture as the host delivers it (turned
// half a turn, from its last row's last pixel), and no request leaves the
// rectangle.
TEST_F(SharedTest, RowsSentAreTheReducedHeightInEveryBranch) {
  struct Case {
    int kind;  // with quality 20 (class A): 6 gives P 1, 5 gives 3, 4 gives 5
    int p;
    int w, h;
    bool transparent;
  } cases[] = {
      {6, 1, 7, 25, false},     {5, 3, 7, 25, false},     {5, 3, 100, 25, false},
      {4, 5, 9, 26, false},
      {6, 1, 20000, 20, true},  {5, 3, 20000, 60, true},  {4, 5, 20000, 101, true},
  };
  device->m_rtl_cmds = zv::kRtlImageData | zv::kRtlScaling;
  device->m_rcm_values[2] = 20;
  for (const Case& c : cases)
    for (int rotated = 0; rotated < 2; ++rotated) {
      SCOPED_TRACE(testing::Message() << "P " << c.p << " w " << c.w << " h " << c.h
                                      << " rotated " << rotated);
      device->m_rcm_values[0] = c.kind;
      device->m_rotated = rotated;
      auto owned = RgbImage(c.w, c.h, c.transparent);
      htctl::PixelImage& image = *owned;
      (void)spool.take();
      const std::size_t before = spool.all().size();
      place(image, 9000);
      const int wr = (c.w + c.p - 1) / c.p, hr = (c.h + c.p - 1) / c.p;
      const rtldec::Decoded d =
          rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
      ASSERT_TRUE(d.ok()) << d.problems.front();
      ASSERT_EQ(d.blocks.size(), 1u);
      const rtldec::Block& b = d.blocks[0];
      EXPECT_EQ(b.width, wr);
      EXPECT_EQ(b.height, hr);
      ASSERT_EQ(b.rows.size(), static_cast<std::size_t>(hr));
      EXPECT_FALSE(image.outside);
      EXPECT_EQ(image.released, static_cast<int>(image.requests.size()));
      if (c.transparent) {
        EXPECT_GT(image.requests.size(), 1u);  // bands shorter than the image
      }
      for (int y = 0; y < hr; y += std::max(1, hr / 5))
        for (int x = 0; x < wr; x += std::max(1, wr / 7)) {
          const HT_RGB32 s = PixelColour(c.w - 1 - x * c.p, c.h - 1 - y * c.p);
          ASSERT_EQ(b.pixel(static_cast<std::size_t>(y), static_cast<std::size_t>(x)),
                    (rtldec::Rgb{s.r, s.g, s.b}))
              << y << "," << x;
        }
    }
}

TEST_F(SharedTest, IndexedScaleSevenSendsEveryThirdColumnAndSeventhRow) {
  // Kind 3 in class A: P 7; colour system 1 with a palette source: indices
  // with pen pairs and expansion into RGB rows.
  device->m_rtl_cmds = zv::kRtlImageData | zv::kRtlScaling;
  device->m_rcm_values[0] = 3;
  device->m_rcm_values[2] = 20;
  const int w = 100, h = 30;
  std::vector<HT_RGB32> palette = {Rgba(255, 255, 255), Rgba(10, 20, 30), Rgba(200, 100, 50)};
  std::vector<std::uint8_t> idx;
  std::vector<HT_RGB32> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      idx.push_back(static_cast<std::uint8_t>((x + y) % 3));
      px.push_back(palette[idx.back()]);
    }
  htctl::PixelImage image(w, h, 1, px, idx, palette);
  place(image);
  const rtldec::Decoded d = decode();
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  const rtldec::Block& b = d.blocks[0];
  EXPECT_EQ(b.width, 15);
  ASSERT_EQ(b.rows.size(), 5u);
  ASSERT_FALSE(image.requests.empty());
  EXPECT_EQ(image.requests[0].pen_pair, 1);
  for (std::size_t i = 1; i < image.requests.size(); ++i) EXPECT_EQ(image.requests[i].pen_pair, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 15; ++x) {
      // Delivered turned half a turn: picture pixel (99 - 7x, 29 - 7y).
      const HT_RGB32 s = palette[static_cast<std::size_t>((99 - 7 * x + 29 - 7 * y) % 3)];
      EXPECT_EQ(b.pixel(static_cast<std::size_t>(y), static_cast<std::size_t>(x)),
                (rtldec::Rgb{s.r, s.g, s.b}))
          << y << "," << x;
    }
}

TEST_F(SharedTest, TransparentWhitesStayApartFromTheKey) {
  device->m_rtl_cmds = zv::kRtlImageData | zv::kRtlSourceTransparency;
  device->m_rcm_values[0] = 6;
  std::vector<HT_RGB32> px = {Rgba(255, 255, 255), Rgba(1, 2, 3, 0), Rgba(5, 6, 7)};
  htctl::PixelImage image(3, 1, 3, px);
  image.source().transparent = 1;
  place(image);
  const rtldec::Decoded d = decode();
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  const rtldec::Block& b = d.blocks[0];
  EXPECT_EQ(b.transparency, 0);
  // The row comes from the picture's right edge.
  EXPECT_EQ(b.pixel(0, 2), (rtldec::Rgb{255, 255, 254}));
  EXPECT_EQ(b.pixel(0, 1), (rtldec::Rgb{255, 255, 255}));
  EXPECT_EQ(b.pixel(0, 0), (rtldec::Rgb{5, 6, 7}));
}

TEST_F(SharedTest, KindZeroDrawsNothingAndOtherFormatsGoToTheHost) {
  auto owned = RgbImage(4, 4);
  htctl::PixelImage& image = *owned;
  device->m_rcm_values[0] = 0;
  place(image);
  EXPECT_EQ(spool.take(), "");
  EXPECT_TRUE(image.requests.empty());
  device->m_rcm_values[0] = 6;
  image.image().format = 5;
  place(image);
  EXPECT_EQ(spool.take(), "");
  const auto calls = htctl::TakeImageCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].routine, "HD_Standard_Draw_DCI_Image");
  EXPECT_EQ(calls[0].format, 5);
}

// A block grows toward larger x' and y from the pen: its corner is the
// image's end corner, the mirrored point less the size.
TEST_F(SharedTest, BlockStartsAtTheEndCorner) {
  device->m_rcm_values[0] = 6;
  auto owned = RgbImage(4, 3);
  htctl::PixelImage& image = *owned;
  place(image, 1234, 777);
  const std::string out = spool.all();
  const std::size_t enter = out.find("\x1b%");
  ASSERT_NE(enter, std::string::npos);
  const std::string hpgl = out.substr(0, enter);
  // The window's last pixel is 9999: x' = 9999 - 1234 - 3, y = 777 - 2.
  EXPECT_NE(hpgl.find("PA8762,775"), std::string::npos) << hpgl;
}

// A source that fails mid-image ends the block with the rows sent so far.
TEST_F(SharedTest, FailingRowSourcesEndTheBlockCleanly) {
  device->m_rcm_values[0] = 6;
  const htctl::PixelImage::Answer answers[] = {
      htctl::PixelImage::Answer::None, htctl::PixelImage::Answer::Marked,
      htctl::PixelImage::Answer::Short};
  for (const auto answer : answers) {
    SCOPED_TRACE(static_cast<int>(answer));
    auto owned = RgbImage(20000, 20, true);
    htctl::PixelImage& image = *owned;
    image.fail_at(1, answer);
    (void)spool.take();
    const std::size_t before = spool.all().size();
    place(image);
    const rtldec::Decoded d =
        rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
    ASSERT_TRUE(d.ok()) << d.problems.front();
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_TRUE(d.blocks[0].ended);
    EXPECT_EQ(d.blocks[0].rows.size(), 6u);  // the first band of 512,000 / 80,000 rows
    EXPECT_FALSE(device->m_raster_block_open);
    EXPECT_EQ(image.source().busy, 0);
  }
  // Missing rows are white, every one of them.
  auto owned = RgbImage(5, 3);
  htctl::PixelImage& image = *owned;
  image.fail_at(0, htctl::PixelImage::Answer::NullRows);
  (void)spool.take();
  const std::size_t before = spool.all().size();
  place(image);
  const rtldec::Decoded d =
      rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  ASSERT_EQ(d.blocks[0].rows.size(), 3u);
  for (std::size_t y = 0; y < 3; ++y)
    for (std::size_t x = 0; x < 5; ++x)
      EXPECT_EQ(d.blocks[0].pixel(y, x), (rtldec::Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace image_test

namespace image_test {
namespace {

// Every colour system, kind, quality class, source kind and clip, on a
// printer with the image-data configuration and on one without: the block
// declares what its rows carry (the strict decoder reads every row at the
// declared width) and holds exactly the reduced height. Without the
// configuration the block keeps the default one bit a pixel, black ink on
// paper.
TEST_F(SharedTest, EveryPathDeclaresWhatItsRowsCarry) {
  device->m_rtl_cmds = zv::kRtlImageData | zv::kRtlSourceTransparency | zv::kRtlScaling;
  const std::vector<HT_RGB32> palette = {Rgba(255, 255, 255), Rgba(200, 10, 10),
                                         Rgba(10, 200, 10), Rgba(10, 10, 200)};
  setPalettes({Rgba(0, 0, 0), Rgba(200, 10, 10), Rgba(10, 200, 10)});
  struct Source {
    const char* what;
    int format, paletteSize;
    bool transparent;
  } sources[] = {{"two colours", 0, 2, false},   {"palette", 1, 4, false},
                 {"two-colour transparent palette", 2, 2, true},
                 {"rgb", 3, 0, false},          {"transparent rgb", 3, 0, true}};
  const int w = 37, h = 11;
  for (int old = 0; old < 2; ++old)
  for (int system = 0; system < 3; ++system)
    for (int kind = 1; kind <= 6; ++kind)
      for (int quality : {20, 50, 90})
        for (const Source& s : sources)
          for (int clipped = 0; clipped < 2; ++clipped)
            for (int colourFlag = 0; colourFlag < 2; ++colourFlag) {
              SCOPED_TRACE(testing::Message() << (old ? "old printer, " : "") << "system "
                                              << system << " kind " << kind << " q "
                                              << quality << " " << s.what << " clip " << clipped
                                              << " colour " << colourFlag);
              setSystem(system);
              device->m_old_hpgl2 = static_cast<std::uint8_t>(old);
              device->m_rcm_values[0] = kind;
              device->m_rcm_values[1] = kind;
              device->m_rcm_values[2] = quality;
              std::vector<std::uint8_t> idx;
              std::vector<HT_RGB32> px;
              for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                  const int n = s.paletteSize > 0 ? s.paletteSize : 1;
                  const int i = (x * 3 + y) % n;
                  idx.push_back(static_cast<std::uint8_t>(i));
                  px.push_back(s.format == 3 ? PixelColour(x, y) : palette[static_cast<std::size_t>(i)]);
                }
              htctl::PixelImage image(
                  w, h, s.format, px, s.format == 3 ? std::vector<std::uint8_t>{} : idx,
                  s.format == 3 ? std::vector<HT_RGB32>{}
                                : std::vector<HT_RGB32>(palette.begin(),
                                                        palette.begin() + s.paletteSize));
              image.source().transparent = s.transparent ? 1 : 0;
              image.source().color_flag = static_cast<std::uint8_t>(colourFlag);
              image.source().color[0] = 200;
              image.set_clip_origin(10000 - 1 - 500, 300);
              HT_Rendition r;
              if (clipped) {
                HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
                const HT_Point tri[3] = {{9499, 300, 0}, {9499 + 40, 300, 0}, {9499, 300 - 40, 0}};
                ASSERT_TRUE(clip->add_contour(tri));
                r.modify().clip = clip;
              }
              (void)spool.take();
              const std::size_t before = spool.all().size();
              const HT_DCI_Point at{500, 300, 0};
              HPGL2_Draw_DCI_Image(device.get(), &r, &at, &image.image());
              const rtldec::Decoded d =
                  rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
              ASSERT_TRUE(d.ok()) << d.problems.front();
              ASSERT_EQ(d.blocks.size(), 1u);
              const rtldec::Block& b = d.blocks[0];
              const int p = static_cast<int>(device->m_raster_params.scale);
              EXPECT_EQ(b.height, (h + p - 1) / p);
              EXPECT_EQ(b.rows.size(), static_cast<std::size_t>((h + p - 1) / p));
              EXPECT_TRUE(b.ended);
              EXPECT_FALSE(image.outside);
              if (old) {
                EXPECT_FALSE(b.cid.has_value());
                EXPECT_EQ(b.bitsPerPixel, 1);
              }
            }
}

// A printer without the image-data configuration: every kind of row goes
// out as the default format's bits, ink where the pixel is dark (grey below
// 128), and a two-colour picture's ink in black whatever its colour.
TEST_F(SharedTest, OldPrinterRowsAreBitsOfDarkPixels) {
  device->m_old_hpgl2 = 1;
  device->m_rcm_values[0] = 6;
  device->m_rcm_values[1] = 6;
  // Greys 29, 127, 128 and 255 (30 R + 59 G + 11 B over 100), then black.
  const std::vector<HT_RGB32> colours = {Rgba(0, 0, 255), Rgba(127, 127, 127),
                                         Rgba(128, 128, 128), Rgba(255, 255, 255), Rgba(0, 0, 0)};
  const rtldec::Rgb ink{0, 0, 0}, paper{255, 255, 255};
  const rtldec::Rgb want[5] = {ink, ink, paper, paper, ink};
  std::size_t before = 0;
  auto check = [&](const char* what, const rtldec::Rgb* expect, bool reversed) {
    SCOPED_TRACE(what);
    const rtldec::Decoded d =
        rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
    before = spool.all().size();
    ASSERT_TRUE(d.ok()) << d.problems.front();
    ASSERT_EQ(d.blocks.size(), 1u);
    const rtldec::Block& b = d.blocks[0];
    EXPECT_FALSE(b.cid.has_value());
    ASSERT_EQ(b.width, 5);
    ASSERT_EQ(b.rows.size(), 1u);
    for (std::size_t x = 0; x < 5; ++x)
      EXPECT_EQ(b.pixel(0, reversed ? 4 - x : x), expect[x]) << x;
  };
  // Direct RGB32 and index rows (the row is sent reversed).
  Bytes rgb;
  for (const HT_RGB32& c : colours) rgb.insert(rgb.end(), {c.b, c.g, c.r, c.a});
  const HT_DCI_Point start{100, 50, 0}, end{96, 50, 0};
  HPGL2_Draw_DCI_RGB32_Image(device.get(), &rendition, &start, &end, 20, rgb.data());
  check("direct rgb", want, true);
  setSystem(0);
  setPalettes(colours);  // entries 1 to 5
  const Bytes idx = {1, 2, 3, 4, 5, 0, 0, 0};
  HPGL2_Draw_DCI_Index8_Image(device.get(), &rendition, &start, &end, 8, idx.data());
  check("direct index", want, true);
  // Shared RGB (delivered from the right edge) in colour system 1.
  setSystem(1);
  htctl::PixelImage rgbImage(5, 1, 3, colours);
  place(rgbImage);
  check("shared rgb", want, true);
  // A transparent two-colour palette picture in a light ink: black.
  const std::vector<std::uint8_t> two = {1, 0, 1, 1, 0};
  std::vector<HT_RGB32> px;
  for (std::uint8_t i : two) px.push_back(i ? Rgba(255, 255, 0) : Rgba(255, 255, 255));
  htctl::PixelImage twoImage(5, 1, 1, px, two, {Rgba(255, 255, 255), Rgba(255, 255, 0)});
  twoImage.source().transparent = 1;
  place(twoImage);
  const rtldec::Rgb twoWant[5] = {ink, paper, ink, ink, paper};
  check("two colours", twoWant, true);
}

}  // namespace
}  // namespace image_test

namespace image_test {
namespace {

// One picture drawn as a shared image and directly at one place, the direct
// one handed over as this host hands direct images (in the device's frame,
// first row first from the start corner): both blocks start at the same pen
// position, the end corner, and carry the same rows, the picture turned half
// a turn.
TEST_F(SharedTest, DirectAndSharedImagesOfOnePictureAtOnePlace) {
  device->m_rcm_values[0] = 6;
  const int w = 6, h = 4;
  std::vector<HT_RGB32> px;
  Bytes rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      px.push_back(PixelColour(x, y));
      const HT_RGB32 c = PixelColour(x, y);
      rows.insert(rows.end(), {c.b, c.g, c.r, c.a});
    }
  htctl::PixelImage image(w, h, 3, px);
  const HT_DCI_Point at{500, 300, 0};
  HPGL2_Draw_DCI_Image(device.get(), &rendition, &at, &image.image());
  HT_DCI_Point start, end;
  ASSERT_TRUE(htctl::PlaceDirectImage(*device, at, w, h, start, end));
  EXPECT_EQ(start.x, 9999 - 500);
  EXPECT_EQ(start.y, 300);
  EXPECT_EQ(end.x, 9999 - 500 - (w - 1));
  EXPECT_EQ(end.y, 300 - (h - 1));
  HPGL2_Draw_DCI_RGB32_Image(device.get(), &rendition, &start, &end, 4 * w, rows.data());
  const std::string out = spool.all();
  const rtldec::Decoded d = decode();
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 2u);
  const std::size_t first = out.find("PA9494,297");
  ASSERT_NE(first, std::string::npos);
  const std::size_t second = out.find("PA", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(out.compare(second, 10, "PA9494,297"), 0);
  for (const rtldec::Block& b : d.blocks)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const HT_RGB32 s = PixelColour(w - 1 - x, h - 1 - y);
        EXPECT_EQ(b.pixel(static_cast<std::size_t>(y), static_cast<std::size_t>(x)),
                  (rtldec::Rgb{s.r, s.g, s.b}))
            << y << "," << x;
      }
}

// A clipped opaque two-colour source in colour systems 0 and 1 goes out
// through two-bit rows into the four-entry palette (0 unprinted, 1 paper
// 255,255,254, 2 and 3 ink): ink in the source's colour, as the same
// picture unclipped prints it, paper as paper.
TEST_F(SharedTest, ClippedTwoColourSourceThroughPenPairs) {
  device->m_rcm_values[0] = 1;
  const int w = 4, h = 2;
  const std::vector<std::uint8_t> idx = {1, 0, 0, 1, 0, 0, 1, 1};
  std::vector<HT_RGB32> px;
  for (std::uint8_t i : idx) px.push_back(i ? Rgba(0, 0, 160) : Rgba(255, 255, 255));
  for (int system : {0, 1}) {
    SCOPED_TRACE(system);
    setSystem(system);
    htctl::PixelImage image(w, h, 0, px, idx, {Rgba(255, 255, 255), Rgba(0, 0, 160)});
    image.source().color[2] = 160;
    image.set_clip_origin(9999 - 500, 300);
    HT_Rendition r;
    HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
    const HT_Point box[4] = {{9000, 0, 0}, {9900, 0, 0}, {9900, 900, 0}, {9000, 900, 0}};
    ASSERT_TRUE(clip->add_contour(box));
    r.modify().clip = clip;
    (void)spool.take();
    const std::size_t before = spool.all().size();
    const HT_DCI_Point at{500, 300, 0};
    HPGL2_Draw_DCI_Image(device.get(), &r, &at, &image.image());
    const rtldec::Decoded d =
        rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
    ASSERT_TRUE(d.ok()) << d.problems.front();
    ASSERT_EQ(d.blocks.size(), 1u);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Turned half a turn, as the host delivers it.
        const bool ink = idx[static_cast<std::size_t>((h - 1 - y) * w + (w - 1 - x))] != 0;
        EXPECT_EQ(d.blocks[0].pixel(static_cast<std::size_t>(y), static_cast<std::size_t>(x)),
                  ink ? (rtldec::Rgb{0, 0, 160}) : (rtldec::Rgb{255, 255, 254}))
            << y << "," << x;
      }
  }
}

}  // namespace
}  // namespace image_test

namespace image_test {
namespace {

// An RGB source through pen pairs (colour system 1, kind 2 and 3 in class
// A; kind 3 expands the indices into RGB rows): the host answers indices of
// the colour table it hands back, its cube, so every pixel prints the cube
// colour nearest its own (levels of 51), never the black of an empty table.
TEST_F(SharedTest, PenPairRgbSourcePrintsTheNearestCubeColours) {
  setPalettes({Rgba(0, 0, 0), Rgba(200, 10, 10)});
  device->m_rcm_values[2] = 20;
  const int w = 9, h = 5;
  auto nearest = [](int v) { return (v * 5 + 127) / 255 * 51; };
  for (int kind : {2, 3}) {
    SCOPED_TRACE(kind);
    device->m_rcm_values[0] = kind;
    auto owned = RgbImage(w, h);
    (void)spool.take();
    const std::size_t before = spool.all().size();
    place(*owned);
    const rtldec::Decoded d =
        rtldec::Decode(spool.all().substr(before), true, jobcheck::StartMode::Hpgl);
    ASSERT_TRUE(d.ok()) << d.problems.front();
    ASSERT_EQ(d.blocks.size(), 1u);
    const rtldec::Block& b = d.blocks[0];
    EXPECT_EQ(b.direct, kind == 3);
    ASSERT_EQ(b.rows.size(), static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const HT_RGB32 c = PixelColour(w - 1 - x, h - 1 - y);
        const rtldec::Rgb want{static_cast<std::uint8_t>(nearest(c.r)),
                               static_cast<std::uint8_t>(nearest(c.g)),
                               static_cast<std::uint8_t>(nearest(c.b))};
        EXPECT_EQ(b.pixel(static_cast<std::size_t>(y), static_cast<std::size_t>(x)), want)
            << y << "," << x;
      }
  }
}

// A cancel within a shared image: its band goes back to the source, the
// block ends, then the job; nothing is spooled after.
TEST_F(SharedTest, CancelWithinASharedImage) {
  device->m_rcm_values[0] = 6;
  device->cancel_at = 3;
  std::vector<HT_RGB32> px(static_cast<std::size_t>(8 * 6), Rgba(10, 20, 30));
  htctl::PixelImage image(8, 6, 3, px);
  const HT_DCI_Point at{500, 300, 0};
  HPGL2_Draw_DCI_Image(device.get(), &rendition, &at, &image.image());
  EXPECT_EQ(device->aborts, 1);
  EXPECT_EQ(image.released, 1);
  EXPECT_EQ(image.source().busy, 0);
  const std::string out = spool.all();
  const rtldec::Decoded d = decode();
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].rows.size(), 3u);
  EXPECT_TRUE(d.blocks[0].ended);
  EXPECT_FALSE(device->m_raster_block_open);
  HPGL2_Draw_DCI_Image(device.get(), &rendition, &at, &image.image());
  EXPECT_EQ(spool.all(), out);
}

}  // namespace
}  // namespace image_test

namespace image_test {
namespace {

// What the source was asked, per path: the layout of its rows, the pens,
// the scale and the rows of each band.
TEST_F(SharedTest, RecordedRequestsPerPath) {
  setPalettes({Rgba(0, 0, 0), Rgba(200, 10, 10)});
  device->m_rtl_cmds = zv::kRtlImageData | zv::kRtlScaling;
  struct Case {
    const char* what;
    int system, kind, quality, format, paletteSize;
    int wantFormat, wantBits, wantFg, wantBg, wantPair;
    double wantScale;
  } cases[] = {
      {"two colours, system 2", 2, 1, 90, 0, 2, 0, 1, 0, 0, 0, 9.0},
      {"palette, system 0, kind 1", 0, 1, 90, 1, 2, 1, 8, 1, 2, 0, 9.0},
      {"palette, system 1, kind 2 class A: pen pairs", 1, 2, 20, 1, 2, 1, 8, 1, 2, 1, 9.0},
      {"rgb, system 1, kind 6", 1, 6, 50, 3, 0, 3, 32, 0, 0, 0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setSystem(c.system);
    device->m_rcm_values[0] = c.kind;
    device->m_rcm_values[2] = c.quality;
    std::vector<HT_RGB32> px(static_cast<std::size_t>(30 * 20), Rgba(200, 10, 10));
    std::vector<std::uint8_t> idx(px.size(), 1);
    htctl::PixelImage image(30, 20, c.format, px, c.format == 3 ? std::vector<std::uint8_t>{} : idx,
                            c.format == 3 ? std::vector<HT_RGB32>{}
                                          : std::vector<HT_RGB32>{Rgba(255, 255, 255), Rgba(200, 10, 10)});
    // The image's own colour is the palette's red: the background pen.
    image.source().color[0] = 200;
    image.source().color[1] = 10;
    image.source().color[2] = 10;
    place(image);
    ASSERT_FALSE(image.requests.empty());
    const ImageDescriptor& r = image.requests[0];
    EXPECT_EQ(r.version, 3);
    EXPECT_EQ(r.format, c.wantFormat);
    EXPECT_EQ(r.bits_per_pixel, c.wantBits);
    if (c.wantFormat != 3) {
      EXPECT_EQ(r.foreground_pen, c.wantFg);
      EXPECT_EQ(r.background_pen, c.wantBg);
    }
    EXPECT_EQ(r.pen_pair, c.wantPair);
    EXPECT_EQ(r.scale, c.wantScale);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_EQ(r.top, 19);
    EXPECT_FALSE(image.outside);
  }
}

}  // namespace
}  // namespace image_test
