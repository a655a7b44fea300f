#pragma once
// The layout of fuzz_draw's input that its seeds are written in.
#include <cstddef>
#include <cstdint>

namespace drawfuzz {

// The input gives at most this many points of a primitive; the rest of a
// longer count repeat the last one given, or past kLayBackCount lie on the
// edge back to the first. A thousand random points cross some 10^5 times
// and took seconds a run under the fuzzer's instrumentation (they stay
// with the bounds tests).
inline constexpr std::size_t kGivenPoints = 10;
// A long clip contour (flag 64) has up to this many points, all from the
// input; the clips of 1,024 and 4,096 random points that once made the
// breakdown explode stay with the bounds tests.
inline constexpr std::size_t kLongContour = 12;

// A primitive's count from its 16-bit field: mostly -2 to a little past the
// points given; the top 255 values give 1,025 to 1,279, past the device's
// 1,024 points, for the host's breakdown of a long polygon. Each point
// costs the device or the host some microseconds, so only those few counts
// are long.
inline constexpr std::uint16_t kLongCounts = 0xff00;
// Long counts past this lay their points on the edge back to the first.
inline constexpr int kLayBackCount = 1151;
[[nodiscard]] constexpr int countOf(std::uint16_t field) noexcept {
  return field > kLongCounts ? 1024 + (field - kLongCounts)
                             : static_cast<int>(field % (kGivenPoints + 4)) - 2;
}
// The field that gives a count of -2 to kGivenPoints + 1 or 1,025 to 1,279.
[[nodiscard]] constexpr std::uint16_t countField(int count) noexcept {
  return static_cast<std::uint16_t>(count > 1024 ? kLongCounts + (count - 1024) : count + 2);
}
static_assert(countOf(countField(-2)) == -2 && countOf(countField(3)) == 3 &&
              countOf(countField(1025)) == 1025 && countOf(countField(1279)) == 1279);

}  // namespace drawfuzz
