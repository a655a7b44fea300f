#pragma once
// The layout of fuzz_draw's input that its seeds are written in.
#include <cstddef>

namespace drawfuzz {

// The input gives at most this many points of a primitive; the rest of a
// longer count repeat the last one given. Counts past the device's 1,024
// points still reach the host's breakdown, without the crossings and
// events of a thousand random points (which took seconds a run under the
// fuzzer's instrumentation; those stay with the bounds tests).
inline constexpr std::size_t kGivenPoints = 16;
// A long clip contour (flag 64) has up to this many points, all from the
// input; the clips of 1,024 and 4,096 random points that once made the
// breakdown explode stay with the bounds tests.
inline constexpr std::size_t kLongContour = 24;

}  // namespace drawfuzz
