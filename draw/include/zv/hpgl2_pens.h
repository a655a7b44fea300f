#pragma once
// The pieces of pen selection that the attribute mapping, the raster output
// and the tests share.

#include <cstdint>

#include "zv/hpgl2.h"

namespace zv {

// A rendition's colour as the device maps it: through the gamma table on a
// raster device whose gamma is above 1.
[[nodiscard]] HT_RGB32 devicePenColour(const HPGL2_Driver& device, HT_RGB32 color) noexcept;

// The pen colour transform of the device: skipped once the output has
// failed or is suppressed.
void transformDevicePen(const HPGL2_Driver& device, std::uint8_t rgb[3]);

// The palette's first used entry of exactly this colour, -1 when there is
// none: the host's exact match, the plain answer.
[[nodiscard]] int exactPaletteEntry(const HT_Palette& palette, HT_RGB32 color) noexcept;

// exactPaletteEntry's answer kept per colour for as long as the palette's
// entries stay as they were; each thread keeps its own.
[[nodiscard]] int cachedPaletteEntry(const HT_Palette& palette, HT_RGB32 color) noexcept;

// Colour system 1 with a palette: the palette's pen for a colour, a pen 1
// to 7 redefined (PC) when the palette lacks it; `fallback` when the
// palette has no used entry at all.
[[nodiscard]] int paletteColourToPen(HPGL2_Driver& device, HT_RGB32 color, int fallback);

// The number of the physical pen the configuration has in use; 1 when there
// is none or its name gives no number of at least 1.
[[nodiscard]] int currentPhysicalPen(const HPGL2_Driver& device);

}  // namespace zv
