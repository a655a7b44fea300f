// csc1 pixel runs: the lattice run (fast form and plain reference) and the
// runs of the typed tables.
//
// Lattice arithmetic, for input levels x_a (a = 0, 1, 2 for R, G, B):
//   cell     c_a = index_a[x_a], upper corner u_a = c_a + 1
//   product  P_a = (x_a - axis_a[c_a]) * step_a[c_a]   (32-bit, wrapping)
//   fraction f_a = P_a >> 9 (8-bit precision) or >> 12 (14-bit), as u16
//   the tetrahedron follows from unsigned comparisons of the products,
//   result  r_k = A_k + ((K0_k f0 + K1_k f1 + K2_k f2) >> 7 or 10)
// with signed 32-bit products and sum and a flooring shift. The reference
// run does exactly that per pixel. The fast run computes the same value as
//   r_k = ((F - fa) A_k + (fa - fb) B_k + (fb - fc) C_k + fc D_k) >> 7 or 10
// (F the full step, fa >= fb >= fc the fractions in path order), which is
// the same integer: A + floor(X / F) = floor((F A + X) / F). With every
// fraction inside 0..F all four weights are non-negative, so two channels
// share one multiply per corner in lanes of one word. Tables whose axes do
// not span the input range (fractions outside 0..F) take the reference run.
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define ZV_CSC1_AVX2 1
#endif

#include "zv/colour/csc1_object.h"
#include "zv/colour/preproc3_pixel.h"

namespace zv::colour {
namespace {

// ---- Samples ---------------------------------------------------------------

template <bool In16, bool Prec14>
inline uint32_t readLevel(const uint8_t* pixel, size_t sample) noexcept {
  if constexpr (In16) {
    uint16_t v;
    std::memcpy(&v, pixel + 2 * sample, 2);
    return v >> 2;
  } else if constexpr (Prec14) {
    const uint32_t b = pixel[sample];
    return (b << 6) | (b >> 2);
  } else {
    return pixel[sample];
  }
}

inline uint32_t readLevel(const uint8_t* pixel, size_t sample, bool in16, bool prec14) noexcept {
  if (in16) return readLevel<true, true>(pixel, sample);
  return prec14 ? readLevel<false, true>(pixel, sample) : readLevel<false, false>(pixel, sample);
}

// Stores a value already in the output width.
inline void storeRaw(uint8_t* pixel, size_t sample, uint32_t v, bool out16) noexcept {
  if (out16) {
    storeSample<true>(pixel, sample, v);
  } else {
    storeSample<false>(pixel, sample, v);
  }
}

// Internal value to the output width.
template <bool Prec14, bool Out16>
inline uint32_t toOutput(uint32_t r) noexcept {
  if constexpr (Out16) {
    return ((r << 2) | (r >> 12)) & 0xFFFF;
  } else if constexpr (Prec14) {
    return (r >> 6) & 0xFF;
  } else {
    return r & 0xFF;
  }
}

inline uint32_t toOutput(uint32_t r, bool prec14, bool out16) noexcept {
  if (out16) return toOutput<true, true>(r);
  return prec14 ? toOutput<true, false>(r) : toOutput<false, false>(r);
}

struct RunShape {
  PixelLayout layout;
  bool in16, prec14, out16;
  size_t inPixel, outPixel;
};

// `flags` are the sample widths the run's buffers have: the object's own,
// or those of 8-bit buffers (see eightBitFlags).
RunShape runShape(const HbcCsc1* obj, size_t outSamplesPerPixel, uint32_t flags) noexcept {
  RunShape s{};
  s.layout = kPixelLayouts[obj->pixelType];
  s.in16 = (flags & HBC_IN16) != 0;
  s.prec14 = (flags & HBC_PREC14) != 0;
  s.out16 = (flags & HBC_OUT16) != 0;
  s.inPixel = s.layout.samples * (s.in16 ? 2u : 1u);
  s.outPixel = outSamplesPerPixel * (s.out16 ? 2u : 1u);
  return s;
}

// 8-bit buffers for an object built for 16-bit samples: a level read from
// a widened sample (x 257, then >> 2) is the 14-bit level the run reads
// from the byte itself ((b << 6) | (b >> 2)), and a 16-bit result narrowed
// (>> 8) is the byte the run stores from the same 14-bit value (>> 6). So
// the run over bytes, at the object's precision, gives what widening,
// running and narrowing give.
[[nodiscard]] uint32_t eightBitFlags(uint32_t flags) noexcept {
  return flags & ~(HBC_IN16 | HBC_OUT16);
}

// The object's white output in the width the run stores.
[[nodiscard]] uint32_t whiteOf(const HbcCsc1* obj, int k, uint32_t flags) noexcept {
  const bool narrowed = (obj->flags & HBC_OUT16) != 0 && (flags & HBC_OUT16) == 0;
  return narrowed ? uint32_t{obj->white[k]} >> 8 : obj->white[k];
}

// ---- Fast lattice run --------------------------------------------------------

// Where an input level lies along one axis: the unshifted product P of the
// level's offset in its cell and the cell's step, and the byte offset of the
// cell's lower node plane along that axis.
struct AxisSpot {
  uint32_t product;
  uint32_t offset;
};

// Per-level spots of the three axes, computed once per run for 8-bit input
// (256 levels an axis) so that a pixel costs one load per axis.
struct SpotTables {
  AxisSpot axis[3][256];
};

// The spot of level x along axis a, from the object's tables.
template <bool Prec14>
[[gnu::always_inline]] inline AxisSpot spotOfLevel(const Csc1Tables& t, const uint32_t* stride, int a,
                                                   uint32_t x) noexcept {
  const uint32_t c = t.index(a)[x];
  uint32_t lower;
  if constexpr (Prec14) {
    lower = t.axis14(a)[c];
  } else {
    lower = t.axis8(a)[c];
  }
  return AxisSpot{(x - lower) * static_cast<uint32_t>(t.step(a)[c]), c * stride[a]};
}

// Node values of one corner in lanes wide enough for the weighted sum of
// four corners (weights summing to the full step): 8-bit nodes in three
// 16-bit lanes of one word (channel 0, channel 2, channel 1), so that a
// corner costs one multiply; 14-bit nodes in two 32-bit lanes (channels 0
// and 2) and one more word (channel 1).
template <bool Prec14>
struct CornerLanes {
  uint64_t outer;
  uint32_t middle;  // 14-bit nodes only
};

template <bool Prec14>
[[gnu::always_inline]] inline CornerLanes<Prec14> cornerLanes(const uint8_t* node) noexcept {
  if constexpr (Prec14) {
    uint64_t v;
    std::memcpy(&v, node, 8);
    return {v & 0x0000FFFF0000FFFFull, static_cast<uint32_t>(v >> 16) & 0xFFFFu};
  } else {
    uint32_t v;
    std::memcpy(&v, node, 4);
    return {(v & 0x00FF00FFu) | (uint64_t{v & 0xFF00u} << 24), 0};
  }
}

// Where a lattice's nodes lie: their base, the byte steps along the three
// axes, and the step to the cell's far corner.
struct LatticeNodes {
  const uint8_t* nodes;
  uint32_t stride[3];
  uint32_t offD;
};

template <bool Prec14>
[[nodiscard]] LatticeNodes latticeNodes(const HbcCsc1* obj, const Csc1Tables& t) noexcept {
  constexpr uint32_t kNodeBytes = Prec14 ? 8 : 4;
  const uint32_t n = obj->n;
  LatticeNodes l{Prec14 ? reinterpret_cast<const uint8_t*>(t.nodes14()) : t.nodes8(),
                 {n * n * kNodeBytes, n * kNodeBytes, kNodeBytes},
                 0};
  l.offD = l.stride[0] + l.stride[1] + l.stride[2];
  return l;
}

// The interpolated internal values of the cell point the three spots name.
template <bool Prec14>
[[gnu::always_inline]] inline void interpolate(const LatticeNodes& lattice, AxisSpot s0, AxisSpot s1,
                                               AxisSpot s2, uint32_t& r0, uint32_t& r1,
                                               uint32_t& r2) noexcept {
  constexpr unsigned kFractionShift = Prec14 ? 12 : 9;
  constexpr unsigned kResultShift = Prec14 ? 10 : 7;
  constexpr uint32_t kFull = Prec14 ? 1024 : 128;
  constexpr unsigned kOuterHigh = Prec14 ? 32 : 16;  // lane of channel 2
  constexpr uint64_t kLaneMask = Prec14 ? 0xFFFFFFFFu : 0xFFFFu;
  const uint32_t* stride = lattice.stride;
  const uint32_t offD = lattice.offD;
  const uint8_t* nodes = lattice.nodes;
  const uint32_t p0 = s0.product, p1 = s1.product, p2 = s2.product;
  // The tetrahedron's path steps first along the axis of the largest
  // product (ties to the lower axis) and last along that of the smallest
  // (ties to the higher axis), which is what the unsigned comparisons of
  // the case table choose: B lies one step from A along the first axis,
  // C one step short of D along the last. The fractions in path order are
  // the largest, the middle and the smallest one, as the fraction (the
  // product shifted) never falls where the product rises. Each choice is
  // one select, so that unrelated neighbours cost no mispredicted branch.
  const bool up1 = p1 > p0;
  const uint32_t max01 = up1 ? p1 : p0;
  const uint32_t first01 = up1 ? stride[1] : stride[0];
  const bool up2 = p2 > max01;
  const uint32_t pMax = up2 ? p2 : max01;
  const uint32_t firstStep = up2 ? stride[2] : first01;
  const bool down1 = p1 < p2;
  const uint32_t min21 = down1 ? p1 : p2;
  const uint32_t last21 = down1 ? stride[1] : stride[2];
  const bool down0 = p0 < min21;
  const uint32_t pMin = down0 ? p0 : min21;
  const uint32_t lastStep = down0 ? stride[0] : last21;
  const uint32_t fa = pMax >> kFractionShift;
  const uint32_t fc = pMin >> kFractionShift;
  // The middle product is one of the three, so its fraction is exact.
  const uint32_t fb = (p0 + p1 + p2 - pMax - pMin) >> kFractionShift;
  const uint32_t wA = kFull - fa, wB = fa - fb, wC = fb - fc, wD = fc;
  const uint8_t* a = nodes + (size_t{s0.offset} + s1.offset + s2.offset);
  const CornerLanes<Prec14> cA = cornerLanes<Prec14>(a);
  const CornerLanes<Prec14> cB = cornerLanes<Prec14>(a + firstStep);
  const CornerLanes<Prec14> cC = cornerLanes<Prec14>(a + (offD - lastStep));
  const CornerLanes<Prec14> cD = cornerLanes<Prec14>(a + offD);
  const uint64_t outer = cA.outer * wA + cB.outer * wB + cC.outer * wC + cD.outer * wD;
  r0 = static_cast<uint32_t>(outer & kLaneMask) >> kResultShift;
  r2 = static_cast<uint32_t>((outer >> kOuterHigh) & kLaneMask) >> kResultShift;
  if constexpr (Prec14) {
    r1 = (cA.middle * wA + cB.middle * wB + cC.middle * wC + cD.middle * wD) >> kResultShift;
  } else {
    r1 = static_cast<uint32_t>((outer >> 32) & kLaneMask) >> kResultShift;
  }
}

template <uint32_t Type, bool In16, bool Prec14, bool Out16, bool Tabled>
uint32_t latticeFast(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t first,
                     uint32_t count, uint8_t* out, const SpotTables* spots,
                     uint32_t missBudget) noexcept {
  constexpr uint32_t kFlags = (In16 ? HBC_IN16 : 0u) | (Out16 ? HBC_OUT16 : 0u) | (Prec14 ? HBC_PREC14 : 0u);
  constexpr PixelLayout L = kPixelLayouts[Type];
  constexpr size_t kInPixel = L.samples * (In16 ? 2 : 1);
  constexpr size_t kOutPixel = L.samples * (Out16 ? 2 : 1);
  constexpr uint32_t kMax = Prec14 ? 16383 : 255;

  const Csc1Tables t = csc1Tables(obj);
  const LatticeNodes lattice = latticeNodes<Prec14>(obj, t);
  const uint32_t* stride = lattice.stride;

  // Spot of a level without the per-run tables (16-bit input, short runs).
  auto spotOf = [&](int a, uint32_t x) __attribute__((always_inline)) {
    return spotOfLevel<Prec14>(t, stride, a, x);
  };

  uint64_t lastKey = ~uint64_t{0};  // no first pixel matches
  uint32_t o0 = 0, o1 = 0, o2 = 0;  // last results, in the output width
  // Copied once: a store through the byte output could otherwise alias the
  // object and force a reload for every pixel.
  const uint32_t white0 = whiteOf(obj, 0, kFlags), white1 = whiteOf(obj, 1, kFlags),
                 white2 = whiteOf(obj, 2, kFlags);

  // Plotted rows are mostly paper: with 8-bit samples, three a pixel, and
  // no mask, four white pixels in a row are answered with two loads and two
  // stores of the white pattern.
  constexpr bool kWhiteQuads = !In16 && !Out16 && L.samples == 3;
  uint8_t whiteQuad[12] = {};
  if constexpr (kWhiteQuads) {
    for (size_t k = 0; k < 4; ++k) {
      whiteQuad[3 * k + L.r] = static_cast<uint8_t>(white0);
      whiteQuad[3 * k + L.g] = static_cast<uint8_t>(white1);
      whiteQuad[3 * k + L.b] = static_cast<uint8_t>(white2);
    }
  }
  const bool quads = kWhiteQuads && mask == nullptr;
  // After a white pixel i: writes the whole groups of four white pixels that
  // follow it and answers the last pixel written.
  auto whiteRunEnd = [&](uint32_t i) __attribute__((always_inline)) {
    if constexpr (kWhiteQuads) {
      if (quads) {
        while (count - i > 4) {
          const uint8_t* next = in + size_t{i + 1} * kInPixel;
          uint64_t head;
          uint32_t tail;
          std::memcpy(&head, next, 8);
          std::memcpy(&tail, next + 8, 4);
          if (head != ~uint64_t{0} || tail != 0xFFFFFFFFu) break;
          std::memcpy(out + size_t{i + 1} * kOutPixel, whiteQuad, 12);
          i += 4;
        }
      }
    }
    return i;
  };

  for (uint32_t i = first; i < count; ++i) {
    const uint8_t* ip = in + size_t{i} * kInPixel;
    uint8_t* op = out + size_t{i} * kOutPixel;
    if (mask != nullptr && isMasked(mask, i)) {
      storeSample<Out16>(op, L.r, 0);
      storeSample<Out16>(op, L.g, 0);
      storeSample<Out16>(op, L.b, 0);
      continue;
    }
    uint64_t key;
    AxisSpot s0, s1, s2;
    if constexpr (Tabled) {
      // 8-bit input: the key and the tables go by the sample bytes.
      const uint32_t b0 = ip[L.r], b1 = ip[L.g], b2 = ip[L.b];
      key = b0 | (b1 << 8) | (b2 << 16);
      if (key == 0xFFFFFF) {
        storeSample<Out16>(op, L.r, white0);
        storeSample<Out16>(op, L.g, white1);
        storeSample<Out16>(op, L.b, white2);
        i = whiteRunEnd(i);
        continue;
      }
      if (key == lastKey) {
        storeSample<Out16>(op, L.r, o0);
        storeSample<Out16>(op, L.g, o1);
        storeSample<Out16>(op, L.b, o2);
        continue;
      }
      s0 = spots->axis[0][b0];
      s1 = spots->axis[1][b1];
      s2 = spots->axis[2][b2];
    } else {
      const uint32_t x0 = readLevel<In16, Prec14>(ip, L.r);
      const uint32_t x1 = readLevel<In16, Prec14>(ip, L.g);
      const uint32_t x2 = readLevel<In16, Prec14>(ip, L.b);
      if ((x0 & x1 & x2) == kMax) {
        storeSample<Out16>(op, L.r, white0);
        storeSample<Out16>(op, L.g, white1);
        storeSample<Out16>(op, L.b, white2);
        i = whiteRunEnd(i);
        continue;
      }
      key = x0 | (uint64_t{x1} << 16) | (uint64_t{x2} << 32);
      if (key == lastKey) {
        storeSample<Out16>(op, L.r, o0);
        storeSample<Out16>(op, L.g, o1);
        storeSample<Out16>(op, L.b, o2);
        continue;
      }
      // 16-bit input has no tables to turn to and runs to the end.
      if constexpr (!In16) {
        if (--missBudget == 0) return i;
      }
      s0 = spotOf(0, x0);
      s1 = spotOf(1, x1);
      s2 = spotOf(2, x2);
    }
    lastKey = key;
    uint32_t r0, r1, r2;
    interpolate<Prec14>(lattice, s0, s1, s2, r0, r1, r2);
    o0 = toOutput<Prec14, Out16>(r0);
    o1 = toOutput<Prec14, Out16>(r1);
    o2 = toOutput<Prec14, Out16>(r2);
    storeSample<Out16>(op, L.r, o0);
    storeSample<Out16>(op, L.g, o1);
    storeSample<Out16>(op, L.b, o2);
  }
  return count;
}

// A run of 8-bit input locates its pixels directly until this many have
// needed the interpolation, then fills the per-level tables (3 x 256 spots,
// about the work of a hundred or two pixels) for the rest: pen colours,
// white rows and drawings of a few colours never pay for the tables, rows
// of many colours soon do.
constexpr uint32_t kDirectMisses = 128;

template <bool Prec14>
void fillSpotTables(const HbcCsc1* obj, SpotTables& spots) noexcept {
  const Csc1Tables t = csc1Tables(obj);
  const LatticeNodes lattice = latticeNodes<Prec14>(obj, t);
  for (int a = 0; a < 3; ++a)
    for (uint32_t b = 0; b < 256; ++b)
      spots.axis[a][b] =
          spotOfLevel<Prec14>(t, lattice.stride, a, Prec14 ? (b << 6) | (b >> 2) : b);
}

template <uint32_t Type, bool In16, bool Prec14, bool Out16>
void latticeRun(HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                uint8_t* out) noexcept {
  if constexpr (!In16) {
    const uint32_t stop =
        latticeFast<Type, In16, Prec14, Out16, false>(obj, in, mask, 0, count, out, nullptr, kDirectMisses);
    if (stop < count) {
      SpotTables spots;
      fillSpotTables<Prec14>(obj, spots);
      latticeFast<Type, In16, Prec14, Out16, true>(obj, in, mask, stop, count, out, &spots, 0);
    }
  } else {
    (void)latticeFast<Type, In16, Prec14, Out16, false>(obj, in, mask, 0, count, out, nullptr,
                                                        kDirectMisses);
  }
}

using LatticeRun = void (*)(HbcCsc1*, const uint8_t*, const uint8_t*, uint32_t, uint8_t*) noexcept;

// One fast run per pixel type and width combination that create produces:
// (in, precision, out) = (8,8,8), (8,14,8), (8,14,16), (16,14,16), (16,14,8).
template <uint32_t Type>
constexpr LatticeRun kFastRunsOfType[5] = {
    latticeRun<Type, false, false, false>, latticeRun<Type, false, true, false>,
    latticeRun<Type, false, true, true>,   latticeRun<Type, true, true, true>,
    latticeRun<Type, true, true, false>,
};
constexpr const LatticeRun* kFastRuns[HBC_PIXEL_TYPE_COUNT] = {
    kFastRunsOfType<0>, kFastRunsOfType<1>, kFastRunsOfType<2>, kFastRunsOfType<3>};

int widthCombination(uint32_t flags) noexcept {
  const bool in16 = (flags & HBC_IN16) != 0;
  const bool out16 = (flags & HBC_OUT16) != 0;
  const bool prec14 = (flags & HBC_PREC14) != 0;
  if (!prec14) return 0;
  if (in16) return out16 ? 3 : 4;
  return out16 ? 2 : 1;
}


// ---- Eight pixels at a time --------------------------------------------------------

[[nodiscard]] bool hasAvx2() noexcept {
#ifdef ZV_CSC1_AVX2
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
#else
  return false;
#endif
}

constinit ProcessorPath gRowPassLanes{hasAvx2};

#ifdef ZV_CSC1_AVX2

// Spots of the three axes by the row's input byte (the byte table folded
// in), each an 8-byte entry of the product (low word) and the offset (high
// word), so that four pixels load both with one gather of four entries: the
// lanes pay by the element gathered. Axis 0 is red, the third byte of a
// blue, green, red, x pixel.
struct ByteSpots {
  uint64_t spot[3][256];
};

// The top bit of an offset marks a byte the table makes 255 (offsets of
// lattices stay far below it).
constexpr uint32_t kFullLevel = 0x80000000u;

void fillByteSpots(const SpotTables& spots, const uint8_t* lut, ByteSpots& out) noexcept {
  for (int a = 0; a < 3; ++a)
    for (uint32_t b = 0; b < 256; ++b) {
      const AxisSpot s = spots.axis[a][lut[b]];
      const uint32_t offset = s.offset | (lut[b] == 0xFF ? kFullLevel : 0u);
      out.spot[a][b] = s.product | (uint64_t{offset} << 32);
    }
}

// Every value the lanes use in all eight lanes, written out once a row and
// loaded where used: built from values the compiler knows, each would cost
// two or three instructions for every group of eight pixels.
struct alignas(32) LaneWords {
  uint32_t byteMask[8], colourMask[8], fullLevel[8], fullStep[8];
  uint32_t stride[3][8], back[3][8], offD[8];  // back: offD less the stride
  uint32_t white[3][8];
  uint32_t diagonalLessOff[8], offDiagonal[8], mixMax[8];
  // Byte shuffles that take byte 2, 1 or 0 of each word to a word.
  uint8_t byteOf[3][32];
};

// Fills the words for a lattice of the given precision and an EightPre.
template <bool Prec14>
void fillLaneWords(LaneWords& w, const LatticeNodes& lattice, const uint32_t white[3], int32_t diagonal,
                   int32_t offDiagonal, int32_t mixMax) noexcept {
  for (int i = 0; i < 8; ++i) {
    w.byteMask[i] = 0xFF;
    w.colourMask[i] = 0xFFFFFF;
    w.fullLevel[i] = kFullLevel;
    w.fullStep[i] = Prec14 ? 1024 : 128;
    for (int a = 0; a < 3; ++a) {
      w.stride[a][i] = lattice.stride[a];
      w.back[a][i] = lattice.offD - lattice.stride[a];
      w.white[a][i] = white[a];
    }
    w.offD[i] = lattice.offD;
    w.diagonalLessOff[i] = static_cast<uint32_t>(diagonal) - static_cast<uint32_t>(offDiagonal);
    w.offDiagonal[i] = static_cast<uint32_t>(offDiagonal);
    w.mixMax[i] = static_cast<uint32_t>(mixMax);
  }
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 32; ++i) w.byteOf[a][i] = i % 4 == 0 ? static_cast<uint8_t>(i + 2 - a) : 0x80;
}

// The preprocessor's pixel function of at most one table step, for eight
// lattice results at a time: widening, mix, table, width change and
// narrowing as the pixel form does them, in 32-bit lanes.
struct EightPre {
  LaneWords words;
  uint32_t white[3] = {};  // the lattice's white output
  bool keyWhite = false;
  bool on = false;
  bool widenIn = false, mix = false, narrowOut = false;
  int32_t diagonal = 0, offDiagonal = 0, mixMax = 0;
  int shift = 0;
  const uint16_t* table[3] = {};  // null: no table step
  WidthChange width = WidthChange::None;
};

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i laneWord(const uint32_t (&w)[8]) noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
}
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i laneWord(const uint8_t (&w)[32]) noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(w));
}

// x 257 as (x << 8) + x.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i times257(__m256i x) noexcept {
  return _mm256_add_epi32(_mm256_slli_epi32(x, 8), x);
}

// Eight-byte entries of eight lanes, split into their low and high words in
// lane order. The lanes come in the order 0, 1, 4, 5, 2, 3, 6, 7 (a swap of
// the middle quarters, _mm256_permute4x64_epi64 with 0xD8): the gather of the
// first four puts pixels 0, 1 and 4, 5 in its halves, the other 2, 3 and
// 6, 7, and one shuffle within halves each takes the low words, one the high
// words, of pixels 0 to 3 and 4 to 7.
template <int Scale>
__attribute__((target("avx2"), always_inline)) inline void gatherPairs(const long long* base, __m256i at,
                                                                    __m256i& low, __m256i& high) noexcept {
  const __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(at), Scale));
  const __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(at, 1), Scale));
  low = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  high = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Eight pixels on their way through the lanes: the lanes of white, the
// corners' node offsets and weights, then the channels.
struct EightLanes {
  __m256i white;
  __m256i at[3];  // corners A, B, C (D lies offD past A)
  __m256i w[4];   // 14-bit nodes: the pairs of A, B and of C, D only
  __m256i v[3];
};

// The spots of the three axes, the path through the cell and its corners.
template <bool Prec14>
__attribute__((target("avx2"), always_inline)) inline void locateEight(const ByteSpots& spots,
                                                                    const LaneWords& words, const uint8_t* in,
                                                                    EightLanes& e) noexcept {
  constexpr int kFractionShift = Prec14 ? 12 : 9;
  const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  // Lanes in the order gatherPairs takes them.
  const __m256i pxOrder = _mm256_permute4x64_epi64(px, 0xD8);
  __m256i p0, p1, p2, o0, o1, o2;
  gatherPairs<8>(reinterpret_cast<const long long*>(spots.spot[0]),
                 _mm256_shuffle_epi8(pxOrder, laneWord(words.byteOf[0])), p0, o0);
  gatherPairs<8>(reinterpret_cast<const long long*>(spots.spot[1]),
                 _mm256_shuffle_epi8(pxOrder, laneWord(words.byteOf[1])), p1, o1);
  gatherPairs<8>(reinterpret_cast<const long long*>(spots.spot[2]),
                 _mm256_shuffle_epi8(pxOrder, laneWord(words.byteOf[2])), p2, o2);
  const __m256i full = laneWord(words.fullLevel);
  // Lanes of white (every byte 255 after the table): all ones.
  e.white =
      _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(o0, o1), _mm256_and_si256(o2, full)), full);
  const __m256i offset = _mm256_andnot_si256(full, _mm256_add_epi32(_mm256_add_epi32(o0, o1), o2));
  // The lanes serve objects whose levels all lie inside their cells, where
  // a product stays below (full step + 1) << fraction shift, far below
  // 2^31: the unsigned comparisons of interpolate are signed ones here.
  const __m256i s0 = laneWord(words.stride[0]), s1 = laneWord(words.stride[1]),
                s2 = laneWord(words.stride[2]);
  const __m256i up1 = _mm256_cmpgt_epi32(p1, p0);
  const __m256i max01 = _mm256_max_epi32(p0, p1);
  const __m256i first01 = _mm256_blendv_epi8(s0, s1, up1);
  const __m256i up2 = _mm256_cmpgt_epi32(p2, max01);
  const __m256i pMax = _mm256_max_epi32(p2, max01);
  const __m256i firstStep = _mm256_blendv_epi8(first01, s2, up2);
  // The step back from the far corner, as the far corner's offset less it.
  const __m256i d0 = laneWord(words.back[0]), d1 = laneWord(words.back[1]), d2 = laneWord(words.back[2]);
  const __m256i down1 = _mm256_cmpgt_epi32(p2, p1);
  const __m256i min21 = _mm256_min_epi32(p1, p2);
  const __m256i last21 = _mm256_blendv_epi8(d2, d1, down1);
  const __m256i down0 = _mm256_cmpgt_epi32(min21, p0);
  const __m256i pMin = _mm256_min_epi32(p0, min21);
  const __m256i backStep = _mm256_blendv_epi8(last21, d0, down0);
  const __m256i fa = _mm256_srli_epi32(pMax, kFractionShift);
  const __m256i fc = _mm256_srli_epi32(pMin, kFractionShift);
  const __m256i middle =
      _mm256_sub_epi32(_mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(p0, p1), p2), pMax), pMin);
  const __m256i fb = _mm256_srli_epi32(middle, kFractionShift);
  const __m256i wA = _mm256_sub_epi32(laneWord(words.fullStep), fa);
  const __m256i wB = _mm256_sub_epi32(fa, fb);
  const __m256i wC = _mm256_sub_epi32(fb, fc);
  const __m256i wD = fc;
  e.at[0] = offset;
  e.at[1] = _mm256_add_epi32(offset, firstStep);
  e.at[2] = _mm256_add_epi32(offset, backStep);
  if constexpr (Prec14) {
    // The weights of two corners in the halves of a word, as weighEight
    // multiplies them.
    e.w[0] = _mm256_or_si256(wA, _mm256_slli_epi32(wB, 16));
    e.w[1] = _mm256_or_si256(wC, _mm256_slli_epi32(wD, 16));
  } else {
    e.w[0] = wA;
    e.w[1] = wB;
    e.w[2] = wC;
    e.w[3] = wD;
  }
}

// The corners' nodes, weighted and summed: the lattice's output bytes.
template <bool Prec14>
__attribute__((target("avx2"), always_inline)) inline void weighEight(const LatticeNodes& lattice,
                                                                   const EightPre& pre,
                                                                   EightLanes& e) noexcept {
  constexpr int kResultShift = Prec14 ? 10 : 7;
  const __m256i at[4] = {e.at[0], e.at[1], e.at[2], _mm256_add_epi32(e.at[0], laneWord(pre.words.offD))};
  const __m256i(&w)[4] = e.w;
  __m256i(&v)[3] = e.v;
  __m256i sum[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  if constexpr (Prec14) {
    // Each node one 8-byte entry: channels 0 and 1 in its low word, 2 in
    // its high word. Two corners share each multiply, their values and
    // weights in the two halves of a word (values below 2^14, weights up to
    // the full step: the pair's sum is exact in the word).
    const long long* nodes = reinterpret_cast<const long long*>(lattice.nodes);
    __m256i low[4], high[4];
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
      gatherPairs<1>(nodes, _mm256_permute4x64_epi64(at[k], 0xD8), low[k], high[k]);
    #pragma GCC unroll 4
    for (int k = 0; k < 4; k += 2) {
      const __m256i pair = w[k / 2];
      const __m256i c0 = _mm256_blend_epi16(low[k], _mm256_slli_epi32(low[k + 1], 16), 0xAA);
      const __m256i c1 = _mm256_blend_epi16(_mm256_srli_epi32(low[k], 16), low[k + 1], 0xAA);
      const __m256i c2 = _mm256_blend_epi16(high[k], _mm256_slli_epi32(high[k + 1], 16), 0xAA);
      sum[0] = _mm256_add_epi32(sum[0], _mm256_madd_epi16(c0, pair));
      sum[1] = _mm256_add_epi32(sum[1], _mm256_madd_epi16(c1, pair));
      sum[2] = _mm256_add_epi32(sum[2], _mm256_madd_epi16(c2, pair));
    }
  } else {
    const int* nodes = reinterpret_cast<const int*>(lattice.nodes);
    const __m256i byteMask = laneWord(pre.words.byteMask);
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m256i node = _mm256_i32gather_epi32(nodes, at[k], 1);
      const __m256i c0 = _mm256_and_si256(node, byteMask);
      const __m256i c1 = _mm256_and_si256(_mm256_srli_epi32(node, 8), byteMask);
      const __m256i c2 = _mm256_and_si256(_mm256_srli_epi32(node, 16), byteMask);
      sum[0] = _mm256_add_epi32(sum[0], _mm256_mullo_epi32(c0, w[k]));
      sum[1] = _mm256_add_epi32(sum[1], _mm256_mullo_epi32(c1, w[k]));
      sum[2] = _mm256_add_epi32(sum[2], _mm256_mullo_epi32(c2, w[k]));
    }
  }
  // Node values of the output width and weights summing to the full step:
  // each sum is below the full step << 8 (8-bit nodes) or << 14, so the
  // result shifted to a byte needs no mask.
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) v[k] = _mm256_srli_epi32(sum[k], Prec14 ? kResultShift + 6 : kResultShift);
  if (!_mm256_testz_si256(e.white, e.white)) {
    #pragma GCC unroll 4
    for (int k = 0; k < 3; ++k)
      v[k] = _mm256_blendv_epi8(v[k], laneWord(pre.words.white[k]), e.white);
  }
}

// The pixel function and the white key (of the pixels `in`), then the 24
// bytes of red, green, blue.
__attribute__((target("avx2"), always_inline)) inline void finishEight(const EightPre& pre, EightLanes& e,
                                                                    const uint8_t* in, uint8_t* out) noexcept {
  const LaneWords& words = pre.words;
  const __m256i byteMask = laneWord(words.byteMask);
  __m256i(&v)[3] = e.v;
  if (pre.on) {
    if (pre.widenIn) {
      #pragma GCC unroll 4
      for (__m256i& x : v) x = times257(x);
    }
    if (pre.mix) {
      const __m256i dLessO = laneWord(words.diagonalLessOff), o = laneWord(words.offDiagonal);
      const __m128i shift = _mm_cvtsi32_si128(pre.shift);
      const __m256i top = laneWord(words.mixMax), zero = _mm256_setzero_si256();
      const __m256i od = _mm256_mullo_epi32(o, _mm256_add_epi32(_mm256_add_epi32(v[0], v[1]), v[2]));
      __m256i mixed[3];
      #pragma GCC unroll 4
      for (int k = 0; k < 3; ++k) {
        // d x + o (others) = (d - o) x + o (all three), the same integer.
        const __m256i sumK = _mm256_add_epi32(od, _mm256_mullo_epi32(dLessO, v[k]));
        mixed[k] = _mm256_min_epi32(_mm256_max_epi32(_mm256_sra_epi32(sumK, shift), zero), top);
      }
      #pragma GCC unroll 4
      for (int k = 0; k < 3; ++k) v[k] = mixed[k];
    }
    if (pre.table[0] != nullptr) {
      // Each entry read as the upper half of the word that ends with it,
      // which starts inside the object before the table (its head or the
      // table before), never past the table's end.
      #pragma GCC unroll 4
      for (int k = 0; k < 3; ++k) {
        const int* base = reinterpret_cast<const int*>(reinterpret_cast<const uint8_t*>(pre.table[k]) - 2);
        v[k] = _mm256_srli_epi32(_mm256_i32gather_epi32(base, v[k], 2), 16);
      }
    }
    #pragma GCC unroll 4
    for (__m256i& x : v) {
      if (pre.width == WidthChange::Widen) {
        x = times257(x);
      } else if (pre.width == WidthChange::Narrow) {
        x = _mm256_srli_epi32(x, 8);
      }
      if (pre.narrowOut) x = _mm256_srli_epi32(x, 8);
      x = _mm256_and_si256(x, byteMask);
    }
  }
  if (pre.keyWhite) {
    // The key stays the key, and no other pixel becomes it.
    const __m256i ff = byteMask;
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i colour = laneWord(words.colourMask);
    const __m256i key = _mm256_cmpeq_epi32(_mm256_and_si256(px, colour), colour);
    const __m256i allFull =
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(v[0], v[1]), v[2]), ff);
    v[2] = _mm256_blendv_epi8(v[2], _mm256_set1_epi32(0xFE), allFull);
    #pragma GCC unroll 4
    for (__m256i& x : v) x = _mm256_blendv_epi8(x, ff, key);
  }
  // Red, green, blue bytes of each pixel, then four pixels' twelve bytes
  // together in each half.
  const __m256i rgb = _mm256_or_si256(
      v[0], _mm256_or_si256(_mm256_slli_epi32(v[1], 8), _mm256_slli_epi32(v[2], 16)));
  const __m256i packed = _mm256_shuffle_epi8(
      rgb, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                            8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  // The two halves' twelve bytes next to each other, stored as 16 and 8.
  const __m256i joined = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(joined));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(joined, 1));
}

// The row pass of eight blue, green, red, x pixels, stored as 24 bytes of
// red, green, blue: the byte table and the lattice of interpolate (the same
// path choices by the comparisons with the same ties, fractions and four
// weights, each corner's channels weighted in a 32-bit lane, which holds
// the sum exactly as the scalar form's lanes do), white for white, the
// pixel function and the white key.
template <bool Prec14>
__attribute__((target("avx2"))) void interpolateEight(const LatticeNodes& lattice, const ByteSpots& spots,
                                                      const EightPre& pre, const uint8_t* in,
                                                      uint8_t* out) noexcept {
  EightLanes e;
  locateEight<Prec14>(spots, pre.words, in, e);
  weighEight<Prec14>(lattice, pre, e);
  finishEight(pre, e, in, out);
}

// Groups of eight pixels (two to four) side by side, each step for every
// group before the next, so that one group's loads go on while another
// waits for its own.
template <bool Prec14, int Groups>
__attribute__((target("avx2"))) void interpolateGroups(const LatticeNodes& lattice, const ByteSpots& spots,
                                                       const EightPre& pre, const uint8_t* in,
                                                       uint8_t* out) noexcept {
  EightLanes e[Groups];
  #pragma GCC unroll 4
  for (int g = 0; g < Groups; ++g) locateEight<Prec14>(spots, pre.words, in + 32 * g, e[g]);
  #pragma GCC unroll 4
  for (int g = 0; g < Groups; ++g) weighEight<Prec14>(lattice, pre, e[g]);
  #pragma GCC unroll 4
  for (int g = 0; g < Groups; ++g) finishEight(pre, e[g], in + 32 * g, out + 24 * g);
}

// The row pass looks ahead once, at this many misses, for a row of new
// colours that the lanes would take whole (misses count from the row's
// start, so the pixel before is there).
constexpr uint32_t kEarlyLook = 8;

// How many of the pixels from `in` on (32 at most, in groups of eight, as
// far as `available` reaches) lie in groups where at most two pixels repeat
// the one before in the three colour bytes: the lanes compute a repeat as
// dearly as a new colour, which costs less than leaving the lanes for it.
// The pixel before `in` must exist.
__attribute__((target("avx2"))) uint32_t newPixelGroups(const uint8_t* in, uint32_t available) noexcept {
  const __m256i colour = _mm256_set1_epi32(0xFFFFFF);
  uint32_t n = 0;
  while (n < 32 && available - n >= 8) {
    const uint8_t* q = in + size_t{n} * 4;
    const __m256i here = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), colour);
    const __m256i before = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 4)), colour);
    const auto repeats = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(here, before))));
    const unsigned beyondFirst = repeats & (repeats - 1);
    if ((beyondFirst & (beyondFirst - 1)) != 0) break;
    n += 8;
  }
  return n;
}
#endif

// ---- Row pass -------------------------------------------------------------------

// One pass over a row of blue, green, red, x pixels: each byte through the
// table, the lattice at the object's precision with 8-bit samples, the
// preprocessor's pixel function and the white key, stored as red, green,
// blue. A pixel equal to the one before repeats its output. Steps is the
// preprocessor's table count when it is 0 or 1 (-1: any), so that the
// common shapes keep the pixel in registers.
template <bool Prec14, bool Pre, int Steps>
void rowPass(const HbcCsc1* obj, const Csc1RowPass& pass, const Pipeline& pipeline,
             BufferAdapt adapt, const uint8_t* in, uint32_t count, uint8_t* out) noexcept {
  constexpr uint32_t kFlags = Prec14 ? HBC_PREC14 : 0u;

  const Csc1Tables t = csc1Tables(obj);
  const LatticeNodes lattice = latticeNodes<Prec14>(obj, t);
  const uint32_t* stride = lattice.stride;
  const uint32_t white[3] = {whiteOf(obj, 0, kFlags), whiteOf(obj, 1, kFlags), whiteOf(obj, 2, kFlags)};
  const Pipeline pl = pipeline;  // local: stores through the output could alias it
  const uint8_t* lut = pass.lut;
  const bool keyWhite = pass.keyWhite;

  // The spots of a level: looked up directly until a row has needed the
  // interpolation kDirectMisses times, then from tables of every level.
  auto spotOf = [&](int a, uint32_t b) __attribute__((always_inline)) {
    return spotOfLevel<Prec14>(t, stride, a, Prec14 ? (b << 6) | (b >> 2) : b);
  };
  SpotTables spots;
  bool tabled = false;
  uint32_t misses = 0;
#ifdef ZV_CSC1_AVX2
  // Rows of many colours, once tabled: pixel functions of at most one table
  // run whole in lanes, eight pixels from the first that is no repeat; with
  // longer pixel functions the lanes give the lattice of eight pixels, and
  // the pixels of the block that repeat their neighbour or are white simply
  // leave their lane unused.
  constexpr bool kWhole = !Pre || Steps >= 0;
  const bool eight = gRowPassLanes.wide();
  bool lanesRan = false;
  EightPre eightPre;
  for (int k = 0; k < 3; ++k) eightPre.white[k] = white[k];
  if constexpr (kWhole) {
    eightPre.keyWhite = keyWhite;
    if constexpr (Pre) {
      eightPre.on = true;
      eightPre.widenIn = adapt.widen;
      eightPre.narrowOut = adapt.narrow;
      eightPre.mix = pl.mix;
      eightPre.diagonal = pl.coeff.diagonal;
      eightPre.offDiagonal = pl.coeff.offDiagonal;
      eightPre.mixMax = pl.mixMax;
      eightPre.shift = pl.shift;
      if constexpr (Steps == 1)
        for (int k = 0; k < 3; ++k) eightPre.table[k] = pl.t[0][k];
      eightPre.width = pl.width;
    }
  }
  ByteSpots byteSpots;
  constexpr uint32_t kScalarAfterFewColours = 64;
  uint32_t scalarUntil = 0;
  uint8_t block[24];
  uint32_t blockStart = ~uint32_t{0};
#endif

  uint32_t lastKey = ~uint32_t{0};  // no first pixel matches
  uint8_t last[3] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* ip = in + size_t{i} * 4;
    uint8_t* op = out + size_t{i} * 3;
    const uint32_t key = ip[0] | (uint32_t{ip[1]} << 8) | (uint32_t{ip[2]} << 16);
    if (key == lastKey) {
      op[0] = last[0];
      op[1] = last[1];
      op[2] = last[2];
      // A run of one colour (paper, the lines of drawings) goes on four
      // pixels at a time while the next four equal this one.
      constexpr uint64_t kColourBytes = 0x00FFFFFF00FFFFFFull;
      const uint64_t pattern = key | (uint64_t{key} << 32);
      uint8_t quad[12];
      bool quadReady = false;
      while (count - i > 4) {
        uint64_t head, tail;
        std::memcpy(&head, ip + 4, 8);
        std::memcpy(&tail, ip + 12, 8);
        if ((head & kColourBytes) != pattern || (tail & kColourBytes) != pattern) break;
        if (!quadReady) {
          for (int k = 0; k < 4; ++k) std::memcpy(quad + 3 * k, last, 3);
          quadReady = true;
        }
        std::memcpy(op + 3, quad, 12);
        i += 4;
        ip += 16;
        op += 12;
      }
      continue;
    }
#ifdef ZV_CSC1_AVX2
    if constexpr (kWhole) {
      if (eight && tabled && i >= scalarUntil) {
        // Pixels nearly all unlike the one before (noise, grainy pictures)
        // go through the lanes as they lie, up to 32 at a time.
        const uint32_t inLanes = i > 0 ? newPixelGroups(ip, count - i) : 0;
        lanesRan = true;
        if (inLanes != 0) {
          switch (inLanes / 8) {
            case 4:
              interpolateGroups<Prec14, 4>(lattice, byteSpots, eightPre, ip, op);
              break;
            case 3:
              interpolateGroups<Prec14, 3>(lattice, byteSpots, eightPre, ip, op);
              break;
            case 2:
              interpolateGroups<Prec14, 2>(lattice, byteSpots, eightPre, ip, op);
              break;
            default:
              interpolateEight<Prec14>(lattice, byteSpots, eightPre, ip, op);
              break;
          }
          i += inLanes - 1;
          const uint8_t* q = in + size_t{i} * 4;
          lastKey = q[0] | (uint32_t{q[1]} << 8) | (uint32_t{q[2]} << 16);
          std::memcpy(last, out + size_t{i} * 3, 3);
          continue;
        }
        // The next eight colours, each the start of a stretch of equal
        // pixels (scaled pictures repeat each pixel): eight pixels in a row
        // go straight through the lanes, others are gathered first and
        // their results spread over their stretches.
        uint8_t gathered[32];
        uint32_t start[9];
        // A stretch of four ends the gathering: the rest of it goes on
        // through the runs of one colour above, four pixels at a time.
        uint32_t colours = 0, j = i, prev = lastKey, stretch = 0;
        while (j < count && colours < 8) {
          const uint8_t* q = in + size_t{j} * 4;
          const uint32_t k = q[0] | (uint32_t{q[1]} << 8) | (uint32_t{q[2]} << 16);
          ++j;
          if (k == prev) {
            if (++stretch == 4) break;
            continue;
          }
          std::memcpy(gathered + 4 * colours, q, 4);
          start[colours++] = j - 1;
          prev = k;
          stretch = 1;
        }
        start[colours] = j;
        // Few colours between long stretches (lines on paper) cost the
        // lanes more than the pixel form: the next pixels go by pixel.
        if (colours < 4) scalarUntil = j + kScalarAfterFewColours;
        if (colours == 8 && j - i == 8) {
          interpolateEight<Prec14>(lattice, byteSpots, eightPre, ip, op);
        } else {
          // Lanes past the row's end repeat its first colour.
          for (uint32_t c = colours; c < 8; ++c) std::memcpy(gathered + 4 * c, gathered, 4);
          uint8_t results[24];
          interpolateEight<Prec14>(lattice, byteSpots, eightPre, gathered, results);
          for (uint32_t c = 0; c < colours; ++c)
            for (uint32_t p = start[c]; p < start[c + 1]; ++p)
              std::memcpy(out + size_t{p} * 3, results + 3 * c, 3);
        }
        i = j - 1;
        lastKey = prev;
        std::memcpy(last, out + size_t{i} * 3, 3);
        continue;
      }
    }
#endif
    lastKey = key;
    const uint32_t b0 = lut[ip[2]], b1 = lut[ip[1]], b2 = lut[ip[0]];
    uint32_t px[3];
    if ((b0 & b1 & b2) == 0xFF) {
      px[0] = white[0];
      px[1] = white[1];
      px[2] = white[2];
    } else {
      bool done = false;
#ifdef ZV_CSC1_AVX2
      if (!kWhole && eight && tabled) {
        if ((i < blockStart || i - blockStart >= 8) && count - i >= 8) {
          interpolateEight<Prec14>(lattice, byteSpots, eightPre, ip, block);
          blockStart = i;
          lanesRan = true;
        }
        if (i >= blockStart && i - blockStart < 8) {
          const uint8_t* lane = block + 3 * (i - blockStart);
          px[0] = lane[0];
          px[1] = lane[1];
          px[2] = lane[2];
          done = true;
        }
      }
#endif
      if (!done) {
        AxisSpot s0, s1, s2;
        if (tabled) {
          s0 = spots.axis[0][b0];
          s1 = spots.axis[1][b1];
          s2 = spots.axis[2][b2];
        } else {
          s0 = spotOf(0, b0);
          s1 = spotOf(1, b1);
          s2 = spotOf(2, b2);
          bool table = ++misses == kDirectMisses;
#ifdef ZV_CSC1_AVX2
          // A row that goes on in new colours (noise, pictures) turns to
          // the tables and the lanes at once.
          if constexpr (kWhole)
            table = table || (misses == kEarlyLook && eight && newPixelGroups(ip, count - i) == 32);
#endif
          if (table) {
            fillSpotTables<Prec14>(obj, spots);
#ifdef ZV_CSC1_AVX2
            if (eight) {
              fillByteSpots(spots, lut, byteSpots);
              fillLaneWords<Prec14>(eightPre.words, lattice, eightPre.white, eightPre.diagonal,
                                    eightPre.offDiagonal, eightPre.mixMax);
            }
#endif
            tabled = true;
          }
        }
        uint32_t r0, r1, r2;
        interpolate<Prec14>(lattice, s0, s1, s2, r0, r1, r2);
        px[0] = toOutput<Prec14, false>(r0);
        px[1] = toOutput<Prec14, false>(r1);
        px[2] = toOutput<Prec14, false>(r2);
      }
    }
    if constexpr (Pre) {
      if constexpr (Steps < 0) {
        computePixel(pl, adapt, px);
      } else {
        if (adapt.widen) {
          px[0] *= 257;
          px[1] *= 257;
          px[2] *= 257;
        }
        if (pl.mix) applyMix(pl.coeff, pl.shift, pl.mixMax, px[0], px[1], px[2]);
        if constexpr (Steps == 1) {
          px[0] = pl.t[0][0][px[0]];
          px[1] = pl.t[0][1][px[1]];
          px[2] = pl.t[0][2][px[2]];
        }
        if (pl.width == WidthChange::Widen) {
          px[0] *= 257;
          px[1] *= 257;
          px[2] *= 257;
        } else if (pl.width == WidthChange::Narrow) {
          px[0] >>= 8;
          px[1] >>= 8;
          px[2] >>= 8;
        }
        if (adapt.narrow) {
          px[0] >>= 8;
          px[1] >>= 8;
          px[2] >>= 8;
        }
      }
    }
    last[0] = static_cast<uint8_t>(px[0]);
    last[1] = static_cast<uint8_t>(px[1]);
    last[2] = static_cast<uint8_t>(px[2]);
    if (keyWhite) {
      // The key stays the key, and no other pixel becomes it.
      if (key == 0xFFFFFF) {
        last[0] = last[1] = last[2] = 0xFF;
      } else if ((last[0] & last[1] & last[2]) == 0xFF) {
        last[2] = 0xFE;
      }
    }
    op[0] = last[0];
    op[1] = last[1];
    op[2] = last[2];
  }
#ifdef ZV_CSC1_AVX2
  if (eight) {
    if (lanesRan) gRowPassLanes.noteWide();
    return;
  }
#endif
  gRowPassLanes.notePlain();
}

using RowPassFn = void (*)(const HbcCsc1*, const Csc1RowPass&, const Pipeline&, BufferAdapt,
                           const uint8_t*, uint32_t, uint8_t*) noexcept;

template <bool Prec14>
RowPassFn rowPassFor(bool pre, int steps) noexcept {
  if (!pre) return rowPass<Prec14, false, 0>;
  if (steps == 0) return rowPass<Prec14, true, 0>;
  if (steps == 1) return rowPass<Prec14, true, 1>;
  return rowPass<Prec14, true, -1>;
}

void runFast(HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count, uint8_t* out,
             uint32_t flags) noexcept;
void runReference(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                  uint8_t* out, uint32_t flags) noexcept;
void runGray(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
             uint8_t* out, uint32_t flags) noexcept;
void runThrough(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                uint8_t* out, uint32_t flags) noexcept;
void runBlack(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
              uint8_t* out, uint32_t flags) noexcept;

void runFast(HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count, uint8_t* out,
             uint32_t flags) noexcept {
  if (!isValidPixelType(obj->pixelType)) return;
  if (obj->inRange == 0) {
    runReference(obj, in, mask, count, out, flags);
    return;
  }
  kFastRuns[obj->pixelType][widthCombination(flags)](obj, in, mask, count, out);
}

// ---- Reference lattice run -------------------------------------------------

void runReference(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                  uint8_t* out, uint32_t flags) noexcept {
  if (!isValidPixelType(obj->pixelType)) return;
  const RunShape s = runShape(obj, kPixelLayouts[obj->pixelType].samples, flags);
  const Csc1Tables t = csc1Tables(obj);
  const uint32_t max = s.prec14 ? 16383 : 255;
  const unsigned fractionShift = s.prec14 ? 12 : 9;
  const unsigned resultShift = s.prec14 ? 10 : 7;
  const uint32_t n = obj->n;
  const uint8_t pos[3] = {s.layout.r, s.layout.g, s.layout.b};
  auto nodeIndex = [n](uint32_t i0, uint32_t i1, uint32_t i2) {
    return (size_t{i0} * n + i1) * n + i2;
  };

  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* ip = in + size_t{i} * s.inPixel;
    uint8_t* op = out + size_t{i} * s.outPixel;
    uint32_t x[3];
    for (int a = 0; a < 3; ++a) x[a] = readLevel(ip, pos[a], s.in16, s.prec14);
    if (isMasked(mask, i)) {
      for (int k = 0; k < 3; ++k) storeRaw(op, pos[k], 0, s.out16);
      continue;
    }
    if (x[0] == max && x[1] == max && x[2] == max) {
      for (int k = 0; k < 3; ++k) storeRaw(op, pos[k], whiteOf(obj, k, flags), s.out16);
      continue;
    }
    uint32_t c[3], u[3], p[3];
    uint16_t f[3];
    for (int a = 0; a < 3; ++a) {
      c[a] = t.index(a)[x[a]];
      u[a] = (c[a] + 1) & 0xFF;
      p[a] = (x[a] - t.axis(a, c[a])) * static_cast<uint32_t>(t.step(a)[c[a]]);
      f[a] = static_cast<uint16_t>(p[a] >> fractionShift);
    }
    // B and C by case; K0, K1, K2 name which difference each fraction takes.
    size_t b = 0, cc = 0;
    enum Diff { BA, CB, DC };
    Diff k0 = BA, k1 = CB, k2 = DC;
    if (p[0] >= p[1] && p[1] >= p[2]) {
      b = nodeIndex(u[0], c[1], c[2]);
      cc = nodeIndex(u[0], u[1], c[2]);
      k0 = BA, k1 = CB, k2 = DC;
    } else if (p[0] >= p[1] && p[0] >= p[2]) {
      b = nodeIndex(u[0], c[1], c[2]);
      cc = nodeIndex(u[0], c[1], u[2]);
      k0 = BA, k1 = DC, k2 = CB;
    } else if (p[0] >= p[1]) {
      b = nodeIndex(c[0], c[1], u[2]);
      cc = nodeIndex(u[0], c[1], u[2]);
      k0 = CB, k1 = DC, k2 = BA;
    } else if (p[0] >= p[2]) {
      b = nodeIndex(c[0], u[1], c[2]);
      cc = nodeIndex(u[0], u[1], c[2]);
      k0 = CB, k1 = BA, k2 = DC;
    } else if (p[1] >= p[2]) {
      b = nodeIndex(c[0], u[1], c[2]);
      cc = nodeIndex(c[0], u[1], u[2]);
      k0 = DC, k1 = BA, k2 = CB;
    } else {
      b = nodeIndex(c[0], c[1], u[2]);
      cc = nodeIndex(c[0], u[1], u[2]);
      k0 = DC, k1 = CB, k2 = BA;
    }
    const size_t a0 = nodeIndex(c[0], c[1], c[2]);
    const size_t d = nodeIndex(u[0], u[1], u[2]);
    for (int k = 0; k < 3; ++k) {
      const int32_t A = static_cast<int32_t>(t.node(a0, k));
      const int32_t B = static_cast<int32_t>(t.node(b, k));
      const int32_t C = static_cast<int32_t>(t.node(cc, k));
      const int32_t D = static_cast<int32_t>(t.node(d, k));
      const int16_t diff[3] = {static_cast<int16_t>(B - A), static_cast<int16_t>(C - B),
                               static_cast<int16_t>(D - C)};
      // Signed 32-bit products and sum, wrapping as the machine does.
      const uint32_t sum = static_cast<uint32_t>(int64_t{diff[k0]} * f[0]) +
                           static_cast<uint32_t>(int64_t{diff[k1]} * f[1]) +
                           static_cast<uint32_t>(int64_t{diff[k2]} * f[2]);
      const int32_t delta = static_cast<int32_t>(sum) >> resultShift;
      const uint32_t r = static_cast<uint16_t>(A + delta);
      storeRaw(op, pos[k], toOutput(r, s.prec14, s.out16), s.out16);
    }
  }
}

// ---- Typed runs ------------------------------------------------------------

void runGray(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
             uint8_t* out, uint32_t flags) noexcept {
  if (!isValidPixelType(obj->pixelType)) return;
  const RunShape s = runShape(obj, 1, flags);
  const bool invert = (obj->flags & HBC_INVERT) != 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* ip = in + size_t{i} * s.inPixel;
    uint8_t* op = out + size_t{i} * s.outPixel;
    if (isMasked(mask, i)) {
      storeRaw(op, 0, 0, s.out16);
      continue;
    }
    const uint32_t x0 = readLevel(ip, s.layout.r, s.in16, s.prec14);
    const uint32_t x1 = readLevel(ip, s.layout.g, s.in16, s.prec14);
    const uint32_t x2 = readLevel(ip, s.layout.b, s.in16, s.prec14);
    uint32_t g = 0;
    if (s.prec14) {
      g = ((x0 + 2 * x1) * 19661 + 6553 * x2) >> 16;
      if (invert) g = 16383 - g;
    } else {
      g = (307 * x0 + 615 * x1 + 102 * x2) >> 10;
      if (invert) g = 255 - g;
    }
    storeRaw(op, 0, toOutput(g, s.prec14, s.out16), s.out16);
  }
}

void runThrough(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                uint8_t* out, uint32_t flags) noexcept {
  if (!isValidPixelType(obj->pixelType)) return;
  const RunShape s = runShape(obj, kPixelLayouts[obj->pixelType].samples, flags);
  const uint8_t pos[3] = {s.layout.r, s.layout.g, s.layout.b};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* ip = in + size_t{i} * s.inPixel;
    uint8_t* op = out + size_t{i} * s.outPixel;
    const bool masked = isMasked(mask, i);
    for (int k = 0; k < 3; ++k) {
      const uint32_t x = masked ? 0 : readLevel(ip, pos[k], s.in16, s.prec14);
      storeRaw(op, pos[k], toOutput(x, s.prec14, s.out16), s.out16);
    }
  }
}

void runBlack(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
              uint8_t* out, uint32_t flags) noexcept {
  if (!isValidPixelType(obj->pixelType)) return;
  const RunShape s = runShape(obj, 1, flags);
  const bool invert = (obj->flags & HBC_INVERT) != 0;
  const uint32_t max = s.prec14 ? 16383 : 255;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* ip = in + size_t{i} * s.inPixel;
    uint8_t* op = out + size_t{i} * s.outPixel;
    if (isMasked(mask, i)) {
      storeRaw(op, 0, 0, s.out16);
      continue;
    }
    const bool white = readLevel(ip, s.layout.r, s.in16, s.prec14) == max &&
                       readLevel(ip, s.layout.g, s.in16, s.prec14) == max &&
                       readLevel(ip, s.layout.b, s.in16, s.prec14) == max;
    const uint32_t v = white != invert ? max : 0;
    storeRaw(op, 0, toOutput(v, s.prec14, s.out16), s.out16);
  }
}

void runWith(HbcCsc1* object, const uint8_t* in, const uint8_t* mask, uint32_t count,
             uint8_t* out, uint32_t flags) noexcept {
  switch (object->run) {
    case Csc1Run::Lattice:
      runFast(object, in, mask, count, out, flags);
      break;
    case Csc1Run::Gray:
      runGray(object, in, mask, count, out, flags);
      break;
    case Csc1Run::Through:
      runThrough(object, in, mask, count, out, flags);
      break;
    case Csc1Run::Black:
      runBlack(object, in, mask, count, out, flags);
      break;
    case Csc1Run::None:
      break;
  }
}

}  // namespace

void hbc_csc1_run_fast(HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                       uint8_t* out) noexcept {
  runFast(obj, in, mask, count, out, obj->flags);
}
void hbc_csc1_run_reference(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask,
                            uint32_t count, uint8_t* out) noexcept {
  runReference(obj, in, mask, count, out, obj->flags);
}
void hbc_csc1_run_gray(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                       uint8_t* out) noexcept {
  runGray(obj, in, mask, count, out, obj->flags);
}
void hbc_csc1_run_through(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask,
                          uint32_t count, uint8_t* out) noexcept {
  runThrough(obj, in, mask, count, out, obj->flags);
}
void hbc_csc1_run_black(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask,
                        uint32_t count, uint8_t* out) noexcept {
  runBlack(obj, in, mask, count, out, obj->flags);
}

ProcessorPath& csc1RowPassPath() noexcept { return gRowPassLanes; }

bool hbc_csc1_row_pass(const HbcCsc1* obj, const Csc1RowPass& pass, const uint8_t* in,
                       uint32_t count, uint8_t* out) noexcept {
  if (obj == nullptr || pass.lut == nullptr || obj->run != Csc1Run::Lattice || obj->inRange == 0 ||
      obj->pixelType != HBC_PIXEL_RGB || obj->channels != 3)
    return false;
  Pipeline pipeline;
  BufferAdapt adapt{false, false};
  if (pass.preproc3 != nullptr && !preproc3Pixel8(pass.preproc3, pipeline, adapt)) return false;
  if (count == 0 || in == nullptr || out == nullptr) return true;
  const bool pre = pass.preproc3 != nullptr;
  const RowPassFn fn = (obj->flags & HBC_PREC14) != 0 ? rowPassFor<true>(pre, pipeline.steps)
                                                      : rowPassFor<false>(pre, pipeline.steps);
  fn(obj, pass, pipeline, adapt, in, count, out);
  return true;
}

}  // namespace zv::colour

int hbc2_xform_csc1(HbcCsc1* object, const void* input, const uint8_t* mask, uint32_t count,
                    void* output) {
  if (object == nullptr || count == 0 || input == nullptr || output == nullptr) return 1;
  zv::colour::runWith(object, static_cast<const uint8_t*>(input), mask, count,
                      static_cast<uint8_t*>(output), object->flags);
  return 1;
}

int hbc2_xform_csc1_8bit(HbcCsc1* object, const uint8_t* input, const uint8_t* mask,
                         uint32_t count, uint8_t* output) {
  using namespace zv::colour;
  if (object == nullptr || count == 0 || input == nullptr || output == nullptr) return 1;
  runWith(object, input, mask, count, output, eightBitFlags(object->flags));
  return 1;
}
