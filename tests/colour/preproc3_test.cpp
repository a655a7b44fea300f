// Three-channel preprocessor: creation and its refusals, sizes, layouts,
// width changes, masks, the four-pixel path and cache against the plain
// reference, and runs over 8-bit buffers whatever the flags say.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "preproc_test_util.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_inspect.h"

using namespace zv::colour;
using zv::colour::test::ObjectBlock;

namespace {

// Arguments in the order of the create call.
struct Args {
  const HbcColorBalance* balance = nullptr;
  const HbcUserCurves* curves = nullptr;
  int saturation = 0, contrast = 0, brightness = 0, temperature = 0;
  uint32_t flags = 0;
};

uint32_t sizeOf(const Args& a) {
  return hbc_create_preproc3(a.balance, a.curves, a.saturation, a.contrast, a.brightness,
                             a.temperature, a.flags, nullptr);
}

// Size query, allocation and build, as a caller does it.
struct Built {
  uint32_t size = 0;
  // Bytes the build reports using; the tests allow it to be at most size and no more than 64 below
  // it.
  uint32_t used = 0;
  ObjectBlock block{0};
};
Built build(const Args& a) {
  Built b;
  b.size = sizeOf(a);
  if (b.size == 0) return b;
  b.block = ObjectBlock(b.size);
  b.used = hbc_create_preproc3(a.balance, a.curves, a.saturation, a.contrast, a.brightness,
                               a.temperature, a.flags, b.block.get());
  return b;
}

// Curves that differ per channel so that a swapped table shows.
struct TestCurves {
  std::vector<uint16_t> master, red, blue;
  HbcUserCurves curves{};
  // The master curve runs from 0.1 to 0.9 in a straight line, red is x^2 and blue 1 - (1 - x)^2,
  // so each channel bends differently.
  TestCurves() : master(4096), red(4096), blue(4096) {
    for (size_t i = 0; i < 4096; ++i) {
      const double x = i / 4095.0;
      master[i] = static_cast<uint16_t>(65535 * (0.1 + 0.8 * x));
      red[i] = static_cast<uint16_t>(65535 * x * x);
      blue[i] = static_cast<uint16_t>(65535 * (1 - (1 - x) * (1 - x)));
    }
    // In the order master, red, green, blue; green is null, which the build takes as identity.
    curves = {master.data(), red.data(), nullptr, blue.data()};
  }
};

const HbcColorBalance kBalance{7, -11, 23};

// Every stage present.
Args allStages(const TestCurves& c, uint32_t flags) {
  // Saturation -12, contrast 9, brightness 6 and temperature 17, plus the balance and all the
  // curves.
  return {&kBalance, &c.curves, -12, 9, 6, 17, flags};
}

// Samples per pixel for formats 0 to 3; formats 2 and 3 carry an X sample.
constexpr size_t kSamples[4] = {3, 3, 4, 4};

}  // namespace

TEST(Preproc3Create, RefusesOutOfRangeArguments) {
  const HbcColorBalance overRed{31, 0, 0}, underBlue{0, 0, -31}, edge{30, -30, 30};
  struct Case {
    const char* what;
    Args args;
    bool accepted;
  };
  // Only the low byte of each value counts, read as signed: 0x100 + 31 reads as 31 and is refused,
  // 241 reads as -15 and 0x7FFFFF00 + 30 as 30. Saturation, contrast, brightness and each balance
  // channel span ±30.
  const Case cases[] = {
      {"saturation 31", {nullptr, nullptr, 31, 0, 0, 0, 0}, false},
      {"saturation -31", {nullptr, nullptr, -31, 0, 0, 0, 0}, false},
      {"low byte 31", {nullptr, nullptr, 0x100 + 31, 0, 0, 0, 0}, false},
      {"241 reads as -15", {nullptr, nullptr, 241, 0, 0, 0, 0}, true},
      {"high bytes ignored", {nullptr, nullptr, 0x7FFFFF00 + 30, 0, 0, 0, 0}, true},
      {"contrast 31", {nullptr, nullptr, 0, 31, 0, 0, 0}, false},
      {"brightness -31", {nullptr, nullptr, 0, 0, -31, 0, 0}, false},
      {"temperature 128", {nullptr, nullptr, 0, 0, 0, 128, 0}, false},
      {"all at the edge", {&edge, nullptr, 30, -30, 30, -30, 0}, true},
      {"balance red 31", {&overRed, nullptr, 0, 0, 0, 0, 0}, false},
      {"balance blue -31", {&underBlue, nullptr, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizeOf(c.args) != 0, c.accepted) << c.what;
    const Built b = build(c.args);
    EXPECT_EQ(b.used != 0, c.accepted) << c.what;
  }
}

// Through its pointer arguments, an all-zero balance and curves with every pointer null are both
// set to null; a nonzero balance is kept, and any out-of-range value gives -1.
TEST(Preproc3Create, CheckArgsClearsEmptyBalanceAndCurves) {
  const HbcColorBalance zero{0, 0, 0}, some{0, 3, 0}, bad{0, 0, 40};
  const HbcUserCurves none{nullptr, nullptr, nullptr, nullptr};
  const HbcColorBalance* b = &zero;
  const HbcUserCurves* c = &none;
  EXPECT_EQ(hbc_check_preproc3_args(&b, &c, 0, 0, 0, 0), 0);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(c, nullptr);
  b = &some;
  EXPECT_EQ(hbc_check_preproc3_args(&b, &c, 0, 0, 0, 0), 0);
  EXPECT_EQ(b, &some);
  b = &bad;
  EXPECT_EQ(hbc_check_preproc3_args(&b, &c, 0, 0, 0, 0), -1);
  EXPECT_EQ(hbc_check_preproc3_args(nullptr, nullptr, 0, 0, 31, 0), -1);
}

// A zero balance builds no stage and costs no bytes.
TEST(Preproc3Create, ZeroBalanceIsNoBalance) {
  const HbcColorBalance zero{0, 0, 0};
  Args with{&zero, nullptr, 5, 0, 0, 0, 0};
  Args without{nullptr, nullptr, 5, 0, 0, 0, 0};
  EXPECT_EQ(sizeOf(with), sizeOf(without));
  Built b = build(with);
  Preproc3Info info{};
  ASSERT_TRUE(preproc3Info(b.block.get(), info));
  EXPECT_FALSE(info.present[kStageBalance]);
}

TEST(Preproc3Create, SizesFollowTheLayout) {
  TestCurves tc;
  struct Case {
    Args args;
    uint32_t size;
  };
  // The header is 216 bytes; the mix adds 15; an 8-bit-indexed table adds 256 * 2 + 7 = 519; after
  // a mix with 14-bit precision, brightness takes 16384 entries (32768 bytes); 16-bit input makes
  // three 65536-entry tables of 131072 bytes each.
  const Case cases[] = {
      {{nullptr, nullptr, 0, 0, 0, 0, 0}, 216},
      {{nullptr, nullptr, 10, 0, 0, 0, 0}, 216 + 15},
      {{nullptr, nullptr, 0, 0, 5, 0, 0}, 216 + 512 + 7},
      // Saturation first: brightness is then indexed by internal levels.
      {{nullptr, nullptr, -15, 0, 5, 0, HBC_PREC14}, 216 + 15 + 32768 + 7},
      {{nullptr, nullptr, 0, 0, 5, 0, HBC_PREC14}, 216 + 512 + 7},
      {{nullptr, nullptr, 0, 0, 0, 3, HBC_IN16}, 216 + 3 * 131072 + 7},
      // Folded: the combined tables follow, indexed like the first stage.
      {{nullptr, nullptr, 0, 4, 5, 0, HBC_FOLD}, 216 + 512 + 7 + 32768 + 7 + 3 * 512 + 7},
      {{nullptr, nullptr, 2, 4, 0, 0, HBC_FOLD}, 216 + 15 + 32768 + 7 + 3 * 32768 + 7},
      // Nothing but the fold: three tables of the width change.
      {{nullptr, nullptr, 0, 0, 0, 0, HBC_FOLD | HBC_OUT16}, 216 + 3 * 512 + 7},
      // A mix alone is never folded.
      {{nullptr, nullptr, 10, 0, 0, 0, HBC_FOLD}, 216 + 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sizeOf(c.args), c.size) << c.size;
    const Built b = build(c.args);
    EXPECT_GT(b.used, 0u);
    EXPECT_LE(b.used, b.size);
    // used may fall short of the queried size by at most 64 bytes.
    EXPECT_GE(b.used + 64, b.size);
  }
}

TEST(Preproc3Create, UsedNeverExceedsReportedForAnyStageSet) {
  TestCurves tc;
  const HbcUserCurves masterOnly{tc.master.data(), nullptr, nullptr, nullptr};
  const HbcUserCurves channelsOnly{nullptr, tc.red.data(), nullptr, nullptr};
  for (uint32_t flags : {0u, HBC_PREC14 | HBC_FOLD, HBC_OUT16, HBC_IN16 | HBC_FOLD}) {
    // Bits 0 to 6 of the set pick the stages; with 16-bit input only 12 sets run, spread over the
    // 128 as set * 37 mod 128.
    const uint32_t stageSets = flags & HBC_IN16 ? 12 : 128;  // 16-bit tables are big
    for (uint32_t set = 0; set < stageSets; ++set) {
      const uint32_t s = flags & HBC_IN16 ? (set * 37) % 128 : set;
      Args a;
      a.flags = flags;
      a.saturation = (s & 1) ? -15 : 0;
      a.brightness = (s & 2) ? 10 : 0;
      a.contrast = (s & 4) ? -20 : 0;
      a.temperature = (s & 8) ? 30 : 0;
      a.balance = (s & 16) ? &kBalance : nullptr;
      // Bit 32 alone gives the master curve only, bit 64 alone the red curve only, and both give
      // all the test curves.
      a.curves = (s & 32) ? ((s & 64) ? &tc.curves : &masterOnly) : (s & 64) ? &channelsOnly
                                                                              : nullptr;
      const Built b = build(a);
      ASSERT_NE(b.used, 0u) << flags << " " << s;
      ASSERT_LE(b.used, b.size) << flags << " " << s;
      Preproc3Info info{};
      ASSERT_TRUE(preproc3Info(b.block.get(), info));
      // The object itself records the same used size that the build returned.
      EXPECT_EQ(info.usedBytes, b.used);
    }
  }
}

TEST(Preproc3Create, RefusesAMisalignedBlockAndARefusedBlockCannotRun) {
  const Args a{nullptr, nullptr, 0, 0, 5, 0, 0};
  ObjectBlock block(sizeOf(a) + 8);
  // A block one byte off its start is refused both at build and at run.
  EXPECT_EQ(hbc_create_preproc3(nullptr, nullptr, 0, 0, 5, 0, 0, block.bytes() + 1), 0u);
  const uint8_t in[3] = {1, 2, 3};
  uint8_t out[3] = {};
  EXPECT_EQ(hbc_xform_preproc3(block.bytes() + 1, in, nullptr, 1, out), 0);
  // A block that never held a built object is not run.
  EXPECT_EQ(hbc_xform_preproc3(block.get(), in, nullptr, 1, out), 0);
  EXPECT_EQ(hbc_set_preproc3_format(block.get(), 1), 0);
  EXPECT_EQ(hbc_xform_preproc3(nullptr, in, nullptr, 1, out), 0);
}

TEST(Preproc3Create, FoldFlagDroppedForAMixAlone) {
  // A mix alone drops the fold bit and keeps the others; adding brightness keeps the fold.
  Built b = build({nullptr, nullptr, 10, 0, 0, 0, HBC_FOLD | HBC_INVERT});
  EXPECT_EQ(hbc_preproc3_get_flags(b.block.get()), HBC_INVERT);
  Built c = build({nullptr, nullptr, 10, 0, 3, 0, HBC_FOLD});
  EXPECT_EQ(hbc_preproc3_get_flags(c.block.get()), HBC_FOLD);
}

TEST(Preproc3Create, StagesAndTheirTables) {
  TestCurves tc;
  Built b = build(allStages(tc, 0));
  Preproc3Info info{};
  ASSERT_TRUE(preproc3Info(b.block.get(), info));
  // With every stage the chain runs from the mix to the channel curves, and without the fold there
  // are no combined tables.
  EXPECT_EQ(info.first, kStageMix);
  EXPECT_EQ(info.last, kStageChannels);
  for (int k = kStageMix; k <= kStageChannels; ++k) EXPECT_TRUE(info.present[k]) << k;
  EXPECT_FALSE(info.present[kStageCombined]);
  // The null green curve is the identity.
  const auto green = preproc3Table(b.block.get(), kStageChannels, 1);
  // The null green curve yields 256 identity entries.
  ASSERT_EQ(green.size(), 256u);
  for (size_t i = 0; i < green.size(); ++i) ASSERT_EQ(green[i], i);
  // Shared tables answer one span for every channel.
  EXPECT_EQ(preproc3Table(b.block.get(), kStageMaster, 0).data(),
            preproc3Table(b.block.get(), kStageMaster, 2).data());

  Built none = build({nullptr, nullptr, 0, 0, 0, 0, 0});
  ASSERT_TRUE(preproc3Info(none.block.get(), info));
  // With no stages, first and last both read 0.
  EXPECT_EQ(info.first, 0);
  EXPECT_EQ(info.last, 0);
  EXPECT_TRUE(preproc3Table(none.block.get(), kStageBrightness, 0).empty());
}

TEST(Preproc3Create, FoldWithoutStagesHoldsTheWidthChange) {
  Built b = build({nullptr, nullptr, 0, 0, 0, 0, HBC_FOLD | HBC_OUT16});
  for (int c = 0; c < 3; ++c) {
    const auto t = preproc3Table(b.block.get(), kStageCombined, c);
    ASSERT_EQ(t.size(), 256u);
    // i * 257 takes 255 to 65535, filling the 16-bit range.
    for (size_t i = 0; i < t.size(); ++i) ASSERT_EQ(t[i], i * 257) << i;
  }
}

TEST(Preproc3Run, NoStageCopiesEveryLayoutAndZeroesX) {
  for (uint32_t fmt = 0; fmt < 4; ++fmt) {
    for (uint32_t flags : {0u, HBC_IN16 | HBC_OUT16, HBC_PREC14}) {
      Built b = build({nullptr, nullptr, 0, 0, 0, 0, flags});
      ASSERT_EQ(hbc_set_preproc3_format(b.block.get(), fmt), 1);
      const size_t width = flags & HBC_IN16 ? 2 : 1;
      const size_t n = 9, bytes = n * kSamples[fmt] * width;
      std::vector<uint8_t> in(bytes), out(bytes, 0xEE);
      for (size_t i = 0; i < bytes; ++i) in[i] = static_cast<uint8_t>(i * 29 + 3);
      ASSERT_EQ(hbc_xform_preproc3(b.block.get(), in.data(), nullptr, n, out.data()), 1);
      for (size_t p = 0; p < n; ++p) {
        for (size_t s = 0; s < kSamples[fmt]; ++s) {
          // X is the last sample in format 2 and the first in format 3; it is written as 0, and
          // every other byte is copied as it came in.
          const bool isX = (fmt == 2 && s == 3) || (fmt == 3 && s == 0);
          for (size_t w = 0; w < width; ++w) {
            const size_t at = (p * kSamples[fmt] + s) * width + w;
            ASSERT_EQ(out[at], isX ? 0 : in[at]) << "fmt " << fmt << " pixel " << p;
          }
        }
      }
    }
  }
}

TEST(Preproc3Run, WidthChangeOnly) {
  Built up = build({nullptr, nullptr, 0, 0, 0, 0, HBC_OUT16});
  const uint8_t in8[3] = {200, 0, 255};
  uint8_t out16[6];
  ASSERT_EQ(hbc_xform_preproc3(up.block.get(), in8, nullptr, 1, out16), 1);
  // 8 to 16 bits multiplies by 257: 200 gives 51400.
  EXPECT_EQ(test::readU16(out16, 0), 51400);
  EXPECT_EQ(test::readU16(out16, 1), 0);
  EXPECT_EQ(test::readU16(out16, 2), 65535);

  Built down = build({nullptr, nullptr, 0, 0, 0, 0, HBC_IN16});
  uint8_t in16[6];
  test::writeU16(in16, 0, 0xABCD);
  test::writeU16(in16, 1, 0x00FF);
  test::writeU16(in16, 2, 0xFF00);
  uint8_t out8[3];
  ASSERT_EQ(hbc_xform_preproc3(down.block.get(), in16, nullptr, 1, out8), 1);
  // 16 to 8 bits keeps the high byte with no rounding: 0xABCD gives 0xAB and 0x00FF gives 0.
  EXPECT_EQ(out8[0], 0xAB);
  EXPECT_EQ(out8[1], 0x00);
  EXPECT_EQ(out8[2], 0xFF);
}

TEST(Preproc3Run, FormatAboveThreeBehavesAsThree) {
  // Saturation and brightness, so the format changes more than a plain copy would.
  Built b = build({nullptr, nullptr, -15, 0, 5, 0, 0});
  std::vector<uint8_t> in(4 * 6);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 41);
  std::vector<uint8_t> three(in.size()), five(in.size());
  ASSERT_EQ(hbc_set_preproc3_format(b.block.get(), 3), 1);
  ASSERT_EQ(hbc_xform_preproc3(b.block.get(), in.data(), nullptr, 6, three.data()), 1);
  ASSERT_EQ(hbc_set_preproc3_format(b.block.get(), 5), 1);
  ASSERT_EQ(hbc_xform_preproc3(b.block.get(), in.data(), nullptr, 6, five.data()), 1);
  EXPECT_EQ(three, five);
}

TEST(Preproc3Run, RowsGiveTheSameAsSinglePixelCalls) {
  TestCurves tc;
  Built b = build(allStages(tc, 0));
  // Repeats across the four-pixel groups and into the tail.
  const uint8_t colours[4][3] = {{10, 200, 30}, {10, 200, 30}, {250, 1, 128}, {7, 7, 7}};
  // Counts 0 to 13 cover an empty row, whole groups of four and every tail length. Colour (i * 5 /
  // 3) % 4 gives pixels 0 and 1 the same colour, then 3, 1, 2.
  for (uint32_t n = 0; n <= 13; ++n) {
    std::vector<uint8_t> in(n * 3), row(n * 3), single(n * 3);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* c = colours[(i * 5 / 3) % 4];
      std::copy(c, c + 3, &in[i * 3]);
    }
    ASSERT_EQ(hbc_xform_preproc3(b.block.get(), in.data(), nullptr, n, row.data()), 1);
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(hbc_xform_preproc3(b.block.get(), &in[i * 3], nullptr, 1, &single[i * 3]), 1);
    }
    EXPECT_EQ(row, single) << "count " << n;
  }
}

TEST(Preproc3Run, MaskedPixelsAreZeroAndSkipTheCache) {
  Built b = build({nullptr, nullptr, -15, 0, 10, 0, 0});
  ASSERT_EQ(hbc_set_preproc3_format(b.block.get(), HBC_PIXEL_BGRX), 1);
  const uint32_t n = 11;
  std::vector<uint8_t> in(n * 4, 90), out(n * 4, 0xEE), ref(n * 4, 0xEE);
  // Every mask bit set: the whole output, X included, must be 0.
  const uint8_t all[2] = {0xFF, 0xFF};
  ASSERT_EQ(hbc_xform_preproc3(b.block.get(), in.data(), all, n, out.data()), 1);
  for (const uint8_t v : out) ASSERT_EQ(v, 0);
  // Masked pixels between equal colours: the unmasked ones still carry the
  // computed colour.
  const uint8_t some[2] = {0b01101001, 0b10100000};
  // Read from the most significant bit, a set bit masks the pixel: 0b01101001 leaves pixels 0, 3,
  // 5 and 6 unmasked.
  ASSERT_EQ(hbc_xform_preproc3(b.block.get(), in.data(), some, n, out.data()), 1);
  ASSERT_EQ(preproc3ReferenceRun(b.block.get(), in.data(), some, n, ref.data(), false), 1);
  EXPECT_EQ(out, ref);
  EXPECT_EQ(out[0], out[4 * 3]);  // pixels 0 and 3 are unmasked
  EXPECT_NE(out[0], 0);
  EXPECT_EQ(out[4 * 1], 0);       // pixel 1 is masked
}

TEST(Preproc3Run, FoldedTablesGiveBitIdenticalOutputOverTheCube) {
  // Flags 0x4 runs the stage chain, 0xC the combined tables; same levels.
  TestCurves tc;
  // Same stages and precision; only the fold bit differs between the two objects.
  Built chain = build(allStages(tc, HBC_PREC14));
  Built folded = build(allStages(tc, HBC_PREC14 | HBC_FOLD));
  Preproc3Info info{};
  ASSERT_TRUE(preproc3Info(folded.block.get(), info));
  ASSERT_TRUE(info.present[kStageCombined]);
  std::vector<uint8_t> a(4096 * 3), b(4096 * 3);
  size_t rows = 0, differing = 0;
  test::forCubeRows(4096, [&](const uint8_t* rgb, size_t n) {
    const auto count = static_cast<uint32_t>(n);
    // A row counts as differing if either run fails or any of its n * 3 bytes differs.
    if (hbc_xform_preproc3(chain.block.get(), rgb, nullptr, count, a.data()) != 1 ||
        hbc_xform_preproc3(folded.block.get(), rgb, nullptr, count, b.data()) != 1 ||
        !std::equal(a.begin(), a.begin() + n * 3, b.begin())) {
      ++differing;
    }
    ++rows;
  });
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(rows, 4096u);
}

// The four-pixel groups and the one-entry cache are the fast path: each
// configuration runs the whole 8-bit cube through it and through the plain
// reference.
struct CubeConfig {
  const char* name;
  Args args;
  bool allStages;
  uint32_t format;
  bool masked;
  bool eightBit;  // the 8-bit run over an object built for 16-bit samples
};
// Names the configuration in test output instead of dumping its bytes.
void PrintTo(const CubeConfig& c, std::ostream* os) { *os << c.name; }

class Preproc3Cube : public ::testing::TestWithParam<CubeConfig> {};

TEST_P(Preproc3Cube, FastPathMatchesReference) {
  const CubeConfig& c = GetParam();
  TestCurves tc;
  const Args args = c.allStages ? allStages(tc, c.args.flags) : c.args;
  Built b = build(args);
  ASSERT_NE(b.used, 0u);
  ASSERT_EQ(hbc_set_preproc3_format(b.block.get(), c.format), 1);
  // The format is the layout index as it stands.
  const PixelLayout L = kPixelLayouts[c.format];
  const size_t outWidth = !c.eightBit && (args.flags & HBC_OUT16) ? 2 : 1;
  std::vector<uint8_t> mask(4096 / 8);
  // A varied mask pattern so that masked and unmasked pixels mix within every row.
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>((i * 167) ^ (i >> 3));
  std::vector<uint8_t> in, fast(4096 * L.samples * outWidth), ref(fast.size());
  size_t mismatches = 0;
  test::forCubeRows(4096, [&](const uint8_t* rgb, size_t n) {
    test::relayout(rgb, n, L.samples, L.r, L.g, L.b, in);
    const uint8_t* m = c.masked ? mask.data() : nullptr;
    const auto count = static_cast<uint32_t>(n);
    const int done = c.eightBit
                         ? hbc_xform_preproc3_8bit(b.block.get(), in.data(), m, count, fast.data())
                         : hbc_xform_preproc3(b.block.get(), in.data(), m, count, fast.data());
    const int refDone =
        preproc3ReferenceRun(b.block.get(), in.data(), m, count, ref.data(), c.eightBit);
    if (done != 1 || refDone != 1 ||
        !std::equal(fast.begin(), fast.begin() + n * L.samples * outWidth, ref.begin())) {
      ++mismatches;
    }
  });
  EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Configs, Preproc3Cube,
    ::testing::Values(
        CubeConfig{"JobSettings", {nullptr, nullptr, -15, 0, 5, 0, 0}, false, HBC_PIXEL_RGB,
                   false, false},
        CubeConfig{"FoldedBgrxMasked", {nullptr, nullptr, 0, 0, 0, 0, HBC_PREC14 | HBC_FOLD},
                   true, HBC_PIXEL_BGRX, true, false},
        CubeConfig{"ChainXrgb16", {nullptr, nullptr, 0, 0, 0, 0, HBC_OUT16}, true,
                   HBC_PIXEL_XRGB, false, false},
        CubeConfig{"EightBitOverWideFlags",
                   {nullptr, nullptr, -15, 0, 5, 0, HBC_IN16 | HBC_OUT16}, false, HBC_PIXEL_BGR,
                   true, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Preproc3Run, EightBitRunIgnoresWidthBitsOfTheFlags) {
  // Flags from a media database may say 16-bit samples while the caller's
  // rows are 8-bit: the 8-bit run stays inside count 8-bit pixels and
  // gives about what an object built for 8-bit samples gives.
  for (uint32_t widthBits : {HBC_IN16, HBC_OUT16, HBC_IN16 | HBC_OUT16}) {
    // The narrow object is built with 14-bit precision as the reference.
    Built wide = build({nullptr, nullptr, -15, 0, 5, 0, widthBits});
    Built narrow = build({nullptr, nullptr, -15, 0, 5, 0, HBC_PREC14});
    const uint32_t n = 4096;
    std::vector<uint8_t> in(n * 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + i / 3);
    // Exactly sized output followed by a guard that must stay untouched.
    std::vector<uint8_t> out(n * 3 + 16, 0xA5), want(n * 3);
    // The output is sized for exactly n 8-bit pixels, plus the guard.
    ASSERT_EQ(hbc_xform_preproc3_8bit(wide.block.get(), in.data(), nullptr, n, out.data()), 1);
    ASSERT_EQ(hbc_xform_preproc3(narrow.block.get(), in.data(), nullptr, n, want.data()), 1);
    for (size_t i = n * 3; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5);
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_NEAR(out[i], want[i], 1) << "flags " << widthBits << " byte " << i;
    }
  }
  // Without stages the round trip through 16-bit levels is exact.
  Built plain = build({nullptr, nullptr, 0, 0, 0, 0, HBC_IN16 | HBC_OUT16});
  // With no stages, 8 to 16 and back is exact: x * 257 has x as its high byte.
  const uint8_t px[6] = {0, 1, 127, 128, 254, 255};
  uint8_t back[6] = {};
  ASSERT_EQ(hbc_xform_preproc3_8bit(plain.block.get(), px, nullptr, 2, back), 1);
  EXPECT_TRUE(std::equal(px, px + 6, back));
}

TEST(Preproc3Run, DestroyLeavesTheBlockAlone) {
  Built b = build({nullptr, nullptr, 3, 0, 0, 0, 0});
  // The create call wrote the block; destroy must leave each of its bytes as it was, since the
  // caller owns the memory.
  std::vector<uint8_t> before(b.block.bytes(), b.block.bytes() + b.size);
  hbc_destroy_preproc3(b.block.get());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), b.block.bytes()));
}
