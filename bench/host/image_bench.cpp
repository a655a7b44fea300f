// The test host's image path against a memcpy of the bytes each step
// writes:
//   BM_PlaceImage/kind/scale   a 1,000 x 750 picture placed at scale/2 (1
//                              halves it, 2 keeps it, 6 triples it), kinds
//                              0 RGB32, 1 index-8, 2 bitonal
//   BM_TurnRows/bits           a 3,000 x 2,250 picture turned half a turn
//   BM_RowSource/clip          a 3,000 x 2,250 RGB shared image answered in
//                              bands of 256 rows: clip 0 none, 1 a rectangle
//                              over half of it, 2 a thousand small squares
//   BM_DecodePng/decoder       a 2,400 x 1,150 RGB photo (gradients with
//                              grain, libpng's filters and compression)
//                              decoded: 0 directly, 1 by libpng alone
//   BM_Memcpy/bytes            a memcpy of that many bytes (the reference)
// bench/host/ratios.py turns a run into the ratios to their references.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "drawing.h"
#include "htctl_image.h"
#include "htctl_shared.h"
#include "png_writer.h"
#include "zenfa.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSourceW = 1000, kSourceH = 750;
constexpr int kTurnW = 3000, kTurnH = 2250;

zvhost::Image sourceImage(int kind) {
  zvhost::Image image;
  image.kind = kind == 0 ? zvhost::ImageKind::Rgb32
               : kind == 1 ? zvhost::ImageKind::Index8
                           : zvhost::ImageKind::Bitonal;
  image.width = kSourceW;
  image.height = kSourceH;
  const std::size_t bits = kind == 0 ? 32 : kind == 1 ? 8 : 1;
  image.row_bytes = (kSourceW * bits + 7) / 8;
  image.pixels.resize(image.row_bytes * kSourceH);
  std::mt19937 random(3);
  for (std::uint8_t& b : image.pixels) b = static_cast<std::uint8_t>(random());
  return image;
}

void BM_PlaceImage(benchmark::State& state) {
  zvhost::Image image = sourceImage(static_cast<int>(state.range(0)));
  image.size = {static_cast<int>(kSourceW * state.range(1) / 2),
                static_cast<int>(kSourceH * state.range(1) / 2)};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const zvhost::PlacedImage placed = zvhost::placeImage(image);
    bytes = placed.row_bytes * static_cast<std::size_t>(placed.height);
    benchmark::DoNotOptimize(placed.rows.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_TurnRows(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const int rowBytes = (kTurnW * bits + 31) / 32 * 4;
  Bytes rows(static_cast<std::size_t>(rowBytes) * kTurnH, 0x5A);
  for (auto _ : state) {
    if (!htctl::TurnRowsHalf(rows.data(), rowBytes, kTurnW, kTurnH, bits))
      state.SkipWithError("refused");
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["bytes"] = static_cast<double>(rows.size());
}

void BM_RowSource(benchmark::State& state) {
  std::vector<HT_RGB32> pixels(static_cast<std::size_t>(kTurnW) * kTurnH, HT_RGB32{1, 2, 3, 255});
  htctl::PixelImage image(kTurnW, kTurnH, 3, std::move(pixels));
  image.set_clip_origin(0, kTurnH);
  std::vector<int> clip;
  if (state.range(0) == 1) {
    clip = {0, 0, kTurnW / 2, 0, kTurnW / 2, kTurnH, 0, kTurnH};
  } else if (state.range(0) == 2) {
    std::mt19937 random(9);
    for (int i = 0; i < 1000; ++i) {
      const int x = static_cast<int>(random() % kTurnW), y = static_cast<int>(random() % kTurnH);
      const int s = 1 + static_cast<int>(random() % 40);
      for (const int p : {x, y, x + s, y, x + s, y + s, x, y + s}) clip.push_back(p);
    }
  }
  ImageDescriptor request;
  request.left = 0;
  request.right = kTurnW;
  request.clip_points = clip.empty() ? nullptr : clip.data();
  request.clip_count = static_cast<int>(clip.size() / 2);
  HT_Image_Source& src = image.source();
  for (auto _ : state) {
    for (int bottom = 0; bottom < kTurnH; bottom += 256) {
      request.bottom = bottom;
      request.top = std::min(bottom + 255, kTurnH - 1);
      HT_Image_Answer* answer = src.row_source(&request, src.user, &src.extra);
      benchmark::DoNotOptimize(answer);
      src.release(answer, src.user, &src.extra);
    }
    image.requests.clear();
  }
  state.counters["bytes"] = static_cast<double>(kTurnW) * 4 * kTurnH;
}

constexpr int kPhotoW = 2400, kPhotoH = 1150;

// The photo's PNG, written once for the whole run and removed after it.
struct PhotoPng {
  std::string path = "/tmp/zv_bench_host_" + std::to_string(getpid()) + ".png";
  PhotoPng() {
    zvtest::PngSpec spec{kPhotoW, kPhotoH, 2 /* RGB */, 8, false, {}, {}};
    std::mt19937 grain(5);
    for (int y = 0; y < kPhotoH; ++y) {
      Bytes row;
      for (int x = 0; x < kPhotoW; ++x)
        for (int c = 0; c < 3; ++c)
          row.push_back(static_cast<std::uint8_t>(
              127 + 60 * std::sin((3 + 2 * c) * 6.283 * x / kPhotoW + c) +
              60 * std::cos((2 + c) * 6.283 * y / kPhotoH - c) + static_cast<double>(grain() % 5)));
      spec.rows.push_back(std::move(row));
    }
    if (!zvtest::writePng(path, spec)) std::abort();
  }
  ~PhotoPng() { std::remove(path.c_str()); }
};

void BM_DecodePng(benchmark::State& state) {
  const auto decoder = state.range(0) == 0 ? zvhost::PngDecoder::Direct : zvhost::PngDecoder::Libpng;
  static const PhotoPng photo;
  const std::string& path = photo.path;
  for (auto _ : state) {
    zvhost::Image image;
    std::string why;
    std::uint64_t budget = zvhost::kMaxImagePixels;
    if (!zvhost::decodePngPixels(path, zvhost::ImageKind::Rgb32, budget, image, why, nullptr,
                                 decoder))
      state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.counters["bytes"] = static_cast<double>(kPhotoW) * 4 * kPhotoH;
}

void BM_Memcpy(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  Bytes from(n, 7), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
  }
}

}  // namespace

BENCHMARK(BM_PlaceImage)->ArgsProduct({{0, 1, 2}, {1, 2, 6}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnRows)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowSource)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The bytes each of the above writes (ratios.py pairs them by the "bytes"
// counter).
BENCHMARK(BM_Memcpy)
    ->Arg(24'000)->Arg(96'000)->Arg(187'500)->Arg(750'000)->Arg(846'000)->Arg(3'000'000)
    ->Arg(6'750'000)->Arg(11'040'000)->Arg(27'000'000)
    ->Unit(benchmark::kMillisecond);
