// Inside of the csc1 converter object: the head at the block start and the
// tables after it. Shared by the builder, the runs, the plain reference run
// and the tests that compare them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zv/colour/hbc_common.h"
#include "zv/colour/hbc_csc1.h"
#include "zv/colour/processor_path.h"

namespace zv::colour {

// The node table and the run's wide loads assume little-endian memory.
static_assert(std::endian::native == std::endian::little);

inline constexpr size_t kCsc1HeadSize = 440;
inline constexpr size_t kCsc1TableAlign = 32;

enum class Csc1Run : uint32_t { None = 0, Lattice, Gray, Through, Black };

// A row of pixels of blue, green, red and a fourth byte that is not read,
// taken in one pass to 8-bit red, green, blue: each byte through `lut`
// (256 entries), the converter over 8-bit samples (as hbc2_xform_csc1_8bit),
// then the three-channel preprocessor's pixel function over 8-bit samples
// (as hbc_xform_preproc3_8bit; none when null), then, with keyWhite, the
// white key of a transparent block (an input of 255, 255, 255 gives
// 255, 255, 255, any other pixel that would become it ends in 254 blue).
struct Csc1RowPass {
  const uint8_t* lut = nullptr;
  const void* preproc3 = nullptr;
  bool keyWhite = false;
};
// False, writing nothing, for objects the pass does not take: a converter
// other than a lattice of RGB pixels whose axes span the input, or a block
// that is no built preprocessor. Callers then run the steps one by one.
[[nodiscard]] bool hbc_csc1_row_pass(const HbcCsc1* obj, const Csc1RowPass& pass,
                                     const uint8_t* in, uint32_t count, uint8_t* out) noexcept;
// The pass's choice of eight pixels at a time in AVX2 lanes
// (zv/colour/processor_path.h). Wide: the lanes computed pixels of a row;
// plain: a row ran with the lanes not chosen.
[[nodiscard]] ProcessorPath& csc1RowPassPath() noexcept;

}  // namespace zv::colour

struct HbcCsc1 {
  uint32_t flags;          // completed flag word
  uint32_t magic;          // "csc1"
  uint32_t typeOrVersion;  // "gray"/"thrh"/"blck" or the version
  uint8_t inputs;
  uint8_t outputs;   // 1 for gray and blck, else 3
  uint8_t channels;  // output samples written per pixel
  uint8_t n;         // grid points per axis (0 for typed tables)
  uint8_t encoding;
  // Every input level lies inside its cell (fractions 0..full step), which
  // the fast lattice run relies on; tables whose axes do not span the input
  // range take the general lattice run.
  uint8_t inRange;
  uint8_t reserved[2];
  uint32_t pixelType;
  zv::colour::Csc1Run run;
  uint32_t levels;  // internal levels: 256 or 16384
  uint32_t axisOffset[3];
  uint32_t nodeOffset;
  uint32_t indexOffset[3];
  uint32_t stepOffset[3];
  uint32_t used;      // bytes of the block the build used
  uint16_t white[3];  // output of an all-maximum input, in the output width
};

namespace zv::colour {

static_assert(sizeof(HbcCsc1) <= kCsc1HeadSize);

// Typed views of the object's tables (valid for lattice tables only).
struct Csc1Tables {
  const uint8_t* base;
  const HbcCsc1* head;

  [[nodiscard]] bool wide() const noexcept { return (head->flags & HBC_PREC14) != 0; }
  [[nodiscard]] const uint8_t* axis8(int a) const noexcept { return base + head->axisOffset[a]; }
  [[nodiscard]] const uint16_t* axis14(int a) const noexcept {
    return reinterpret_cast<const uint16_t*>(base + head->axisOffset[a]);
  }
  [[nodiscard]] uint32_t axis(int a, size_t k) const noexcept {
    return wide() ? axis14(a)[k] : axis8(a)[k];
  }
  // Four values a node (three channels and a spare): bytes or u16.
  [[nodiscard]] const uint8_t* nodes8() const noexcept { return base + head->nodeOffset; }
  [[nodiscard]] const uint16_t* nodes14() const noexcept {
    return reinterpret_cast<const uint16_t*>(base + head->nodeOffset);
  }
  [[nodiscard]] uint32_t node(size_t index, int channel) const noexcept {
    return wide() ? nodes14()[index * 4 + channel] : nodes8()[index * 4 + channel];
  }
  [[nodiscard]] const uint8_t* index(int a) const noexcept { return base + head->indexOffset[a]; }
  [[nodiscard]] const int32_t* step(int a) const noexcept {
    return reinterpret_cast<const int32_t*>(base + head->stepOffset[a]);
  }
};

[[nodiscard]] inline Csc1Tables csc1Tables(const HbcCsc1* obj) noexcept {
  return {reinterpret_cast<const uint8_t*>(obj), obj};
}

// Size of a lattice object: head, axes, nodes, index and step tables, and
// room to start each of the ten tables on a 32-byte boundary.
[[nodiscard]] constexpr uint64_t hbc_csc1_size_of(uint32_t n, bool prec14) noexcept {
  const uint64_t e = prec14 ? 2 : 1;
  const uint64_t levels = prec14 ? 16384 : 256;
  const uint64_t nn = n;
  return nn * (3 * e + 4 * e * nn * nn) + 3 * levels + 12 * (nn - 1) + 750;
}

// Internal steps (result codes of hbc_common.h).
[[nodiscard]] int hbc_csc1_query_size(std::span<const uint8_t> table, uint32_t flags,
                                      uint32_t& size) noexcept;
[[nodiscard]] int hbc_csc1_build(std::span<const uint8_t> table, uint32_t flags, HbcCsc1* obj,
                                 uint32_t& used) noexcept;

// Lattice runs. The fast run is what hbc2_xform_csc1 calls; the general run
// is the plain per-pixel reference (no caches, no shortcuts other than the
// white one, which decides results) that the tests hold the fast run to.
void hbc_csc1_run_fast(HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                       uint8_t* out) noexcept;
void hbc_csc1_run_reference(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask,
                            uint32_t count, uint8_t* out) noexcept;
void hbc_csc1_run_gray(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask, uint32_t count,
                       uint8_t* out) noexcept;
void hbc_csc1_run_through(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask,
                          uint32_t count, uint8_t* out) noexcept;
void hbc_csc1_run_black(const HbcCsc1* obj, const uint8_t* in, const uint8_t* mask,
                        uint32_t count, uint8_t* out) noexcept;

}  // namespace zv::colour
