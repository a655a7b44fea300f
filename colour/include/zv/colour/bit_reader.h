// Most-significant-bit-first reader over a byte range of an outside table.
//
// The tables' own readers work through a two-word window and, once the
// stream runs dry, keep reusing their last word, which turns a truncated
// stream into garbage that is then reported as a good table. This reader
// takes the same bits in the same order for every stream that holds all the
// bits it is asked for, and refuses a read that would need bits past the end
// of the stream instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zv::colour {

class MsbBitReader {
 public:
  constexpr explicit MsbBitReader(std::span<const uint8_t> stream) noexcept
      : data_(stream.data()), bits_(stream.size() * 8) {}

  // Takes the next n bits (n at most 24) as an unsigned value; false, with
  // nothing taken, when the stream holds fewer than n more bits.
  [[nodiscard]] constexpr bool read(unsigned n, uint32_t& v) noexcept {
    if (n > bits_ - pos_) return false;
    if (n == 0) {
      v = 0;
      return true;
    }
    const size_t byte = pos_ >> 3;
    const size_t bytesLeft = (bits_ >> 3) - byte;
    uint32_t window = 0;
    for (size_t i = 0; i < 4; ++i) {
      window = (window << 8) | (i < bytesLeft ? data_[byte + i] : 0u);
    }
    window <<= (pos_ & 7);
    v = window >> (32 - n);
    pos_ += n;
    return true;
  }

  // Counts leading zero bits up to max (the case prefixes "1", "01", "001",
  // "000"): the number of zeros read before a one, or max when max zeros
  // came first. False when the stream ends inside the prefix.
  [[nodiscard]] constexpr bool prefix(unsigned max, unsigned& zeros) noexcept {
    zeros = 0;
    while (zeros < max) {
      uint32_t bit = 0;
      if (!read(1, bit)) return false;
      if (bit != 0) return true;
      ++zeros;
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t pos_ = 0;
};

}  // namespace zv::colour
