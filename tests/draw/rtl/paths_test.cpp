// Every choice the processor makes between vector instructions and a plain
// form, forced each way: the form chosen is the form that ran. A processor
// without the instructions says so by skipping their side; nothing passes
// without having run the form it names.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cube_objects.h"
#include "zv/colour/csc1_object.h"
#include "zv/rtl_rows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zv::colour::ForcedChoice;
using zv::colour::PathChoice;
using zv::colour::ProcessorPath;

// Rows of noise: every pixel a new colour, every byte unlike the seed's
// but for a stretch of equal ones, so that each path has its work.
Bytes noise(std::size_t n) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(byte(rng));
  return b;
}

void rowPassOverNoise() {
  const cubeobj::Block csc1 = cubeobj::converter(0);
  ASSERT_TRUE(csc1);
  std::uint8_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = static_cast<std::uint8_t>(i);
  constexpr std::uint32_t kPixels = 4096;
  const Bytes in = noise(4 * kPixels);
  Bytes out(3 * kPixels);
  const zv::colour::Csc1RowPass pass{lut, nullptr, false};
  ASSERT_TRUE(zv::colour::hbc_csc1_row_pass(static_cast<const HbcCsc1*>(csc1.get()), pass, in.data(), kPixels,
                                            out.data()));
}

// A row against a seed that differs from it in a few bytes, and in noise.
void encodeRows() {
  const Bytes seed = noise(8192);
  Bytes near = seed;
  for (std::size_t i = 0; i < near.size(); i += 97) near[i] = static_cast<std::uint8_t>(near[i] ^ 0x5A);
  Bytes grain = seed;
  for (std::size_t i = 0; i < grain.size(); i += 3) grain[i] = static_cast<std::uint8_t>(grain[i] + 1);
  Bytes out(seed.size() + zv::rtl::kCompressedSlack);
  for (const Bytes* row : {&near, &grain}) {
    (void)zv::rtl::deltaRowLength(*row, seed);
    (void)zv::rtl::chooseRowEncoding(*row, seed, out);
  }
}

struct PathCase {
  const char* name;
  ProcessorPath& (*path)() noexcept;
  const char* needs;  // the instructions of the vector form
  void (*run)();
};

const PathCase kPaths[] = {
    {"ColourRowPass", zv::colour::csc1RowPassPath, "AVX2", rowPassOverNoise},
    {"DeltaCount", zv::rtl::deltaCountPath, "POPCNT", encodeRows},
    {"DeltaWriter", zv::rtl::wideDeltaPath, "AVX-512 F, BW, VBMI, VBMI2 with BMI, BMI2 and POPCNT", encodeRows},
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ProcessorPaths : public ::testing::TestWithParam<std::tuple<PathCase, PathChoice>> {};

TEST_P(ProcessorPaths, TheChosenFormRuns) {
  const auto [c, choice] = GetParam();
  ProcessorPath& path = c.path();
  if (choice == PathChoice::Processor && !path.processorHas())
    GTEST_SKIP() << "this processor lacks " << c.needs << ": the vector form of " << c.name
                 << " cannot run here";
  {
    const ForcedChoice forced(path, choice);
    c.run();
    if (HasFatalFailure()) return;
    if (choice == PathChoice::Processor) {
      EXPECT_TRUE(path.ranWide()) << c.name << ": the vector form never ran";
      EXPECT_FALSE(path.ranPlain()) << c.name << ": the plain form ran where the processor has " << c.needs;
    } else {
      EXPECT_TRUE(path.ranPlain()) << c.name << ": the plain form never ran";
      EXPECT_FALSE(path.ranWide()) << c.name << ": the vector form ran where the plain one was forced";
    }
  }
  EXPECT_EQ(path.choice(), PathChoice::Processor) << "the forced choice outlived its scope";
}

INSTANTIATE_TEST_SUITE_P(EachChoice, ProcessorPaths,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::Values(PathChoice::Processor, PathChoice::Plain)),
                         [](const ::testing::TestParamInfo<ProcessorPaths::ParamType>& testCase) {
                           return std::string(std::get<0>(testCase.param).name) +
                                  (std::get<1>(testCase.param) == PathChoice::Processor ? "Processor" : "Plain");
                         });

}  // namespace
