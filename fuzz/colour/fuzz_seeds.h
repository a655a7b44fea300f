// Seed tables for the colour fuzz targets, made by the format writers. A
// fuzz input either is the table itself, or picks a seed and patches it, so
// that mutations reach past the header checks into the decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace colourfuzz {

// Input layout of the patched form: byte 0 odd, byte 1 picks the seed,
// byte 2 (bit 0) asks for a cut, bytes 3-5 the cut length; then groups of
// four bytes {position (3 bytes, big-endian, modulo the size), value}.
inline std::vector<uint8_t> patched(const std::vector<std::vector<uint8_t>>& seeds, const uint8_t* data,
                                    size_t size) {
  std::vector<uint8_t> t = seeds[data[1] % seeds.size()];
  size_t i = 6;
  for (; i + 4 <= size && !t.empty(); i += 4) {
    const size_t pos = ((size_t{data[i]} << 16) | (size_t{data[i + 1]} << 8) | data[i + 2]) % t.size();
    t[pos] = data[i + 3];
  }
  if ((data[2] & 1) != 0 && !t.empty()) {
    const size_t cut = ((size_t{data[3]} << 16) | (size_t{data[4]} << 8) | data[5]) % t.size();
    t.resize(cut);
  }
  return t;
}

}  // namespace colourfuzz
