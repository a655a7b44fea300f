// Most-significant-bit-first reader over a byte range of an outside table.
//
// MsbBitReader is the plain form, taking a prefix one bit at a time;
// MsbWordReader takes the same bits through a 64-bit buffer filled with
// whole big-endian words while four bytes remain, and counts a prefix with
// one leading-zero count, taking the value after it from the same buffer. The decoder
// runs on the word reader; tests and the benchmark hold it to the plain one.
//
// The tables' own readers work through a two-word window and, once the
// stream runs dry, keep reusing their last word, which turns a truncated
// stream into garbage that is then reported as a good table. This reader
// takes the same bits in the same order for every stream that holds all the
// bits it is asked for, and refuses a read that would need bits past the end
// of the stream instead.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zv::colour {

// The value widths of a prefix code ("1", "01", "001", "000"), packed a
// byte a case: byte z is the width (at most 24 bits) of the value that
// follows a prefix of z zeros.
[[nodiscard]] constexpr uint32_t packValueWidths(uint8_t w0, uint8_t w1, uint8_t w2,
                                                 uint8_t w3) noexcept {
  return uint32_t{w0} | (uint32_t{w1} << 8) | (uint32_t{w2} << 16) | (uint32_t{w3} << 24);
}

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

  // A prefix of at most 3 zeros and the value that follows it, whose width
  // byte `zeros` of valueWidths gives (packValueWidths). False when the
  // stream ends inside either.
  [[nodiscard]] constexpr bool code(uint32_t valueWidths, unsigned& zeros, uint32_t& v) noexcept {
    return prefix(3, zeros) && read((valueWidths >> (8 * zeros)) & 0xFF, v);
  }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t pos_ = 0;
};

class MsbWordReader {
 public:
  constexpr explicit MsbWordReader(std::span<const uint8_t> stream) noexcept
      : data_(stream.data()), bytes_(stream.size()) {}

  // As MsbBitReader::read (n at most 24).
  [[nodiscard, gnu::always_inline]] bool read(unsigned n, uint32_t& v) noexcept {
    refill();
    if (n > count_) return false;
    v = top(buf_, n);
    take(n);
    return true;
  }

  // As MsbBitReader::code, with one leading-zero count for the prefix and
  // the value from the same buffer. Every sample of a table goes through
  // here: the widths come out of registers rather than a table, off the
  // chain from one code to the next, and every shift count is masked into
  // its range, which also spares a sanitizer build a check for each.
  [[nodiscard, gnu::always_inline]] bool code(uint32_t valueWidths, unsigned& zeros,
                                              uint32_t& v) noexcept {
    refill();
    // Bit 60 stops the count at 3 zeros. Bits past the end read as zeros:
    // a prefix that would need them is refused below like any short read.
    const unsigned z = static_cast<unsigned>(std::countl_zero(buf_ | (uint64_t{1} << 60))) & 3;
    const unsigned at = 8 * z;
    const unsigned prefixBits = (0x03030201u >> at) & 3;  // 1, 2, 3, 3
    const unsigned n = (valueWidths >> at) & 31;
    const unsigned used = prefixBits + n;
    if (used > count_) return false;
    zeros = z;
    v = top(buf_ << prefixBits, n);
    take(used);
    return true;
  }

 private:
  // Keeps at least 32 bits in the buffer, or every bit the stream has left:
  // one big-endian word while four bytes remain, single bytes at the end.
  [[gnu::always_inline]] void refill() noexcept {
    if (count_ >= 32) return;
    if (bytes_ - next_ >= 4) {
      uint32_t w;
      std::memcpy(&w, data_ + next_, 4);
      if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
      buf_ |= uint64_t{w} << (32 - count_);
      count_ += 32;
      next_ += 4;
      return;
    }
    while (count_ <= 56 && next_ < bytes_) {
      buf_ |= uint64_t{data_[next_++]} << (56 - count_);
      count_ += 8;
    }
  }

  // The top n bits (n at most 31, 0 giving 0) of a buffer.
  [[nodiscard, gnu::always_inline]] static uint32_t top(uint64_t bits, unsigned n) noexcept {
    return static_cast<uint32_t>((bits >> 1) >> (63 - (n & 31)));
  }

  // Drops n bits (at most 34, never the whole buffer).
  [[gnu::always_inline]] void take(unsigned n) noexcept {
    buf_ <<= (n & 63);
    count_ -= n;
  }

  const uint8_t* data_;
  size_t bytes_;
  size_t next_ = 0;   // next byte to load
  uint64_t buf_ = 0;  // unread bits from the top; zeros below count_
  unsigned count_ = 0;
};

}  // namespace zv::colour
