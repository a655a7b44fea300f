// An RTL raster decoder for the tests, written from the public PCL/RTL
// definition of raster graphics: it reads the escape sequences of a job
// stream (through the job checker's tokens) and rebuilds each raster block's
// rows and pixels as a printer would.
//
// Sequences read: ESC%#A (enter RTL) and ESC%#B (back to HP-GL/2), ESC*p#P
// (push 0 / pop 1 the palette), ESC*v#N (source transparency), ESC&a#N
// (negative motion), ESC*t#R (resolution), ESC*r#S and #T (source width and
// height), ESC*t#H and #V (destination size, decipoints), ESC*v6W with the
// six bytes of a short configure-image-data, ESC*v#A #B #C and #I (colour
// components and their index), ESC*t#J (render algorithm), ESC*r#A (start
// raster graphics), ESC*b#M (compression method), ESC*b#W (a row) and
// ESC*rC (end raster graphics).
//
// Rows: methods 0 (unencoded), 1 (run length: count - 1 and a byte), 2
// (packed bits) and 3 (delta row: command bytes of replacement count and
// offset, offsets of 31 and more continued by further bytes while they are
// 255, against the seed row). The seed row is the last row, fitted to the
// source width; it is zeroed when raster graphics start, and an empty
// method 3 row repeats it. A row shorter than the width is filled with
// zeros, a longer one is cut to the width.
//
// Pixels: without a configure-image-data, one bit a pixel indexed through
// the two-entry default palette (0 white, 1 black). With one, the pixel
// encoding of its second byte: indexed by pixel (1, 2, 4 or 8 bits an index,
// its third byte), indexed by plane with one plane, or direct by pixel (8
// bits a primary, red, green, blue). A new configuration resets the palette:
// entry 0 white and every other entry black until assigned (our choice for
// entries the stream does not assign).
//
// Problems: malformed row data, an unknown compression method, a row outside
// a raster block and the job checker's own errors are always reported. Strict
// mode adds a row whose decoded length differs from the width in bytes
// (shorter and longer rows apart) and any sequence of RTL mode that this
// decoder does not read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jobcheck.h"

namespace rtldec {

using Bytes = std::vector<std::uint8_t>;

// One row decompressed by a method against the seed row, not yet fitted to
// a width: methods 0 to 2 give the bytes they produce; method 3 gives the
// seed with its replacements, longer when one lies past the seed's end.
// Nothing (and *problem set) for malformed data or an unknown method.
[[nodiscard]] std::optional<Bytes> DecompressRow(int method, std::span<const std::uint8_t> data,
                                                 std::span<const std::uint8_t> seed,
                                                 std::string* problem = nullptr);

using Rgb = std::array<std::uint8_t, 3>;

struct Block {
  std::size_t offset = 0;  // of the start raster graphics in the stream
  int enterMode = -1;      // the value of ESC%#A before it
  int startMode = -1;      // the value of ESC*r#A
  int resolution = -1;     // ESC*t#R
  int width = -1;          // pixels (ESC*r#S); -1 when not given
  int height = -1;         // rows (ESC*r#T); -1 when not given
  int destWidth = -1;      // decipoints (ESC*t#H, #V)
  int destHeight = -1;
  int transparency = -1;   // ESC*v#N: 0 transparent, 1 opaque
  int negativeMotion = -1; // ESC&a#N
  int renderAlgorithm = -1;
  std::optional<std::array<std::uint8_t, 6>> cid;
  std::array<Rgb, 256> palette{};
  // The entries the job gave a colour (ESC*v#I) since the image data was
  // last configured; the others keep the default.
  std::array<bool, 256> assigned{};
  int paletteSize = 2;
  bool direct = false;     // direct by pixel: three bytes a pixel
  int bitsPerPixel = 1;
  std::vector<Bytes> rows;  // decoded rows, each of rowBytes() bytes
  std::vector<int> methods; // the method of each row
  bool ended = false;       // closed by ESC*rC

  // Bytes of one row at the source width; 0 when the width is unknown.
  [[nodiscard]] std::size_t rowBytes() const;
  // The colour of pixel x of row y.
  [[nodiscard]] Rgb pixel(std::size_t y, std::size_t x) const;
};

struct Decoded {
  std::vector<Block> blocks;
  std::vector<std::string> problems;
  [[nodiscard]] bool ok() const { return problems.empty(); }
};

[[nodiscard]] Decoded Decode(std::span<const std::uint8_t> stream, bool strict = true,
                             jobcheck::StartMode start = jobcheck::StartMode::Auto);
[[nodiscard]] Decoded Decode(std::string_view stream, bool strict = true,
                             jobcheck::StartMode start = jobcheck::StartMode::Auto);

// The block's pixels as a binary PNM (P6, maxval 255): indexed pixels
// through the block's palette, direct pixels as they are; as many rows as
// the block holds.
[[nodiscard]] Bytes ToPnm(const Block& block);

}  // namespace rtldec
