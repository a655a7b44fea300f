#pragma once
// The layout of fuzz_drawing_png's input that its seeds are written in.
//
// The first byte (modulo 3) says how the rest is read:
//   AsIs    the file as it is, so that the checksum refusals stay reachable;
//   Mended  the file with every whole chunk's checksum made right, so that
//           a changed byte reaches the chunk's reader, not its checksum;
//   Built   a PNG made from header fields and filtered rows, sound unless
//           kDataAsGiven or the chunk after the data make it otherwise:
//     colour   the colour type kColourTypes[b % 5], its bit depth
//              depthsOf(type)[(b / 5) % count]
//     flags    kInterlaced, kTransparency (not beside an alpha channel),
//              kPaletteBesideColour (a suggested palette beside RGB),
//              kDataAsGiven (the rest of the input is the image data,
//              whatever its length, instead of the picture's rows cut or
//              filled with zeros), kChunkAfterData
//     width, height   1 + b % kMaxBuiltSide each
//     deflate  level b % 10, strategy (b / 10) % 5 (zlib's numbering)
//     window   9 + b % 7 window bits
//     split    the image data in chunks of kDataChunkBytes[b % 5]
//     palette  (palette pictures, or with kPaletteBesideColour) 1 + b
//              entries, then 3 bytes each
//     transparency (with kTransparency) palette: b % (entries + 1) alphas,
//              then a byte each; grey: 2 bytes; RGB: 6 bytes (big-endian
//              samples, kept within the bit depth)
//     chunk after the data (with kChunkAfterData) its type's 4 bytes as
//              they are, then b % kMaxChunkAfterData bytes of content
//     rows     the filtered rows as stored: each filter byte as filterOf
//              makes it, then the row's bytes as they are
//   Bytes past the input's end are 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pngfuzz {

enum class Reading : std::uint8_t { AsIs = 0, Mended = 1, Built = 2 };

inline constexpr std::array<int, 5> kColourTypes = {0, 2, 3, 4, 6};
inline constexpr int kGreyDepths[] = {1, 2, 4, 8, 16};
inline constexpr int kPaletteDepths[] = {1, 2, 4, 8};
inline constexpr int kColourDepths[] = {8, 16};  // RGB and the types with alpha
[[nodiscard]] constexpr std::span<const int> depthsOf(int type) noexcept {
  return type == 0   ? std::span<const int>(kGreyDepths)
         : type == 3 ? std::span<const int>(kPaletteDepths)
                     : std::span<const int>(kColourDepths);
}
// The colour byte of a type and depth that depthsOf lists.
[[nodiscard]] constexpr std::uint8_t colourField(int type, int depth) noexcept {
  std::size_t t = 0, d = 0;
  while (kColourTypes[t] != type) ++t;
  const auto depths = depthsOf(type);
  while (depths[d] != depth) ++d;
  return static_cast<std::uint8_t>(t + 5 * d);
}

inline constexpr std::uint8_t kInterlaced = 1;
inline constexpr std::uint8_t kTransparency = 2;
inline constexpr std::uint8_t kPaletteBesideColour = 4;
inline constexpr std::uint8_t kDataAsGiven = 8;
inline constexpr std::uint8_t kChunkAfterData = 16;
inline constexpr std::uint8_t kMaxChunkAfterData = 16;

// Sides stay small, so that a built picture costs microseconds.
inline constexpr int kMaxBuiltSide = 64;
inline constexpr std::array<std::size_t, 5> kDataChunkBytes = {0, 1, 5, 64, 700};

// A row's filter byte: mostly one of the five filter types, the top values
// none (which a decoder refuses).
[[nodiscard]] constexpr std::uint8_t filterOf(std::uint8_t b) noexcept {
  return b >= 0xFB ? b : static_cast<std::uint8_t>(b % 5);
}

}  // namespace pngfuzz
