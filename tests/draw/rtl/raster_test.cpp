// The device's raster blocks: their start and end sequences, the rows and
// their compression, and what a block written through these operations
// decodes to.
#include <random>
#include <string>
#include <vector>

#include "raster_fixture.h"
#include "zv/rtl_rows.h"

namespace raster_test {
namespace {

using zv::kEncodingIndexed;
using zv::kEncodingIndexedToo;
using zv::kEncodingRgb;
using zv::kEncodingTwoColour;
using zv::kRtlImageData;

// A one-character alias, so that each expected sequence below reads as a chain of escapes joined
// with +.
const std::string E = kEsc;
// Each of the three sequences takes its length explicitly because the payload holds zero bytes,
// which a plain C-string constructor would stop at. kCidTwo is expected for two-colour blocks and
// for system 2, kCidIndexed for the indexed encodings, and kCidDirect for direct RGB in system 1.
const std::string kCidTwo = E + "*v6W" + std::string("\x00\x00\x01\x08\x08\x08", 6);
const std::string kCidIndexed = E + "*v6W" + std::string("\x00\x01\x08\x08\x08\x08", 6);
const std::string kCidDirect = E + "*v6W" + std::string("\x00\x03\x03\x08\x08\x08", 6);

// One device set-up with the exact bytes its block must start and end with. The defaults describe
// a plain RGB block under colour system 2 at gamma 1, so each case names only the fields it
// changes.
struct BlockCase {
  const char* name;
  int rtl = 0;
  int old = 0;
  int system = 2;
  int encoding = kEncodingRgb;
  std::uint8_t transparent = 0;
  std::uint8_t negative = 0;
  std::uint8_t scaled = 0;
  float gamma = 1.0f;
  bool rendererPalette = false;
  std::string start;
  // Most cases end this way; only the push-and-pop case puts its palette pop between the two
  // sequences.
  std::string end = E + "*rC" + E + "%0B";
};

TEST_F(RasterTest, StartAndEndSequences) {
  // The 600 echoes the fixture's x resolution, and the 10 and 5 are the width and height given to
  // begin_raster_graphics below.
  const std::string size = E + "*t600R" + E + "*r10s5T";
  // Expected in every case except negative motion, which writes 0N instead, and the old printer,
  // which writes neither.
  const std::string motion = E + "&a1N";
  // The two entries of the image palette built below, each as its three channels and its index:
  // Rgb(1, 2, 3) at 3 and Rgb(9, 8, 7) at 200.
  const std::string imagePalette = E + "*v1a2b3c3I" + E + "*v9a8b7c200I";
  const BlockCase cases[] = {
      {.name = "nothing optional", .start = E + "%1A" + motion + size + E + "*r1A"},
      {.name = "palette push and pop", .rtl = zv::kRtlPalettePushPop,
       .start = E + "%1A" + E + "*p0P" + motion + size + E + "*r1A",
       .end = E + "*rC" + E + "*p1P" + E + "%0B"},
      {.name = "%3A", .rtl = zv::kRtlEnter3A, .start = E + "%3A" + motion + size + E + "*r1A"},
      {.name = "transparent source", .rtl = zv::kRtlSourceTransparency, .transparent = 1,
       .start = E + "%1A" + E + "*v0N" + motion + size + E + "*r1A"},
      {.name = "opaque source", .rtl = zv::kRtlSourceTransparency, .transparent = 0,
       .start = E + "%1A" + E + "*v1N" + motion + size + E + "*r1A"},
      {.name = "negative motion", .negative = 1, .start = E + "%1A" + E + "&a0N" + size + E + "*r1A"},
      {.name = "old printer", .rtl = kRtlImageData, .old = 1,
       .start = E + "%1A" + size + E + "*r1A"},
      {.name = "scaling", .rtl = zv::kRtlScaling,
       .start = E + "%1A" + motion + size + E + "*t100h50V" + E + "*r3A"},
      {.name = "scaled image", .scaled = 1, .start = E + "%1A" + motion + size + E + "*r3A"},
      {.name = "system 2", .rtl = kRtlImageData, .system = 2, .encoding = kEncodingIndexed,
       .start = E + "%1A" + motion + size + kCidTwo + E + "*r1A"},
      {.name = "system 1, two colours", .rtl = kRtlImageData, .system = 1,
       .encoding = kEncodingTwoColour,
       .start = E + "%1A" + motion + size + kCidTwo + E + "*v10a20b30c1I" + E + "*r1A"},
      {.name = "system 1, two colours, gamma 2.2", .rtl = kRtlImageData, .system = 1,
       .encoding = kEncodingTwoColour, .gamma = 2.2f,
       .start = E + "%1A" + motion + size + kCidTwo + E + "*v59a80b96c1I" + E + "*r1A"},
      {.name = "system 1, indexed", .rtl = kRtlImageData, .system = 1,
       .encoding = kEncodingIndexed,
       .start = E + "%1A" + motion + size + kCidIndexed + imagePalette + E + "*r1A"},
      {.name = "system 1, encoding 2", .rtl = kRtlImageData, .system = 1,
       .encoding = kEncodingIndexedToo,
       .start = E + "%1A" + motion + size + kCidIndexed + imagePalette + E + "*r1A"},
      {.name = "system 1, direct", .rtl = kRtlImageData, .system = 1, .encoding = kEncodingRgb,
       .start = E + "%1A" + motion + size + kCidDirect + E + "*r1A"},
      {.name = "system 0, two colours, palette", .rtl = kRtlImageData, .system = 0,
       .encoding = kEncodingTwoColour, .rendererPalette = true,
       .start = E + "%1A" + motion + size + kCidTwo + E + "*v12a20b30c1I" + E + "*r1A"},
      {.name = "system 0, two colours, no palette", .rtl = kRtlImageData, .system = 0,
       .encoding = kEncodingTwoColour,
       .start = E + "%1A" + motion + size + kCidTwo + E + "*r1A"},
      {.name = "system 0, indexed", .rtl = kRtlImageData, .system = 0,
       .encoding = kEncodingIndexed,
       .start = E + "%1A" + motion + size + kCidIndexed + imagePalette + E + "*r1A"},
      {.name = "old printer, system 1", .rtl = kRtlImageData, .old = 1, .system = 1,
       .encoding = kEncodingIndexed, .start = E + "%1A" + size + E + "*r1A"},
  };
  // Every block is given this palette, but only the indexed and encoding-2 cases under systems 1
  // and 0 expect it written.
  HT_Smart_Pointer<HT_Palette> image(new HT_Palette);
  zv::set_palette_entry(*image, 3, Rgb(1, 2, 3));
  zv::set_palette_entry(*image, 200, Rgb(9, 8, 7));
  // Used only by the case that sets rendererPalette; every other case clears the renderer palette,
  // so it cannot leak between cases.
  HT_Smart_Pointer<HT_Palette> own(new HT_Palette);
  zv::set_palette_entry(*own, 1, Rgb(0, 0, 0));
  zv::set_palette_entry(*own, 5, Rgb(12, 20, 30));
  // All cases share one device, so every field that any case varies is set again on each pass.
  // Gamma is reset too, so the 2.2 case does not carry into later cases.
  for (const BlockCase& c : cases) {
    device->m_rtl_cmds = c.rtl;
    device->m_old_hpgl2 = static_cast<std::uint8_t>(c.old);
    device->current_options().set_color_system(c.system);
    device->renderer_options().set_palette(c.rendererPalette ? own.get() : nullptr);
    setGamma(c.gamma);
    (void)spool.take();
    // At gamma 1 this colour appears as 10a20b30 in the two-colour start. At gamma 2.2 it becomes
    // 59a80b96, and GammaTable below checks the same 10 to 59 step.
    const int colour[3] = {10, 20, 30};
    device->begin_raster_graphics(10, 5, 100, 50, c.encoding, colour, c.transparent, c.negative,
                                  image.get(), c.scaled);
    // take returns what was written since the previous take, so the start and the end are compared
    // apart. The take before the block drops anything left from the last case.
    const std::string start = spool.take();
    device->end_raster_image();
    const std::string end = spool.take();
    // Shown turns escapes and zero bytes into \xNN, so a mismatch reads as text.
    EXPECT_EQ(Shown(start), Shown(c.start)) << c.name;
    EXPECT_EQ(Shown(end), Shown(c.end)) << c.name;
    // Each case must leave the device's last x at zero.
    EXPECT_EQ(device->m_last_x, 0);
  }
}

// One configuration of the render-algorithm entry. want is the sequence expected with the first
// block, and empty when none should be written.
struct RenderCase {
  const char* name;
  bool entry;
  int kind;
  bool fixed;
  int colourOutput;
  std::string want;
};

// The override feeds the plotter definition that SetUp builds, so current has to be set before
// SetUp runs. The test therefore tears down and sets up again for each case.
class RenderAlgorithmTest : public RasterTest {
 protected:
  writers_test::PlotConfig config() override {
    writers_test::PlotConfig c;
    // The entry exists only when a case asks for it, so the no-entry cases fall back on the
    // colour-output setting alone.
    if (current.entry) c.rcmCaps = HT_ResColorMem{HT_String(u"600 colour"), current.kind, 0, 600, 600, current.fixed};
    return c;
  }
 public:
  RenderCase current{};
};

TEST_F(RenderAlgorithmTest, OncePerDeviceByTheConfiguredKind) {
  // Kinds 2, 3 and 8 write 11J, 7J and 13J. Kind 5 and a fixed kind 2 write nothing. Without an
  // entry, monochrome output writes 13J and colour output writes nothing.
  const RenderCase cases[] = {
      {"kind 2", true, 2, false, 1, E + "*t11J"},
      {"kind 3", true, 3, false, 1, E + "*t7J"},
      {"kind 8", true, 8, false, 0, E + "*t13J"},
      {"kind 5", true, 5, false, 0, ""},
      {"fixed kind 2", true, 2, true, 1, ""},
      {"no entry, monochrome", false, 0, false, 0, E + "*t13J"},
      {"no entry, colour", false, 0, false, 1, ""},
  };
  for (const RenderCase& c : cases) {
    // Assigned first, because the fixture's own SetUp has already run with a zero-initialised
    // case.
    current = c;
    TearDown();
    SetUp();
    // SetUp marks colour as ready; clearing the mark lets the first block write the algorithm.
    device->m_rtl_cmds = zv::kRtlRenderAlgorithm;
    device->m_raster_color_ready = 0;
    device->m_color_output = c.colourOutput;
    // The same head as in StartAndEndSequences, for a 1 by 1 block.
    const std::string head = E + "%1A" + E + "&a1N" + E + "*t600R" + E + "*r1s1T";
    // Two blocks, to show that the mark set by the first block stops the second from writing the
    // algorithm again.
    for (int block = 0; block < 2; ++block) {
      (void)spool.take();
      beginBlock(1, 1, kEncodingRgb);
      // The render algorithm goes out with the first block only.
      EXPECT_EQ(Shown(spool.take()), Shown(head + (block == 0 ? c.want : "") + E + "*r1A")) << c.name;
      device->end_raster_image();
    }
    // The mark is set even for the cases that write nothing.
    EXPECT_EQ(device->m_raster_color_ready, 1) << c.name;
  }
  // Without bit 0x20 nothing is written and nothing is marked.
  device->m_rtl_cmds = 0;
  // With the flag cleared and the bit off, the direct call below must leave both the spool and the
  // flag as they are.
  device->m_raster_color_ready = 0;
  (void)spool.take();
  device->setup_raster_color();
  EXPECT_EQ(spool.take(), "");
  EXPECT_EQ(device->m_raster_color_ready, 0);
}

TEST_F(RasterTest, AfterTheBlockThePenPaletteAndMergeModeReturn) {
  // With the palette kept by push and pop, or virtual pens, only the merge
  // set-up follows; otherwise the pen palette first.
  device->m_hpgl2_cmds = zv::kHpglMergeControl;
  // System 0 with a one-entry renderer palette and no virtual pens gives download_pen_palette
  // something to write.
  device->current_options().set_color_system(0);
  HT_Smart_Pointer<HT_Palette> own(new HT_Palette);
  zv::set_palette_entry(*own, 1, Rgb(0, 0, 0));
  device->renderer_options().set_palette(own.get());
  device->m_virtual_pens = 0;
  (void)spool.take();
  // The expected tails are taken from the operations themselves. The test then checks only which
  // of them follows a block, not their bytes.
  device->download_pen_palette();
  device->emit_merge_control();
  const std::string palette_and_merge = spool.take();
  device->emit_merge_control();
  const std::string merge = spool.take();
  // If the palette wrote nothing, the two tails would be equal and the cases could not tell them
  // apart.
  ASSERT_NE(palette_and_merge, merge);

  const struct {
    int rtl;
    std::uint8_t virtualPens;
    std::string after;
  } cases[] = {
      {0, 0, palette_and_merge}, {zv::kRtlPalettePushPop, 0, merge}, {0, 1, merge}};
  for (const auto& c : cases) {
    device->m_rtl_cmds = c.rtl;
    device->m_virtual_pens = c.virtualPens;
    beginBlock(1, 1, kEncodingRgb);
    (void)spool.take();
    device->end_raster_image();
    // The pop appears only when push and pop is enabled.
    const std::string end = E + "*rC" + (c.rtl ? E + "*p1P" : "") + E + "%0B";
    EXPECT_EQ(Shown(spool.take()), Shown(end + c.after)) << c.rtl << " " << int{c.virtualPens};
  }
}

// Without the merge-control bit, no TR is written and the state is kept. With the bit, TR is
// written only when the request differs from the recorded state: 1 against 0 gives TR1, and 2
// against 1 gives TR0 because 2 counts as opaque.
TEST_F(RasterTest, ImageCornerMergeAndTransparency) {
  const struct {
    int hpgl;
    std::uint8_t transparent;
    std::uint8_t state;
    std::string want;
    std::uint8_t stateAfter;
  } cases[] = {
      {0, 1, 0, "MC0", 0},
      {zv::kHpglMergeControl, 1, 0, "MC0TR1", 1},
      {zv::kHpglMergeControl, 0, 1, "MC0TR0", 0},
      {zv::kHpglMergeControl, 1, 1, "MC0", 1},
      {zv::kHpglMergeControl, 2, 1, "MC0TR0", 0},
      {zv::kHpglMergeControl, 0, 0, "MC0", 0},
  };
  for (const auto& c : cases) {
    device->m_hpgl2_cmds = c.hpgl;
    device->m_cmd_state.transparency = c.state;
    // Set to 1 so that each case can show begin_raster_image clearing it.
    device->m_cmd_state.merge_control = 1;
    device->m_last_x = device->m_last_y = 0;
    (void)spool.take();
    device->begin_raster_image(100, 200, c.transparent);
    const std::string out = spool.take();
    ASSERT_GE(out.size(), c.want.size());
    // Only the tail is fixed; the corner 100,200 may appear anywhere before it.
    EXPECT_EQ(out.substr(out.size() - c.want.size()), c.want) << out;
    EXPECT_NE(out.find("100,200"), std::string::npos) << out;
    EXPECT_EQ(device->m_cmd_state.merge_control, 0);
    EXPECT_EQ(device->m_cmd_state.transparency, c.stateAfter) << out;
  }
}

// Codes 2, 3 and 4 go out as 1M, 2M and 3M, while 6, 7 and 8 keep their numbers. Every other code
// tried, including -1, falls back to 0M. The data follows unchanged whatever the method.
TEST_F(RasterTest, RowMethodTexts) {
  beginBlock(4, 1, kEncodingRgb);
  const struct {
    int code;
    const char* text;
  } cases[] = {{0, "0M"}, {1, "0M"}, {2, "1M"}, {3, "2M"}, {4, "3M"}, {5, "0M"},
               {6, "6M"}, {7, "7M"}, {8, "8M"}, {9, "0M"}, {-1, "0M"}};
  for (const auto& c : cases) {
    (void)spool.take();
    const Bytes data = {1, 2};
    device->send_raster_row(data, c.code);
    EXPECT_EQ(Shown(spool.take()), Shown(E + "*b" + c.text + E + "*b2W\x01\x02")) << c.code;
  }
  (void)spool.take();
  // An empty row under the delta code is still written, as a zero-length row.
  device->send_raster_row({}, zv::rtl::kCodeDelta);
  EXPECT_EQ(spool.take(), E + "*b3M" + E + "*b0W");
}

TEST_F(RasterTest, RowsTakeTheShortestMethodAndKeepTheSeed) {
  beginBlock(400, 9, kEncodingIndexed);
  Bytes at40(400, 0), at300(400, 0), nine(400, 0);
  at40[40] = 1;
  at300[300] = 1;
  // Bytes 5 through 13 hold 1 through 9.
  for (int i = 0; i < 9; ++i) nine[static_cast<std::size_t>(5 + i)] = static_cast<std::uint8_t>(i + 1);
  const struct {
    const char* name;
    bool freshSeed;  // new buffers, so the seed is a row of zeros
    Bytes row;
    std::string want;
  } rows[] = {
      {"equal to the zeroed seed", true, Bytes(400, 0), E + "*b3M" + E + "*b0W"},
      {"first difference at 40", true, at40, E + "*b3M" + E + "*b3W" + std::string("\x1f\x09\x01")},
      {"first difference at 300", true, at300, E + "*b3M" + E + "*b4W" + std::string("\x1f\xff\x0e\x01")},
      {"then at 40 too", false, [&] { Bytes r = at300; r[40] = 1; return r; }(),
       E + "*b3M" + E + "*b3W" + std::string("\x1f\x09\x01")},
      {"nine differing bytes", true, nine,
       E + "*b3M" + E + "*b11W" + std::string("\xe5\x01\x02\x03\x04\x05\x06\x07\x08\x00\x09", 11)},
      {"400 equal bytes", true, Bytes(400, 7), E + "*b1M" + E + "*b4W" + std::string("\xff\x07\x8f\x07")},
      {"the same again", false, Bytes(400, 7), E + "*b3M" + E + "*b0W"},
      {"noise", false, [] { Bytes r(400); for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 37 + 1); return r; }(),
       ""},
  };
  // Rows without freshSeed are compared with the row before them. Against at300, a row that also
  // differs at 40 encodes exactly as at40 did against zeros; the 400 sevens repeated give an empty
  // delta.
  for (const auto& r : rows) {
    if (r.freshSeed) {
      ASSERT_EQ(device->allocate_row_buffers(400), 0);
    }
    (void)spool.take();
    device->send_index8_row(r.row);
    // An empty want stands for the noise row. Its bytes step by 37, so no two neighbours are equal
    // and no method beats method 0 with the 400 raw bytes.
    const std::string want = r.want.empty()
                                 ? E + "*b0M" + E + "*b400W" + std::string(r.row.begin(), r.row.end())
                                 : r.want;
    EXPECT_EQ(Shown(spool.take()), Shown(want)) << r.name;
  }
}

TEST_F(RasterTest, SeedEdgeCasesOfThePart) {
  // A row equal to the seed is ESC*b3M ESC*b0W; a row of 100 equal bytes
  // that differs from the seed everywhere is method 1 as (99, b); offsets 40
  // and 300 and nine differing bytes against a zero seed.
  ASSERT_EQ(device->allocate_row_buffers(100), 0);
  // The buffers are allocated before the block here, and the seed starts as 100 zeros.
  beginBlock(100, 4, kEncodingIndexed);
  (void)spool.take();
  device->compress_and_send_row(Bytes(100, 0));
  EXPECT_EQ(spool.take(), E + "*b3M" + E + "*b0W");
  device->compress_and_send_row(Bytes(100, 5));
  EXPECT_EQ(Shown(spool.take()), Shown(E + "*b1M" + E + "*b2W" + std::string("\x63\x05")));
  // Only the first nine bytes differ from the seed of fives left by the previous row, so this is a
  // delta against that seed.
  Bytes nine(100, 5);
  for (int i = 0; i < 9; ++i) nine[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 10);
  device->compress_and_send_row(nine);
  EXPECT_EQ(Shown(spool.take()),
            Shown(E + "*b3M" + E + "*b11W" + std::string("\xe0\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x00\x12", 11)));
}

TEST_F(RasterTest, BadRowsAndBuffers) {
  // No buffers for an empty row size; rows outside a block, null and empty
  // rows write nothing; a block of no pixels is never started.
  EXPECT_NE(device->allocate_row_buffers(0), 0);
  EXPECT_NE(device->allocate_row_buffers(-3), 0);
  // A failed allocation leaves the first buffer null.
  EXPECT_EQ(device->m_row_buffers[0], nullptr);
  ASSERT_EQ(device->allocate_row_buffers(6), 0);
  (void)spool.take();
  // Buffers exist but no block has begun, so the row is dropped.
  device->compress_and_send_row(Bytes{1, 2, 3});
  EXPECT_EQ(spool.take(), "");
  const int colour[3] = {0, 0, 0};
  // A zero or negative width or height makes begin, row and end all silent.
  for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 1}}) {
    device->begin_raster_graphics(w, h, 1, 1, kEncodingRgb, colour, 0, 0, nullptr, 0);
    device->compress_and_send_row(Bytes{1, 2, 3});
    device->end_raster_image();
    EXPECT_EQ(spool.take(), "") << w << "x" << h;
  }
  beginBlock(2, 3, kEncodingRgb);
  (void)spool.take();
  // Empty spans, a null span and zero-length pixel rows must all write nothing.
  device->compress_and_send_row({});
  device->compress_and_send_row(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(nullptr), 0));
  device->transform_rgb32_row({}, 5);
  device->transform_rgb24_row({}, 5);
  EXPECT_EQ(spool.take(), "");
  // Counts beyond the caller's row or the buffers are cut to them.
  const Bytes four(4 * 10, 9);
  // Forty bytes are ten RGB32 pixels, but the 6-byte buffers hold two. The result is six bytes of
  // 9, sent as one run with the byte 0x05.
  device->transform_rgb32_row(four, 1000);
  EXPECT_EQ(Shown(spool.take()), Shown(E + "*b1M" + E + "*b2W" + std::string("\x05\x09")));
  // The count is cut to the caller's single pixel, giving three bytes of 1 with the byte 0x02.
  device->transform_rgb24_row(Bytes(3, 1), 1000);
  EXPECT_EQ(Shown(spool.take()), Shown(E + "*b1M" + E + "*b2W" + std::string("\x02\x01")));
}

TEST_F(RasterTest, LongAndShortRowsDecodeAsThePrinterReadsThem) {
  // A row longer than the buffers goes out whole and unencoded (the strict
  // decoder reports it as long); a short row fills the printer's seed with
  // zeros, and ours too, so the delta row after it decodes right.
  ASSERT_EQ(device->allocate_row_buffers(6), 0);
  device->m_rtl_cmds = kRtlImageData;
  device->current_options().set_color_system(1);
  beginBlock(2, 4, kEncodingRgb);
  // The seed is now six bytes of 9.
  device->compress_and_send_row(Bytes{9, 9, 9, 9, 9, 9});
  // Eight bytes against 6-byte buffers; the decoder keeps the first six and reports the row as
  // long.
  device->compress_and_send_row(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  // Three bytes: both the printer and the device fill the last three seed bytes with zeros.
  device->compress_and_send_row(Bytes{1, 1, 1});
  // Against a seed that kept 4, 5, 6 this would be an empty delta row.
  device->compress_and_send_row(Bytes{1, 1, 1, 4, 5, 6});
  device->end_raster_image();
  const rtldec::Decoded d = rtldec::Decode(spool.all());
  ASSERT_EQ(d.blocks.size(), 1u);
  const auto& rows = d.blocks[0].rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(rows[2], (Bytes{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(rows[3], (Bytes{1, 1, 1, 4, 5, 6}));
  // Exactly these two problems: any more would mean the surrounding rows went wrong.
  ASSERT_EQ(d.problems.size(), 2u);
  EXPECT_NE(d.problems[0].find("row 1 is long"), std::string::npos) << d.problems[0];
  EXPECT_NE(d.problems[1].find("row 2 is short"), std::string::npos) << d.problems[1];
}

TEST_F(RasterTest, BlocksDecodeStrictlyToTheRowsGiven) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  HT_Smart_Pointer<HT_Palette> palette(new HT_Palette);
  // Only every third index is set, so the pixel check below skips indices not divisible by 3.
  for (int i = 0; i < 256; i += 3) zv::set_palette_entry(*palette, i, Rgb(i, 255 - i, i / 2));
  const struct {
    int encoding;
    int width;
    int bytesPerRow;
  } cases[] = {
      {kEncodingRgb, 300, 900}, {kEncodingIndexed, 1000, 1000}, {kEncodingTwoColour, 2000, 250}};
  device->m_rtl_cmds = kRtlImageData | zv::kRtlPalettePushPop;
  device->current_options().set_color_system(1);
  for (const auto& c : cases) {
    std::vector<Bytes> rows;
    // The row is carried across iterations, so kinds 0 and 4 repeat the previous row and are
    // encoded against a matching seed.
    Bytes row(static_cast<std::size_t>(c.bytesPerRow), 0);
    for (int y = 0; y < 40; ++y) {
      // Rows that repeat, change a little, change everywhere or run.
      const int kind = y % 5;
      // Kind 1 flips one bit at a random byte, kind 2 renews every byte, and kind 3 fills the row
      // with one value.
      if (kind == 1) row[static_cast<std::size_t>(byte(rng)) % row.size()] ^= 0x10;
      if (kind == 2) for (auto& b : row) b = static_cast<std::uint8_t>(byte(rng));
      if (kind == 3) std::fill(row.begin(), row.end(), static_cast<std::uint8_t>(byte(rng)));
      rows.push_back(row);
    }
    (void)spool.take();
    device->begin_raster_image(0, 0, 0);
    const int colour[3] = {255, 0, 0};
    device->begin_raster_graphics(c.width, 40, c.width, 40, c.encoding, colour, 0, 0,
                                  palette.get(), 0);
    // Sized to the row bytes of this case's encoding, not its pixel count.
    ASSERT_EQ(device->allocate_row_buffers(c.bytesPerRow), 0);
    for (const Bytes& r : rows) {
      if (c.encoding == kEncodingTwoColour)
        device->send_bitonal_row(r);
      else
        device->send_index8_row(r);
    }
    device->free_row_buffers();
    device->end_raster_image();
    // Strict decoding in HPGL start mode; any problem fails the case.
    const rtldec::Decoded d = rtldec::Decode(spool.take(), true, jobcheck::StartMode::Hpgl);
    ASSERT_TRUE(d.ok()) << d.problems.front();
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].rows, rows) << c.encoding;
    // Checks one pixel, the first in row 2 whose index has a palette entry, against the colour it
    // was given.
    if (c.encoding == kEncodingIndexed) {
      // Pixels through the downloaded palette.
      for (std::size_t x = 0; x < rows[2].size(); ++x) {
        const int i = rows[2][x];
        if (i % 3 != 0) continue;
        EXPECT_EQ(d.blocks[0].pixel(2, x), (rtldec::Rgb{static_cast<std::uint8_t>(i),
                                                        static_cast<std::uint8_t>(255 - i),
                                                        static_cast<std::uint8_t>(i / 2)}));
        break;
      }
    }
  }
}

TEST_F(RasterTest, SmallOperations) {
  // These single calls reach small operations that the larger tests do not check.
  EXPECT_EQ(device->image_pen_for_color(), -1);
  EXPECT_TRUE(device->supports_raster());
  // The call returns its third argument and stores the first and third at the row named by the
  // fourth.
  EXPECT_EQ(device->set_band_entry(1, 2, 3, 7), 3);
  EXPECT_EQ(device->m_band_table[7][0], 1);
  EXPECT_EQ(device->m_band_table[7][2], 3);
  // Indices 256 and -1 still return the value; only the return is checked for them.
  EXPECT_EQ(device->set_band_entry(1, 2, 9, 256), 9);
  EXPECT_EQ(device->set_band_entry(1, 2, 9, -1), 9);
  // No pens are counted without a renderer palette. Entries 0 and 255 make two.
  EXPECT_EQ(device->count_used_pens(), 0);
  HT_Smart_Pointer<HT_Palette> own(new HT_Palette);
  zv::set_palette_entry(*own, 0, Rgb(0, 0, 0));
  zv::set_palette_entry(*own, 255, Rgb(1, 1, 1));
  device->renderer_options().set_palette(own.get());
  EXPECT_EQ(device->count_used_pens(), 2);
  // The row tools reach their functions.
  int position = 0;
  const int runs[] = {4};
  // A single run of 4 comes back as -4.
  EXPECT_EQ(device->next_run_length(runs, position), -4);
  Bytes packed(zv::rtl::packBitsBound(4));
  // Four equal bytes pack into two.
  EXPECT_EQ(device->pack_bits_row(Bytes(4, 1), packed), 2);
}

// At 2.2, both ends stay fixed and 10 rises to 59, the value the two-colour block start above
// depends on. At 1.0 and at 0.5 the tested inputs map to themselves.
TEST_F(RasterTest, GammaTable) {
  const struct {
    float gamma;
    int in, out;
  } cases[] = {{2.2f, 0, 0}, {2.2f, 255, 255}, {2.2f, 128, 186}, {2.2f, 254, 255}, {2.2f, 10, 59},
               {1.0f, 128, 128}, {0.5f, 100, 100}};
  for (const auto& c : cases) {
    setGamma(c.gamma);
    EXPECT_EQ(device->m_gamma_lut[c.in], c.out) << c.gamma << " " << c.in;
  }
}

}  // namespace
}  // namespace raster_test
