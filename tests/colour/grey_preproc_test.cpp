// Grey preprocessor: creation, sizes and refusals, grey levels and output
// samples, pixel types, the cache that lives across calls against the plain
// reference, and runs over 8-bit buffers whatever the flags say.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "preproc_test_util.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/preproc_inspect.h"

using namespace zv::colour;
using zv::colour::test::ObjectBlock;

namespace {

// Arguments in the order of the create call; curve points at a pointer to the curve, so that
// pointer itself may be null.
struct Args {
  int warmth = 0, tint = 0, third = 0, contrast = 0, brightness = 0, highlight = 0, shadow = 0;
  const uint16_t* const* curve = nullptr;
  uint32_t flags = 0;
};

// Size query with a null block: zero means the arguments are refused.
uint32_t sizeOf(const Args& a) {
  return hbc2_create_preproc(a.warmth, a.tint, a.third, a.contrast, a.brightness, a.highlight,
                             a.shadow, a.curve, a.flags, nullptr);
}

// size is the queried size and result the build call's answer, which the tests expect to equal
// size on success and to be 0 on refusal.
struct Built {
  uint32_t size = 0;
  uint32_t result = 0;
  ObjectBlock block{0};
  void* get() { return block.get(); }
};
Built build(const Args& a) {
  Built b;
  b.size = sizeOf(a);
  // A refused query leaves an empty block and a result of 0.
  if (b.size == 0) return b;
  b.block = ObjectBlock(b.size);
  b.result = hbc2_create_preproc(a.warmth, a.tint, a.third, a.contrast, a.brightness,
                                 a.highlight, a.shadow, a.curve, a.flags, b.block.get());
  return b;
}

// Smoothstep over 4096 points, from 0 to 65535 with the middle near 32767.
std::vector<uint16_t> sCurve() {
  std::vector<uint16_t> c(4096);
  for (size_t i = 0; i < c.size(); ++i) {
    const double x = i / 4095.0;
    c[i] = static_cast<uint16_t>(65535 * x * x * (3 - 2 * x));
  }
  return c;
}

// Level of a one-sample 16-bit output (the 10-bit level sits in the top bits).
uint32_t levelOf10(uint16_t sample) { return sample >> 6; }

}  // namespace

TEST(GreyCreate, RefusesOutOfRangeArguments) {
  struct Case {
    const char* what;
    Args args;
    bool accepted;
  };
  // Only the low byte of each value counts, read as signed: 156 reads as -100 and is taken, 155 as
  // -101 and 0x100 + 101 as 101 are refused. Warmth spans ±100, tint ±40, the four curve values
  // ±30, and the third argument is not checked.
  const Case cases[] = {
      {"warmth 101", {101}, false},
      {"warmth byte 101", {0x100 + 101}, false},
      {"warmth byte 155", {155}, false},
      {"warmth byte 156 reads as -100", {156}, true},
      {"warmth -100", {-100}, true},
      {"warmth 100", {100}, true},
      {"tint 41", {0, 41}, false},
      {"tint -40", {0, -40}, true},
      {"third is free", {0, 0, 127}, true},
      {"contrast 31", {0, 0, 0, 31}, false},
      {"brightness -31", {0, 0, 0, 0, -31}, false},
      {"highlight 31", {0, 0, 0, 0, 0, 31}, false},
      {"shadow -31", {0, 0, 0, 0, 0, 0, -31}, false},
      {"all at the edge", {-100, 40, -128, 30, -30, 30, -30}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizeOf(c.args) != 0, c.accepted) << c.what;
    EXPECT_EQ(build(c.args).result != 0, c.accepted) << c.what;
  }
}

TEST(GreyCreate, SizesAndBuildAnswer) {
  const std::vector<uint16_t> curve = sCurve();
  const uint16_t* curvePtr = curve.data();
  const uint16_t* nullCurve = nullptr;
  struct Case {
    Args args;
    uint32_t size;
  };
  // With no tables the block is 247 bytes; each 1024-entry table adds 2055 = 1024 * 2 + 7 and each
  // 16384-entry one 32775 = 16384 * 2 + 7. Warmth adds three tables; the last case has eight.
  const Case cases[] = {
      {{0, 0, 0, 0, 5}, 240 + 7 + 2055},                                  // 2302
      {{0, 0, 0, 0, 5, 0, 0, nullptr, HBC_PREC14}, 240 + 7 + 32775},      // 33022
      {{}, 247},
      {{0, 0, 0, 0, 0, 0, 0, &nullCurve}, 247},
      {{0, 0, 0, 0, 0, 0, 0, &curvePtr}, 247 + 2055},
      {{10, 0}, 247 + 3 * 2055},
      {{0, -5, 0, 1, 2, 3, 4, &curvePtr}, 247 + 8 * 2055},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizeOf(c.args), c.size);
    Built b = build(c.args);
    EXPECT_EQ(b.result, c.size);
  }
}

TEST(GreyCreate, FoldFlagIsClearedAndTablesAreWhereTheyBelong) {
  // The build clears the fold bit, keeps the rest, and puts the one 16384-entry table at offset
  // 240.
  Built b = build({0, 0, 0, 0, 7, 0, 0, nullptr, HBC_FOLD | HBC_INVERT | HBC_PREC14});
  EXPECT_EQ(hbc2_preproc_get_flags(b.get()), HBC_INVERT | HBC_PREC14);
  // Stripping clears only the 0x08 bit: 0xFF becomes 0xF7.
  EXPECT_EQ(hbc2_strip_combine_flag(0xFF), 0xF7u);
  const auto power = greyTable(b.get(), 0);
  ASSERT_EQ(power.size(), 16384u);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(power.data()) - b.block.bytes(), 240);
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(greyTable(b.get(), i).empty()) << i;
  // Warmth and tint 0: no tone tables.
  Built plain = build({0, 0, 0, 3});
  // Slot 5 stays empty when warmth and tint are both 0.
  EXPECT_TRUE(greyTable(plain.get(), 5).empty());
}

TEST(GreyRun, GreyLevelsAndWhite) {
  struct Case {
    uint8_t r, g, b;
    uint32_t level;
  };
  // The same weights as greyLevel: red 307, green 614, blue 102 out of 1023.
  const Case cases[] = {{255, 0, 0, 307}, {0, 255, 0, 614}, {0, 0, 255, 102},
                        {128, 128, 128, 514}, {255, 255, 255, 1023}, {0, 0, 0, 0}};
  Built b = build({0, 0, 0, 0, 0, 0, 0, nullptr, HBC_OUT16});
  ASSERT_EQ(hbc2_set_preproc_format(b.get(), HBC_PIXEL_RGB_TO_GREY), 1);
  for (const Case& c : cases) {
    const uint8_t in[3] = {c.r, c.g, c.b};
    uint8_t out[2];
    ASSERT_EQ(hbc2_xform_preproc(b.get(), in, 1, out), 1);
    // With 16-bit output the 10-bit level sits in the top bits of the sample.
    EXPECT_EQ(levelOf10(test::readU16(out, 0)), c.level);
  }
  // White with no tables: the top sample of each width and precision.
  const uint8_t white[3] = {255, 255, 255};
  // Every mix of output width and precision must take white to the top sample value.
  for (uint32_t flags : {0u, HBC_PREC14, HBC_OUT16, HBC_OUT16 | HBC_PREC14}) {
    Built w = build({0, 0, 0, 0, 0, 0, 0, nullptr, flags});
    uint8_t out[6];
    ASSERT_EQ(hbc2_xform_preproc(w.get(), white, 1, out), 1);
    if (flags & HBC_OUT16) {
      for (int s = 0; s < 3; ++s) EXPECT_EQ(test::readU16(out, s), 65535) << flags;
    } else {
      for (int s = 0; s < 3; ++s) EXPECT_EQ(out[s], 255) << flags;
    }
  }
  // 16-bit input white.
  Built in16 = build({0, 0, 0, 0, 0, 0, 0, nullptr, HBC_IN16 | HBC_PREC14});
  // White in 16-bit samples reaches 255 in an 8-bit output.
  uint8_t wide[6];
  for (int s = 0; s < 3; ++s) test::writeU16(wide, s, 65535);
  uint8_t out[3];
  ASSERT_EQ(hbc2_xform_preproc(in16.get(), wide, 1, out), 1);
  EXPECT_EQ(out[0], 255);
}

TEST(GreyRun, InvertedSingleSample) {
  Built b = build({0, 0, 0, 0, 0, 0, 0, nullptr, HBC_INVERT});
  ASSERT_EQ(hbc2_set_preproc_format(b.get(), HBC_PIXEL_BGR_TO_GREY), 1);
  // Two BGR pixels, white then black, become 0x00 and 0xFF once inverted.
  const uint8_t in[6] = {255, 255, 255, 0, 0, 0};
  uint8_t out[2];
  ASSERT_EQ(hbc2_xform_preproc(b.get(), in, 2, out), 1);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0xFF);
  // Three-sample outputs are never inverted.
  ASSERT_EQ(hbc2_set_preproc_format(b.get(), HBC_PIXEL_RGB), 1);
  uint8_t three[6];
  ASSERT_EQ(hbc2_xform_preproc(b.get(), in, 2, three), 1);
  EXPECT_EQ(three[0], 0xFF);
  EXPECT_EQ(three[5], 0x00);
  // 16-bit single sample, inverted bit by bit.
  Built w = build({0, 0, 0, 0, 0, 0, 0, nullptr, HBC_INVERT | HBC_OUT16});
  ASSERT_EQ(hbc2_set_preproc_format(w.get(), HBC_PIXEL_RGB_TO_GREY), 1);
  uint8_t out16[4];
  ASSERT_EQ(hbc2_xform_preproc(w.get(), in, 2, out16), 1);
  EXPECT_EQ(test::readU16(out16, 0), 0x0000);
  EXPECT_EQ(test::readU16(out16, 1), 0xFFFF);
}

TEST(GreyRun, PixelTypesPlaceSamplesAndLeaveXAlone) {
  // Warm tone so that red, green and blue differ and misplacement shows.
  Built b = build({80, 20});
  // A warm tone makes red and blue come out different, so a misplaced sample changes the result.
  const uint8_t rgb[3] = {90, 140, 60};
  struct Case {
    uint32_t type;
    size_t inSamples, r, g, b;
    size_t outSamples;  // 1: single sample
  };
  // For each type: samples in, the positions of red, green and blue, and samples out. Types from
  // 10 up write one grey sample.
  const Case cases[] = {
      {0, 3, 0, 1, 2, 3}, {1, 3, 2, 1, 0, 3}, {2, 4, 2, 1, 0, 4}, {3, 4, 1, 2, 3, 4},
      {10, 3, 0, 1, 2, 1}, {11, 3, 2, 1, 0, 1}, {12, 4, 2, 1, 0, 1}, {13, 4, 1, 2, 3, 1},
      {7, 3, 0, 1, 2, 3},  // unknown types behave as 0
  };
  std::vector<uint8_t> want(4);
  ASSERT_EQ(hbc2_set_preproc_format(b.get(), 0), 1);
  ASSERT_EQ(hbc2_xform_preproc(b.get(), rgb, 1, want.data()), 1);
  // Reference three-sample output from type 0; equal red and blue would hide a swap.
  ASSERT_NE(want[0], want[2]);
  for (const Case& c : cases) {
    ASSERT_EQ(hbc2_set_preproc_format(b.get(), c.type), 1);
    std::vector<uint8_t> in(c.inSamples, 0x33);
    in[c.r] = rgb[0];
    in[c.g] = rgb[1];
    in[c.b] = rgb[2];
    std::vector<uint8_t> out(4, 0x5A);
    ASSERT_EQ(hbc2_xform_preproc(b.get(), in.data(), 1, out.data()), 1);
    if (c.outSamples == 1) {
      EXPECT_EQ(out[1], 0x5A) << c.type;  // nothing past the one sample
      continue;
    }
    EXPECT_EQ(out[c.r], want[0]) << c.type;
    EXPECT_EQ(out[c.g], want[1]) << c.type;
    EXPECT_EQ(out[c.b], want[2]) << c.type;
    if (c.inSamples == 4) {
      // Sample positions 0 to 3 sum to 6, so 6 minus the three colour positions is where X sits.
      EXPECT_EQ(out[6 - c.r - c.g - c.b], 0x5A) << c.type;  // X untouched
    }
  }
}

TEST(GreyRun, NoToneGivesEqualChannels) {
  const std::vector<uint16_t> curve = sCurve();
  const uint16_t* curvePtr = curve.data();
  // Every table but tone, which is what keeps the three channels equal.
  Built b = build({0, 0, 0, 10, -5, 12, -12, &curvePtr});
  std::vector<uint8_t> in(3 * 256), out(3 * 256);
  for (size_t i = 0; i < 256; ++i) in[i * 3] = in[i * 3 + 1] = in[i * 3 + 2] = static_cast<uint8_t>(i);
  ASSERT_EQ(hbc2_xform_preproc(b.get(), in.data(), 256, out.data()), 1);
  for (size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(out[i * 3], out[i * 3 + 1]);
    ASSERT_EQ(out[i * 3], out[i * 3 + 2]);
    if (i > 0) {
      ASSERT_GE(out[i * 3], out[i * 3 - 3]) << i;  // the chain never falls
    }
  }
}

// The pixel repeated within the first call and again in the next call needs only one chain run, a
// new colour needs a second, and setting the format empties the cache, so the same colour runs a
// third time.
TEST(GreyRun, CacheLivesAcrossCallsUntilTheFormatIsSet) {
  Built b = build({0, 0, 0, 0, 9});
  const uint8_t a[6] = {40, 50, 60, 40, 50, 60};
  const uint8_t other[3] = {41, 50, 60};
  uint8_t out[6];
  ASSERT_EQ(hbc2_xform_preproc(b.get(), a, 2, out), 1);
  ASSERT_EQ(hbc2_xform_preproc(b.get(), a, 1, out), 1);
  EXPECT_EQ(greyChainRuns(b.get()), 1u);
  ASSERT_EQ(hbc2_xform_preproc(b.get(), other, 1, out), 1);
  EXPECT_EQ(greyChainRuns(b.get()), 2u);
  ASSERT_EQ(hbc2_set_preproc_format(b.get(), HBC_PIXEL_RGB), 1);
  ASSERT_EQ(hbc2_xform_preproc(b.get(), other, 1, out), 1);
  EXPECT_EQ(greyChainRuns(b.get()), 3u);
}

// The cache is the grey run's fast path: each configuration runs the whole
// 8-bit cube through it and through the plain reference.
struct GreyCubeConfig {
  const char* name;
  Args args;
  uint32_t type;
  bool eightBit;  // the 8-bit run over an object built for 16-bit samples
  bool withCurve;
};
// Names the configuration in test output instead of dumping its bytes.
void PrintTo(const GreyCubeConfig& c, std::ostream* os) { *os << c.name; }

class GreyCube : public ::testing::TestWithParam<GreyCubeConfig> {};

TEST_P(GreyCube, CachedRunMatchesReference) {
  const GreyCubeConfig& c = GetParam();
  const std::vector<uint16_t> curve = sCurve();
  const uint16_t* curvePtr = curve.data();
  Args args = c.args;
  if (c.withCurve) args.curve = &curvePtr;
  Built b = build(args);
  ASSERT_NE(b.result, 0u);
  ASSERT_EQ(hbc2_set_preproc_format(b.get(), c.type), 1);
  // The layout comes from the type modulo 10, and any unknown layout falls back to 0.
  const PixelLayout L = kPixelLayouts[c.type % 10 < 4 ? c.type % 10 : 0];
  const size_t outSamples = c.type >= 10 ? 1 : L.samples;
  // The 8-bit run always writes one byte per sample, whatever the output flags say.
  const size_t outWidth = !c.eightBit && (args.flags & HBC_OUT16) ? 2 : 1;
  std::vector<uint8_t> in, fast(4096 * outSamples * outWidth), ref(fast.size());
  size_t mismatches = 0, pixels = 0;
  test::forCubeRows(4096, [&](const uint8_t* rgb, size_t n) {
    test::relayout(rgb, n, L.samples, L.r, L.g, L.b, in);
    // Both buffers are refilled with the same byte, so bytes neither run writes still compare
    // equal.
    std::fill(fast.begin(), fast.end(), 0x5A);
    std::fill(ref.begin(), ref.end(), 0x5A);
    const auto count = static_cast<uint32_t>(n);
    const int done = c.eightBit ? hbc2_xform_preproc_8bit(b.get(), in.data(), count, fast.data())
                                : hbc2_xform_preproc(b.get(), in.data(), count, fast.data());
    const int refDone = greyReferenceRun(b.get(), in.data(), count, ref.data(), c.eightBit);
    if (done != 1 || refDone != 1 || fast != ref) ++mismatches;
    pixels += n;
  });
  EXPECT_EQ(mismatches, 0u);
  // Every colour is new once; the repeats in between come from the cache.
  EXPECT_LE(greyChainRuns(b.get()), 1u << 24);
  // The cube rows hold more than 2^24 pixels, so the cache is exercised on repeats.
  EXPECT_GT(pixels, size_t{1} << 24);
}

INSTANTIATE_TEST_SUITE_P(
    Configs, GreyCube,
    ::testing::Values(
        GreyCubeConfig{"JobSettings", {0, 0, 0, 0, 5}, HBC_PIXEL_RGB, false, false},
        GreyCubeConfig{"AllTablesBgrx16",
                       {-60, 25, 0, 12, -8, 20, -20, nullptr, HBC_PREC14 | HBC_OUT16},
                       HBC_PIXEL_BGRX, false, true},
        GreyCubeConfig{"InvertedSingleSample",
                       {0, 0, 0, 0, 10, 0, 0, nullptr, HBC_INVERT},
                       HBC_PIXEL_XRGB_TO_GREY, false, false},
        GreyCubeConfig{"EightBitOverWideFlags",
                       {30, -10, 0, 0, 5, 0, 0, nullptr, HBC_IN16 | HBC_OUT16 | HBC_PREC14},
                       HBC_PIXEL_BGR, true, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(GreyRun, EightBitRunIgnoresWidthBitsOfTheFlags) {
  for (uint32_t widthBits : {HBC_IN16, HBC_OUT16, HBC_IN16 | HBC_OUT16}) {
    Built wide = build({0, 0, 0, 0, 5, 0, 0, nullptr, widthBits});
    Built narrow = build({0, 0, 0, 0, 5});
    const uint32_t n = 4096;
    std::vector<uint8_t> in(n * 3);
    // Varied bytes so that neighbouring samples differ.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 13 + i / 7);
    std::vector<uint8_t> out(n * 3 + 16, 0xA5), want(n * 3);
    ASSERT_EQ(hbc2_xform_preproc_8bit(wide.get(), in.data(), n, out.data()), 1);
    ASSERT_EQ(hbc2_xform_preproc(narrow.get(), in.data(), n, want.data()), 1);
    // The guard past 3 * n bytes must stay untouched: the 8-bit run writes one byte per sample
    // even with 16-bit flags.
    for (size_t i = n * 3; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5);
    // Within one level of an object built for 8-bit samples.
    for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(out[i], want[i], 1) << widthBits;
  }
}

TEST(GreyRun, RefusesWhatHoldsNoObject) {
  // A block that never held a built object is refused with 0 by every call.
  ObjectBlock junk(4096);
  const uint8_t in[3] = {1, 2, 3};
  uint8_t out[3];
  EXPECT_EQ(hbc2_xform_preproc(junk.get(), in, 1, out), 0);
  EXPECT_EQ(hbc2_set_preproc_format(junk.get(), 0), 0);
  EXPECT_EQ(hbc2_xform_preproc(nullptr, in, 1, out), 0);
  // A block 4 bytes off its start is refused at build.
  EXPECT_EQ(hbc2_create_preproc(0, 0, 0, 0, 5, 0, 0, nullptr, 0, junk.bytes() + 4), 0u);
  Built b = build({});
  EXPECT_EQ(hbc2_xform_preproc(b.get(), nullptr, 1, out), 0);
  // Count 0 with null buffers succeeds, while count 1 with a null input is refused.
  EXPECT_EQ(hbc2_xform_preproc(b.get(), nullptr, 0, nullptr), 1);
}
