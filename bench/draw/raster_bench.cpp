// The raster path of an RGB32 image: transform_rgb32_row (a 17-point
// converter and the preprocessor of the output, built for 8-bit samples or
// for the 16-bit output the job's objects have) with the row compression and
// the spool on tmpfs, beside a memcpy of the same rows and beside the colour
// conversion alone; the two encoders with their choice, into memory, beside
// zlib's deflate at level 1 (each row alone, and the image as one stream).
//
// Rows of 4096 and 19866 pixels (A0 width at 600 dpi), 64 a pass:
//   cad     runs of a few colours on white, seven rows in eight equal to the
//           one before (line drawings)
//   cadall  the same runs, moved along in every row
//   photo   smooth gradients with a little grain
//   noise   random bytes
// bench/draw/ratios.py turns a run into the ratios to their references.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tmpfs_spool.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/table_writers.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_output.h"
#include "zv/rtl_colour.h"
#include "zv/rtl_rows.h"

namespace {

constexpr int kRows = 64;
using Bytes = std::vector<std::uint8_t>;

enum Kind { kCad = 0, kCadAll = 1, kPhoto = 2, kNoise = 3 };

// kRows rows of w RGB32 pixels (blue, green, red, x).
Bytes makeRows(int kind, int w) {
  Bytes all(static_cast<std::size_t>(4 * w * kRows), 0);
  std::mt19937 rng(static_cast<unsigned>(kind * 1000 + w));
  std::uniform_int_distribution<int> byte(0, 255);
  const std::uint8_t palette[4][3] = {{0, 0, 0}, {200, 30, 30}, {30, 30, 200}, {40, 160, 40}};
  for (int y = 0; y < kRows; ++y) {
    std::uint8_t* row = all.data() + static_cast<std::size_t>(4 * w * y);
    switch (kind) {
      case kCad:
      case kCadAll: {
        const int shift = kind == kCad ? (y / 8) * 13 : y * 13;
        for (int x = 0; x < w; ++x) {
          const int cell = (x + shift) % 97;
          const std::uint8_t* c = cell < 3 ? palette[(x + shift) / 97 % 4] : nullptr;
          const std::uint8_t white[3] = {255, 255, 255};
          if (!c) c = white;
          std::uint8_t* p = row + 4 * x;
          p[0] = c[2];
          p[1] = c[1];
          p[2] = c[0];
        }
        break;
      }
      case kPhoto:
        for (int x = 0; x < w; ++x) {
          std::uint8_t* p = row + 4 * x;
          const double t = static_cast<double>(x) / w, u = static_cast<double>(y) / kRows;
          p[0] = static_cast<std::uint8_t>(std::clamp(127.0 + 100.0 * std::sin(7 * t + u) + byte(rng) % 5, 0.0, 255.0));
          p[1] = static_cast<std::uint8_t>(std::clamp(127.0 + 100.0 * std::cos(5 * t - 2 * u) + byte(rng) % 5, 0.0, 255.0));
          p[2] = static_cast<std::uint8_t>(std::clamp(127.0 + 100.0 * std::sin(3 * t * u + 1) + byte(rng) % 5, 0.0, 255.0));
        }
        break;
      default:
        for (int x = 0; x < 4 * w; ++x) row[x] = static_cast<std::uint8_t>(byte(rng));
        break;
    }
  }
  return all;
}

// The same rows as red, green, blue, the form the encoders see.
Bytes rgbRows(const Bytes& rgb32) {
  Bytes out(rgb32.size() / 4 * 3);
  for (std::size_t i = 0; i < rgb32.size() / 4; ++i) {
    out[3 * i] = rgb32[4 * i + 2];
    out[3 * i + 1] = rgb32[4 * i + 1];
    out[3 * i + 2] = rgb32[4 * i];
  }
  return out;
}

struct Free {
  void operator()(void* p) const noexcept { std::free(p); }
};

// The job's colour objects: a 17-point converter that mixes and bends the
// channels, and both preprocessors, built with the given flags (0: 8-bit
// samples throughout; the sample printer's 600 dpi colour entry asks for
// 16-bit output of the converter and of the preprocessors).
struct Objects {
  std::unique_ptr<void, Free> csc1, pre3, grey;
  explicit Objects(std::uint32_t flags) {
    zv::colour::writers::Csc1Lattice t;
    t.n = 17;
    std::vector<std::uint16_t> axis;
    for (int k = 0; k < 17; ++k) axis.push_back(static_cast<std::uint16_t>(k * 0xFFFF / 16));
    t.axes = {axis, axis, axis};
    for (int r = 0; r < 17; ++r)
      for (int g = 0; g < 17; ++g)
        for (int b = 0; b < 17; ++b)
          t.nodes.push_back({static_cast<std::uint16_t>(std::sqrt((0.7 * r + 0.3 * g) / 16) * 0xFFFF),
                             static_cast<std::uint16_t>(g * g * 0xFFFF / 256),
                             static_cast<std::uint16_t>((b * 2 + r + g) * 0xFFFF / 64)});
    Bytes table = zv::colour::writers::writeCsc1(t);
    const HbcBlob blob{static_cast<std::uint32_t>(table.size()), table.data()};
    const int size = hbc2_create_csc1(&blob, flags, nullptr);
    csc1.reset(std::malloc(static_cast<std::size_t>(size)));
    (void)hbc2_create_csc1(&blob, flags, static_cast<HbcCsc1*>(csc1.get()));
    const std::uint32_t s3 = hbc_create_preproc3(nullptr, nullptr, -15, 0, 5, 0, flags, nullptr);
    pre3.reset(std::malloc(s3));
    (void)hbc_create_preproc3(nullptr, nullptr, -15, 0, 5, 0, flags, pre3.get());
    const std::uint32_t sg = hbc2_create_preproc(0, 0, 0, 0, 5, 0, 0, nullptr, flags, nullptr);
    grey.reset(std::malloc(sg));
    (void)hbc2_create_preproc(0, 0, 0, 0, 5, 0, 0, nullptr, flags, grey.get());
  }
};
// Objects of 8-bit samples (false) or of the job's 16-bit output (true).
Objects& objects(bool job) {
  static Objects eight(0), wide(HBC_OUT16);
  return job ? wide : eight;
}

void pixels(benchmark::State& state, int w) {
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * w * kRows / 1e6, benchmark::Counter::kIsRate);
}

// ---- the whole path and its references ------------------------------------------------

// Args: kind, width, colour output (1) or monochrome (0), objects of 8-bit
// samples (0) or the job's (1).
void BM_RasterPath(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1));
  const bool colour = state.range(2) != 0;
  const Bytes rows = makeRows(kind, w);
  Objects& o = objects(state.range(3) != 0);
  zv::g_csc1_context = static_cast<HbcCsc1*>(o.csc1.get());
  zv::g_preproc3_context = o.pre3.get();
  zv::g_preproc_context = o.grey.get();
  zvbench::TmpfsSpool spool("zv_bench_raster");
  zv::setSpoolStream(spool.file());
  HT_Smart_Pointer<HPGL2_Driver> device(new HPGL2_Driver);
  device->m_rtl_cmds = zv::kRtlImageData;
  device->m_color_output = colour ? 1 : 0;
  device->current_options().set_color_system(1);
  device->build_gamma_table();
  const int rgb[3] = {0, 0, 0};
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    device->begin_raster_graphics(w, kRows, w, kRows, zv::kEncodingRgb, rgb, 0, 0, nullptr, 0);
    (void)device->allocate_row_buffers(3 * w);
    for (int y = 0; y < kRows; ++y)
      device->transform_rgb32_row(
          std::span<const std::uint8_t>(rows.data() + static_cast<std::size_t>(4 * w * y),
                                        static_cast<std::size_t>(4 * w)),
          w);
    device->free_row_buffers();
    device->end_raster_graphics();
    bytes = spool.written();
  }
  zv::setSpoolStream(nullptr);
  zv::g_csc1_context = nullptr;
  zv::g_preproc3_context = nullptr;
  zv::g_preproc_context = nullptr;
  pixels(state, w);
  state.counters["bytes/pixel"] = static_cast<double>(bytes) / (w * kRows);
}

// The same rows copied into an image of their own, as the spool takes them.
void BM_Memcpy(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1));
  const Bytes rows = makeRows(kind, w);
  Bytes to(rows.size());
  const std::size_t n = static_cast<std::size_t>(4 * w);
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      std::memcpy(to.data() + n * static_cast<std::size_t>(y),
                  rows.data() + n * static_cast<std::size_t>(y), n);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
  pixels(state, w);
}

// The colour conversion alone: the converter and the three-channel
// preprocessor over each row, as red, green, blue.
void BM_Conversion(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1));
  const Bytes rows = rgbRows(makeRows(kind, w));
  Objects& o = objects(false);
  Bytes tmp(static_cast<std::size_t>(3 * w)), out(static_cast<std::size_t>(3 * w));
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) {
      (void)hbc2_xform_csc1(static_cast<HbcCsc1*>(o.csc1.get()),
                            rows.data() + static_cast<std::size_t>(3 * w * y), nullptr,
                            static_cast<std::uint32_t>(w), tmp.data());
      (void)hbc_xform_preproc3_8bit(o.pre3.get(), tmp.data(), nullptr,
                                    static_cast<std::uint32_t>(w), out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  pixels(state, w);
}

// ---- the encoders and deflate ----------------------------------------------------------

void BM_Encoders(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1));
  const Bytes rows = rgbRows(makeRows(kind, w));
  const std::size_t n = static_cast<std::size_t>(3 * w);
  Bytes seed(n + zv::rtl::kCompressedSlack, 0), out(n + zv::rtl::kCompressedSlack);
  std::size_t total = 0;
  for (auto _ : state) {
    std::fill(seed.begin(), seed.end(), 0);
    total = 0;
    for (int y = 0; y < kRows; ++y) {
      const std::span<const std::uint8_t> row(rows.data() + n * static_cast<std::size_t>(y), n);
      const zv::rtl::RowEncoding e = zv::rtl::chooseRowEncoding(row, seed, out);
      total += static_cast<std::size_t>(e.length);
      if (!e.repeatsSeed()) std::memcpy(seed.data(), row.data(), n);
      benchmark::DoNotOptimize(out.data());
    }
  }
  pixels(state, w);
  state.counters["bytes/pixel"] = static_cast<double>(total) / (w * kRows);
}

// Args: kind, width, each row alone (1) or the image as one stream (0).
void BM_Deflate1(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), w = static_cast<int>(state.range(1));
  const bool perRow = state.range(2) != 0;
  const Bytes rows = rgbRows(makeRows(kind, w));
  const std::size_t n = static_cast<std::size_t>(3 * w);
  Bytes out(compressBound(static_cast<uLong>(rows.size())));
  z_stream z{};
  deflateInit(&z, 1);
  std::size_t total = 0;
  for (auto _ : state) {
    total = 0;
    if (perRow) {
      for (int y = 0; y < kRows; ++y) {
        deflateReset(&z);
        z.next_in = const_cast<Bytef*>(rows.data() + n * static_cast<std::size_t>(y));
        z.avail_in = static_cast<uInt>(n);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        total += out.size() - z.avail_out;
      }
    } else {
      deflateReset(&z);
      z.next_in = const_cast<Bytef*>(rows.data());
      z.avail_in = static_cast<uInt>(rows.size());
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, Z_FINISH);
      total = out.size() - z.avail_out;
    }
    benchmark::DoNotOptimize(out.data());
  }
  deflateEnd(&z);
  pixels(state, w);
  state.counters["bytes/pixel"] = static_cast<double>(total) / (w * kRows);
}

void kindsAndWidths(benchmark::internal::Benchmark* b, bool third) {
  for (int kind : {kCad, kCadAll, kPhoto, kNoise})
    for (int w : {4096, 19866}) {
      if (third) {
        b->Args({kind, w, 1});
        b->Args({kind, w, 0});
      } else {
        b->Args({kind, w});
      }
    }
}

void pathArgs(benchmark::internal::Benchmark* b) {
  for (int kind : {kCad, kCadAll, kPhoto, kNoise})
    for (int w : {4096, 19866})
      for (int colour : {1, 0})
        for (int job : {0, 1}) b->Args({kind, w, colour, job});
}

BENCHMARK(BM_RasterPath)->Apply(pathArgs);
BENCHMARK(BM_Memcpy)->Apply([](auto* b) { kindsAndWidths(b, false); });
BENCHMARK(BM_Conversion)->Apply([](auto* b) { kindsAndWidths(b, false); });
BENCHMARK(BM_Encoders)->Apply([](auto* b) { kindsAndWidths(b, false); });
BENCHMARK(BM_Deflate1)->Apply([](auto* b) { kindsAndWidths(b, true); });

}  // namespace
