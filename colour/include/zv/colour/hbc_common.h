// Shared ground of the colour library: the blob that carries tables in and
// out, the flag word, pixel types, result codes, level rows, and the
// bounds-checked big-endian reader every table parser uses.
//
// The library works only on caller-owned memory: it keeps no global state,
// shows nothing and never throws. Tables are outside input and are read
// through the checked readers below, never by raw indexing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// A table handed to the library, or the output buffer of the codec. As an
// output, a null data pointer asks for the size only.
struct HbcBlob {
  uint32_t size;
  uint8_t* data;
};

// ---- Flag word passed to every creator ------------------------------------
inline constexpr uint32_t HBC_IN16 = 0x01;    // input samples 16 bits wide
inline constexpr uint32_t HBC_OUT16 = 0x02;   // output samples 16 bits wide
inline constexpr uint32_t HBC_PREC14 = 0x04;  // 14-bit internal precision
// Read only by the three-channel preprocessor (fold its table stages into
// combined tables; also selects 14-bit precision there). The converter and
// the grey preprocessor clear it on entry.
inline constexpr uint32_t HBC_FOLD = 0x08;
inline constexpr uint32_t HBC_INVERT = 0x10;  // invert single-channel outputs

// ---- Pixel types: channel order of one pixel in the caller's buffers ------
inline constexpr uint32_t HBC_PIXEL_RGB = 0;   // R, G, B
inline constexpr uint32_t HBC_PIXEL_BGR = 1;   // B, G, R
inline constexpr uint32_t HBC_PIXEL_BGRX = 2;  // B, G, R, x
inline constexpr uint32_t HBC_PIXEL_XRGB = 3;  // x, R, G, B
inline constexpr uint32_t HBC_PIXEL_TYPE_COUNT = 4;

// ---- Result codes of the library's internal steps --------------------------
// Public operations map any non-zero step result to their own failure value.
inline constexpr int HBC_OK = 0;
inline constexpr int HBC_ERR_FORMAT = -1;       // magic, header, consistency
inline constexpr int HBC_ERR_VERSION = -2;      // table version too new
inline constexpr int HBC_ERR_RANGE = -3;        // read/write past an end
inline constexpr int HBC_ERR_UNSUPPORTED = -4;  // field value not supported

// ---- Level rows --------------------------------------------------------------
struct HbcFormatRow {
  uint32_t input_levels;
  uint32_t output_levels;
  uint32_t internal_levels;
};

inline constexpr std::array<HbcFormatRow, 5> hbc_format_rows = {{
    {256, 256, 256},
    {256, 256, 16384},
    {256, 65536, 16384},
    {65536, 256, 16384},
    {65536, 65536, 16384},
}};

// Row of hbc_format_rows that the flag word selects.
[[nodiscard]] constexpr uint32_t hbc_format_row_index(uint32_t flags) noexcept {
  const bool in16 = (flags & HBC_IN16) != 0;
  const bool out16 = (flags & HBC_OUT16) != 0;
  if (in16 && out16) return 4;
  if (in16) return 3;
  if (out16) return 2;
  return (flags & (HBC_PREC14 | HBC_FOLD)) != 0 ? 1 : 0;
}

[[nodiscard]] constexpr const HbcFormatRow& hbc_format_row(uint32_t flags) noexcept {
  return hbc_format_rows[hbc_format_row_index(flags)];
}

namespace zv::colour {

// Where the three colour samples sit inside one pixel of a given type.
struct PixelLayout {
  uint8_t samples;  // samples per pixel (3 or 4)
  uint8_t r, g, b;  // sample index of each channel
};

inline constexpr std::array<PixelLayout, HBC_PIXEL_TYPE_COUNT> kPixelLayouts = {{
    {3, 0, 1, 2},  // RGB
    {3, 2, 1, 0},  // BGR
    {4, 2, 1, 0},  // BGRX
    {4, 1, 2, 3},  // XRGB
}};

[[nodiscard]] constexpr bool isValidPixelType(uint32_t type) noexcept {
  return type < HBC_PIXEL_TYPE_COUNT;
}

// Sample i of a pixel in a caller's buffer: a byte, or a 16-bit sample in
// the machine's order; the caller keeps i inside its buffer. File-local
// (static) in every run that includes them, as they were when the pixel
// kernels were tuned: shared linkage changes how GCC inlines the kernels.
template <bool Wide>
[[nodiscard]] static inline uint32_t loadSample(const uint8_t* p, size_t i) noexcept {
  if constexpr (Wide) {
    uint16_t v;
    std::memcpy(&v, p + 2 * i, 2);
    return v;
  } else {
    return p[i];
  }
}

// Stores a value already in the sample's width.
template <bool Wide>
static inline void storeSample(uint8_t* p, size_t i, uint32_t v) noexcept {
  if constexpr (Wide) {
    const auto s = static_cast<uint16_t>(v);
    std::memcpy(p + 2 * i, &s, 2);
  } else {
    p[i] = static_cast<uint8_t>(v);
  }
}

// Run masks: one bit a pixel, most significant bit of each byte first; a set
// bit masks the pixel. A null mask masks nothing.
[[nodiscard]] inline bool isMasked(const uint8_t* mask, size_t pixel) noexcept {
  return mask != nullptr && (mask[pixel >> 3] & (0x80u >> (pixel & 7))) != 0;
}

// Four-character tag as tables store it: a big-endian 32-bit word.
[[nodiscard]] constexpr uint32_t fourCC(const char (&s)[5]) noexcept {
  return (uint32_t{static_cast<uint8_t>(s[0])} << 24) | (uint32_t{static_cast<uint8_t>(s[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[2])} << 8) | uint32_t{static_cast<uint8_t>(s[3])};
}

// Reads big-endian fields of an outside table. Every read checks that the
// field's last byte lies inside the table first, so a short or hostile table
// gives HBC_ERR_RANGE and never a read past its end. Fields are assembled
// byte by byte: tables need no alignment.
class BeReader {
 public:
  constexpr BeReader() noexcept = default;
  constexpr explicit BeReader(std::span<const uint8_t> table) noexcept : data_(table) {}

  [[nodiscard]] constexpr size_t pos() const noexcept { return pos_; }
  [[nodiscard]] constexpr size_t size() const noexcept { return data_.size(); }
  [[nodiscard]] constexpr size_t remaining() const noexcept { return data_.size() - pos_; }

  // True when n more bytes can be taken from the current position.
  [[nodiscard]] constexpr bool has(size_t n) const noexcept { return n <= remaining(); }

  [[nodiscard]] constexpr int seek(size_t pos) noexcept {
    if (pos > data_.size()) return HBC_ERR_RANGE;
    pos_ = pos;
    return HBC_OK;
  }
  [[nodiscard]] constexpr int skip(size_t n) noexcept {
    if (!has(n)) return HBC_ERR_RANGE;
    pos_ += n;
    return HBC_OK;
  }
  [[nodiscard]] constexpr int u8(uint8_t& v) noexcept {
    if (!has(1)) return HBC_ERR_RANGE;
    v = data_[pos_++];
    return HBC_OK;
  }
  [[nodiscard]] constexpr int u16(uint16_t& v) noexcept {
    if (!has(2)) return HBC_ERR_RANGE;
    v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return HBC_OK;
  }
  [[nodiscard]] constexpr int u32(uint32_t& v) noexcept {
    if (!has(4)) return HBC_ERR_RANGE;
    v = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) |
        (uint32_t{data_[pos_ + 2]} << 8) | data_[pos_ + 3];
    pos_ += 4;
    return HBC_OK;
  }
  // A view of the next n bytes (no copy); the position moves past them.
  [[nodiscard]] constexpr int bytes(size_t n, std::span<const uint8_t>& out) noexcept {
    if (!has(n)) return HBC_ERR_RANGE;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return HBC_OK;
  }

 private:
  std::span<const uint8_t> data_{};
  size_t pos_ = 0;
};

// Unchecked big-endian loads for data whose bounds the caller has already
// proven (e.g. a node table checked once at build time).
[[nodiscard]] constexpr uint16_t loadBe16(const uint8_t* p) noexcept {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
[[nodiscard]] constexpr uint32_t loadBe32(const uint8_t* p) noexcept {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// size raised to the next multiple of step (size itself when it is one, or
// when step is 0).
[[nodiscard]] constexpr uint64_t roundUpTo(uint64_t size, uint64_t step) noexcept {
  return step == 0 ? size : (size + step - 1) / step * step;
}

// Lays out the parts of a colour object inside one caller block. The same
// sequence of take() calls runs for the size query (no block) and for the
// build (block given), so the two always agree; the build then checks that
// it used no more than the queried size.
class BlockLayout {
 public:
  constexpr BlockLayout() noexcept = default;
  explicit BlockLayout(void* block) noexcept : base_(static_cast<uint8_t*>(block)) {}

  // Reserves n bytes aligned to align (a power of two, at most that of
  // max_align_t) and returns their address, or null during a size query.
  [[nodiscard]] void* take(size_t n, size_t align = alignof(std::max_align_t)) noexcept {
    used_ = static_cast<size_t>(roundUpTo(used_, align));
    void* p = base_ != nullptr ? base_ + used_ : nullptr;
    used_ += n;
    return p;
  }
  template <typename T>
  [[nodiscard]] T* takeArray(size_t count) noexcept {
    return static_cast<T*>(take(sizeof(T) * count, alignof(T)));
  }
  [[nodiscard]] constexpr size_t used() const noexcept { return used_; }

 private:
  uint8_t* base_ = nullptr;
  size_t used_ = 0;
};

}  // namespace zv::colour
