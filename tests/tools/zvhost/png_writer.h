#pragma once
// Writes small PNG files for the drawing tests, through libpng.

#include <cstdint>
#include <string>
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

// False when the file cannot be written.
[[nodiscard]] bool writePng(const std::string& path, const PngSpec& spec);

}  // namespace zvtest
