#pragma once
// Numbers of HP-GL/2 encoded polylines (PE). The sign goes into bit 0 (v >= 0
// gives 2v, v < 0 gives 1 - 2v), then the value goes out five (7-bit form) or
// six (8-bit form) bits at a time, least significant group first, each group
// offset into the printable range, the last one into the terminator range.
//
// The fold is made in 64 bits: 2v of a 32-bit value needs 33, so every int,
// INT_MIN included, comes back unchanged from a decoder.

#include <cstdint>
#include <span>

namespace zv::hpgl2 {

// Room for the longest number (seven 7-bit groups of a 33-bit fold) and the
// terminating NUL.
inline constexpr int kPeNumberBytes = 8;

[[nodiscard]] constexpr std::uint64_t foldPeSign(int value) noexcept {
  const auto v = static_cast<std::int64_t>(value);
  return v >= 0 ? static_cast<std::uint64_t>(v) * 2u : static_cast<std::uint64_t>(-v) * 2u + 1u;
}

namespace detail {
template <int kBits, int kLast>
[[nodiscard]] constexpr int encodePe(int value, std::span<char, kPeNumberBytes> out) noexcept {
  constexpr std::uint64_t kGroup = std::uint64_t{1} << kBits;
  std::uint64_t u = foldPeSign(value);
  int n = 0;
  while (u >= kGroup) {
    out[static_cast<std::size_t>(n++)] = static_cast<char>(static_cast<unsigned char>((u & (kGroup - 1)) + 63));
    u >>= kBits;
  }
  out[static_cast<std::size_t>(n++)] = static_cast<char>(static_cast<unsigned char>(u + kLast));
  out[static_cast<std::size_t>(n)] = '\0';
  return n;
}
}  // namespace detail

// Writes the bytes of `value` and a NUL; answers the number of bytes (the
// position of the NUL). Groups are 63..94 and the terminator 95..126.
constexpr int encodePe7(int value, std::span<char, kPeNumberBytes> out) noexcept {
  return detail::encodePe<5, 95>(value, out);
}
// The 8-bit form: groups 63..126, terminator 191..254.
constexpr int encodePe8(int value, std::span<char, kPeNumberBytes> out) noexcept {
  return detail::encodePe<6, 191>(value, out);
}

}  // namespace zv::hpgl2
