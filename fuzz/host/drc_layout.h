#pragma once
// How large an input fuzz_drc_parse takes, which its seeds keep to.
#include <cstddef>

namespace drcfuzz {

// Reading and walking a node costs some tens of microseconds under the
// fuzzer's instrumentation, so a file of 40,000 nodes took half a second a
// run (those stay with the parser's bounds test). The target takes files
// of at most these many line breaks, enough to nest past the parser's 32
// levels and to close all 32 again, and bytes, enough for a line past its
// 4,096.
inline constexpr std::size_t kMaxLines = 72;
inline constexpr std::size_t kMaxBytes = 3 * 4096;

}  // namespace drcfuzz
