// Three-channel preprocessor: adjusts RGB pixels (saturation, brightness,
// contrast, colour temperature, colour balance, user curves) before they
// reach the colour-space converter.
//
// Life cycle (as for every colour object of the library):
//   size = hbc_create_preproc3(args..., flags, nullptr);   // 0: refused
//   block = malloc(size);
//   hbc_create_preproc3(args..., flags, block);            // same arguments
//   hbc_set_preproc3_format(block, HBC_PIXEL_BGRX);        // optional
//   hbc_xform_preproc3(block, in, mask, count, out);       // any number
//   hbc_destroy_preproc3(block); free(block);
//
// All adjustments are folded into a 3x3 mix and lookup tables when the
// object is built; a run only loads pixels, looks them up and stores them.
#pragma once

#include <cstdint>

#include "zv/colour/hbc_common.h"

// Colour balance per channel, each -30..30; all three 0 means no balance.
struct HbcColorBalance {
  int16_t red;
  int16_t green;
  int16_t blue;
};

// User curves: each pointer is null or points to 4096 u16 values (input
// 0..1 over the indices, output 0..1 as 0..65535). All four null means no
// curves; a null channel among non-null ones is the identity.
struct HbcUserCurves {
  const uint16_t* master;
  const uint16_t* red;
  const uint16_t* green;
  const uint16_t* blue;
};

// Builds the object, or with object == nullptr answers the bytes it needs.
// saturation, contrast, brightness and temperature count by their low byte
// read as signed, -30..30 (0 = off); balance and curves may be null.
// flags: HBC_IN16, HBC_OUT16, HBC_PREC14, HBC_FOLD (fold the table stages
// into three combined tables). Answers 0 when an argument is out of range,
// when the block is not aligned for the object (ordinary allocations are),
// or when a table cannot be built; else the size, or the bytes used.
[[nodiscard]] uint32_t hbc_create_preproc3(const HbcColorBalance* balance,
                                           const HbcUserCurves* curves, int saturation,
                                           int contrast, int brightness, int temperature,
                                           uint32_t flags, void* object) noexcept;

// Pixel layout of both buffers: HBC_PIXEL_RGB, _BGR, _BGRX or _XRGB. An
// index above 3 behaves as 3. Answers 1, or 0 for a block that holds no
// built object.
int hbc_set_preproc3_format(void* object, uint32_t index) noexcept;

// Transforms count pixels. Input and output sample widths follow the flags
// the object was built with (HBC_IN16 / HBC_OUT16); the caller provides
// count pixels of input, room for count pixels of output and, with a mask,
// count bits (most significant bit first; a set bit writes a zero pixel).
// The X sample of 4-sample layouts is written as 0. Answers 1, or 0 for a
// null object or buffer or a block that holds no built object.
int hbc_xform_preproc3(const void* object, const void* input, const uint8_t* mask,
                       uint32_t count, void* output) noexcept;

// The same run over buffers of 8-bit samples, whatever width bits the flags
// carried (flags may come from the media database): 8-bit input is widened
// to the object's input levels and results are narrowed to 8 bits, so the
// run never reads or writes more than count 8-bit pixels.
int hbc_xform_preproc3_8bit(const void* object, const uint8_t* input, const uint8_t* mask,
                            uint32_t count, uint8_t* output) noexcept;

// Does nothing: the caller frees the block.
void hbc_destroy_preproc3(void* object) noexcept;

// The argument checks of hbc_create_preproc3 on their own: sets *balance
// and *curves to null when all their values are 0 / all pointers are null;
// answers -1 for an out-of-range value, else 0.
int hbc_check_preproc3_args(const HbcColorBalance** balance, const HbcUserCurves** curves,
                            int saturation, int contrast, int brightness,
                            int temperature) noexcept;

// The flag word stored in the object (HBC_FOLD cleared when there was
// nothing to fold); 0 for a block that holds no built object.
[[nodiscard]] uint32_t hbc_preproc3_get_flags(const void* object) noexcept;

// ---- The build's rules, offered on their own ---------------------------------

// Present stages as bits: bit k - 1 for stage k (1 saturation mix, 2
// brightness, 3 contrast, 4 temperature, 5 balance, 6 master curve, 7
// channel curves). A balance of three zeros and curves of four null
// pointers count as absent; adjustments count by their low byte.
[[nodiscard]] uint32_t hbc_preproc3_stage_flags(const HbcColorBalance* balance,
                                                const HbcUserCurves* curves, int saturation,
                                                int contrast, int brightness,
                                                int temperature) noexcept;

// The pixel function a build chooses for its present stages and flag word:
// the combined tables (HBC_FOLD, unless the saturation mix is the only
// stage), else the stage chain when any stage is present, else only the
// change of sample width.
inline constexpr uint32_t HBC_PREPROC3_WIDTH_ONLY = 0;
inline constexpr uint32_t HBC_PREPROC3_CHAIN = 1;
inline constexpr uint32_t HBC_PREPROC3_COMBINED = 2;
[[nodiscard]] uint32_t hbc_preproc3_pixel_function(uint32_t stageFlags, uint32_t flags) noexcept;

// Bytes of one table of the first present stage (indexed by input levels)
// and of one table of any later stage (internal levels) under a flag word.
// Either pointer may be null.
void hbc_preproc3_table_bytes(uint32_t flags, uint32_t* firstStageBytes,
                              uint32_t* internalBytes) noexcept;

// Adds the area of stage (1..7) to a running block size, stages being added
// in increasing order: 15 bytes for the mix, else its tables plus 7 bytes of
// alignment room; the first call records the first stage, every call the
// last. Answers 0, or -1 (nothing changed) for a stage outside 1..7, a null
// pointer or a size that would pass 2^32 - 1.
int hbc_preproc3_add_stage(uint32_t stage, uint32_t flags, uint32_t* size, uint8_t* first,
                           uint8_t* last) noexcept;

// The contrast, temperature and master-curve builders as operations of a
// built object: each rebuilds its stage's tables from a new value (contrast
// and temperature -30..30 but not 0, by their low byte; a curve of 4096
// points), with the entry counts and maxima the object was built with.
// Answers 1, or 0 when the object does not hold the stage, holds it folded
// into combined tables, or the value is refused.
int hbc_preproc3_build_contrast(void* object, int contrast) noexcept;
int hbc_preproc3_build_temperature(void* object, int temperature) noexcept;
int hbc_preproc3_build_master(void* object, const uint16_t* curve) noexcept;
