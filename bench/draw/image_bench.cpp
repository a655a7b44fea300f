// An RGB32 image of 19866 pixels a row (A0 at 600 dpi), 64 rows, through
// the direct image action and as a shared image (its rows from the host
// stand-in's row source), beside the raster output path alone on the same
// rows (begin_raster_graphics, transform_rgb32_row per row, the end); all
// in colour system 1 without colour objects, over a spool on tmpfs.
// Targets: the direct action at most 1.2 times the raster path's time a
// pixel, the shared image at most 1.5 times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "htctl_shared.h"
#include "tmpfs_spool.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"

namespace {

constexpr int kWidth = 19866;
constexpr int kHeight = 64;

// Gradients with a few sharp edges, four bytes a pixel as the host keeps
// them (blue, green, red, fourth byte).
std::vector<HT_RGB32> imagePixels() {
  std::vector<HT_RGB32> px(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      px[static_cast<std::size_t>(y) * kWidth + x] =
          HT_RGB32{static_cast<std::uint8_t>(x / 80), static_cast<std::uint8_t>(y * 3 + x % 7),
                   static_cast<std::uint8_t>((x / 300) % 2 ? 255 : x % 256), 255};
  return px;
}

// The job's spool on tmpfs for the life of a benchmark.
class ShmSpool : public zvbench::TmpfsSpool {
 public:
  ShmSpool() : TmpfsSpool("zv_bench_image") { zv::setSpoolStream(file()); }
  ~ShmSpool() { zv::setSpoolStream(nullptr); }
};

HT_Smart_Pointer<HPGL2_Driver> device() {
  HT_Smart_Pointer<HPGL2_Driver> d(new HPGL2_Driver);
  d->m_rtl_cmds = zv::kRtlImageData;
  d->m_color_output = 1;
  d->m_virtual_pens = 1;
  d->current_options().set_color_system(1);
  d->current_options().set_window_size({kWidth + 100, 20000});
  d->m_rcm_values[0] = 6;
  d->build_gamma_table();
  return d;
}

void rate(benchmark::State& state) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_ImageRasterPath(benchmark::State& state) {
  const std::vector<HT_RGB32> px = imagePixels();
  ShmSpool spool;
  auto d = device();
  const int black[3] = {0, 0, 0};
  for (auto _ : state) {
    spool.rewind();
    d->begin_raster_graphics(kWidth, kHeight, kWidth, kHeight, zv::kEncodingRgbRows, black, 0, 0,
                             nullptr, 0);
    (void)d->allocate_row_buffers(4 * kWidth);
    for (int y = kHeight - 1; y >= 0; --y)
      d->transform_rgb32_row(
          {reinterpret_cast<const std::uint8_t*>(px.data() + static_cast<std::size_t>(y) * kWidth),
           static_cast<std::size_t>(4 * kWidth)},
          kWidth);
    d->free_row_buffers();
    d->end_raster_graphics();
  }
  rate(state);
}

void BM_ImageDirect(benchmark::State& state) {
  const std::vector<HT_RGB32> px = imagePixels();
  ShmSpool spool;
  auto d = device();
  HT_Rendition rendition;
  const HT_DCI_Point start{100, 5000, 0}, end{100 + kWidth - 1, 5000 - kHeight + 1, 0};
  for (auto _ : state) {
    spool.rewind();
    HPGL2_Draw_DCI_RGB32_Image(d.get(), &rendition, &start, &end, 4 * kWidth, px.data());
  }
  rate(state);
}

void BM_ImageShared(benchmark::State& state) {
  std::vector<HT_RGB32> px = imagePixels();
  ShmSpool spool;
  auto d = device();
  HT_Rendition rendition;
  htctl::PixelImage image(kWidth, kHeight, 3, std::move(px));
  const HT_DCI_Point at{50, 5000, 0};
  for (auto _ : state) {
    spool.rewind();
    image.requests.clear();
    HPGL2_Draw_DCI_Image(d.get(), &rendition, &at, &image.image());
  }
  rate(state);
}

BENCHMARK(BM_ImageRasterPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageShared)->Unit(benchmark::kMillisecond);

}  // namespace
