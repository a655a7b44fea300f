// The row transforms' fast form (one pass, or the library called once a
// row) against the plain one (once a pixel) over every 8-bit colour, as rows
// of 4096 pixels (and a sixteenth of them again in stretches of four equal
// pixels, a sixteenth as runs of new pixels each ending in a few repeats,
// a sixty-fourth in stretches of 37):
// gamma 1 and 2.2, colour and monochrome output, with a 17-point converter
// and both preprocessors (built for 8-bit samples and for 16-bit ones) and
// the white key of a transparent block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/table_writers.h"
#include "zv/rtl_colour.h"

namespace {

namespace rtl = zv::rtl;
namespace w = zv::colour::writers;
using Bytes = std::vector<std::uint8_t>;

struct Free {
  void operator()(void* p) const noexcept { std::free(p); }
};
using Block = std::unique_ptr<void, Free>;

// A 17-point converter that mixes the channels and bends them, so that
// every cell of the lattice interpolates something different.
Block converter(std::uint32_t flags) {
  w::Csc1Lattice t;
  t.n = 17;
  t.encoding = 0;
  std::vector<std::uint16_t> axis;
  for (int k = 0; k < 17; ++k) axis.push_back(static_cast<std::uint16_t>(k * 0xFFFF / 16));
  t.axes = {axis, axis, axis};
  for (int r = 0; r < 17; ++r)
    for (int g = 0; g < 17; ++g)
      for (int b = 0; b < 17; ++b) {
        const double x[3] = {r / 16.0, g / 16.0, b / 16.0};
        const double y[3] = {std::sqrt(0.7 * x[0] + 0.3 * x[1]), x[1] * x[1],
                             0.5 * x[2] + 0.25 * x[0] + 0.25 * x[1] * x[2]};
        t.nodes.push_back({static_cast<std::uint16_t>(y[0] * 0xFFFF),
                           static_cast<std::uint16_t>(y[1] * 0xFFFF),
                           static_cast<std::uint16_t>(y[2] * 0xFFFF)});
      }
  Bytes table = w::writeCsc1(t);
  const HbcBlob blob{static_cast<std::uint32_t>(table.size()), table.data()};
  const int size = hbc2_create_csc1(&blob, flags, nullptr);
  if (size <= 0) return nullptr;
  Block b(std::malloc(static_cast<std::size_t>(size)));
  if (hbc2_create_csc1(&blob, flags, static_cast<HbcCsc1*>(b.get())) <= 0) return nullptr;
  return b;
}

// Settings of the colour preprocessor: saturation, contrast, brightness,
// temperature.
struct Preproc3Settings {
  int saturation, contrast, brightness, temperature;
};
// Every step; the job's (a mix and one table); a mix alone. Any index past
// these: no colour preprocessor.
constexpr Preproc3Settings kPreproc3Settings[] = {{-15, 4, 5, 3}, {-15, 0, 5, 0}, {-15, 0, 0, 0}};
constexpr std::size_t kNoPreproc3 = std::size(kPreproc3Settings);

Block preproc3(std::uint32_t flags, const Preproc3Settings& p) {
  const std::uint32_t size = hbc_create_preproc3(nullptr, nullptr, p.saturation, p.contrast,
                                                 p.brightness, p.temperature, flags, nullptr);
  Block b(size ? std::malloc(size) : nullptr);
  if (!b || hbc_create_preproc3(nullptr, nullptr, p.saturation, p.contrast, p.brightness,
                                p.temperature, flags, b.get()) == 0)
    return nullptr;
  return b;
}

Block greyPreproc(std::uint32_t flags) {
  const std::uint32_t size = hbc2_create_preproc(10, 5, 0, 10, 5, 3, -3, nullptr, flags, nullptr);
  Block b(size ? std::malloc(size) : nullptr);
  if (!b || hbc2_create_preproc(10, 5, 0, 10, 5, 3, -3, nullptr, flags, b.get()) == 0) return nullptr;
  return b;
}

// Each half of the cube is a test of its own, so that they run side by side.
// The objects' flags choose their sample widths and precision: the rows
// hand them 8-bit samples whatever they were built for.
struct CubeCase {
  float gamma;
  bool colour;
  std::uint32_t half;
  std::uint32_t csc1Flags = 0;
  std::uint32_t preprocFlags = 0;
  std::size_t settings = 0;  // index into kPreproc3Settings
};

class WholeCube : public ::testing::TestWithParam<CubeCase> {};

TEST_P(WholeCube, FastRowsEqualPlainRows) {
  const CubeCase c = GetParam();
  Block csc1 = converter(c.csc1Flags), pre3 = c.settings < kNoPreproc3 ? preproc3(c.preprocFlags, kPreproc3Settings[c.settings]) : nullptr,
        grey = greyPreproc(c.preprocFlags);
  ASSERT_TRUE(csc1 && (pre3 || c.settings == kNoPreproc3) && grey);
  std::uint8_t lut[256];
  rtl::buildGammaTable(c.gamma, lut);
  rtl::RowColour colour;
  colour.stages = {static_cast<HbcCsc1*>(csc1.get()), grey.get(), pre3.get()};
  colour.gammaLut = lut;
  colour.gammaOn = c.gamma > 1.0f;
  colour.colourOutput = c.colour;
  colour.keyWhite = true;

  constexpr std::size_t kRow = 4096;
  Bytes in32(4 * kRow), in24(3 * kRow), fast(3 * kRow), plain(3 * kRow);
  rtl::RowScratch scratchFast, scratchPlain;
  std::size_t mismatches = 0;
  // Rows of colours first..first+4095 in order; one block in sixteen also
  // as rows of stretches of four equal pixels, which the fast form sends
  // to the colour objects a stretch at a time. With `period`, the last
  // `echoes` pixels of every period repeat the one before them: runs of new
  // pixels that end in repeats, inside or across the groups the lanes take.
  auto check = [&](std::uint32_t first, std::size_t repeat, std::size_t period = 0, std::size_t echoes = 0) {
    for (std::size_t i = 0; i < kRow; ++i) {
      std::size_t index = i / repeat;
      if (period != 0) {
        const std::size_t fresh = period - echoes;
        index = i / period * fresh + std::min(i % period, fresh - 1);
      }
      const std::uint32_t v = first + static_cast<std::uint32_t>(index);
      const auto r = static_cast<std::uint8_t>(v >> 16), g = static_cast<std::uint8_t>(v >> 8),
                 b = static_cast<std::uint8_t>(v);
      in32[4 * i] = b;
      in32[4 * i + 1] = g;
      in32[4 * i + 2] = r;
      in32[4 * i + 3] = static_cast<std::uint8_t>(i);
      in24[3 * i] = r;
      in24[3 * i + 1] = g;
      in24[3 * i + 2] = b;
    }
    (void)rtl::transformRgb32(colour, in32.data(), kRow, fast.data(), scratchFast);
    (void)rtl::transformRgb32Plain(colour, in32.data(), kRow, plain.data(), scratchPlain);
    if (fast != plain) ++mismatches;
    EXPECT_EQ(fast, plain) << "RGB32 rows from colour " << first << ", stretches of " << repeat
                           << ", period " << period << " ending in " << echoes << " repeats";
    (void)rtl::transformRgb24(colour, in24.data(), 3 * kRow, fast.data(), scratchFast);
    (void)rtl::transformRgb24Plain(colour, in24.data(), 3 * kRow, plain.data(), scratchPlain);
    if (fast != plain) ++mismatches;
    EXPECT_EQ(fast, plain) << "RGB24 rows from colour " << first << ", stretches of " << repeat
                           << ", period " << period << " ending in " << echoes << " repeats";
  };
  const std::uint32_t begin = c.half << 23, end = (c.half + 1) << 23;
  for (std::uint32_t first = begin; first < end && mismatches < 5; first += kRow) {
    check(first, 1);
    if ((first / kRow) % 16 == 0)
      for (std::uint32_t part = 0; part < kRow; part += kRow / 4) check(first + part, 4);
    // Long stretches too, as paper and lines make them.
    if ((first / kRow) % 64 == 0) check(first, 37);
    // Runs of new pixels ending in one, three or seven repeats.
    if ((first / kRow) % 16 == 8) {
      check(first, 1, 9, 1);
      check(first, 1, 21, 1);
      check(first, 1, 20, 3);
      check(first, 1, 29, 7);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GammaAndOutput, WholeCube,
                         ::testing::Values(CubeCase{1.0f, true, 0}, CubeCase{1.0f, true, 1},
                                           CubeCase{2.2f, true, 0}, CubeCase{2.2f, true, 1},
                                           CubeCase{1.0f, false, 0}, CubeCase{1.0f, false, 1},
                                           CubeCase{2.2f, false, 0}, CubeCase{2.2f, false, 1}),
                         [](const ::testing::TestParamInfo<CubeCase>& testCase) {
                           return std::string(testCase.param.colour ? "Colour" : "Mono") +
                                  (testCase.param.gamma > 1.0f ? "Gamma22" : "Gamma1") + "Half" +
                                  std::to_string(testCase.param.half);
                         });

// Converters of 14-bit precision with 8- and 16-bit samples each way, and
// preprocessors built for 16-bit samples or with folded tables.
INSTANTIATE_TEST_SUITE_P(
    SampleWidths, WholeCube,
    ::testing::Values(CubeCase{1.0f, true, 0, HBC_PREC14, 0}, CubeCase{1.0f, true, 1, HBC_PREC14, 0},
                      CubeCase{1.0f, true, 0, HBC_OUT16, HBC_IN16},
                      CubeCase{1.0f, true, 1, HBC_OUT16, HBC_IN16},
                      CubeCase{2.2f, true, 0, HBC_IN16 | HBC_OUT16, HBC_FOLD},
                      CubeCase{2.2f, true, 1, HBC_IN16 | HBC_OUT16, HBC_FOLD},
                      CubeCase{1.0f, true, 0, HBC_IN16, HBC_OUT16},
                      CubeCase{1.0f, true, 1, HBC_IN16, HBC_OUT16},
                      CubeCase{1.0f, false, 0, HBC_OUT16, HBC_IN16},
                      CubeCase{1.0f, false, 1, HBC_OUT16, HBC_IN16 | HBC_PREC14}),
    [](const ::testing::TestParamInfo<CubeCase>& testCase) {
      return std::string(testCase.param.colour ? "Colour" : "Mono") +
             (testCase.param.gamma > 1.0f ? "Gamma22" : "Gamma1") + "Csc" +
             std::to_string(testCase.param.csc1Flags) + "Pre" + std::to_string(testCase.param.preprocFlags) +
             "Half" + std::to_string(testCase.param.half);
    });

// Preprocessors of at most one table (the job's settings, a mix alone) and
// none, which the fast form runs on several pixels at a time.
INSTANTIATE_TEST_SUITE_P(
    FewSteps, WholeCube,
    ::testing::Values(CubeCase{1.0f, true, 0, HBC_OUT16, HBC_OUT16, 1},
                      CubeCase{1.0f, true, 1, HBC_OUT16, HBC_OUT16, 1},
                      CubeCase{2.2f, true, 0, 0, 0, 1}, CubeCase{2.2f, true, 1, 0, 0, 1},
                      CubeCase{1.0f, true, 0, HBC_PREC14, HBC_IN16, 2},
                      CubeCase{1.0f, true, 1, HBC_PREC14, HBC_IN16, 2},
                      CubeCase{2.2f, true, 0, HBC_OUT16, 0, kNoPreproc3},
                      CubeCase{2.2f, true, 1, HBC_OUT16, 0, kNoPreproc3}),
    [](const ::testing::TestParamInfo<CubeCase>& testCase) {
      return std::string(testCase.param.gamma > 1.0f ? "Gamma22" : "Gamma1") + "Csc" +
             std::to_string(testCase.param.csc1Flags) + "Pre" + std::to_string(testCase.param.preprocFlags) +
             "Settings" + std::to_string(testCase.param.settings) + "Half" + std::to_string(testCase.param.half);
    });

}  // namespace
