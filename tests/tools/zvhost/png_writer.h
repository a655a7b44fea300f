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
};

// False when the file cannot be written.
[[nodiscard]] bool WritePng(const std::string& path, const PngSpec& spec);

}  // namespace zvtest
