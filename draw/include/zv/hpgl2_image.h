#pragma once
// Row tools of the image actions that tests reach directly.

#include <cstdint>
#include <span>

struct ImageDescriptor;

namespace zv {

// Swap element i with element n - 1 - i for i below n / 2; answer n / 2.
int reverseBytes(std::span<std::uint8_t> row) noexcept;
// The same over 4-byte pixels: `row` holds count x 4 bytes.
int reverseInts(std::span<std::uint8_t> row) noexcept;

// Mirrors a bitonal row of `width` pixels in place: pixels in `format`'s bit
// order and polarity come out most significant bit first, 1 = ink, pixel 0
// of the result at bit 7 of byte 0 and the bits past the width clear. The
// row holds at least (width + 7) / 8 bytes.
void mirrorBitonalRow(std::span<std::uint8_t> row, int width, int format) noexcept;

// Snaps a request's transform scale onto the raster scale where that keeps
// its row or column count, so that the source does not resample a pixel
// twice.
void snapTransformScale(ImageDescriptor& request) noexcept;

}  // namespace zv
