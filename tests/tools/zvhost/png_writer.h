#pragma once
// Writes PNG files for the drawing tests, the sample pictures and the fuzz
// seeds: whole pictures through libpng (which filters and compresses the
// rows itself), or, where a test or harness chooses each row's filter and
// the compression, assembled here from rows already filtered.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvtest {

struct PngSpec {
  int width = 1;
  int height = 1;
  int colour_type = 0;  // PNG_COLOR_TYPE_...
  int bit_depth = 8;
  bool interlaced = false;
  // Rows as libpng takes them: packed samples, big-endian 16-bit ones.
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<std::uint8_t> palette;  // r, g, b per entry
  int filters = -1;                   // PNG_FILTER_... mask; -1 libpng's choice
  // The transparency chunk, none when empty: an alpha per palette entry, or
  // the transparent grey sample, or its red, green and blue samples.
  std::vector<std::uint16_t> transparency{};
  // The image data in chunks of at most this many bytes (libpng takes 6
  // or more); 0 the writer's own (one chunk for a small picture).
  std::size_t data_chunk_bytes = 0;
};

// A width x height grey PNG of 1 bit as the drawings take two-colour
// pictures: a set bit white (paper), `ink` (x, y) a clear one.
template <class Ink>
PngSpec bitonalPng(int width, int height, Ink ink) {
  PngSpec s;
  s.width = width;
  s.height = height;
  s.colour_type = 0;  // grey
  s.bit_depth = 1;
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>((width + 7) / 8), 0xff);
    for (int x = 0; x < width; ++x)
      if (ink(x, y)) row[static_cast<std::size_t>(x / 8)] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
    s.rows.push_back(std::move(row));
  }
  return s;
}

// The file's bytes through libpng; empty when libpng refuses the picture.
[[nodiscard]] std::vector<std::uint8_t> encodePng(const PngSpec& picture);
// False when the file cannot be written.
[[nodiscard]] bool writePng(const std::string& path, const PngSpec& picture);

// Appends a chunk of `data` with its checksum; its type is the first four
// bytes of `type` (any bytes), its length field says `declared` bytes where
// given (a chunk that claims more than it holds).
void appendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data,
                    std::optional<std::uint32_t> declared = std::nullopt);

// The length of each filtered row of the picture's image data, its filter
// byte included, in the order they are stored (an interlaced picture's seven
// passes one after another, an empty pass without rows).
[[nodiscard]] std::vector<std::size_t> pngFilteredRows(const PngSpec& picture);

// How the image data are compressed (zlib's deflateInit2 parameters).
struct PngDeflate {
  int level = 6;
  int window_bits = 15;  // 9 to 15: the stream declares its window
  int strategy = 0;      // Z_DEFAULT_STRATEGY, Z_FILTERED, ... Z_FIXED
};
// A PNG of `picture`'s header, palette (beside any colour type) and
// transparency whose image data are `filtered` as they are (filter bytes
// and rows; a length other than pngFilteredRows' total makes a damaged
// file), compressed as `deflate` says and split by `data_chunk_bytes`; then
// `after_data` (whole chunks, appendPngChunk's) and the end chunk.
[[nodiscard]] std::vector<std::uint8_t> assemblePng(const PngSpec& picture,
                                                    std::span<const std::uint8_t> filtered,
                                                    const PngDeflate& deflate = {},
                                                    std::span<const std::uint8_t> after_data = {});

}  // namespace zvtest
