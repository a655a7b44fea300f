// Writes the fuzz targets' seed inputs: the drawings and files that once
// made the code take minutes or gigabytes, in each target's input layout,
// so that every run starts from them.
//
//   make_fuzz_seeds FOLDER   writes FOLDER/<target without fuzz_>/<seed>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "draw/vector_layout.h"
#include "host/drc_layout.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

template <class T>
void put(Bytes& out, T v) {  // little-endian, as the draw targets read
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
}
void putBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

bool write(const fs::path& path, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// fuzz_draw: the device set-up, then one primitive with no pattern or width.
Bytes drawHeader() {
  Bytes b;
  put<std::uint8_t>(b, 0);  // plain commands
  put<std::uint8_t>(b, 0);
  put<std::uint8_t>(b, 1);  // 600 dpi
  put<std::uint16_t>(b, 1000);  // window
  put<std::uint16_t>(b, 1000);
  return b;
}
void primitiveStart(Bytes& b, std::uint8_t flags) {
  put<std::int8_t>(b, 0);     // pattern
  put<std::int16_t>(b, 0);    // width
  put<std::uint8_t>(b, 0);    // caps and join
  put<std::uint8_t>(b, 0);
  put<std::uint8_t>(b, 0);
  put<std::uint32_t>(b, 0);   // pattern scale 0.0f
  put<std::uint8_t>(b, 0);    // not adaptive
  put<std::uint8_t>(b, 0);    // fill kind
  put<std::uint8_t>(b, 0);    // line colour
  put<std::uint8_t>(b, 0);
  put<std::uint8_t>(b, 0);
  put<std::uint8_t>(b, flags);
}
struct Point {
  int x, y;
};
// A count of points for the primitive, then those the target takes from the
// input (x, y near the page: tag 0, value + 1000), then its kind (1: integer
// polygon).
void primitiveEnd(Bytes& b, std::size_t count, const std::vector<Point>& points) {
  put<std::uint8_t>(b, 0);  // fill colour
  put<std::uint8_t>(b, 0);
  put<std::uint16_t>(b, drawfuzz::countField(static_cast<int>(count)));
  for (const Point& p : points) {
    put<std::uint8_t>(b, 0);
    put<std::uint16_t>(b, static_cast<std::uint16_t>(p.x + 1000));
    put<std::uint8_t>(b, 0);
    put<std::uint16_t>(b, static_cast<std::uint16_t>(p.y + 1000));
  }
  put<std::uint8_t>(b, 1);
}

// A self-crossing polygon of n points, past the device's point limit: as
// many random ones as the target takes, which repeats the last for the rest
// (or lays them on the edge back to the first for n past kLayBackCount). (1,025 random points stay with the bounds tests: their 10^5
// crossings take seconds under the fuzzer's instrumentation.)
Bytes randomPolygon(std::size_t n, std::mt19937& random) {
  std::uniform_int_distribution<int> page(0, 1000);
  std::vector<Point> points;
  for (std::size_t i = 0; i < std::min(n, drawfuzz::kGivenPoints); ++i)
    points.push_back({page(random), page(random)});
  Bytes b = drawHeader();
  primitiveStart(b, 0);
  primitiveEnd(b, n, points);
  return b;
}

// A triangle under one long clip contour of n random points (flag 64; float
// points tagged 0: value / 3 + 2000). The clips of 1,024 and 4,096 points
// stay with the bounds tests: under the fuzzer's instrumentation they take
// longer than a short run lasts.
Bytes triangleUnderClip(std::size_t n, std::mt19937& random) {
  std::uniform_int_distribution<int> near(-6000, -3000);  // within the window
  Bytes b = drawHeader();
  primitiveStart(b, 1 | 2 | 64);
  put<std::uint16_t>(b, static_cast<std::uint16_t>(n - 3));
  for (std::size_t i = 0; i < n; ++i) {
    put<std::uint8_t>(b, 0);
    put<std::int16_t>(b, static_cast<std::int16_t>(near(random)));
    put<std::uint8_t>(b, 0);
    put<std::int16_t>(b, static_cast<std::int16_t>(near(random)));
  }
  primitiveEnd(b, 3, {{0, 0}, {1000, 0}, {500, 1000}});
  return b;
}

// fuzz_image: a two-colour shared image placed 1,840,000,000 dots wide
// (its start far right, at x' 10^9) whose source rectangle is 64 x 4
// pixels, under a small clip: the device once sized three zero-filled row
// buffers of 1.84 GB each from the placed width.
Bytes hugePlacedImage() {
  Bytes b;
  // Device: RTL commands, no HP-GL/2 extras, not rotated, kinds 6 and 6 at
  // quality 20, colour output, colour system 1, bitonal format 0, an 8,000
  // dot window.
  for (int v : {0x50, 0, 0, 6, 6, 20, 1, 1, 0}) put<std::uint8_t>(b, static_cast<std::uint8_t>(v));
  put<std::uint16_t>(b, 7999);
  const auto small = [&b](int v) {  // tag below 230: the byte less 8
    put<std::uint8_t>(b, 0);
    put<std::uint8_t>(b, static_cast<std::uint8_t>(v + 8));
  };
  const auto any = [&b](std::int32_t v) {  // tag 230: any int
    put<std::uint8_t>(b, 230);
    put<std::int32_t>(b, v);
  };
  put<std::uint8_t>(b, 3);  // a shared image through the integer action
  for (int i = 0; i < 4; ++i) put<std::uint8_t>(b, 0);  // an opaque two-colour source
  for (int v : {0, 0, 64, 3}) small(v);                          // its rectangle
  any(1'840'000'000);       // width
  small(4);                 // height
  put<std::uint8_t>(b, 1);  // a shared image of format 8
  put<std::uint8_t>(b, 1);  // under a clip triangle of 100 x 100
  small(100);
  small(100);
  any(7999 - 1'000'000'000);  // placed with x' = 10^9, y = 50
  small(50);
  for (int band = 0; band < 4; ++band) {  // one row a band, each answered
    put<std::uint8_t>(b, 4);
    put<std::uint16_t>(b, 256);
    put<std::uint8_t>(b, 0x80);
  }
  return b;
}

// fuzz_drawing_png: a 1 x 1 RGB PNG whose next chunk declares 2 GiB and the
// file ends there.
Bytes pngDeclaring(const char* type) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto chunk = [&b](const char* name, const Bytes& data, std::uint32_t length) {
    putBig32(b, length);
    Bytes typed(name, name + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    b.insert(b.end(), typed.begin(), typed.end());
    putBig32(b, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}, 13);
  chunk(type, {'k', 0, 0}, 0x7FFFFFFFu);
  return b;
}

// fuzz_drc_parse: n sibling nodes (as many as the target takes; the 40,000
// that once took minutes stay with the parser's bounds test).
Bytes manyNodes(std::size_t n) {
  std::string text = "ZVDRC 1\n";
  for (std::size_t i = 0; i < n; ++i) text += "node n" + std::to_string(i) + " {\n}\n";
  return Bytes(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  std::mt19937 random(7);
  const bool ok = write(folder / "draw" / "polygon_1025", randomPolygon(1025, random)) &&
                  write(folder / "draw" /
                            ("triangle_under_clip_" + std::to_string(drawfuzz::kLongContour)),
                        triangleUnderClip(drawfuzz::kLongContour, random)) &&
                  write(folder / "image" / "placed_1840000000_wide", hugePlacedImage()) &&
                  write(folder / "drawing_png" / "ztxt_declaring_2gib.png", pngDeclaring("zTXt")) &&
                  write(folder / "drawing_png" / "itxt_declaring_2gib.png", pngDeclaring("iTXt")) &&
                  write(folder / "drc_parse" / "sibling_nodes.drc",
                        manyNodes((drcfuzz::kMaxLines - 2) / 2));
  if (!ok) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
