#pragma once
// The pixel function of a built three-channel preprocessor, for runs inside
// the library that take a pixel through it together with other steps (the
// converter's row pass). The object's own runs use the same function.
#include <cstdint>

#include "zv/colour/curve_builder.h"

namespace zv::colour {

enum class WidthChange : uint8_t { None, Widen, Narrow };

struct Pipeline {
  bool mix = false;
  MixCoefficients coeff{};
  int shift = 0;
  int32_t mixMax = 0;
  int steps = 0;
  const uint16_t* t[7][3]{};
  WidthChange width = WidthChange::None;
};

[[gnu::always_inline]] inline void runPixel(const Pipeline& p, uint32_t& r, uint32_t& g, uint32_t& b) noexcept {
  if (p.mix) applyMix(p.coeff, p.shift, p.mixMax, r, g, b);
  for (int s = 0; s < p.steps; ++s) {
    r = p.t[s][0][r];
    g = p.t[s][1][g];
    b = p.t[s][2][b];
  }
  if (p.width == WidthChange::Widen) {
    r *= 257;
    g *= 257;
    b *= 257;
  } else if (p.width == WidthChange::Narrow) {
    r >>= 8;
    g >>= 8;
    b >>= 8;
  }
}

// How a run's buffers relate to the object's levels: a run over 8-bit
// buffers of an object built for 16-bit samples widens its input and
// narrows its results.
struct BufferAdapt {
  bool widen;
  bool narrow;
};

[[gnu::always_inline]] inline void computePixel(const Pipeline& p, BufferAdapt a, uint32_t px[3]) noexcept {
  if (a.widen) {
    px[0] *= 257;
    px[1] *= 257;
    px[2] *= 257;
  }
  runPixel(p, px[0], px[1], px[2]);
  if (a.narrow) {
    px[0] >>= 8;
    px[1] >>= 8;
    px[2] >>= 8;
  }
}

// The pixel function of `object` over buffers of 8-bit samples (widening
// and narrowing as an object built for 16-bit samples needs). False for a
// block that is no built object, or one whose pixels are not red, green,
// blue in that order.
[[nodiscard]] bool preproc3Pixel8(const void* object, Pipeline& pipeline,
                                  BufferAdapt& adapt) noexcept;

}  // namespace zv::colour
