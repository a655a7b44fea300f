// LZ decoder for compressed table items and the RLE packing of media records
// in the memory image.
#include <cstring>

#include "zv/clip3.h"

namespace {

// Bit and byte reader over the stream. Bit fields come lowest first from
// 16-bit little-endian words that are fetched only when a field needs more
// bits than remain; single bytes sit between the words in the order in which
// they are needed. Every fetch is checked against the end of the stream.
class LzInput {
 public:
  LzInput(const uint8_t* src, size_t len) : src_(src), len_(len) {}

  [[nodiscard]] bool bits(unsigned n, uint32_t& out) {
    if (count_ < n) {
      if (len_ - pos_ < 2) return false;
      buffer_ |= uint32_t{src_[pos_]} << count_;
      buffer_ |= uint32_t{src_[pos_ + 1]} << (count_ + 8);
      pos_ += 2;
      count_ += 16;
    }
    out = buffer_ & ((1u << n) - 1);
    buffer_ >>= n;
    count_ -= n;
    return true;
  }

  [[nodiscard]] bool byte(uint32_t& out) {
    if (pos_ >= len_) return false;
    out = src_[pos_++];
    return true;
  }

 private:
  const uint8_t* src_;
  size_t len_;
  size_t pos_ = 0;
  uint32_t buffer_ = 0;
  unsigned count_ = 0;
};

}  // namespace

int clip3Decompress(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen) {
  if (dstLen == 0) return 1;
  if (src == nullptr || dst == nullptr) return 0;
  LzInput in(src, srcLen);
  size_t written = 0;
  while (written < dstLen) {
    const size_t remaining = dstLen - written;
    uint32_t bit = 0;
    if (!in.bits(1, bit)) return 0;
    if (bit == 1) {
      uint32_t b = 0;
      if (!in.byte(b)) return 0;
      dst[written++] = static_cast<uint8_t>(b);
      continue;
    }
    uint32_t x = 0;
    if (!in.bits(1, x)) return 0;
    uint32_t length = 0;
    uint32_t distance = 0;
    if (x == 0 && remaining >= 2) {
      uint32_t y = 0, b = 0;
      if (!in.bits(1, y)) return 0;
      if (y == 0) {
        if (!in.byte(b)) return 0;
        // Distance 0 is the end marker, a designed way for a stored item to
        // stop early. The rest of the item is zero bytes whatever the
        // buffer held, so the result never depends on the caller's fill.
        if (b == 0) {
          std::memset(dst + written, 0, remaining);
          return 1;
        }
        distance = b;
      } else {
        uint32_t high = 0;
        if (!in.bits(3, high) || !in.byte(b)) return 0;
        distance = high * 256 + b + 256;
      }
      length = 2;
    } else {
      uint32_t z = 0, m = 0, b = 0;
      if (!in.bits(1, z) || !in.bits(2, m)) return 0;
      length = m + 3;
      if (length == 6) {
        uint32_t extra = 0;
        if (!in.bits(2, extra)) return 0;
        length += extra;
      }
      if (z == 1) {
        uint32_t high = 0;
        if (!in.bits(length >= 6 ? 5 : 4, high) || !in.byte(b)) return 0;
        distance = high * 256 + b + 256;
      } else {
        if (!in.byte(b)) return 0;
        distance = b;
      }
      if (length == 9) {
        if (!in.byte(b)) return 0;
        length = b + 9;
      }
    }
    if (distance == 0 || distance > written) return 0;
    const size_t n = length < remaining ? length : remaining;
    // Byte by byte: a distance below the length repeats the last bytes.
    for (size_t i = 0; i < n; ++i, ++written) dst[written] = dst[written - distance];
  }
  return 1;
}

namespace {

// Length of the run of src[i] at i, at most 255 bytes and never past n.
// Records are mostly long runs of zero bytes, so the run is measured eight
// bytes at a time while whole words remain, then byte by byte.
uint32_t runLength(const uint8_t* src, uint32_t i, uint32_t n) {
  const uint8_t v = src[i];
  const uint32_t limit = n - i < 255 ? n - i : 255;
  const uint64_t pattern = 0x0101010101010101ull * v;
  uint32_t run = 1;
  while (run + 8 <= limit) {
    uint64_t word;
    std::memcpy(&word, src + i + run, 8);
    if (word != pattern) break;
    run += 8;
  }
  while (run < limit && src[i + run] == v) ++run;
  return run;
}

// End of the stretch from i that packs to itself: runs of one or two bytes
// other than 0xFF are written as they stand, so everything up to the first
// 0xFF or the first three equal bytes in a row is copied at once. (A run
// that starts before that point is at most two bytes long, else the three
// equal bytes would have been found earlier.)
uint32_t verbatimEnd(const uint8_t* src, uint32_t i, uint32_t n) {
  while (i < n && src[i] != 0xFF && !(i + 2 < n && src[i] == src[i + 1] && src[i] == src[i + 2])) ++i;
  return i;
}

}  // namespace

uint32_t rlePack(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t cap) {
  if (n > 0 && (src == nullptr || dst == nullptr)) return 0;
  uint64_t out = 0;
  uint32_t i = 0;
  while (i < n) {
    const uint32_t plain = verbatimEnd(src, i, n) - i;
    if (plain > 0) {
      if (out + plain > cap) return 0;
      std::memcpy(dst + out, src + i, plain);
      out += plain;
      i += plain;
      continue;
    }
    const uint8_t v = src[i];
    const uint32_t run = runLength(src, i, n);
    if (v != 0xFF && run <= 2) {
      if (out + run > cap) return 0;
      for (uint32_t k = 0; k < run; ++k) dst[out++] = v;
    } else {
      if (out + 3 > cap) return 0;
      dst[out++] = 0xFF;
      dst[out++] = static_cast<uint8_t>(run);
      dst[out++] = v;
    }
    i += run;
  }
  if (out + 1 > UINT32_MAX) return 0;
  return static_cast<uint32_t>(out + 1);
}

int64_t rleUnpack(const uint8_t* src, uint32_t count, uint8_t* dst, uint32_t cap) {
  if (count == 0) return -1;
  const uint32_t len = count - 1;
  if (len > 0 && src == nullptr) return -1;
  uint64_t out = 0;
  uint32_t i = 0;
  while (i < len) {
    // Bytes other than 0xFF stand for themselves: copy the stretch at once.
    const void* escape = std::memchr(src + i, 0xFF, len - i);
    const uint32_t plain =
        escape == nullptr ? len - i : static_cast<uint32_t>(static_cast<const uint8_t*>(escape) - (src + i));
    if (plain > 0) {
      if (plain > cap - out) return -1;
      std::memcpy(dst + out, src + i, plain);
      out += plain;
      i += plain;
      continue;
    }
    if (len - i < 3) return -1;
    const uint32_t run = src[i + 1];
    if (run > cap - out) return -1;
    std::memset(dst + out, src[i + 2], run);
    out += run;
    i += 3;
  }
  return static_cast<int64_t>(out);
}
