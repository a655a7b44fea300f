// An encoded-polyline number writer for test fixtures, from the number
// format alone: the sign folded into bit 0 (in 64 bits, so that every int
// fits), then base-32 (7-bit form) or base-64 (8-bit form) digits, least
// significant first, the last one from the terminating range.
#pragma once

#include <cstdint>
#include <vector>

namespace jobcheck {

inline std::vector<std::uint8_t> peEncode(std::int64_t v, bool sevenBit) {
  std::uint64_t u = v >= 0 ? 2 * static_cast<std::uint64_t>(v)
                           : 2 * (0 - static_cast<std::uint64_t>(v)) + 1;
  const unsigned bits = sevenBit ? 5 : 6;
  const std::uint64_t base = std::uint64_t{1} << bits;
  std::vector<std::uint8_t> out;
  while (u >= base) {
    out.push_back(static_cast<std::uint8_t>(63 + (u & (base - 1))));
    u >>= bits;
  }
  out.push_back(static_cast<std::uint8_t>((sevenBit ? 95 : 191) + u));
  return out;
}

}  // namespace jobcheck
