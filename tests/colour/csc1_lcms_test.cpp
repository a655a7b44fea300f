// The converter against an independent implementation of tetrahedral
// interpolation: Little CMS evaluating the same lattice as an unoptimised
// pipeline (one 16-bit CLUT stage, tetrahedral for three inputs).
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>

#include "csc1_support.h"

using namespace csc1test;

namespace {

// A smooth, non-linear colour lattice (what a printer table looks like),
// in 8-bit node values.
std::array<uint16_t, 3> smoothNode(double r, double g, double b) {
  const double c = 1 - r, m = 1 - g, y = 1 - b;
  const double k = std::min({c, m, y});
  const double v[3] = {std::pow(1 - 0.8 * c + 0.1 * m, 1.3), std::pow(1 - 0.7 * m + 0.15 * y - 0.2 * k, 1.1),
                       0.5 + 0.4 * std::sin(2.5 * y + r) - 0.1 * k};
  std::array<uint16_t, 3> out{};
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint16_t>(std::lround(std::clamp(v[i], 0.0, 1.0) * 255));
  return out;
}

struct LcmsPipeline {
  cmsPipeline* lut = nullptr;
  ~LcmsPipeline() {
    if (lut != nullptr) cmsPipelineFree(lut);
  }
};

}  // namespace

TEST(Csc1AgainstLittleCms, EightBitResultsStayWithinTolerance) {
  // Tolerance: the lattice's 8-bit axis positions (0, 16, ..., 240, 255 for
  // n = 17) are not exactly Little CMS's evenly spread grid, the fractions
  // are truncated, and the results floored instead of rounded.
  constexpr int kTolerance = 1;
  for (const int n : {17, 33}) {
    SCOPED_TRACE(n);
    const std::vector<uint16_t> axis = uniformAxis(n);
    std::vector<std::array<uint16_t, 3>> nodes;
    w::Csc1Lattice t = lattice(n, 3, {axis, axis, axis}, [&](int i0, int i1, int i2) {
      nodes.push_back(smoothNode(i0 / double(n - 1), i1 / double(n - 1), i2 / double(n - 1)));
      return nodes.back();
    });
    Object obj = build(w::writeCsc1(t), 0);
    ASSERT_TRUE(obj);

    // Little CMS orders CLUT nodes with the first input slowest, as csc1 does.
    std::vector<cmsUInt16Number> table;
    for (const auto& node : nodes)
      for (uint16_t v : node) table.push_back(static_cast<cmsUInt16Number>(v * 257));
    LcmsPipeline p;
    p.lut = cmsPipelineAlloc(nullptr, 3, 3);
    ASSERT_NE(p.lut, nullptr);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, n, 3, 3, table.data());
    ASSERT_NE(clut, nullptr);
    ASSERT_TRUE(cmsPipelineInsertStage(p.lut, cmsAT_END, clut));

    // Random pixels, grey and primary gradients.
    std::mt19937 rng(n);
    std::vector<std::array<uint8_t, 3>> pixels;
    for (int i = 0; i < 20000; ++i) pixels.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    for (int v = 0; v < 256; ++v) {
      const uint8_t x = static_cast<uint8_t>(v);
      pixels.push_back({x, x, x});
      pixels.push_back({x, 0, 0});
      pixels.push_back({0, x, 128});
      pixels.push_back({255, 200, x});
    }
    Bytes in;
    for (const auto& px : pixels) in.insert(in.end(), px.begin(), px.end());
    Bytes out(in.size());
    ASSERT_EQ(hbc2_xform_csc1(obj.get(), in.data(), nullptr, static_cast<uint32_t>(pixels.size()), out.data()), 1);

    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const cmsFloat32Number fin[3] = {pixels[i][0] / 255.0f, pixels[i][1] / 255.0f, pixels[i][2] / 255.0f};
      cmsFloat32Number fout[3];
      cmsPipelineEvalFloat(fin, fout, p.lut);
      for (int k = 0; k < 3; ++k) {
        const int theirs = static_cast<int>(std::lround(fout[k] * 255.0));
        worst = std::max(worst, std::abs(theirs - int(out[3 * i + k])));
      }
    }
    EXPECT_LE(worst, kTolerance);
    std::printf("n=%d: largest difference from Little CMS %d levels\n", n, worst);
  }
}
