#pragma once
// The walk the pen-move benchmarks draw: points over a plotter-sized area
// from a fixed seed, the same in every run and every benchmark, so that
// their bytes per point compare.
#include <cstdint>

namespace zvbench {

// Calls point(i, x, y) for each of `count` points, in order.
template <class Point>
void PlotterWalk(int count, Point&& point) {
  std::uint32_t seed = 12345;
  int x = 20000, y = 20000;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    x += static_cast<int>(seed >> 22) - 512;
    y += static_cast<int>((seed >> 12) & 1023u) - 512;
    point(i, x, y);
  }
}

}  // namespace zvbench
