// Throughput of hbc2_xform_csc1 on 8-bit RGB rows of 4096 pixels, for
// lattices of 17 and 33 points per axis and four kinds of rows (a smooth
// gradient, noise, CAD-like rows of long runs on white, all white), beside
// the plain reference run and, when built with it, Little CMS's
// cmsDoTransform on a device link holding the same lattice (TYPE_RGB_8).
// The raster path's row pass (blue, green, red, x rows through the
// converter and the three-channel preprocessor in one pass) on gradient and
// noise rows, with objects built for 8-bit samples and for the job's 16-bit
// output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "csc1_support.h"
#include "zv/colour/preproc3.h"

#if defined(ZV_BENCH_LCMS2)
#include <lcms2.h>
#endif

namespace {

namespace w = csc1test::w;
constexpr uint32_t kRowPixels = 4096;

enum RowKind : int { kGradient, kNoise, kCad, kWhite };
const char* const kRowNames[] = {"gradient", "noise", "cad", "white"};

std::vector<uint8_t> makeRow(int kind) {
  std::vector<uint8_t> row(kRowPixels * 3, 255);
  std::mt19937 rng(42);
  switch (kind) {
    case kGradient:
      for (uint32_t i = 0; i < kRowPixels; ++i) {
        row[3 * i] = static_cast<uint8_t>(i >> 4);
        row[3 * i + 1] = static_cast<uint8_t>(128 + 100 * std::sin(i / 600.0));
        row[3 * i + 2] = static_cast<uint8_t>(255 - (i >> 4));
      }
      break;
    case kNoise:
      for (uint8_t& v : row) v = static_cast<uint8_t>(rng());
      break;
    case kCad: {
      // White paper with lines and fills: runs of a few pen colours.
      const uint8_t pens[][3] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {90, 90, 90}, {255, 220, 0}};
      uint32_t i = 0;
      while (i < kRowPixels) {
        i += 30 + rng() % 300;  // white gap
        const uint32_t len = 2 + rng() % (rng() % 4 == 0 ? 400 : 12);
        const uint8_t* pen = pens[rng() % 5];
        for (uint32_t k = 0; k < len && i < kRowPixels; ++k, ++i) std::copy(pen, pen + 3, &row[3 * i]);
      }
      break;
    }
    default:
      break;
  }
  return row;
}

// A smooth, non-linear lattice like a printer's table, as 8-bit nodes.
// Every output rises along the grey axis (as a printer's table does): Little
// CMS takes its prelinearised 8-bit path only for such a lattice, and the
// comparison is meant against its best.
std::vector<std::array<uint16_t, 3>> smoothNodes(int n) {
  std::vector<std::array<uint16_t, 3>> nodes;
  for (int i0 = 0; i0 < n; ++i0)
    for (int i1 = 0; i1 < n; ++i1)
      for (int i2 = 0; i2 < n; ++i2) {
        const double c = 1 - i0 / double(n - 1), m = 1 - i1 / double(n - 1), y = 1 - i2 / double(n - 1);
        const double k = std::min({c, m, y});
        const double v[3] = {std::pow(1 - 0.8 * c + 0.1 * m, 1.3), std::pow(1 - 0.7 * m + 0.15 * y - 0.2 * k, 1.1),
                             0.95 - 0.6 * y - 0.2 * std::sin(3 * c) * m};
        std::array<uint16_t, 3> out{};
        for (int q = 0; q < 3; ++q) out[q] = static_cast<uint16_t>(std::lround(std::clamp(v[q], 0.0, 1.0) * 255));
        nodes.push_back(out);
      }
  return nodes;
}

using csc1test::Object;

Object makeConverter(int n, uint32_t flags) {
  w::Csc1Lattice t;
  t.n = static_cast<uint8_t>(n);
  t.encoding = 3;
  t.axes.fill(csc1test::uniformAxis(n));
  t.nodes = smoothNodes(n);
  Object obj = csc1test::build(w::writeCsc1(t), flags);
  if (obj == nullptr) std::abort();
  return obj;
}

void setRate(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRowPixels);
  state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRowPixels / 1e6,
                                                benchmark::Counter::kIsRate);
  state.SetLabel(kRowNames[state.range(1)]);
}

void BM_Csc1Xform(benchmark::State& state, uint32_t flags) {
  const Object obj = makeConverter(static_cast<int>(state.range(0)), flags);
  const std::vector<uint8_t> row = makeRow(static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(row.size());
  for (auto _ : state) {
    hbc2_xform_csc1(obj.get(), row.data(), nullptr, kRowPixels, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setRate(state);
}

void BM_Csc1Reference(benchmark::State& state) {
  const Object obj = makeConverter(static_cast<int>(state.range(0)), 0);
  const std::vector<uint8_t> row = makeRow(static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(row.size());
  for (auto _ : state) {
    zv::colour::hbc_csc1_run_reference(obj.get(), row.data(), nullptr, kRowPixels, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setRate(state);
}

void rowArgs(benchmark::internal::Benchmark* b) {
  for (const int n : {17, 33})
    for (int kind = kGradient; kind <= kWhite; ++kind) b->Args({n, kind});
}

BENCHMARK_CAPTURE(BM_Csc1Xform, prec8, 0u)->Apply(rowArgs);
BENCHMARK_CAPTURE(BM_Csc1Xform, prec14, HBC_PREC14)->Apply(rowArgs);
BENCHMARK(BM_Csc1Reference)->Apply(rowArgs);

// The row pass: the 17-point lattice and a preprocessor of a mix and one
// table (saturation and brightness), both built with flags 0 (8-bit
// samples) or HBC_OUT16 (the job's objects); the byte table passes every
// level as it is.
void BM_Csc1RowPass(benchmark::State& state) {
  const uint32_t flags = state.range(0) != 0 ? HBC_OUT16 : 0u;
  const Object obj = makeConverter(17, flags);
  const uint32_t size = hbc_create_preproc3(nullptr, nullptr, -15, 0, 5, 0, flags, nullptr);
  std::unique_ptr<void, decltype(&std::free)> pre(std::malloc(size), &std::free);
  if (!pre || hbc_create_preproc3(nullptr, nullptr, -15, 0, 5, 0, flags, pre.get()) == 0) std::abort();
  const std::vector<uint8_t> rgb = makeRow(static_cast<int>(state.range(1)));
  std::vector<uint8_t> row(kRowPixels * 4), out(kRowPixels * 3);
  for (uint32_t i = 0; i < kRowPixels; ++i) {
    row[4 * i] = rgb[3 * i + 2];
    row[4 * i + 1] = rgb[3 * i + 1];
    row[4 * i + 2] = rgb[3 * i];
  }
  uint8_t lut[256];
  for (int b = 0; b < 256; ++b) lut[b] = static_cast<uint8_t>(b);
  const zv::colour::Csc1RowPass pass{lut, pre.get(), false};
  for (auto _ : state) {
    if (!zv::colour::hbc_csc1_row_pass(obj.get(), pass, row.data(), kRowPixels, out.data())) std::abort();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setRate(state);
}
BENCHMARK(BM_Csc1RowPass)->ArgsProduct({{0, 1}, {kGradient, kNoise}});

#if defined(ZV_BENCH_LCMS2)
// A device link whose AToB0 pipeline is the same lattice as one 16-bit CLUT;
// the transform resamples it to the same grid size. Little CMS is measured
// with its one-pixel cache on and off; the better of the two is the
// reference of the converter's targets.
void BM_LcmsDoTransform(benchmark::State& state, cmsUInt32Number flags) {
  const int n = static_cast<int>(state.range(0));
  std::vector<cmsUInt16Number> table;
  for (const auto& node : smoothNodes(n))
    for (uint16_t v : node) table.push_back(static_cast<cmsUInt16Number>(v * 257));
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, n, 3, 3, table.data()));
  cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(link, 4.3);
  cmsSetDeviceClass(link, cmsSigLinkClass);
  cmsSetColorSpace(link, cmsSigRgbData);
  cmsSetPCS(link, cmsSigRgbData);
  cmsWriteTag(link, cmsSigAToB0Tag, lut);
  cmsHTRANSFORM xf = cmsCreateTransform(link, TYPE_RGB_8, nullptr, TYPE_RGB_8, INTENT_PERCEPTUAL,
                                        cmsFLAGS_GRIDPOINTS(n) | flags);
  if (xf == nullptr) std::abort();
  const std::vector<uint8_t> row = makeRow(static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(row.size());
  for (auto _ : state) {
    cmsDoTransform(xf, row.data(), out.data(), kRowPixels);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setRate(state);
  cmsDeleteTransform(xf);
  cmsCloseProfile(link);
  cmsPipelineFree(lut);
}
BENCHMARK_CAPTURE(BM_LcmsDoTransform, cache, cmsUInt32Number{0})->Apply(rowArgs);
BENCHMARK_CAPTURE(BM_LcmsDoTransform, nocache, cmsUInt32Number{cmsFLAGS_NOCACHE})->Apply(rowArgs);
// The same transform kept from optimising, to show that the one above took
// the optimised path.
BENCHMARK_CAPTURE(BM_LcmsDoTransform, unoptimised, cmsUInt32Number{cmsFLAGS_NOOPTIMIZE})->Apply(rowArgs);
#endif

}  // namespace
