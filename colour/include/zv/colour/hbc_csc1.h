// Colour-space converter driven by a csc1 table: a three-dimensional lattice
// (three inputs, three outputs, n points per axis, tetrahedral
// interpolation) or one of the typed tables "gray", "thrh" and "blck".
//
// Life cycle: hbc2_create_csc1 with a null object answers the size of the
// object; the caller allocates a block of that size and calls it again with
// the block to build the object there. The object refers to its own tables,
// so it is used where it was built and never copied.
#pragma once

#include <cstdint>

#include "zv/colour/hbc_common.h"

// The converter object; it lives in a caller-owned block.
struct HbcCsc1;

// Clears flag bit 3, turns HBC_PREC14 on when HBC_IN16 or HBC_OUT16 is set,
// then answers the object's size (null object) or builds the object in the
// block and answers the same size. 0 when the table is refused or the build
// fails. The table is outside input.
[[nodiscard]] int hbc2_create_csc1(const HbcBlob* table, uint32_t flags, HbcCsc1* object);

// Converts count pixels from input to output. mask is null or one bit a
// pixel (most significant bit first); a masked pixel's output samples are
// written as 0. Always 1.
int hbc2_xform_csc1(HbcCsc1* object, const void* input, const uint8_t* mask, uint32_t count,
                    void* output);

// The same over buffers of 8-bit samples whatever widths the object was
// built for: what widening each input sample (x 257), converting and
// narrowing each output sample (>> 8) give, without the wide buffers.
int hbc2_xform_csc1_8bit(HbcCsc1* object, const uint8_t* input, const uint8_t* mask,
                         uint32_t count, uint8_t* output);

// Stores the pixel type (HBC_PIXEL_RGB .. HBC_PIXEL_XRGB) used by the runs.
// 1 when stored, 0 for a type above 3 (the object keeps its type).
[[nodiscard]] int hbc2_set_csc1_format(HbcCsc1* object, uint32_t pixelType);

// The flag word as completed at create.
[[nodiscard]] uint32_t hbc2_get_csc1_flags(const HbcCsc1* object);

// Does nothing: the caller frees the block.
void hbc2_destroy_csc1(HbcCsc1* object);
