// Rows reduced to the one bit a pixel of a block that declares nothing: a
// printer without the image-data configuration keeps its default format.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zv/rtl_rows.h"

namespace zv::rtl {

namespace {

template <class IsInk>
void packBits(std::size_t count, std::uint8_t* bits, IsInk isInk) noexcept {
  for (std::size_t j = 0; j * 8 < count; ++j) {
    // All eight pixels are read before their byte is written over them.
    unsigned byte = 0;
    for (std::size_t k = 0; k < 8 && j * 8 + k < count; ++k)
      if (isInk(j * 8 + k)) byte |= 0x80u >> k;
    bits[j] = static_cast<std::uint8_t>(byte);
  }
}

}  // namespace

void reduceColourRowToBits(const std::uint8_t* pixels, std::size_t count, std::size_t stride,
                           bool bgr, std::uint8_t* bits) noexcept {
  if (!pixels || !bits) return;
  packBits(count, bits, [&](std::size_t i) {
    const std::uint8_t* p = pixels + i * stride;
    const unsigned grey = bgr ? greyOf(p[2], p[1], p[0]) : greyOf(p[0], p[1], p[2]);
    return grey < kDefaultFormatInkBelow;
  });
}

void reduceIndexRowToBits(const std::uint8_t* indices, std::size_t count,
                          std::span<const std::uint8_t, 256> ink, std::uint8_t* bits) noexcept {
  if (!indices || !bits) return;
  packBits(count, bits, [&](std::size_t i) { return ink[indices[i]] != 0; });
}

}  // namespace zv::rtl
