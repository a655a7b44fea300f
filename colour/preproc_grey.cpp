// Grey preprocessor: object build and pixel runs.
//
// Block layout: a 240-byte head, then the present tables one after another
// from the first 8-byte boundary at or after 240 bytes, in the order power
// (brightness), S-curve (contrast), highlight, shadow, user curve, tone red,
// tone green, tone blue. Each table has L entries (1024, or 16384 with
// HBC_PREC14) mapping 0..L-1 to 0..L-1.
#include <array>
#include <cstring>
#include <new>

#include "zv/colour/curve_builder.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/preproc_inspect.h"

namespace zv::colour {
namespace {

constexpr uint32_t kMagic = 0x79657267;  // marks a finished build
// Tables start at roundUpTo(240, 8), which is 240. The static_assert below keeps Head inside this
// space, so a table offset is never 0 and 0 can mark "absent".
constexpr size_t kHeadSize = 240;
constexpr int kTableCount = 8;
// The order is both the table order in the block and the order toneOf chains them, from kPower
// through kUser. The three tone indices must stay consecutive, because toneOf reaches green and
// blue as kToneR + c.
enum TableIndex : int { kPower, kSCurve, kHighlight, kShadow, kUser, kToneR, kToneG, kToneB };

struct TableRef {
  uint32_t offset;  // from the block start; 0 when absent
  uint32_t entries;
  uint32_t levels;
};

struct alignas(8) Head {
  uint32_t magic;
  uint32_t flags;
  // Each entry is the adjustmentByte of the matching argument. Entries 0 and 1 decide whether the
  // tone tables exist, and entries 3 to 6 decide whether the contrast, brightness, highlight and
  // shadow tables exist.
  int8_t args[7];  // warmth, tint, third, contrast, brightness, highlight, shadow
  uint8_t channels;
  uint32_t type;
  TableRef tables[kTableCount];
  // Indexes kPixelLayouts and the first dimension of kRuns; run masks it with & 3 before use.
  uint8_t layout;  // input (and three-sample output) layout 0..3
  // cacheValid, lastGrey and lastOut carry the run cache from one transform call to the next. A
  // one-channel run caches chain levels, while a toned three-channel run caches tone levels, so
  // applyType clears cacheValid when the channel count can change.
  uint8_t cacheValid;
  uint8_t reserved[2];
  uint32_t lastGrey;
  uint32_t lastOut[3];  // levels: grey result (one channel) or red, green, blue
  // Adds up every pixel that missed the cache in fast runs; a uint32_t, so it wraps on overflow.
  uint32_t chainRuns;
};
static_assert(sizeof(Head) <= kHeadSize);

[[nodiscard]] bool aligned(const void* p) noexcept {
  return reinterpret_cast<uintptr_t>(p) % alignof(Head) == 0;
}

// Returns nullptr for a null, misaligned or unfinished block, and every public entry point checks
// this before touching anything else. The magic is written only at the very end of a successful
// build, so a failed or half-built block is refused.
[[nodiscard]] Head* headOf(void* object) noexcept {
  if (object == nullptr || !aligned(object)) return nullptr;
  Head* h = std::launder(static_cast<Head*>(object));
  return h->magic == kMagic ? h : nullptr;
}
[[nodiscard]] const Head* headOf(const void* object) noexcept {
  return headOf(const_cast<void*>(object));
}

// Chooses the layout and the channel count of a pixel type.
void applyType(Head& h, uint32_t type) noexcept {
  h.type = type;
  if (type <= 3) {
    h.layout = static_cast<uint8_t>(type);
    h.channels = 3;
  } else if (type >= 10 && type <= 13) {
    h.layout = static_cast<uint8_t>(type - 10);
    h.channels = 1;
  } else {
    h.layout = 0;
    h.channels = 3;
  }
  h.cacheValid = 0;
}

// ---- Runs --------------------------------------------------------------------

struct Tone {
  // Holds the present tables among kPower..kUser in block order, with steps counting them (0 to
  // 5).
  const uint16_t* chain[5]{};
  int steps = 0;
  const uint16_t* tone[3]{};
  bool toned = false;
  bool prec14 = false;
  bool invert = false;
  bool widen = false;  // 8-bit buffer, object built for 16-bit input
  // Level to sample: 8-bit v >> downShift8; 16-bit (v << upShift) |
  // (v >> downShift16), so that the top level gives 65535.
  uint8_t downShift8 = 2, upShift = 6, downShift16 = 4;
};

// base must be the block start, since every table offset is counted from it. The red tone offset
// alone decides `toned`, which is sound because create always adds all three tone tables together.
Tone toneOf(const Head& h, const uint8_t* base, bool eightBitBuffers) noexcept {
  Tone t;
  for (int i = kPower; i <= kUser; ++i) {
    if (h.tables[i].offset != 0) {
      t.chain[t.steps++] = reinterpret_cast<const uint16_t*>(base + h.tables[i].offset);
    }
  }
  if (h.tables[kToneR].offset != 0) {
    t.toned = true;
    for (int c = 0; c < 3; ++c) {
      t.tone[c] = reinterpret_cast<const uint16_t*>(base + h.tables[kToneR + c].offset);
    }
  }
  t.prec14 = (h.flags & HBC_PREC14) != 0;
  t.downShift8 = t.prec14 ? 6 : 2;
  t.upShift = t.prec14 ? 2 : 6;
  t.downShift16 = t.prec14 ? 12 : 4;
  t.invert = (h.flags & HBC_INVERT) != 0;
  t.widen = eightBitBuffers && (h.flags & HBC_IN16) != 0;
  return t;
}

template <uint32_t Lay, bool In16>
[[gnu::always_inline]] inline uint32_t loadGrey(const Tone& t, const uint8_t* src) noexcept {
  constexpr PixelLayout L = kPixelLayouts[Lay];
  uint32_t r = loadSample<In16>(src, L.r), g = loadSample<In16>(src, L.g),
           b = loadSample<In16>(src, L.b);
  // Multiplying by 257 maps 8-bit 0..255 onto 16-bit 0..65535 (128 becomes 32896). A block built
  // for 16-bit input then gets the grey it expects from 8-bit buffers.
  if (!In16 && t.widen) {
    r *= 257;
    g *= 257;
    b *= 257;
    return greyLevel(r, g, b, true, t.prec14);
  }
  return greyLevel(r, g, b, In16, t.prec14);
}

// A level (10- or 14-bit) as an output sample; 16-bit samples repeat the
// top bits below so that the top level gives 65535.
template <bool Out16>
[[gnu::always_inline]] inline uint32_t toSample(uint32_t v, const Tone& t) noexcept {
  if constexpr (Out16) {
    return ((v << t.upShift) | (v >> t.downShift16)) & 0xFFFF;
  } else {
    return v >> t.downShift8;
  }
}

template <uint32_t Lay, bool Out16, bool One>
[[gnu::always_inline]] inline void writePixel(const Tone& t, uint8_t* dst, const uint32_t levels[3]) noexcept {
  if constexpr (One) {
    uint32_t s = toSample<Out16>(levels[0], t);
    // Only the one-channel output is inverted. For an in-range sample, XOR with all ones equals
    // max - s, which is the subtraction referenceRun uses.
    if (t.invert) s ^= Out16 ? 0xFFFFu : 0xFFu;
    storeSample<Out16>(dst, 0, s);
  } else {
    constexpr PixelLayout L = kPixelLayouts[Lay];
    storeSample<Out16>(dst, L.r, toSample<Out16>(levels[0], t));
    storeSample<Out16>(dst, L.g, toSample<Out16>(levels[1], t));
    storeSample<Out16>(dst, L.b, toSample<Out16>(levels[2], t));
  }
}

struct Cache {
  bool valid;
  uint32_t grey;
  uint32_t out[3];
  // Counts chain evaluations in this run only; run adds it to chainRuns.
  uint32_t misses;
};

using RunFn = void (*)(const Tone&, Cache&, const uint8_t*, size_t, uint8_t*);

// The fast run: a pixel whose grey equals the last one reuses the last
// results instead of running the tone chain. Steps fixes the number of chain
// tables at compile time for the common shapes (-1: any number).
template <uint32_t Lay, bool In16, bool Out16, bool One, int Steps>
void greyRunWith(const Tone& tone, Cache& cacheRef, const uint8_t* in, size_t count,
                 uint8_t* out) noexcept {
  // Example: a three-sample layout with 16-bit input steps 6 bytes per pixel.
  constexpr size_t kInBytes = kPixelLayouts[Lay].samples * (In16 ? 2 : 1);
  constexpr size_t kOutBytes = (One ? 1 : kPixelLayouts[Lay].samples) * (Out16 ? 2 : 1);
  // Local copies: stores through the byte output could otherwise alias them.
  const Tone t = tone;
  Cache cache = cacheRef;
  auto chain = [&](uint32_t grey, uint32_t levels[3]) __attribute__((always_inline)) {
    uint32_t v = grey;
    if constexpr (Steps >= 0) {
      for (int s = 0; s < Steps; ++s) v = t.chain[s][v];
    } else {
      for (int s = 0; s < t.steps; ++s) v = t.chain[s][v];
    }
    // One-channel output always takes the chain level directly, even when tone tables are present.
    if (One || !t.toned) {
      levels[0] = levels[1] = levels[2] = v;
    } else {
      levels[0] = t.tone[0][v];
      levels[1] = t.tone[1][v];
      levels[2] = t.tone[2][v];
    }
  };
  for (size_t i = 0; i < count; ++i) {
    const uint32_t grey = loadGrey<Lay, In16>(t, in + i * kInBytes);
    uint32_t levels[3];
    // The cache is loaded from the head, so the first pixel of a call can hit on the last grey of
    // the previous call.
    if (cache.valid && cache.grey == grey) {
      levels[0] = cache.out[0];
      levels[1] = cache.out[1];
      levels[2] = cache.out[2];
    } else {
      chain(grey, levels);
      cache.valid = true;
      cache.grey = grey;
      cache.out[0] = levels[0];
      cache.out[1] = levels[1];
      cache.out[2] = levels[2];
      ++cache.misses;
    }
    writePixel<Lay, Out16, One>(t, out + i * kOutBytes, levels);
  }
  // Written back only once the whole run ends, so run stores it into the head after fn returns.
  cacheRef = cache;
}

template <uint32_t Lay, bool In16, bool Out16, bool One>
void greyRun(const Tone& t, Cache& cache, const uint8_t* in, size_t count, uint8_t* out) noexcept {
  // Zero and one chain tables get loops fixed at compile time. Two or more use the run-time count
  // in t.steps.
  switch (t.steps) {
    case 0:
      return greyRunWith<Lay, In16, Out16, One, 0>(t, cache, in, count, out);
    case 1:
      return greyRunWith<Lay, In16, Out16, One, 1>(t, cache, in, count, out);
    default:
      return greyRunWith<Lay, In16, Out16, One, -1>(t, cache, in, count, out);
  }
}

template <uint32_t Lay>
constexpr std::array<RunFn, 8> runsFor() {
  // Index bit 2 is 16-bit input, bit 1 is 16-bit output and bit 0 is one channel, which matches
  // how run builds the index. For example, 16-bit in, 8-bit out and one channel gives 4 + 0 + 1 =
  // 5.
  return {greyRun<Lay, false, false, false>, greyRun<Lay, false, false, true>,
          greyRun<Lay, false, true, false>,  greyRun<Lay, false, true, true>,
          greyRun<Lay, true, false, false>,  greyRun<Lay, true, false, true>,
          greyRun<Lay, true, true, false>,   greyRun<Lay, true, true, true>};
}
constexpr std::array<std::array<RunFn, 8>, 4> kRuns = {runsFor<0>(), runsFor<1>(), runsFor<2>(),
                                                       runsFor<3>()};

// The plain form of the same run: one pixel at a time, the layout and widths
// read at run time, every stage spelled out, no cache.
void referenceRun(const Tone& t, uint32_t layout, bool in16, bool out16, bool one,
                  const uint8_t* in, size_t count, uint8_t* out) noexcept {
  const PixelLayout L = kPixelLayouts[layout];
  const uint8_t pos[3] = {L.r, L.g, L.b};
  const size_t inBytes = L.samples * (in16 ? 2u : 1u);
  const size_t outBytes = (one ? 1u : L.samples) * (out16 ? 2u : 1u);
  auto sampleOf = [&](uint32_t level) -> uint32_t {
    if (out16) return (t.prec14 ? (level << 2) | (level >> 12) : (level << 6) | (level >> 4)) & 0xFFFF;
    return t.prec14 ? level >> 6 : level >> 2;
  };
  auto store = [&](uint8_t* p, size_t sample, uint32_t v) {
    if (out16) {
      storeSample<true>(p, sample, v);
    } else {
      storeSample<false>(p, sample, v);
    }
  };
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* src = in + i * inBytes;
    uint8_t* dst = out + i * outBytes;
    uint32_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c] = in16 ? loadSample<true>(src, pos[c]) : loadSample<false>(src, pos[c]);
      // widen is set only for 8-bit buffers, where in16 is false, so this does the same widening
      // as loadGrey.
      if (t.widen) rgb[c] *= 257;
    }
    uint32_t v = greyLevel(rgb[0], rgb[1], rgb[2], in16 || t.widen, t.prec14);
    for (int s = 0; s < t.steps; ++s) v = t.chain[s][v];
    if (one) {
      uint32_t sample = sampleOf(v);
      if (t.invert) sample = (out16 ? 0xFFFFu : 0xFFu) - sample;
      store(dst, 0, sample);
      continue;
    }
    for (int c = 0; c < 3; ++c) store(dst, pos[c], sampleOf(t.toned ? t.tone[c][v] : v));
  }
}

// Returns 0 for an invalid object or null buffers, and 1 otherwise. A count of 0 returns 1 before
// the buffers are checked. eightBitBuffers forces 8-bit input and output whatever HBC_IN16 and
// HBC_OUT16 say.
int run(void* object, const void* input, uint32_t count, void* output, bool eightBitBuffers,
        bool reference) noexcept {
  Head* h = headOf(object);
  if (h == nullptr) return 0;
  if (count == 0) return 1;
  if (input == nullptr || output == nullptr) return 0;
  const Tone t = toneOf(*h, static_cast<const uint8_t*>(object), eightBitBuffers);
  const bool in16 = !eightBitBuffers && (h->flags & HBC_IN16) != 0;
  const bool out16 = !eightBitBuffers && (h->flags & HBC_OUT16) != 0;
  const bool one = h->channels == 1;
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  // Returns before the head cache is written back, which is why greyReferenceRun can pass a const
  // object.
  if (reference) {
    referenceRun(t, h->layout & 3u, in16, out16, one, in, count, out);
    return 1;
  }
  const RunFn fn = kRuns[h->layout & 3][(in16 ? 4 : 0) + (out16 ? 2 : 0) + (one ? 1 : 0)];
  // misses starts at 0, so chainRuns grows only by this call's chain evaluations.
  Cache cache{h->cacheValid != 0, h->lastGrey, {h->lastOut[0], h->lastOut[1], h->lastOut[2]}, 0};
  fn(t, cache, in, count, out);
  h->cacheValid = cache.valid ? 1 : 0;
  h->lastGrey = cache.grey;
  std::memcpy(h->lastOut, cache.out, sizeof h->lastOut);
  h->chainRuns += cache.misses;
  return 1;
}

// Each argument is checked against its own limit (100 for warmth, 40 for tint, 30 for the rest);
// third is passed on without a check here.
[[nodiscard]] bool argsInRange(int warmth, int tint, int contrast, int brightness, int highlight,
                               int shadow) noexcept {
  return adjustmentInRange(warmth, 100) && adjustmentInRange(tint, 40) &&
         adjustmentInRange(contrast, 30) && adjustmentInRange(brightness, 30) &&
         adjustmentInRange(highlight, 30) && adjustmentInRange(shadow, 30);
}

}  // namespace

// Returns an empty span for an invalid object, an index outside 0..7, or an absent table;
// otherwise it covers `entries` values.
std::span<const uint16_t> greyTable(const void* object, int index) noexcept {
  const Head* h = headOf(object);
  if (h == nullptr || index < 0 || index >= kTableCount || h->tables[index].offset == 0) return {};
  const auto* base = static_cast<const uint8_t*>(object);
  return {reinterpret_cast<const uint16_t*>(base + h->tables[index].offset),
          h->tables[index].entries};
}

// Counts only fast-run misses, since reference runs add nothing; returns 0 for an invalid object.
uint32_t greyChainRuns(const void* object) noexcept {
  const Head* h = headOf(object);
  return h != nullptr ? h->chainRuns : 0;
}

int greyReferenceRun(const void* object, const void* input, uint32_t count, void* output,
                     bool eightBitBuffers) noexcept {
  return run(const_cast<void*>(object), input, count, output, eightBitBuffers, true);
}

}  // namespace zv::colour

using namespace zv::colour;

// Used in two calls. With a null object it returns the block size. Called again with an
// 8-byte-aligned buffer of at least that size, it builds the block and returns the size. It
// returns 0 on an argument out of range, a misaligned buffer or a failed table build.
uint32_t hbc2_create_preproc(int warmth, int tint, int third, int contrast, int brightness,
                             int highlight, int shadow, const uint16_t* const* curve,
                             uint32_t flags, void* object) noexcept {
  if (!argsInRange(warmth, tint, contrast, brightness, highlight, shadow)) return 0;
  // Stripped before anything else, so the stored flags and the table size never see the combine
  // flag.
  flags = hbc2_strip_combine_flag(flags);
  const int8_t args[7] = {
      static_cast<int8_t>(adjustmentByte(warmth)),     static_cast<int8_t>(adjustmentByte(tint)),
      static_cast<int8_t>(adjustmentByte(third)),      static_cast<int8_t>(adjustmentByte(contrast)),
      static_cast<int8_t>(adjustmentByte(brightness)), static_cast<int8_t>(adjustmentByte(highlight)),
      static_cast<int8_t>(adjustmentByte(shadow))};
  const uint16_t* userCurve = curve != nullptr ? *curve : nullptr;
  // Warmth or tint turns on all three tone tables at once.
  const bool toned = args[0] != 0 || args[1] != 0;
  // Follows TableIndex order: brightness (args[4]) feeds the power table, and contrast (args[3])
  // feeds the S-curve.
  bool present[kTableCount] = {args[4] != 0, args[3] != 0, args[5] != 0, args[6] != 0,
                               userCurve != nullptr, toned, toned, toned};
  const uint32_t levels = greyTableLevels(flags);
  uint32_t tables = 0;
  for (const bool p : present) tables += p ? 1 : 0;
  // Adds 7 bytes of slack for the head and for each table. With no tables the size is 247.
  const uint32_t size = static_cast<uint32_t>(kHeadSize + 7 + tables * (greyTableBytes(flags) + 7));
  // The size query happens before the alignment check, so it needs no buffer at all.
  if (object == nullptr) return size;
  if (!aligned(object)) return 0;

  // Zeroing leaves every absent table at offset 0.
  std::memset(object, 0, size);
  auto* base = static_cast<uint8_t*>(object);
  Head* h = ::new (object) Head{};
  h->flags = flags;
  std::memcpy(h->args, args, sizeof args);
  size_t offset = roundUpTo(kHeadSize, 8);
  for (int i = 0; i < kTableCount; ++i) {
    if (!present[i]) continue;
    // entries and levels are both set to L.
    h->tables[i] = {static_cast<uint32_t>(offset), levels, levels};
    offset += greyTableBytes(flags);
  }
  if (offset > size) return 0;
  auto table = [&](int i) {
    return std::span<uint16_t>(reinterpret_cast<uint16_t*>(base + h->tables[i].offset), levels);
  };
  int rc = HBC_OK;
  // Tables are built in block order, and each later build is skipped once rc is no longer HBC_OK.
  if (present[kPower]) rc = greyCurveTable(GreyCurve::Power, args[4], table(kPower));
  if (rc == HBC_OK && present[kSCurve]) rc = greyCurveTable(GreyCurve::SCurve, args[3], table(kSCurve));
  if (rc == HBC_OK && present[kHighlight]) {
    rc = greyCurveTable(GreyCurve::Highlight, args[5], table(kHighlight));
  }
  if (rc == HBC_OK && present[kShadow]) rc = greyCurveTable(GreyCurve::Shadow, args[6], table(kShadow));
  if (rc == HBC_OK && present[kUser]) rc = greyUserCurveTable(userCurve, table(kUser));
  if (rc == HBC_OK && toned) {
    rc = toneTables(args[0], args[1], table(kToneR), table(kToneG), table(kToneB));
  }
  if (rc != HBC_OK) {
    // Keeps the block refused by headOf after a failed build.
    h->magic = 0;
    return 0;
  }
  // The default pixel type; a caller may change it later with hbc2_set_preproc_format.
  applyType(*h, HBC_PIXEL_RGB);
  h->magic = kMagic;
  return size;
}

// Accepts any type value (unknown ones fall back inside applyType) and returns 1 for any valid
// object.
int hbc2_set_preproc_format(void* object, uint32_t type) noexcept {
  Head* h = headOf(object);
  if (h == nullptr) return 0;
  applyType(*h, type);
  return 1;
}

int hbc2_xform_preproc(void* object, const void* input, uint32_t count, void* output) noexcept {
  return run(object, input, count, output, false, false);
}

// Takes 8-bit buffers even for a block built with HBC_IN16 or HBC_OUT16, widening input samples by
// 257.
int hbc2_xform_preproc_8bit(void* object, const uint8_t* input, uint32_t count,
                            uint8_t* output) noexcept {
  return run(object, input, count, output, true, false);
}

// Owns nothing: the caller supplied the buffer and frees it.
void hbc2_destroy_preproc(void* /*object*/) noexcept {}

// Returns the flags as stored, without the combine flag; 0 for an invalid object.
uint32_t hbc2_preproc_get_flags(const void* object) noexcept {
  const Head* h = headOf(object);
  return h != nullptr ? h->flags : 0;
}
