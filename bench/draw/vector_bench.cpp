// The polyline action and the host's clipped polygon routine. References in
// the same run: "%d,%d" a point through stdio, and move_pen alone with the
// points the action would send, into the same file on tmpfs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "htctl_draw.h"
#include "plotter_walk.h"
#include "tmpfs_spool.h"
#include "zenfa.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"

namespace {

constexpr int kPoints = 1'000'000;

// A walk over a plotter-sized area, the shape of a long polyline.
const std::vector<HT_DCI_Point>& walk() {
  static const std::vector<HT_DCI_Point> p = [] {
    std::vector<HT_DCI_Point> v;
    v.reserve(kPoints);
    zvbench::PlotterWalk(kPoints, [&](int, int x, int y) { v.push_back({x, y, 0}); });
    return v;
  }();
  return p;
}

void report(benchmark::State& state, long bytes, std::int64_t items) {
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["per_item"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(items),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (bytes >= 0) state.counters["bytes_per_point"] = static_cast<double>(bytes) / kPoints;
}

void BM_PlainFormatted(benchmark::State& state) {
  const auto& p = walk();
  zvbench::TmpfsSpool spool("zv_bench_draw");
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    for (const HT_DCI_Point& pt : p) std::fprintf(spool.file(), "%d,%d", pt.x, pt.y);
    bytes = spool.written();
  }
  report(state, bytes, kPoints);
}

// A device writing into the spool in the given form, its window 65536 wide.
struct Device {
  Device(int commands, std::uint8_t seven, std::FILE* file) : d(new HPGL2_Driver) {
    d->m_hpgl2_cmds = commands;
    d->m_pe7 = seven;
    d->m_emulation = 1;
    d->current_options().set_window_size({65536, 65536});
    zv::setSpoolStream(file);
  }
  ~Device() { zv::setSpoolStream(nullptr); }
  HT_Smart_Pointer<HPGL2_Driver> d;
};

void polyline(benchmark::State& state, int commands, std::uint8_t seven) {
  const auto& p = walk();
  zvbench::TmpfsSpool spool("zv_bench_draw");
  Device dev(commands, seven, spool.file());
  HT_Rendition r(*dev.d);
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    dev.d->m_pe_open = 0;
    HPGL2_Draw_DCI_Polyline(dev.d.get(), &r, kPoints, p.data());
    dev.d->end_encoded_polyline();
    bytes = spool.written();
  }
  report(state, bytes, kPoints);
}

void movePen(benchmark::State& state, int commands, std::uint8_t seven) {
  const auto& p = walk();
  // The points as the action sends them: mirrored about the window's edge.
  std::vector<HT_DCI_Point> m(p);
  for (auto& pt : m) pt.x = 65535 - pt.x;
  zvbench::TmpfsSpool spool("zv_bench_draw");
  Device dev(commands, seven, spool.file());
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    dev.d->m_pe_open = 0;
    for (std::size_t i = 0; i < m.size(); ++i) dev.d->move_pen(m[i].x, m[i].y, i == 0 ? 1 : 0);
    dev.d->end_encoded_polyline();
    bytes = spool.written();
  }
  report(state, bytes, kPoints);
}

void BM_PolylinePe8(benchmark::State& s) { polyline(s, 1, 0); }
void BM_PolylinePe7(benchmark::State& s) { polyline(s, 1, 1); }
void BM_PolylinePlain(benchmark::State& s) { polyline(s, 0, 0); }
void BM_MovePenPe8(benchmark::State& s) { movePen(s, 1, 0); }
void BM_MovePenPe7(benchmark::State& s) { movePen(s, 1, 1); }
void BM_MovePenPlain(benchmark::State& s) { movePen(s, 0, 0); }

// The host's polygon routine with a clip: a wavy ring of n vertices cut by a
// box through its middle; the pieces go to an action that only counts them.
long g_pieces = 0;
void countPiece(HT_Renderer_Data*, const HT_Rendition*, int, const HT_Point*, const HT_RGB32*) {
  ++g_pieces;
}

void BM_ClippedPolygon(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::vector<HT_DCI_Point> ring;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    const double r = 10000 + 2000 * std::sin(t * 37);
    ring.push_back({static_cast<int>(20000 + r * std::cos(t)), static_cast<int>(20000 + r * std::sin(t)), 0});
  }
  HT_Smart_Pointer<HT_Renderer_Data> renderer(new HT_Renderer_Data);
  renderer->set_action<HT_ACTION_DC_POLYGON>(renderer.get(), &countPiece, nullptr);
  renderer->current_options().set_window_size({65536, 65536});
  HT_Rendition r;
  HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
  const HT_Point box[] = {{5000, 5000, 0}, {20000, 5000, 0}, {20000, 35000, 0}, {5000, 35000, 0}};
  (void)clip->add_contour(box);
  r.modify().clip = clip;
  htctl::SetDrawMode(htctl::DrawMode::Decomposing);
  for (auto _ : state) {
    g_pieces = 0;
    HD_Standard_Draw_DCI_Polygon(renderer.get(), &r, n, ring.data(), nullptr);
    benchmark::DoNotOptimize(g_pieces);
  }
  htctl::ResetDrawing();
  report(state, -1, n);
  state.counters["pieces"] = static_cast<double>(g_pieces);
}

BENCHMARK(BM_PlainFormatted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylinePe8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylinePe7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylinePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePenPe8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePenPe7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePenPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClippedPolygon)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
