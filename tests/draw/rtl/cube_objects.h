// The colour objects the row transforms' tests run: a converter that bends
// every cell of its lattice differently, and the preprocessors at settings
// that take each of their steps.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "zv/colour/hbc_csc1.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/table_writers.h"

namespace cubeobj {

namespace w = zv::colour::writers;

struct Free {
  void operator()(void* p) const noexcept { std::free(p); }
};
using Block = std::unique_ptr<void, Free>;

// A 17-point converter that mixes the channels and bends them, so that
// every cell of the lattice interpolates something different.
inline Block converter(std::uint32_t flags) {
  w::Csc1Lattice t;
  t.n = 17;
  t.encoding = 0;
  std::vector<std::uint16_t> axis;
  for (int k = 0; k < 17; ++k) axis.push_back(static_cast<std::uint16_t>(k * 0xFFFF / 16));
  t.axes = {axis, axis, axis};
  for (int r = 0; r < 17; ++r)
    for (int g = 0; g < 17; ++g)
      for (int b = 0; b < 17; ++b) {
        const double x[3] = {r / 16.0, g / 16.0, b / 16.0};
        const double y[3] = {std::sqrt(0.7 * x[0] + 0.3 * x[1]), x[1] * x[1],
                             0.5 * x[2] + 0.25 * x[0] + 0.25 * x[1] * x[2]};
        t.nodes.push_back({static_cast<std::uint16_t>(y[0] * 0xFFFF),
                           static_cast<std::uint16_t>(y[1] * 0xFFFF),
                           static_cast<std::uint16_t>(y[2] * 0xFFFF)});
      }
  std::vector<std::uint8_t> table = w::writeCsc1(t);
  const HbcBlob blob{static_cast<std::uint32_t>(table.size()), table.data()};
  const int size = hbc2_create_csc1(&blob, flags, nullptr);
  if (size <= 0) return nullptr;
  Block b(std::malloc(static_cast<std::size_t>(size)));
  if (hbc2_create_csc1(&blob, flags, static_cast<HbcCsc1*>(b.get())) <= 0) return nullptr;
  return b;
}

// Settings of the colour preprocessor: saturation, contrast, brightness,
// temperature.
struct Preproc3Settings {
  int saturation, contrast, brightness, temperature;
};
// Every step; the job's (a mix and one table); a mix alone. Any index past
// these: no colour preprocessor.
inline constexpr Preproc3Settings kPreproc3Settings[] = {{-15, 4, 5, 3}, {-15, 0, 5, 0}, {-15, 0, 0, 0}};
inline constexpr std::size_t kNoPreproc3 = std::size(kPreproc3Settings);

inline Block preproc3(std::uint32_t flags, const Preproc3Settings& p) {
  const std::uint32_t size = hbc_create_preproc3(nullptr, nullptr, p.saturation, p.contrast,
                                                 p.brightness, p.temperature, flags, nullptr);
  Block b(size ? std::malloc(size) : nullptr);
  if (!b || hbc_create_preproc3(nullptr, nullptr, p.saturation, p.contrast, p.brightness,
                                p.temperature, flags, b.get()) == 0)
    return nullptr;
  return b;
}

inline Block greyPreproc(std::uint32_t flags) {
  const std::uint32_t size = hbc2_create_preproc(10, 5, 0, 10, 5, 3, -3, nullptr, flags, nullptr);
  Block b(size ? std::malloc(size) : nullptr);
  if (!b || hbc2_create_preproc(10, 5, 0, 10, 5, 3, -3, nullptr, flags, b.get()) == 0) return nullptr;
  return b;
}

}  // namespace cubeobj
