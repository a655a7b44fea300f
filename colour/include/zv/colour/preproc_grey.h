// Grey preprocessor: turns RGB pixels into a grey level (weights 0.3, 0.6,
// 0.1), shapes it through tone curves (brightness, contrast, highlight,
// shadow, a user curve) and writes one grey sample or three samples tinted
// by a tone (warmth and tint).
//
// Life cycle as for every colour object of the library: size query with a
// null object, the caller allocates, a second call builds, runs, destroy
// does nothing and the caller frees the block.
#pragma once

#include <cstdint>

#include "zv/colour/hbc_common.h"

// Pixel types of the grey preprocessor besides HBC_PIXEL_RGB.._XRGB (three
// output samples; the X sample of the output is left as it is): the same
// input layouts with a single output sample.
inline constexpr uint32_t HBC_PIXEL_RGB_TO_GREY = 10;
inline constexpr uint32_t HBC_PIXEL_BGR_TO_GREY = 11;
inline constexpr uint32_t HBC_PIXEL_BGRX_TO_GREY = 12;
inline constexpr uint32_t HBC_PIXEL_XRGB_TO_GREY = 13;

// Builds the object, or with object == nullptr answers the bytes it needs.
// Each adjustment counts by its low byte read as signed: warmth -100..100,
// tint -40..40, contrast, brightness, highlight and shadow -30..30 (0 = off);
// third is kept but has no effect. curve is null, or points to null or to
// 4096 u16 values. flags: HBC_IN16, HBC_OUT16, HBC_PREC14 (16384 levels
// instead of 1024), HBC_INVERT (one-sample outputs inverted); HBC_FOLD is
// cleared. Answers 0 when an argument is out of range or the block is not
// aligned for the object (ordinary allocations are); else the size, which
// a build also answers after clearing and filling that many bytes.
[[nodiscard]] uint32_t hbc2_create_preproc(int warmth, int tint, int third, int contrast,
                                           int brightness, int highlight, int shadow,
                                           const uint16_t* const* curve, uint32_t flags,
                                           void* object) noexcept;

// Chooses the layout of both buffers (types 0..3 and 10..13; any other
// value behaves as 0) and empties the one-value cache. Answers 1, or 0 for
// a block that holds no built object.
int hbc2_set_preproc_format(void* object, uint32_t type) noexcept;

// Transforms count pixels; sample widths follow the flags the object was
// built with. The last grey and its results stay cached in the object
// across calls. Answers 1, or 0 for a null object or buffer or a block that
// holds no built object.
int hbc2_xform_preproc(void* object, const void* input, uint32_t count, void* output) noexcept;

// The same run over buffers of 8-bit samples, whatever width bits the flags
// carried (flags may come from the media database): 8-bit input is widened
// to 16 bits for an object built for 16-bit input, and results are written
// as 8-bit samples, so the run never reads or writes more than count 8-bit
// pixels.
int hbc2_xform_preproc_8bit(void* object, const uint8_t* input, uint32_t count,
                            uint8_t* output) noexcept;

// Does nothing: the caller frees the block.
void hbc2_destroy_preproc(void* object) noexcept;

// The flag word stored in the object; 0 for a block that holds no object.
[[nodiscard]] uint32_t hbc2_preproc_get_flags(const void* object) noexcept;

// flags with HBC_FOLD cleared.
[[nodiscard]] constexpr uint32_t hbc2_strip_combine_flag(uint32_t flags) noexcept {
  return flags & ~HBC_FOLD;
}
