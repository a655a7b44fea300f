#pragma once
// Row compression for RTL raster rows, and the device's small row tools, as
// functions over caller buffers. The device's raster operations call these;
// tests and benchmarks call them directly.
//
// The encoders follow the row-compression methods of RTL: method 1 (pairs of
// repeat count and byte), method 2 (packed bits) and method 3 (delta row
// against the seed row, the row last sent). Both method 1 and method 3 stop
// as soon as their output has reached the row's length, since the row would
// then go out unencoded anyway; their answer is then the length reached,
// which is never less than the row's.
//
// Every function checks its spans first: a buffer too small for its job
// makes it answer as if the encoding did not pay (the row's length), or do
// nothing, and never makes it read or write outside a span.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zv/colour/processor_path.h"
#include "zv/hpgl2_colour.h"  // greyOf

namespace zv::rtl {

// Room an encoder's output needs beyond the row's length: the last step
// before the stop test can add a command byte, the final offset byte and a
// data byte past the length reached.
inline constexpr std::size_t kCompressedSlack = 6;

// Method codes as the device hands them to send_raster_row: 2, 3, 4 are the
// RTL methods 1, 2, 3; 0 sends the row as it is.
inline constexpr int kCodeUnencoded = 0;
inline constexpr int kCodeRunLength = 2;
inline constexpr int kCodePackBits = 3;
inline constexpr int kCodeDelta = 4;

// Method 1 into `out` (room for row.size() + kCompressedSlack): pairs of
// (count - 1, byte), at most 256 bytes a pair. Answers the bytes written,
// or, once they reach row.size(), that count; row.size() when `out` is too
// small.
[[nodiscard]] int encodeRunLength(std::span<const std::uint8_t> row,
                                  std::span<std::uint8_t> out) noexcept;

// Method 3 against `seed` (at least row.size() bytes) into `out` (room for
// row.size() + kCompressedSlack). Answers the bytes written, or, once they
// reach row.size(), that count; row.size() when a buffer is too small.
[[nodiscard]] int encodeDeltaRow(std::span<const std::uint8_t> row,
                                 std::span<const std::uint8_t> seed,
                                 std::span<std::uint8_t> out) noexcept;

// The plain byte-by-byte forms of the two encoders, kept as the reference
// the fast ones are held to: the same answers, and the same bytes whenever
// the answer is below the row's length (the only case whose bytes are sent).
[[nodiscard]] int encodeRunLengthPlain(std::span<const std::uint8_t> row,
                                       std::span<std::uint8_t> out) noexcept;
[[nodiscard]] int encodeDeltaRowPlain(std::span<const std::uint8_t> row,
                                      std::span<const std::uint8_t> seed,
                                      std::span<std::uint8_t> out) noexcept;

// The length method 3 reaches for the row against `seed` (at least
// row.size() bytes), counted without writing: the encoder's answer when it
// is below the row's length, else the row's length. The choice asks it
// first for rows whose grain leaves the delta encoding in doubt.
[[nodiscard]] std::size_t deltaRowLength(std::span<const std::uint8_t> row,
                                         std::span<const std::uint8_t> seed) noexcept;

// The encoding a row goes out with: delta first, then run length, each only
// when strictly shorter than the row, else the row itself.
struct RowEncoding {
  int code = kCodeUnencoded;  // one of the kCode... values
  int length = 0;             // bytes to send (the row's own for kCodeUnencoded)
  // The row equals the seed: nothing to send, and the seed stays.
  [[nodiscard]] bool repeatsSeed() const noexcept { return code == kCodeDelta && length == 0; }
};
// The choice for a non-empty row; the encoded bytes are in `out` (room for
// row.size() + kCompressedSlack) unless the code is kCodeUnencoded.
[[nodiscard]] RowEncoding chooseRowEncoding(std::span<const std::uint8_t> row,
                                            std::span<const std::uint8_t> seed,
                                            std::span<std::uint8_t> out) noexcept;

// The choices of the processor's instructions the encoders make once a row
// (zv/colour/processor_path.h): tests force the plain forms, which other
// processors take, and hold both to the plain encoders.
// The count of deltaRowLength and of the choice's doubtful rows in the
// popcnt instruction (the build's baseline lacks it). Wide: a count ran in
// it; plain: a count ran without it.
[[nodiscard]] colour::ProcessorPath& deltaCountPath() noexcept;
// The choice's delta writer 64 bytes at a time in AVX-512 lanes (byte
// permutes and compaction, VBMI and VBMI2, with BMI2) instead of the scalar
// stretch loop. Wide: a row went to the lanes; plain: to the stretch loop.
[[nodiscard]] colour::ProcessorPath& wideDeltaPath() noexcept;

// Largest packed size of a row of n bytes. Repeats are used from three
// bytes on, where a repeat chunk saves at least the byte that the header of
// the literal stretch after it costs; so only the first literal stretch and
// one header per full literal chunk of 124 come on top of n.
[[nodiscard]] constexpr std::size_t packBitsBound(std::size_t n) noexcept {
  return n + n / 124 + 1;
}
// Method 2: literal chunks of at most 124 bytes (header length - 1, then the
// bytes) and repeat chunks of at most 124 (header 1 - length, then the
// byte). Answers the packed size, or -1 (nothing written) when `out` is
// smaller than packBitsBound(row.size()).
[[nodiscard]] int packBitsRow(std::span<const std::uint8_t> row,
                              std::span<std::uint8_t> out) noexcept;

// Over a table of run counts (one entry a stretch of equal bytes, in row
// order) from `position` on: the length of the next literal stretch (the
// bytes of consecutive runs of 1 or 2, positive) or of the next repeat (a
// run of 3 or more, negative); 0 at the end or at an entry below 1.
// `position` moves past the entries answered.
[[nodiscard]] int nextRunLength(std::span<const int> runs, int& position) noexcept;

// greyOf for the pixels all four planes hold.
void rgbPlanesToGray(std::span<const std::uint8_t> r, std::span<const std::uint8_t> g,
                     std::span<const std::uint8_t> b, std::span<std::uint8_t> gray) noexcept;

// 16 x 256 masks from a 16 x 16 threshold matrix (row-major, values 1..256):
// masks[r * 256 + level] has bit 15 - c set when level > matrix[r * 16 + c]
// - 1; level 0 is all clear and level 255 all set whatever the matrix holds.
void buildDitherMasks(std::span<const int, 256> matrix,
                      std::span<std::uint16_t, 16 * 256> masks) noexcept;

// One row of RGB pixels (3 bytes each) into three bit planes, one bit a
// pixel, most significant first in 16-bit big-endian words: each channel
// (grey of the pixel when !color) passes the tone curve, and its bit is the
// bit of the pixel's column in the mask of row (rowIndex mod 16) at that
// level. Each plane gets whole words for the pixels it has room for.
void ditherRowToPlanes(std::span<const std::uint8_t> row, int rowIndex, bool color,
                       std::span<const std::uint8_t, 256> curve,
                       std::span<const std::uint16_t, 16 * 256> masks,
                       std::span<std::uint8_t> planes[3]) noexcept;

// Rows for a block left in the printer's default format, one bit a pixel
// (0 paper, 1 black ink), most significant bit first: a pixel is ink when
// its grey (greyOf) is below kDefaultFormatInkBelow. `bits` takes
// (pixels + 7) / 8 bytes and may be the input's own buffer (each byte is
// written after the pixels it holds were read).
inline constexpr unsigned kDefaultFormatInkBelow = 128;
// Pixels of `stride` (3 or 4) bytes, red, green, blue in that order or, with
// `bgr`, blue, green, red.
void reduceColourRowToBits(const std::uint8_t* pixels, std::size_t count, std::size_t stride,
                           bool bgr, std::uint8_t* bits) noexcept;
// Index bytes through a table of which entries are ink.
void reduceIndexRowToBits(const std::uint8_t* indices, std::size_t count,
                          std::span<const std::uint8_t, 256> ink, std::uint8_t* bits) noexcept;

}  // namespace zv::rtl
