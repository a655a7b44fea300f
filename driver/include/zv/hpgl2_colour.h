#pragma once
// The job's colour objects and what the pens and raster rows do with them.
// Pen colours and raster rows are colour-processed on the computer: the
// converter built from csc1.tbl maps a colour into the printer's colours,
// then the preprocessor of the output (grey for monochrome, three-channel
// for colour) applies the brightness and emphasis chosen in the settings.
//
// Module-level like the rest of the job: one job at a time per process. A
// pointer that is null has no object and its stage is skipped.

#include <cstddef>
#include <cstdint>

#include "zv/colour/hbc_csc1.h"

class HPGL2_Driver;
class HT_Palette;
struct HT_RGB32;

namespace zv {

// Blocks from the general heap, each built by the colour library after its
// size query; destroyColorContexts gives them back.
extern void* g_preproc_context;   // grey preprocessor (monochrome output)
extern void* g_preproc3_context;  // three-channel preprocessor (colour output)
extern HbcCsc1* g_csc1_context;   // converter, when csc1.tbl exists

// Where the object blocks come from: the general heap, unless a test puts
// another allocator in place (null restores the heap).
using ColourBlockAllocator = void* (*)(std::size_t size);
void setColourBlockAllocator(ColourBlockAllocator allocate) noexcept;

// Destroys every object that exists with its library operation, frees its
// block and leaves the pointers null. Safe to call again.
void destroyColorContexts() noexcept;

// The saturation the three-channel preprocessor gets for an emphasis
// setting, and the brightness of a row of the brightness table (0 for a row
// outside it).
[[nodiscard]] int saturationForEmphasis(int emphasis) noexcept;
[[nodiscard]] int brightnessOfRow(long row) noexcept;

// ---- pen colours ---------------------------------------------------------------
// One pen colour through the job's objects: the converter, then the
// preprocessor of the output (monochrome takes the converter's first byte
// as the grey). A stage that fails shows its "Debug" box and the colour
// goes on with what that stage left; a stage without an object passes the
// colour on unchanged.
void transformPenColour(bool colourOutput, std::uint8_t rgb[3]);

// The grey of an RGB colour, (30 R + 59 G + 11 B) / 100: the one rule of
// monochrome pens and rows, grey planes and dithering.
[[nodiscard]] constexpr std::uint8_t greyOf(unsigned r, unsigned g, unsigned b) noexcept {
  return static_cast<std::uint8_t>((30 * r + 59 * g + 11 * b) / 100);
}

// Grey rule of monochrome pens: three different channels become their
// greyOf.
void applyGreyRule(std::uint8_t rgb[3]) noexcept;

// ---- physical pens --------------------------------------------------------------
// A physical pen's name read as a decimal number, as the run-time reads it
// (leading blanks, a sign, digits up to the first other character; 0 when
// there are none, clamped to the 32-bit range).
[[nodiscard]] long penNumberOfName(const char16_t* name) noexcept;

// ---- palette entries -------------------------------------------------------------
// A palette entry set to a colour (private copy of the entries, colour, one
// more use) and released again (private copy, one use less). Entries
// outside the palette are left alone.
void set_palette_entry(HT_Palette& palette, int index, HT_RGB32 color);
void release_palette_entry(HT_Palette& palette, int index);

}  // namespace zv
