// The row transforms' fast form (one pass, or the library called once a
// row) against the plain one (once a pixel) over every 8-bit colour, as rows
// of 4096 pixels (and a sixteenth of them again in stretches of four equal
// pixels, a sixteenth as runs of new pixels each ending in a few repeats,
// a sixty-fourth in stretches of 37):
// gamma 1 and 2.2, colour and monochrome output, with a 17-point converter
// and both preprocessors (built for 8-bit samples and for 16-bit ones) and
// the white key of a transparent block; each with the processor's choice of
// instructions and with the plain forms other processors take.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "cube_objects.h"
#include "zv/colour/csc1_object.h"
#include "zv/rtl_colour.h"

namespace {

namespace rtl = zv::rtl;
using cubeobj::Block;
using cubeobj::converter;
using cubeobj::greyPreproc;
using cubeobj::kNoPreproc3;
using cubeobj::kPreproc3Settings;
using cubeobj::preproc3;
using zv::colour::ForcedChoice;
using zv::colour::PathChoice;
using Bytes = std::vector<std::uint8_t>;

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

// Each case runs with the processor's choice of instructions; colour output,
// which goes through the row pass, also with the plain form other
// processors take.
class WholeCube : public ::testing::TestWithParam<std::tuple<CubeCase, PathChoice>> {};

std::vector<WholeCube::ParamType> withChoices(std::initializer_list<CubeCase> cases) {
  std::vector<WholeCube::ParamType> runs;
  for (const CubeCase& c : cases) {
    runs.emplace_back(c, PathChoice::Processor);
    if (c.colour) runs.emplace_back(c, PathChoice::Plain);
  }
  return runs;
}

std::string choiceName(PathChoice choice) { return choice == PathChoice::Processor ? "Processor" : "Plain"; }

TEST_P(WholeCube, FastRowsEqualPlainRows) {
  const auto [c, choice] = GetParam();
  zv::colour::ProcessorPath& lanes = zv::colour::csc1RowPassPath();
  const ForcedChoice forced(lanes, choice);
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
  // Colour output goes through the row pass: the choice must have run.
  if (c.colour && choice == PathChoice::Plain) {
    EXPECT_TRUE(lanes.ranPlain()) << "no row went through the pass without the lanes";
    EXPECT_FALSE(lanes.ranWide()) << "the lanes ran where the plain form was forced";
  } else if (c.colour && lanes.processorHas()) {
    EXPECT_TRUE(lanes.ranWide()) << "the lanes never ran";
  }
}

INSTANTIATE_TEST_SUITE_P(GammaAndOutput, WholeCube,
                         ::testing::ValuesIn(withChoices({CubeCase{1.0f, true, 0}, CubeCase{1.0f, true, 1},
                                                          CubeCase{2.2f, true, 0}, CubeCase{2.2f, true, 1},
                                                          CubeCase{1.0f, false, 0}, CubeCase{1.0f, false, 1},
                                                          CubeCase{2.2f, false, 0}, CubeCase{2.2f, false, 1}})),
                         [](const ::testing::TestParamInfo<WholeCube::ParamType>& testCase) {
                           const CubeCase& p = std::get<0>(testCase.param);
                           return std::string(p.colour ? "Colour" : "Mono") + (p.gamma > 1.0f ? "Gamma22" : "Gamma1") +
                                  "Half" + std::to_string(p.half) + choiceName(std::get<1>(testCase.param));
                         });

// Converters of 14-bit precision with 8- and 16-bit samples each way, and
// preprocessors built for 16-bit samples or with folded tables.
INSTANTIATE_TEST_SUITE_P(
    SampleWidths, WholeCube,
    ::testing::ValuesIn(withChoices({CubeCase{1.0f, true, 0, HBC_PREC14, 0},
                                     CubeCase{1.0f, true, 1, HBC_PREC14, 0},
                                     CubeCase{1.0f, true, 0, HBC_OUT16, HBC_IN16},
                                     CubeCase{1.0f, true, 1, HBC_OUT16, HBC_IN16},
                                     CubeCase{2.2f, true, 0, HBC_IN16 | HBC_OUT16, HBC_FOLD},
                                     CubeCase{2.2f, true, 1, HBC_IN16 | HBC_OUT16, HBC_FOLD},
                                     CubeCase{1.0f, true, 0, HBC_IN16, HBC_OUT16},
                                     CubeCase{1.0f, true, 1, HBC_IN16, HBC_OUT16},
                                     CubeCase{1.0f, false, 0, HBC_OUT16, HBC_IN16},
                                     CubeCase{1.0f, false, 1, HBC_OUT16, HBC_IN16 | HBC_PREC14}})),
    [](const ::testing::TestParamInfo<WholeCube::ParamType>& testCase) {
      const CubeCase& p = std::get<0>(testCase.param);
      return std::string(p.colour ? "Colour" : "Mono") + (p.gamma > 1.0f ? "Gamma22" : "Gamma1") + "Csc" +
             std::to_string(p.csc1Flags) + "Pre" + std::to_string(p.preprocFlags) + "Half" +
             std::to_string(p.half) + choiceName(std::get<1>(testCase.param));
    });

// Preprocessors of at most one table (the job's settings, a mix alone) and
// none, which the fast form runs on several pixels at a time.
INSTANTIATE_TEST_SUITE_P(
    FewSteps, WholeCube,
    ::testing::ValuesIn(withChoices({CubeCase{1.0f, true, 0, HBC_OUT16, HBC_OUT16, 1},
                                     CubeCase{1.0f, true, 1, HBC_OUT16, HBC_OUT16, 1},
                                     CubeCase{2.2f, true, 0, 0, 0, 1}, CubeCase{2.2f, true, 1, 0, 0, 1},
                                     CubeCase{1.0f, true, 0, HBC_PREC14, HBC_IN16, 2},
                                     CubeCase{1.0f, true, 1, HBC_PREC14, HBC_IN16, 2},
                                     CubeCase{2.2f, true, 0, HBC_OUT16, 0, kNoPreproc3},
                                     CubeCase{2.2f, true, 1, HBC_OUT16, 0, kNoPreproc3}})),
    [](const ::testing::TestParamInfo<WholeCube::ParamType>& testCase) {
      const CubeCase& p = std::get<0>(testCase.param);
      return std::string(p.gamma > 1.0f ? "Gamma22" : "Gamma1") + "Csc" + std::to_string(p.csc1Flags) + "Pre" +
             std::to_string(p.preprocFlags) + "Settings" + std::to_string(p.settings) + "Half" +
             std::to_string(p.half) + choiceName(std::get<1>(testCase.param));
    });

}  // namespace
