// The raster parameters a shared image gets, the request its row source is
// asked with for each encoding, the transform snap and the row reversals.
#include <cstring>
#include <vector>

#include "image_fixture.h"

namespace image_test {
namespace {

using zv::kEncodingIndexed;
using zv::kEncodingRgb;
using zv::kEncodingTwoColour;

// One row of the raster-parameter table. The first seven fields are inputs: kind, quality, printer
// command bits, colour system, source format, palette size and transparency. The last five are the
// parameters the device is expected to choose.
struct ParamCase {
  int kind, quality, rtl, system, format, paletteSize;
  bool transparent;
  double scale;
  int scaled, encoding, penPair, expand;
};

// Each case starts from empty raster parameters, so a field the call does not set would show up as
// a zero mismatch against the table.
TEST_F(ImageTest, RasterParametersByKindQualityAndColourSystem) {
  const ParamCase cases[] = {
      // kind 3, quality 20, scaling: P 7; colour system 1, palette: E 1, pairs, expand
      {3, 20, zv::kRtlScaling, 1, 1, 16, false, 7.0, 1, kEncodingIndexed, 1, 1},
      // kind 5, quality 66: never scaled, expanded
      {5, 66, zv::kRtlScaling, 1, 3, 0, false, 1.0, 0, kEncodingIndexed, 1, 1},
      {5, 66, zv::kRtlScaling, 0, 3, 0, false, 1.0, 0, kEncodingIndexed, 0, 1},
      {5, 66, zv::kRtlScaling, 2, 3, 0, false, 1.0, 0, kEncodingTwoColour, 0, 1},
      // kind 6: never scaled, pen pairs always
      {6, 20, zv::kRtlScaling, 2, 0, 0, false, 1.0, 0, kEncodingTwoColour, 1, 0},
      {6, 90, zv::kRtlScaling, 1, 3, 0, false, 1.0, 0, kEncodingRgb, 1, 0},
      {6, 50, zv::kRtlScaling, 1, 1, 2, true, 1.0, 0, kEncodingIndexed, 1, 0},
      // without the printer's scaling: P 1
      {1, 20, 0, 1, 3, 0, false, 1.0, 0, kEncodingIndexed, 0, 0},
      {1, 20, zv::kRtlScaling, 0, 3, 0, false, 11.0, 1, kEncodingIndexed, 0, 0},
      // kind 4 and 5 in class A, colour system 1: 1 for a transparent two-colour palette, else 3
      {4, 32, zv::kRtlScaling, 1, 1, 2, true, 5.0, 1, kEncodingIndexed, 0, 0},
      {4, 32, zv::kRtlScaling, 1, 1, 8, true, 5.0, 1, kEncodingRgb, 0, 0},
      {5, 10, zv::kRtlScaling, 1, 3, 0, false, 3.0, 1, kEncodingRgb, 0, 0},
      {4, 40, zv::kRtlScaling, 0, 3, 0, false, 4.0, 1, kEncodingIndexed, 1, 0},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " q " << c.quality << " system "
                                    << c.system << " F " << c.format);
    // Resetting before every case stops one case's result from leaking into the next. The
    // following test shows that some kinds leave these fields untouched.
    device->m_raster_params = RasterParams{};
    // Quality is read from slot 2 of the device's value array. The other slots keep whatever the
    // fixture left in them.
    device->m_rcm_values[2] = c.quality;
    // Passing 0 instead of kRtlScaling turns off the printer's scaling, which the kind-1 case
    // expects to give scale 1.
    device->m_rtl_cmds = c.rtl;
    setSystem(c.system);
    HT_Image_Source source;
    source.format = c.format;
    source.palette_size = c.paletteSize;
    source.transparent = c.transparent;
    // The image holds only a pointer to the stack source, so the source must stay alive until the
    // call below returns.
    HT_Shared_Image image;
    image.source = &source;
    device->choose_raster_parameters(c.kind, image);
    const RasterParams& p = device->m_raster_params;
    EXPECT_EQ(p.scale, c.scale);
    EXPECT_EQ(p.scaled, c.scaled);
    EXPECT_EQ(p.encoding, c.encoding);
    EXPECT_EQ(p.pen_pair, c.penPair);
    EXPECT_EQ(p.expand, c.expand);
  }
}

TEST_F(ImageTest, KindOutsideTheTablesChangesOnlyTheExpandFlag) {
  HT_Image_Source source;
  HT_Shared_Image image;
  image.source = &source;
  for (int kind : {0, 7}) {
    // Every field is seeded with a nonzero value so that any field the call leaves alone can be
    // seen. For kinds 0 and 7, only expand comes back changed, to 0.
    device->m_raster_params = RasterParams{1, 1, 1, 4.0, kEncodingIndexed};
    device->choose_raster_parameters(kind, image);
    const RasterParams& p = device->m_raster_params;
    EXPECT_EQ(p.expand, 0);
    EXPECT_EQ(p.scale, 4.0);
    EXPECT_EQ(p.scaled, 1);
    EXPECT_EQ(p.pen_pair, 1);
    EXPECT_EQ(p.encoding, kEncodingIndexed);
  }
}

TEST_F(ImageTest, RequestFieldsForEachEncoding) {
  setPalettes({Rgba(0, 0, 0), Rgba(255, 0, 0)});
  HT_Image_Source source;
  // The source rectangle runs from 3 to 13 across and from 10 to 29 down. Its first and third
  // entries reappear as the request's left and right.
  source.rect[0] = 3;
  source.rect[1] = 10;
  source.rect[2] = 13;
  source.rect[3] = 29;
  source.color[0] = 255;
  HT_Shared_Image image;
  image.source = &source;
  image.id = 7;
  image.stamp = 1234567890123ULL;
  image.gamma[2][1] = 2.5;
  // The first key is expected as the request's key colour when the format is 3. The second is
  // expected in colors[1]. The array itself is handed on only when the format is 1.
  const HT_RGB32 keys[2] = {Rgba(255, 241, 250), Rgba(255, 255, 255)};
  struct Case {
    int encoding;
    bool transparent, clipped, penPair;
    int format, bits, fg, bg, mark;
  } cases[] = {
      {kEncodingTwoColour, false, false, false, 0, 1, 0, 0, 0},
      {kEncodingTwoColour, false, true, false, 1, 2, 1, 2, 0},
      {kEncodingTwoColour, true, true, false, 0, 1, 0, 0, 0},
      {kEncodingIndexed, false, false, true, 1, 8, 1, 2, 1},
      // foreground: the closest entry to the given colour (black, 1);
      // background: the image's own red (2)
      {kEncodingIndexed, false, false, false, 1, 8, 1, 2, 0},
      {kEncodingRgb, false, false, false, 3, 32, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "E " << c.encoding << " clip " << c.clipped);
    device->m_raster_params.encoding = c.encoding;
    device->m_raster_params.pen_pair = c.penPair ? 1 : 0;
    // The same scale is used for every case and should be copied unchanged into the request.
    device->m_raster_params.scale = 3.0;
    source.transparent = c.transparent;
    HT_Rendition r;
    if (c.clipped) {
      HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
      // The clip corners are expected back as integers rounded to nearest, with halves going up.
      // For example, 0.4 becomes 0, 10.5 becomes 11 and -3.6 becomes -4, which gives the want
      // array checked below.
      const HT_Point square[4] = {{0.4f, 0.0f, 0}, {10.5f, 0, 0}, {10.5f, 10, 0}, {0, -3.6f, 0}};
      ASSERT_TRUE(clip->add_contour(square));
      r.modify().clip = clip;
    }
    ImageDescriptor request;
    int rows = 0, rowBytes = 0;
    // The call allocates this array only when the rendition has a clip. The caller owns it and
    // frees it with delete[] at the end of each case.
    int* points = nullptr;
    device->prepare_image_descriptor(image, Rgba(0, 0, 0), 10, 20, keys,
                                     device->renderer_options().palette(), r, request, rows,
                                     rowBytes, points);
    // Rows and row bytes are the same for every encoding: 20 rows and 40 bytes, with width 10 and
    // height 20 passed in.
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(rowBytes, 40);
    EXPECT_EQ(request.version, 3);
    EXPECT_EQ(request.scale, 3.0);
    EXPECT_EQ(request.left, 3);
    EXPECT_EQ(request.right, 13);
    EXPECT_EQ(request.image_id, 7);
    EXPECT_EQ(request.image_stamp, 1234567890123ULL);
    EXPECT_EQ(request.gamma[2][1], 2.5);
    EXPECT_EQ(request.format, c.format);
    EXPECT_EQ(request.bits_per_pixel, c.bits);
    if (c.format != 3) {
      EXPECT_EQ(request.foreground_pen, c.fg);
      EXPECT_EQ(request.background_pen, c.bg);
    } else {
      EXPECT_EQ(request.key_color, Rgba(255, 241, 250));
      EXPECT_EQ(request.own_color, Rgba(255, 0, 0));
      EXPECT_EQ(request.colors[1], Rgba(255, 255, 255));
    }
    EXPECT_EQ(request.pen_pair, c.mark);
    // This compares pointers, not contents. A format-1 request must point at the caller's own key
    // array, and any other format must carry null.
    EXPECT_EQ(request.key_colors, c.format == 1 ? keys : nullptr);
    if (c.clipped) {
      ASSERT_NE(points, nullptr);
      EXPECT_EQ(request.clip_count, 4);
      EXPECT_EQ(request.clip_contours, 1);
      const int want[8] = {0, 0, 11, 0, 11, 10, 0, -4};
      EXPECT_EQ(std::memcmp(points, want, sizeof want), 0);
    } else {
      EXPECT_EQ(points, nullptr);
    }
    delete[] points;
  }
}

TEST(ImageRowTools, snapTransformScale) {
  struct Case {
    double m[2][3];
    double scale;
    int right, top;
    double want[2][3];
  } cases[] = {
      // kept axes: 10 columns at 0.5 with P 3 -> round(10 / 0.5 * 3) = 60 != 10: kept
      {{{0.5, 0, 0}, {0, 1, 0}}, 3.0, 10, 9, {{0.5, 0, 0}, {0, 1, 0}}},
      // b / |s| * P == b when |s| == P: only a scale just below P snaps
      {{{2.9999999, 0, 0}, {0, -2.9999999, 0}}, 3.0, 10, 9, {{3.0, 0, 0}, {0, -3.0, 0}}},
      // swapped axes
      {{{0, 2.9999999, 0}, {-2.9999999, 0, 0}}, 3.0, 10, 9, {{0, 3.0, 0}, {-3.0, 0, 0}}},
      // neither: untouched
      {{{1, 1, 0}, {1, 1, 0}}, 3.0, 10, 9, {{1, 1, 0}, {1, 1, 0}}},
      // a zero scale is left alone
      {{{0, 0, 0}, {0, 0, 0}}, 3.0, 10, 9, {{0, 0, 0}, {0, 0, 0}}},
  };
  for (const auto& c : cases) {
    ImageDescriptor r;
    // The copy relies on the transform being the same 2×3 array of doubles as the case's matrix.
    std::memcpy(r.transform, c.m, sizeof r.transform);
    r.scale = c.scale;
    // The image spans 0 to right columns and 0 to top rows. These spans are what the snap compares
    // against the scaled extents.
    r.left = 0;
    r.right = c.right;
    r.bottom = 0;
    r.top = c.top;
    zv::snapTransformScale(r);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.transform[i][j], c.want[i][j], 1e-9) << i << j;
  }
}

TEST(ImageRowTools, ReverseBytesAndInts) {
  std::vector<std::uint8_t> a = {1, 2, 3, 4, 5};
  // Five bytes need two swaps (1 with 5, then 2 with 4). The middle byte stays in place, and the
  // swap count is the return value.
  EXPECT_EQ(zv::reverseBytes(a), 2);
  EXPECT_EQ(a, (std::vector<std::uint8_t>{5, 4, 3, 2, 1}));
  // Whole pixels of four bytes change places; bytes past the last whole
  // pixel stay where they are.
  struct IntsCase {
    std::vector<std::uint8_t> row, reversed;
    int swaps;
  };
  // The swap count is half the number of whole four-byte pixels, rounded down. For 18 bytes there
  // are 4 whole pixels, so 2 swaps are made, and the trailing 17 and 18 stay put. With 3 pixels
  // the middle one stays and there is 1 swap.
  const IntsCase ints[] = {
      {{}, {}, 0},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
       {13, 14, 15, 16, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4, 17, 18}, 2},
  };
  for (const IntsCase& c : ints) {
    // The row is reversed in place, so a copy is taken and the case's input is kept intact for the
    // failure message.
    std::vector<std::uint8_t> row = c.row;
    EXPECT_EQ(zv::reverseInts(row), c.swaps) << c.row.size();
    EXPECT_EQ(row, c.reversed) << c.row.size();
  }
}

}  // namespace
}  // namespace image_test
