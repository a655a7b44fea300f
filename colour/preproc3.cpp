// Three-channel preprocessor: object build and pixel runs.
//
// Block layout (each area on an 8-byte boundary from the block start):
// a 216-byte head; the two mix coefficients (i32 diagonal, off-diagonal)
// when the saturation mix is present; for each present table stage 2..7 its
// tables one after another; the three combined tables when folding is on.
// The head keeps table positions as offsets from the block start.
#include <array>
#include <cstring>
#include <new>

#include "zv/colour/curve_builder.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc3_pixel.h"
#include "zv/colour/preproc_inspect.h"

namespace zv::colour {
namespace {

// headOf accepts a block only when its first word equals this value. hbc_create_preproc3 clears
// that word before building, and build writes it last, so a half-built or refused block never
// passes for an object.
constexpr uint32_t kMagic = 0x33707270;  // marks a finished build
constexpr size_t kHeadSize = 216;
constexpr size_t kAreaAlign = 8;
// Bound of each adjustment and of each balance value: -30..30.
constexpr int kLimit = 30;

// The pixel functions, numbered as hbc_preproc3_pixel_function answers.
enum class PixelFn : uint8_t { WidthOnly, Chain, Combined };
// The head stores plan.pixelFn as a public number and pipelineOf reads it back as PixelFn, so the
// two numberings must stay equal.
static_assert(static_cast<uint32_t>(PixelFn::WidthOnly) == HBC_PREPROC3_WIDTH_ONLY &&
              static_cast<uint32_t>(PixelFn::Chain) == HBC_PREPROC3_CHAIN &&
              static_cast<uint32_t>(PixelFn::Combined) == HBC_PREPROC3_COMBINED);

// Table slots: stage 2 -> 0, 3 -> 1, 4 -> 2..4, 5 -> 5..7, 6 -> 8,
// 7 -> 9..11, combined -> 12..14.
constexpr int kSlotCount = 15;
// firstSlot indexes Head::tableOffset and Head::tableEntries; a three-table stage uses firstSlot,
// firstSlot + 1 and firstSlot + 2.
struct StageShape {
  int firstSlot;
  int tables;  // 1: shared by the three channels, 3: red, green, blue
};
// Indexed by stage number. For example, stage 5 (balance) owns slots 5, 6 and 7, and stage 6
// (master) owns slot 8 alone.
constexpr std::array<StageShape, 9> kStageShapes = {{
    {-1, 0},  // unused
    {-1, 0},  // 1: mix, no tables
    {0, 1},
    {1, 1},
    {2, 3},
    {5, 3},
    {8, 1},
    {9, 3},
    {12, 3},  // combined
}};

// Sits at the start of the block. Magic comes first, so clearing one 32-bit word is enough to make
// headOf refuse the block.
struct alignas(8) Head {
  uint32_t magic;
  uint32_t flags;
  uint8_t format;
  uint8_t row;
  uint8_t first;
  uint8_t last;
  uint8_t enabled[8];  // [k - 1] for stage k, [7] combined tables
  uint8_t pixelFn;
  // A WidthChange value. pipelineOf reads it only for the width-only pixel function.
  uint8_t widthChange;
  uint8_t mixShift;
  uint8_t reserved;
  uint32_t mixOffset;  // 0 when no mix
  // Largest value the mix may write, i.e. the mix stage's maxOut.
  uint32_t mixMax;
  // Offsets are counted from the block start, so a pointer is base + offset; an absent slot stays
  // 0 and is never read.
  uint32_t tableOffset[kSlotCount];
  uint32_t tableEntries[kSlotCount];
  // Bytes the build took from the block; this is what create answers after a build.
  uint32_t used;
};
static_assert(sizeof(Head) <= kHeadSize);

[[nodiscard]] bool aligned(const void* p) noexcept {
  return reinterpret_cast<uintptr_t>(p) % alignof(Head) == 0;
}

// Null for a null pointer, a block not aligned for Head, or a block without the magic. The launder
// is there because the Head was created with placement new inside the caller's raw block.
[[nodiscard]] const Head* headOf(const void* object) noexcept {
  if (object == nullptr || !aligned(object)) return nullptr;
  const Head* h = std::launder(static_cast<const Head*>(object));
  return h->magic == kMagic ? h : nullptr;
}

[[nodiscard]] Head* headOf(void* object) noexcept {
  return const_cast<Head*>(headOf(static_cast<const void*>(object)));
}

// A balance of three zeros counts as no balance, just like a null pointer.
[[nodiscard]] bool balanceGiven(const HbcColorBalance* b) noexcept {
  return b != nullptr && (b->red != 0 || b->green != 0 || b->blue != 0);
}
[[nodiscard]] bool curvesGiven(const HbcUserCurves* c) noexcept {
  return c != nullptr &&
         (c->master != nullptr || c->red != nullptr || c->green != nullptr || c->blue != nullptr);
}
// Checks the full int16 values, not a low byte.
[[nodiscard]] bool balanceInRange(const HbcColorBalance& b) noexcept {
  auto ok = [](int v) { return v >= -kLimit && v <= kLimit; };
  return ok(b.red) && ok(b.green) && ok(b.blue);
}

// What a set of arguments builds: present stages, levels and the size.
struct Plan {
  // Index k for stage k (1..7) and 8 for the combined tables; index 0 is never set.
  bool present[9]{};  // [k] stage k, [8] combined
  // Stage numbers of the first and last present stage, both 0 when no stage is present.
  uint8_t first = 0, last = 0;
  uint32_t row = 0;
  uint32_t flags = 0;
  uint32_t pixelFn = HBC_PREPROC3_WIDTH_ONLY;
  HbcFormatRow levels{};
  size_t size = 0;

  // The first present stage is indexed by input levels and every later stage by internal levels.
  // The combined tables follow the mix when it is present (the mix writes internal levels);
  // otherwise they read the input directly.
  [[nodiscard]] uint32_t entries(int k) const noexcept {
    if (k == kStageCombined) return present[kStageMix] ? levels.internal_levels : levels.input_levels;
    return k == first ? levels.input_levels : levels.internal_levels;
  }
  // The last stage writes output levels and the others internal levels. Subtracting 1 gives the
  // largest value, e.g. 65536 levels → 65535.
  [[nodiscard]] uint32_t maxOut(int k) const noexcept {
    return (k == last ? levels.output_levels : levels.internal_levels) - 1;
  }
};

// Sums the head and every present area in the same order build takes them, each with its 7 bytes
// of alignment room. This makes plan.size an upper bound on what build uses, which build checks at
// its end.
Plan makePlan(const HbcColorBalance* balance, const HbcUserCurves* curves, int saturation,
              int contrast, int brightness, int temperature, uint32_t flags) noexcept {
  Plan p;
  const uint32_t stages =
      hbc_preproc3_stage_flags(balance, curves, saturation, contrast, brightness, temperature);
  p.row = hbc_format_row_index(flags);
  p.levels = hbc_format_rows[p.row];
  uint32_t size = kHeadSize;
  for (int k = kStageMix; k <= kStageChannels; ++k) {
    // Stage k is bit k - 1 of the stage word.
    p.present[k] = (stages & (1u << (k - 1))) != 0;
    // Seven stages of at most three 65536-entry tables stay far below 2^32.
    if (p.present[k]) (void)hbc_preproc3_add_stage(static_cast<uint32_t>(k), flags, &size, &p.first, &p.last);
  }
  p.pixelFn = hbc_preproc3_pixel_function(stages, flags);
  // Only the combined function gets a combined area.
  p.present[kStageCombined] = p.pixelFn == HBC_PREPROC3_COMBINED;
  // Folding a mix alone would add tables that change nothing.
  p.flags = p.present[kStageCombined] ? flags : flags & ~HBC_FOLD;
  // Three combined tables of 2 bytes per entry, plus 7 bytes of alignment room, as
  // hbc_preproc3_add_stage counts for the other stages.
  if (p.present[kStageCombined]) size += 3 * 2 * p.entries(kStageCombined) + 7;
  p.size = size;
  return p;
}

// ---- Runs --------------------------------------------------------------------

Pipeline pipelineOf(const Head& h, const uint8_t* base) noexcept {
  // Turns the head's offsets into pointers within this block; the result holds pointers into the
  // block and is only valid while the block stays where it is.
  Pipeline p;
  auto table = [&](int slot) {
    return reinterpret_cast<const uint16_t*>(base + h.tableOffset[slot]);
  };
  if (h.mixOffset != 0) {
    p.mix = true;
    // The coefficients are copied out of the byte block rather than read through a cast pointer.
    std::memcpy(&p.coeff.diagonal, base + h.mixOffset, 4);
    std::memcpy(&p.coeff.offDiagonal, base + h.mixOffset + 4, 4);
    p.shift = h.mixShift;
    p.mixMax = static_cast<int32_t>(h.mixMax);
  }
  // A shared-table stage puts the same pointer in all three channel columns, so runPixel can
  // always index t[s][c].
  auto addStage = [&](int k) {
    const StageShape s = kStageShapes[k];
    for (int c = 0; c < 3; ++c) p.t[p.steps][c] = table(s.firstSlot + (s.tables == 3 ? c : 0));
    ++p.steps;
  };
  // The combined function keeps the mix (if any) and then runs the combined tables alone. The
  // chain runs the present stages 2..7 in increasing order. The width-only function has no tables
  // and only applies the stored width change.
  switch (static_cast<PixelFn>(h.pixelFn)) {
    case PixelFn::Combined:
      addStage(kStageCombined);
      break;
    case PixelFn::Chain:
      for (int k = kStageBrightness; k <= kStageChannels; ++k) {
        if (h.enabled[k - 1] != 0) addStage(k);
      }
      break;
    case PixelFn::WidthOnly:
      p.width = static_cast<WidthChange>(h.widthChange);
      break;
  }
  return p;
}

using RunFn = void (*)(const Pipeline&, BufferAdapt, const uint8_t*, const uint8_t*, size_t,
                       uint8_t*);

// Pixel kernels of the fast run. The general one handles every object; the
// others are the same arithmetic for the shapes jobs use most (a mix and
// one table, one table, a mix alone), with the stage count fixed at compile
// time so that the whole pixel stays in registers.
enum class Kernel : uint8_t { General, MixTable, Table, Mix };

// The general kernel does widening, the mix, every step, the width change and narrowing. The
// others hard-code zero or one step and no width handling, which kernelFor guarantees.
template <Kernel K>
[[gnu::always_inline]] inline void applyKernel(const Pipeline& p, BufferAdapt a,
                                               uint32_t px[3]) noexcept {
  if constexpr (K == Kernel::General) {
    computePixel(p, a, px);
  } else {
    if constexpr (K == Kernel::MixTable || K == Kernel::Mix) {
      applyMix(p.coeff, p.shift, p.mixMax, px[0], px[1], px[2]);
    }
    if constexpr (K == Kernel::MixTable || K == Kernel::Table) {
      px[0] = p.t[0][0][px[0]];
      px[1] = p.t[0][1][px[1]];
      px[2] = p.t[0][2][px[2]];
    }
  }
}

// Any widening, narrowing or width change forces the general kernel. For example, a mix followed
// by one table stage, over buffers of the object's own widths, gets MixTable; two or more steps
// fall back to General.
[[nodiscard]] Kernel kernelFor(const Pipeline& p, BufferAdapt a) noexcept {
  if (a.widen || a.narrow || p.width != WidthChange::None) return Kernel::General;
  if (p.mix && p.steps == 1) return Kernel::MixTable;
  if (!p.mix && p.steps == 1) return Kernel::Table;
  if (p.mix && p.steps == 0) return Kernel::Mix;
  return Kernel::General;
}

// Fast run: groups of four pixels loaded and stored as whole blocks, and a
// one-entry cache over 8-bit input that skips the pixel function for a
// repeat of the last computed colour (long runs of one colour are the rule
// in plotted drawings).
template <uint32_t Fmt, bool In16, bool Out16, Kernel K>
void fastRunWith(const Pipeline& pipeline, BufferAdapt adapt, const uint8_t* in,
                 const uint8_t* mask, size_t count, uint8_t* out) noexcept {
  // A local copy: stores through the byte output could otherwise alias it.
  const Pipeline pl = pipeline;
  constexpr PixelLayout L = kPixelLayouts[Fmt];
  constexpr size_t kInBytes = L.samples * (In16 ? 2 : 1);
  constexpr size_t kOutBytes = L.samples * (Out16 ? 2 : 1);
  // A key packs three 8-bit samples into at most 0x00FFFFFF, so this start value can never match
  // and the first unmasked pixel is always computed.
  uint32_t lastKey = 0xFF000000u;
  uint32_t c0 = 0, c1 = 0, c2 = 0;

  auto process = [&](size_t index, const uint8_t* src, uint32_t res[3])
                     __attribute__((always_inline)) {
    // A masked pixel gives zeros and neither reads nor updates the cache.
    if (mask != nullptr && isMasked(mask, index)) {
      res[0] = res[1] = res[2] = 0;
      return;
    }
    res[0] = loadSample<In16>(src, L.r);
    res[1] = loadSample<In16>(src, L.g);
    res[2] = loadSample<In16>(src, L.b);
    // The cache is only kept for 8-bit input, where the key is exact: (0x12, 0x34, 0x56) packs to
    // 0x123456. Sixteen-bit samples would overlap in 24 bits.
    if constexpr (!In16) {
      const uint32_t key = (res[0] << 16) | (res[1] << 8) | res[2];
      if (key == lastKey) {
        res[0] = c0;
        res[1] = c1;
        res[2] = c2;
        return;
      }
      applyKernel<K>(pl, adapt, res);
      lastKey = key;
      c0 = res[0];
      c1 = res[1];
      c2 = res[2];
    } else {
      applyKernel<K>(pl, adapt, res);
    }
  };
  // For four-sample layouts the sample indices 0..3 sum to 6, so the X sample sits at 6 minus the
  // three colour indices (colours at 1, 2, 3 put X at 0). It is written as 0.
  auto place = [&](uint8_t* dst, const uint32_t res[3]) __attribute__((always_inline)) {
    if constexpr (L.samples == 4) storeSample<Out16>(dst, 6 - L.r - L.g - L.b, 0);
    storeSample<Out16>(dst, L.r, res[0]);
    storeSample<Out16>(dst, L.g, res[1]);
    storeSample<Out16>(dst, L.b, res[2]);
  };

  size_t i = 0;
  // Whole groups of four pixels are copied into local buffers with one load and written back with
  // one store. Mask bits are still looked up by the pixel's own index i .. i + 3.
  for (; i + 4 <= count; i += 4) {
    uint8_t src[4 * kInBytes];
    uint8_t dst[4 * kOutBytes];
    std::memcpy(src, in + i * kInBytes, sizeof src);
    uint32_t res[4][3];
    process(i, src, res[0]);
    process(i + 1, src + kInBytes, res[1]);
    process(i + 2, src + 2 * kInBytes, res[2]);
    process(i + 3, src + 3 * kInBytes, res[3]);
    place(dst, res[0]);
    place(dst + kOutBytes, res[1]);
    place(dst + 2 * kOutBytes, res[2]);
    place(dst + 3 * kOutBytes, res[3]);
    std::memcpy(out + i * kOutBytes, dst, sizeof dst);
  }
  // The remaining count % 4 pixels are read and written in place, one at a time.
  for (; i < count; ++i) {
    uint32_t res[3];
    process(i, in + i * kInBytes, res);
    place(out + i * kOutBytes, res);
  }
}

template <uint32_t Fmt, bool In16, bool Out16>
void fastRun(const Pipeline& pl, BufferAdapt adapt, const uint8_t* in, const uint8_t* mask,
             size_t count, uint8_t* out) noexcept {
  // The kernel is chosen once per run, not per pixel.
  switch (kernelFor(pl, adapt)) {
    case Kernel::MixTable:
      return fastRunWith<Fmt, In16, Out16, Kernel::MixTable>(pl, adapt, in, mask, count, out);
    case Kernel::Table:
      return fastRunWith<Fmt, In16, Out16, Kernel::Table>(pl, adapt, in, mask, count, out);
    case Kernel::Mix:
      return fastRunWith<Fmt, In16, Out16, Kernel::Mix>(pl, adapt, in, mask, count, out);
    case Kernel::General:
      break;
  }
  fastRunWith<Fmt, In16, Out16, Kernel::General>(pl, adapt, in, mask, count, out);
}

template <uint32_t Fmt>
constexpr std::array<RunFn, 4> fastRunsFor() {
  // Column index is (in16 ? 2 : 0) + (out16 ? 1 : 0), matching the lookup in run.
  return {fastRun<Fmt, false, false>, fastRun<Fmt, false, true>, fastRun<Fmt, true, false>,
          fastRun<Fmt, true, true>};
}
// Indexed first by the pixel layout 0..3, then by the sample-width pair.
constexpr std::array<std::array<RunFn, 4>, 4> kFastRuns = {
    fastRunsFor<0>(), fastRunsFor<1>(), fastRunsFor<2>(), fastRunsFor<3>()};

// Reference run: the plain form of the same transform, one pixel at a time.
void referenceRun(const Pipeline& pl, BufferAdapt adapt, uint32_t fmt, bool in16, bool out16,
                  const uint8_t* in, const uint8_t* mask, size_t count, uint8_t* out) noexcept {
  const PixelLayout L = kPixelLayouts[fmt];
  const size_t inBytes = L.samples * (in16 ? 2u : 1u);
  const size_t outBytes = L.samples * (out16 ? 2u : 1u);
  auto load = [&](const uint8_t* p, size_t s) {
    return in16 ? loadSample<true>(p, s) : loadSample<false>(p, s);
  };
  auto store = [&](uint8_t* p, size_t s, uint32_t v) {
    if (out16) {
      storeSample<true>(p, s, v);
    } else {
      storeSample<false>(p, s, v);
    }
  };
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* src = in + i * inBytes;
    uint8_t* dst = out + i * outBytes;
    if (isMasked(mask, i)) {
      for (size_t s = 0; s < L.samples; ++s) store(dst, s, 0);
      continue;
    }
    uint32_t px[3] = {load(src, L.r), load(src, L.g), load(src, L.b)};
    computePixel(pl, adapt, px);
    // Every sample is cleared before the colours are written, so the X sample of four-sample
    // layouts ends up 0, as in the fast run.
    for (size_t s = 0; s < L.samples; ++s) store(dst, s, 0);
    store(dst, L.r, px[0]);
    store(dst, L.g, px[1]);
    store(dst, L.b, px[2]);
  }
}

int run(const void* object, const void* input, const uint8_t* mask, uint32_t count,
        void* output, bool eightBitBuffers, bool reference) noexcept {
  const Head* h = headOf(object);
  // An unbuilt block is refused before anything else.
  if (h == nullptr) return 0;
  // A zero count succeeds even with null buffers.
  if (count == 0) return 1;
  if (input == nullptr || output == nullptr) return 0;
  const Pipeline pl = pipelineOf(*h, static_cast<const uint8_t*>(object));
  const bool objIn16 = (h->flags & HBC_IN16) != 0;
  const bool objOut16 = (h->flags & HBC_OUT16) != 0;
  // Over 8-bit buffers, loads and stores are always 8-bit. adapt then widens input to, and narrows
  // results from, an object built for 16-bit samples.
  const bool in16 = eightBitBuffers ? false : objIn16;
  const bool out16 = eightBitBuffers ? false : objOut16;
  const BufferAdapt adapt{eightBitBuffers && objIn16, eightBitBuffers && objOut16};
  // A stored format at or above HBC_PIXEL_TYPE_COUNT runs as XRGB, the same clamp
  // hbc_set_preproc3_format applies.
  const uint32_t fmt = h->format < HBC_PIXEL_TYPE_COUNT ? h->format : HBC_PIXEL_XRGB;
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  if (reference) {
    referenceRun(pl, adapt, fmt, in16, out16, in, mask, count, out);
  } else {
    kFastRuns[fmt][(in16 ? 2 : 0) + (out16 ? 1 : 0)](pl, adapt, in, mask, count, out);
  }
  return 1;
}

// ---- Build -------------------------------------------------------------------

// A table of a stage whose area the head already places, and the stage's
// largest output value, both from the head alone (shared by the build and
// the table builders that work on a built object).
[[nodiscard]] std::span<uint16_t> stageTable(const Head& h, uint8_t* base, int stage,
                                             int channel = 0) noexcept {
  // Callers pass channel 0 for shared-table stages; three-table stages pass 0..2.
  const int slot = kStageShapes[stage].firstSlot + channel;
  return {reinterpret_cast<uint16_t*>(base + h.tableOffset[slot]), h.tableEntries[slot]};
}
// Same rule as Plan::maxOut, but taken from the head. This way a table rebuilt on a built object
// gets the maxima it was first built with.
[[nodiscard]] uint32_t stageMax(const Head& h, int stage) noexcept {
  const HbcFormatRow& lv = hbc_format_rows[h.row];
  return (stage == h.last ? lv.output_levels : lv.internal_levels) - 1;
}

[[nodiscard]] int buildContrast(const Head& h, uint8_t* base, int value) noexcept {
  return contrastTable(value, stageTable(h, base, kStageContrast), stageMax(h, kStageContrast));
}
[[nodiscard]] int buildTemperature(const Head& h, uint8_t* base, int value) noexcept {
  const int k = kStageTemperature;
  return temperatureTables(value, stageTable(h, base, k, 0), stageTable(h, base, k, 1),
                           stageTable(h, base, k, 2), stageMax(h, k));
}
[[nodiscard]] int buildMaster(const Head& h, uint8_t* base, const uint16_t* curve) noexcept {
  return userCurveTable(curve, stageTable(h, base, kStageMaster), stageMax(h, kStageMaster));
}

// With no stage at all, a pixel only changes sample width between the
// input and the output levels.
[[nodiscard]] WidthChange widthChangeOf(const HbcFormatRow& lv) noexcept {
  if (lv.output_levels == lv.input_levels) return WidthChange::None;
  return lv.input_levels == 65536 ? WidthChange::Narrow : WidthChange::Widen;
}

int build(const Plan& plan, const HbcColorBalance* balance, const HbcUserCurves* curves,
          int saturation, int contrast, int brightness, int temperature, void* object) noexcept {
  auto* base = static_cast<uint8_t*>(object);
  // Hands out areas of the block in order, each aligned to kAreaAlign from the block start.
  BlockLayout layout(object);
  // The head is taken first and value-initialised, so magic stays 0 until the very end of a
  // successful build.
  Head* h = ::new (layout.take(kHeadSize, kAreaAlign)) Head{};
  h->flags = plan.flags;
  // Every build starts with the RGB layout; hbc_set_preproc3_format changes it later.
  h->format = HBC_PIXEL_RGB;
  h->row = static_cast<uint8_t>(plan.row);
  h->first = plan.first;
  h->last = plan.last;
  for (int k = kStageMix; k <= kStageCombined; ++k) h->enabled[k - 1] = plan.present[k] ? 1 : 0;

  // Takes one area for all of a stage's tables and records each table's offset and entry count.
  // For example, a balance stage of n = 4096 entries takes 24576 bytes, with tables at offsets +0,
  // +8192 and +16384.
  auto area = [&](int k) {
    const StageShape s = kStageShapes[k];
    const uint32_t n = plan.entries(k);
    auto* p = static_cast<uint8_t*>(layout.take(size_t{2} * n * static_cast<size_t>(s.tables),
                                                kAreaAlign));
    for (int t = 0; t < s.tables; ++t) {
      h->tableOffset[s.firstSlot + t] =
          static_cast<uint32_t>(p - base) + 2 * n * static_cast<uint32_t>(t);
      h->tableEntries[s.firstSlot + t] = n;
    }
  };
  // The mix area is taken before any table area, matching the order makePlan summed them in.
  if (plan.present[kStageMix]) {
    auto* p = static_cast<uint8_t*>(layout.take(8, kAreaAlign));
    const uint32_t outMax = plan.maxOut(kStageMix);
    MixCoefficients m{};
    // A failed coefficient computation ends the build with HBC_ERR_RANGE before any table is
    // filled.
    if (!mixCoefficients(adjustmentByte(saturation), plan.levels.input_levels, outMax, m)) {
      return HBC_ERR_RANGE;
    }
    std::memcpy(p, &m.diagonal, 4);
    std::memcpy(p + 4, &m.offDiagonal, 4);
    h->mixOffset = static_cast<uint32_t>(p - base);
    h->mixShift = static_cast<uint8_t>(mixShift(outMax + 1));
    h->mixMax = outMax;
  }
  // Every table area is placed and recorded in the head before any table is filled, because the
  // table builders locate their tables through the head.
  for (int k = kStageBrightness; k <= kStageCombined; ++k) {
    if (plan.present[k]) area(k);
  }
  auto table = [&](int stage, int channel = 0) { return stageTable(*h, base, stage, channel); };
  // Each builder runs only while the ones before it succeeded; the first failure ends the build
  // unfinished.
  int rc = HBC_OK;
  if (plan.present[kStageBrightness]) {
    rc = brightnessTable(adjustmentByte(brightness), table(kStageBrightness),
                         stageMax(*h, kStageBrightness));
  }
  if (rc == HBC_OK && plan.present[kStageContrast]) {
    rc = buildContrast(*h, base, adjustmentByte(contrast));
  }
  if (rc == HBC_OK && plan.present[kStageTemperature]) {
    rc = buildTemperature(*h, base, adjustmentByte(temperature));
  }
  if (rc == HBC_OK && plan.present[kStageBalance]) {
    rc = balanceTables(*balance, table(kStageBalance, 0), table(kStageBalance, 1),
                       table(kStageBalance, 2), stageMax(*h, kStageBalance));
  }
  // The master stage is present only when curves->master is non-null.
  if (rc == HBC_OK && plan.present[kStageMaster]) rc = buildMaster(*h, base, curves->master);
  if (rc == HBC_OK && plan.present[kStageChannels]) {
    const uint16_t* channel[3] = {curves->red, curves->green, curves->blue};
    for (int c = 0; c < 3 && rc == HBC_OK; ++c) {
      rc = userCurveTable(channel[c], table(kStageChannels, c), stageMax(*h, kStageChannels));
    }
  }
  if (rc != HBC_OK) return rc;

  h->pixelFn = static_cast<uint8_t>(plan.pixelFn);
  // The combined tables run the table stages once for every index, with the mix left out (it runs
  // before them at pixel time).
  if (plan.pixelFn == HBC_PREPROC3_COMBINED) {
    // The chain of the table stages, run once for every index.
    Head chainHead = *h;
    chainHead.pixelFn = static_cast<uint8_t>(PixelFn::Chain);
    chainHead.mixOffset = 0;
    Pipeline chain = pipelineOf(chainHead, base);
    // With no present stage at all (a fold with nothing else), the tables just carry the width
    // change, e.g. index 255 → 65535 when widening.
    if (plan.first == 0) chain.width = widthChangeOf(plan.levels);
    std::span<uint16_t> red = table(kStageCombined, 0), green = table(kStageCombined, 1),
                        blue = table(kStageCombined, 2);
    for (uint32_t i = 0; i < red.size(); ++i) {
      // Each stage maps each channel through its own table, independently of the others, so a grey
      // index gives each channel's result for that input level.
      uint32_t r = i, g = i, b = i;
      runPixel(chain, r, g, b);
      red[i] = static_cast<uint16_t>(r);
      green[i] = static_cast<uint16_t>(g);
      blue[i] = static_cast<uint16_t>(b);
    }
  } else if (plan.pixelFn == HBC_PREPROC3_WIDTH_ONLY) {
    h->widthChange = static_cast<uint8_t>(widthChangeOf(plan.levels));
  }

  // A build must never take more than the size makePlan answered, since the caller allocated
  // exactly that.
  if (layout.used() > plan.size) return HBC_ERR_RANGE;
  h->used = static_cast<uint32_t>(layout.used());
  // Written last: only now does headOf accept the block.
  h->magic = kMagic;
  return HBC_OK;
}

}  // namespace

bool preproc3Info(const void* object, Preproc3Info& info) noexcept {
  const Head* h = headOf(object);
  if (h == nullptr) return false;
  // Cleared first, so the mix fields read 0 when there is no mix.
  info = {};
  info.flags = h->flags;
  info.row = h->row;
  info.format = h->format;
  info.first = h->first;
  info.last = h->last;
  for (int k = kStageMix; k <= kStageCombined; ++k) info.present[k] = h->enabled[k - 1] != 0;
  info.usedBytes = h->used;
  if (h->mixOffset != 0) {
    const auto* base = static_cast<const uint8_t*>(object);
    std::memcpy(&info.mixDiagonal, base + h->mixOffset, 4);
    std::memcpy(&info.mixOffDiagonal, base + h->mixOffset + 4, 4);
  }
  return true;
}

// Stages 2..8 only; the mix has no tables. A shared-table stage answers its one table for every
// channel.
std::span<const uint16_t> preproc3Table(const void* object, int stage, int channel) noexcept {
  const Head* h = headOf(object);
  if (h == nullptr || stage < kStageBrightness || stage > kStageCombined || channel < 0 ||
      channel > 2 || h->enabled[stage - 1] == 0) {
    return {};
  }
  const StageShape s = kStageShapes[stage];
  const int slot = s.firstSlot + (s.tables == 3 ? channel : 0);
  const auto* base = static_cast<const uint8_t*>(object);
  return {reinterpret_cast<const uint16_t*>(base + h->tableOffset[slot]), h->tableEntries[slot]};
}

bool preproc3Pixel8(const void* object, Pipeline& pipeline, BufferAdapt& adapt) noexcept {
  const Head* h = headOf(object);
  // Only the RGB order is accepted, because the caller feeds samples as red, green, blue.
  if (h == nullptr || h->format != HBC_PIXEL_RGB) return false;
  pipeline = pipelineOf(*h, static_cast<const uint8_t*>(object));
  // The buffers are 8-bit, so the adapt flags follow the object's 16-bit flags directly.
  adapt = {(h->flags & HBC_IN16) != 0, (h->flags & HBC_OUT16) != 0};
  return true;
}

int preproc3ReferenceRun(const void* object, const void* input, const uint8_t* mask,
                         uint32_t count, void* output, bool eightBitBuffers) noexcept {
  return run(object, input, mask, count, output, eightBitBuffers, true);
}

}  // namespace zv::colour

using namespace zv::colour;

uint32_t hbc_create_preproc3(const HbcColorBalance* balance, const HbcUserCurves* curves,
                             int saturation, int contrast, int brightness, int temperature,
                             uint32_t flags, void* object) noexcept {
  // Besides the range checks, this sets an all-zero balance and all-null curves to null, so
  // makePlan and build see them as absent.
  if (hbc_check_preproc3_args(&balance, &curves, saturation, contrast, brightness,
                              temperature) != 0) {
    return 0;
  }
  const Plan plan =
      makePlan(balance, curves, saturation, contrast, brightness, temperature, flags);
  // The size query answers plan.size, which includes alignment room; a build may then answer fewer
  // bytes.
  if (object == nullptr) return static_cast<uint32_t>(plan.size);
  if (!aligned(object)) return 0;
  // A block left over from a refused build must never pass for an object.
  std::memset(object, 0, sizeof(uint32_t));
  if (build(plan, balance, curves, saturation, contrast, brightness, temperature, object) !=
      HBC_OK) {
    // The first word is left at zero on the failure path as well.
    std::memset(object, 0, sizeof(uint32_t));
    return 0;
  }
  // Bytes actually used, at most the size the query answered.
  return headOf(object)->used;
}

int hbc_set_preproc3_format(void* object, uint32_t index) noexcept {
  Head* h = headOf(object);
  if (h == nullptr) return 0;
  // Clamps to XRGB. The fast run's cache lives only within one call, so changing the format leaves
  // no stale state.
  h->format = static_cast<uint8_t>(index < HBC_PIXEL_TYPE_COUNT ? index : HBC_PIXEL_XRGB);
  return 1;
}

int hbc_xform_preproc3(const void* object, const void* input, const uint8_t* mask,
                       uint32_t count, void* output) noexcept {
  return run(object, input, mask, count, output, false, false);
}

int hbc_xform_preproc3_8bit(const void* object, const uint8_t* input, const uint8_t* mask,
                            uint32_t count, uint8_t* output) noexcept {
  return run(object, input, mask, count, output, true, false);
}

void hbc_destroy_preproc3(void* /*object*/) noexcept {}

int hbc_check_preproc3_args(const HbcColorBalance** balance, const HbcUserCurves** curves,
                            int saturation, int contrast, int brightness,
                            int temperature) noexcept {
  // A null pointer-to-pointer skips the balance check entirely.
  if (balance != nullptr) {
    if (!balanceGiven(*balance)) {
      *balance = nullptr;
    } else if (!balanceInRange(**balance)) {
      return -1;
    }
  }
  if (curves != nullptr && !curvesGiven(*curves)) *curves = nullptr;
  // adjustmentInRange decides the range for each of the four adjustments against kLimit.
  for (const int v : {saturation, contrast, brightness, temperature}) {
    if (!adjustmentInRange(v, kLimit)) return -1;
  }
  return 0;
}

uint32_t hbc_preproc3_get_flags(const void* object) noexcept {
  const Head* h = headOf(object);
  return h != nullptr ? h->flags : 0;
}

uint32_t hbc_preproc3_stage_flags(const HbcColorBalance* balance, const HbcUserCurves* curves,
                                  int saturation, int contrast, int brightness,
                                  int temperature) noexcept {
  // Index k holds stage k; index 0 is a filler. For example, saturation 5 with only a master curve
  // gives bits 0 and 5, i.e. 0x21.
  const bool present[8] = {
      false,
      adjustmentByte(saturation) != 0,
      adjustmentByte(brightness) != 0,
      adjustmentByte(contrast) != 0,
      adjustmentByte(temperature) != 0,
      balanceGiven(balance),
      curvesGiven(curves) && curves->master != nullptr,
      curvesGiven(curves) &&
          (curves->red != nullptr || curves->green != nullptr || curves->blue != nullptr),
  };
  uint32_t stages = 0;
  for (int k = kStageMix; k <= kStageChannels; ++k) stages |= present[k] ? 1u << (k - 1) : 0u;
  return stages;
}

uint32_t hbc_preproc3_pixel_function(uint32_t stageFlags, uint32_t flags) noexcept {
  // Only the seven stage bits count. A stage word of 1 (mix alone) with HBC_FOLD gives the chain,
  // while 0 with HBC_FOLD gives the combined tables carrying only the width change.
  stageFlags &= 0x7F;
  const bool mixOnly = stageFlags == 1u << (kStageMix - 1);
  if ((flags & HBC_FOLD) != 0 && !mixOnly) return HBC_PREPROC3_COMBINED;
  return stageFlags != 0 ? HBC_PREPROC3_CHAIN : HBC_PREPROC3_WIDTH_ONLY;
}

void hbc_preproc3_table_bytes(uint32_t flags, uint32_t* firstStageBytes,
                              uint32_t* internalBytes) noexcept {
  const HbcFormatRow& lv = hbc_format_row(flags);
  // Two bytes per table entry.
  if (firstStageBytes != nullptr) *firstStageBytes = 2 * lv.input_levels;
  if (internalBytes != nullptr) *internalBytes = 2 * lv.internal_levels;
}

int hbc_preproc3_add_stage(uint32_t stage, uint32_t flags, uint32_t* size, uint8_t* first,
                           uint8_t* last) noexcept {
  if (stage < kStageMix || stage > kStageChannels || size == nullptr || first == nullptr ||
      last == nullptr) {
    return -1;
  }
  // The two 4-byte coefficients plus 7 bytes of alignment room.
  uint64_t area = 8 + 7;  // the two mix coefficients
  if (stage != kStageMix) {
    uint32_t firstBytes = 0, internalBytes = 0;
    hbc_preproc3_table_bytes(flags, &firstBytes, &internalBytes);
    // The first stage added is indexed by input levels, later ones by internal levels, as in
    // Plan::entries.
    const uint32_t bytes = *first == 0 ? firstBytes : internalBytes;
    // For example, balance as the first stage with n input levels adds 3 × 2n + 7 bytes.
    area = uint64_t{static_cast<uint32_t>(kStageShapes[stage].tables)} * bytes + 7;
  }
  // The sum is formed in 64 bits, so the check itself cannot wrap; on refusal size, first and last
  // are all left as they were.
  if (*size + area > UINT32_MAX) return -1;
  *size = static_cast<uint32_t>(*size + area);
  if (*first == 0) *first = static_cast<uint8_t>(stage);
  *last = static_cast<uint8_t>(stage);
  return 0;
}

namespace {

// A built object whose table stage `stage` is present and drives its pixels
// (not folded into combined tables, which would keep the old values).
[[nodiscard]] Head* rebuildableStage(void* object, int stage) noexcept {
  Head* h = headOf(object);
  // When combined tables are present, they already hold the stage's old values and drive the
  // pixels, so rebuilding the stage tables would change nothing.
  if (h == nullptr || h->enabled[stage - 1] == 0 || h->enabled[kStageCombined - 1] != 0) {
    return nullptr;
  }
  return h;
}

}  // namespace

int hbc_preproc3_build_contrast(void* object, int contrast) noexcept {
  Head* h = rebuildableStage(object, kStageContrast);
  const int v = adjustmentByte(contrast);
  // A value of 0 is refused, since the stage was built as present; the range is checked on the
  // value as passed.
  if (h == nullptr || v == 0 || !adjustmentInRange(contrast, kLimit)) return 0;
  return buildContrast(*h, static_cast<uint8_t*>(object), v) == HBC_OK ? 1 : 0;
}

int hbc_preproc3_build_temperature(void* object, int temperature) noexcept {
  Head* h = rebuildableStage(object, kStageTemperature);
  const int v = adjustmentByte(temperature);
  if (h == nullptr || v == 0 || !adjustmentInRange(temperature, kLimit)) return 0;
  return buildTemperature(*h, static_cast<uint8_t*>(object), v) == HBC_OK ? 1 : 0;
}

int hbc_preproc3_build_master(void* object, const uint16_t* curve) noexcept {
  Head* h = rebuildableStage(object, kStageMaster);
  // A null curve is refused; the master table is rebuilt in place from the 4096 points.
  if (h == nullptr || curve == nullptr) return 0;
  return buildMaster(*h, static_cast<uint8_t*>(object), curve) == HBC_OK ? 1 : 0;
}
