// move_pen over a million points in the 8-bit and 7-bit encoded forms and
// the plain form, into a spool file on tmpfs; the reference writes the same
// points as "PA%d,%d" with our formatter and one fwrite each, and the same
// text through stdio's own formatting, the floor the plain form aims at.
// The floor of the encoded forms: the same points as decimal "x,y;" texts
// made with std::to_chars into a buffer of 64 KiB that goes to the file in
// one fwrite whenever it fills (bench/driver/ratios.py gives the ratios).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plotter_walk.h"
#include "tmpfs_spool.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"
#include "zvwin/format.h"

namespace {

constexpr int kPoints = 1'000'000;

struct Point {
  int x, y;
  std::uint8_t up;
};

// A walk over a plotter-sized area with a pen lift every 64 points, the
// shape of a drawing's polylines.
const std::vector<Point>& points() {
  static const std::vector<Point> walk = [] {
    std::vector<Point> p;
    p.reserve(kPoints);
    zvbench::PlotterWalk(kPoints, [&](int i, int x, int y) {
      p.push_back({x, y, static_cast<std::uint8_t>(i % 64 == 0 ? 1 : 0)});
    });
    return p;
  }();
  return walk;
}

void report(benchmark::State& state, long bytes) {
  state.SetItemsProcessed(state.iterations() * kPoints);
  // Seconds per point (shown with its SI prefix, "n" for nanoseconds).
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPoints,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_point"] = static_cast<double>(bytes) / kPoints;
}

void BM_FormattedPa(benchmark::State& state) {
  const std::vector<Point>& p = points();
  zvbench::TmpfsSpool spool("zv_bench_spool");
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    for (const Point& pt : p) {
      char text[32];
      const int n = sprintf_s(text, sizeof text, "PA%d,%d", pt.x, pt.y);
      std::fwrite(text, static_cast<std::size_t>(n), 1, spool.file());
    }
    bytes = spool.written();
  }
  report(state, bytes);
}

void BM_StdioPa(benchmark::State& state) {
  const std::vector<Point>& p = points();
  zvbench::TmpfsSpool spool("zv_bench_spool");
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    for (const Point& pt : p) std::fprintf(spool.file(), "PA%d,%d", pt.x, pt.y);
    bytes = spool.written();
  }
  report(state, bytes);
}

void BM_BufferedToChars(benchmark::State& state) {
  const std::vector<Point>& p = points();
  zvbench::TmpfsSpool spool("zv_bench_spool");
  std::vector<char> buffer(64 * 1024);
  constexpr std::size_t kLongestPoint = 2 * 11 + 2;  // two ints, a comma and a semicolon
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    std::size_t used = 0;
    for (const Point& pt : p) {
      if (buffer.size() - used < kLongestPoint) {
        std::fwrite(buffer.data(), used, 1, spool.file());
        used = 0;
      }
      char* at = buffer.data() + used;
      char* const end = buffer.data() + buffer.size();
      at = std::to_chars(at, end, pt.x).ptr;
      *at++ = ',';
      at = std::to_chars(at, end, pt.y).ptr;
      *at++ = ';';
      used = static_cast<std::size_t>(at - buffer.data());
    }
    std::fwrite(buffer.data(), used, 1, spool.file());
    bytes = spool.written();
  }
  report(state, bytes);
}

void movePen(benchmark::State& state, int commands, std::uint8_t seven) {
  const std::vector<Point>& p = points();
  zvbench::TmpfsSpool spool("zv_bench_spool");
  HT_Smart_Pointer<HPGL2_Driver> device(new HPGL2_Driver);
  device->m_hpgl2_cmds = commands;
  device->m_pe7 = seven;
  device->m_emulation = 1;
  zv::setSpoolStream(spool.file());
  long bytes = 0;
  for (auto _ : state) {
    spool.rewind();
    device->m_pe_open = 0;
    for (const Point& pt : p) device->move_pen(pt.x, pt.y, pt.up);
    device->end_encoded_polyline();
    bytes = spool.written();
  }
  zv::setSpoolStream(nullptr);
  report(state, bytes);
}

void BM_MovePenPe8(benchmark::State& state) { movePen(state, 1, 0); }
void BM_MovePenPe7(benchmark::State& state) { movePen(state, 1, 1); }
void BM_MovePenPlain(benchmark::State& state) { movePen(state, 0, 0); }

BENCHMARK(BM_FormattedPa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioPa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferedToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePenPe8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePenPe7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovePenPlain)->Unit(benchmark::kMillisecond);

}  // namespace
