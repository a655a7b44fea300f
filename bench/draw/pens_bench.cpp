// 10^5 two-point primitives in colour system 1 through pen selection and two
// pen moves, into a spool file on tmpfs: colours the palette holds (an SP
// each) and more than seven it lacks (a PC and an SP each, the transform
// every time). The reference writes the same commands with snprintf and one
// fwrite each; the host's closest_match calls for the same colours are
// timed on their own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tmpfs_spool.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"

namespace {

constexpr int kPrimitives = 100'000;

class BenchDevice : public HPGL2_Driver {
 public:
  using HPGL2_Driver::replace_plotter_definition;
};

// A device in colour system 1 with its dynamic palette, as the set-up makes
// it for colour mode 1.
HT_Smart_Pointer<BenchDevice> colourSystemOne() {
  HT_Smart_Pointer<BenchDevice> d(new BenchDevice);
  auto* def = new HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>());
  HT_Smart_Pointer<HT_Std_Plotter_Configuration> config(new HT_Std_Plotter_Configuration);
  HT_Smart_Pointer<HT_ResColorMem_Configuration> rcm(new HT_ResColorMem_Configuration);
  HT_ResColorMem_Entry entry;
  entry.color_mode = 1;
  entry.output_kind = 4;
  rcm->set_entry(entry);
  config->set_res_color_mem_configuration(rcm.get());
  def->set_plotter_configuration(config.get());
  d->replace_plotter_definition(def);
  d->m_raster_device = 1;
  d->m_color_output = 1;
  d->m_emulation = 1;
  d->setup_color_system();
  return d;
}

// Colours of the 6 x 6 x 6 cube (hits), or nine colours off it (misses, more
// than the seven redefinable pens, so every one is redefined).
std::vector<HT_RGB32> colours(bool hits) {
  std::vector<HT_RGB32> c;
  for (int i = 0; i < (hits ? 16 : 9); ++i) {
    const auto v = static_cast<std::uint8_t>(hits ? 51 * (i % 6) : 7 + 13 * i);
    c.push_back(HT_RGB32{v, static_cast<std::uint8_t>(hits ? 51 * (i / 6) : 3), 102, 255});
  }
  return c;
}

void report(benchmark::State& state) {
  state.counters["per_primitive"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPrimitives,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void devicePens(benchmark::State& state, bool hits) {
  zvbench::TmpfsSpool spool("zv_bench_pens");
  HT_Smart_Pointer<BenchDevice> d = colourSystemOne();
  zv::setSpoolStream(spool.file());
  const std::vector<HT_RGB32> c = colours(hits);
  std::vector<HT_Rendition> renditions(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) renditions[i].set_color(c[i], false);
  for (auto _ : state) {
    spool.rewind();
    for (int i = 0; i < kPrimitives; ++i) {
      d->select_pen_for_rendition(renditions[static_cast<std::size_t>(i) % c.size()]);
      d->move_pen(100 + i % 1000, 200, 1);
      d->move_pen(300, 400 + i % 1000, 0);
    }
  }
  zv::setSpoolStream(nullptr);
  report(state);
}

// The same commands as the device writes them, with snprintf and fwrite.
void reference(benchmark::State& state, bool hits) {
  zvbench::TmpfsSpool spool("zv_bench_pens");
  const std::vector<HT_RGB32> c = colours(hits);
  for (auto _ : state) {
    spool.rewind();
    for (int i = 0; i < kPrimitives; ++i) {
      char text[64];
      const HT_RGB32 k = c[static_cast<std::size_t>(i) % c.size()];
      const int pen = hits ? 8 + i % 16 : 7 - i % 7;
      int n;
      if (!hits) {
        n = std::snprintf(text, sizeof text, "PC%d,%d,%d,%d", pen, k.r, k.g, k.b);
        std::fwrite(text, static_cast<std::size_t>(n), 1, spool.file());
      }
      n = std::snprintf(text, sizeof text, "SP%d", pen);
      std::fwrite(text, static_cast<std::size_t>(n), 1, spool.file());
      n = std::snprintf(text, sizeof text, "PU%d,%d", 100 + i % 1000, 200);
      std::fwrite(text, static_cast<std::size_t>(n), 1, spool.file());
      n = std::snprintf(text, sizeof text, "PD%d,%d", 300, 400 + i % 1000);
      std::fwrite(text, static_cast<std::size_t>(n), 1, spool.file());
    }
  }
  report(state);
}

// The host's part: the two closest_match calls a primitive makes.
void host(benchmark::State& state, bool hits) {
  HT_Smart_Pointer<BenchDevice> d = colourSystemOne();
  const std::vector<HT_RGB32> c = colours(hits);
  int sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPrimitives; ++i) {
      const HT_RGB32 k = c[static_cast<std::size_t>(i) % c.size()];
      sum += d->m_palette->closest_match(k, false);
      sum += d->m_palette->closest_match(k, true);
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state);
}

void BM_ReferenceHits(benchmark::State& s) { reference(s, true); }
void BM_ReferenceMisses(benchmark::State& s) { reference(s, false); }
void BM_HostClosestMatchHits(benchmark::State& s) { host(s, true); }
void BM_HostClosestMatchMisses(benchmark::State& s) { host(s, false); }
void BM_DevicePensHits(benchmark::State& s) { devicePens(s, true); }
void BM_DevicePensMisses(benchmark::State& s) { devicePens(s, false); }

}  // namespace

BENCHMARK(BM_ReferenceHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceMisses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostClosestMatchHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostClosestMatchMisses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicePensHits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DevicePensMisses)->Unit(benchmark::kMillisecond);
