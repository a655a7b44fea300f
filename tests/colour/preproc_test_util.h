// Helpers shared by the preprocessor tests: an aligned object block, the
// 8-bit input cube cut into rows, and byte-buffer reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zv::colour::test {

// A caller block as an ordinary allocation would give it.
class ObjectBlock {
 public:
  explicit ObjectBlock(size_t bytes, uint8_t fill = 0xCD)
      : words_((bytes + 7) / 8 + 1), bytes_(bytes) {
    std::memset(words_.data(), fill, words_.size() * 8);
  }
  [[nodiscard]] void* get() { return words_.data(); }
  [[nodiscard]] const void* get() const { return words_.data(); }
  [[nodiscard]] uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words_.data()); }
  [[nodiscard]] size_t size() const { return bytes_; }

 private:
  std::vector<uint64_t> words_;
  size_t bytes_;
};

// Every 8-bit RGB colour, in rows of up to rowPixels pixels, with a third
// of the slots repeating the previous colour so that the one-entry caches
// hit as well as miss. visit(row, pixels) gets rows of RGB bytes.
template <typename Visit>
void forCubeRows(size_t rowPixels, Visit&& visit) {
  std::vector<uint8_t> row(rowPixels * 3);
  uint32_t colour = 0;
  size_t fill = 0, slot = 0;
  while (colour < (1u << 24)) {
    if (slot % 3 == 1 && colour > 0) {
      std::memcpy(&row[fill * 3], &row[(fill == 0 ? 0 : fill - 1) * 3], 3);
      if (fill == 0) {  // a row starts with the last colour of the previous row
        const uint32_t c = colour - 1;
        row[0] = static_cast<uint8_t>(c >> 16);
        row[1] = static_cast<uint8_t>(c >> 8);
        row[2] = static_cast<uint8_t>(c);
      }
    } else {
      row[fill * 3] = static_cast<uint8_t>(colour >> 16);
      row[fill * 3 + 1] = static_cast<uint8_t>(colour >> 8);
      row[fill * 3 + 2] = static_cast<uint8_t>(colour);
      ++colour;
    }
    ++slot;
    if (++fill == rowPixels) {
      visit(row.data(), fill);
      fill = 0;
    }
  }
  if (fill > 0) visit(row.data(), fill);
}

// RGB rows re-laid into a pixel layout (samples per pixel, where R, G and B
// go; the X sample gets xValue) in out, which is resized to fit.
inline void relayout(const uint8_t* rgb, size_t pixels, size_t samples, size_t r, size_t g,
                     size_t b, std::vector<uint8_t>& out, uint8_t xValue = 0x77) {
  out.assign(pixels * samples, xValue);
  for (size_t i = 0; i < pixels; ++i) {
    out[i * samples + r] = rgb[i * 3];
    out[i * samples + g] = rgb[i * 3 + 1];
    out[i * samples + b] = rgb[i * 3 + 2];
  }
}

inline uint16_t readU16(const uint8_t* p, size_t index) {
  uint16_t v;
  std::memcpy(&v, p + 2 * index, 2);
  return v;
}
inline void writeU16(uint8_t* p, size_t index, uint16_t v) { std::memcpy(p + 2 * index, &v, 2); }

}  // namespace zv::colour::test
