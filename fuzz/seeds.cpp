// Writes the fuzz targets' seed inputs: the drawings and files that once
// made the code take minutes or gigabytes, in each target's input layout,
// so that every run starts from them.
//
//   make_fuzz_seeds FOLDER   writes FOLDER/<target without fuzz_>/<seed>
#include <png.h>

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
#include "png_writer.h"
#include "zvhost/png_layout.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

template <class T>
void put(Bytes& out, T v) {  // little-endian, as the draw targets read
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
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

// fuzz_drawing_png: the input's first byte says how the rest is read
// (png_layout.h).
Bytes pngInput(pngfuzz::Reading how, const Bytes& rest) {
  Bytes b = {static_cast<std::uint8_t>(how)};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// A 1 x 1 RGB PNG whose next chunk declares 2 GiB and the file ends there.
Bytes pngDeclaring(const char* type) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  zvtest::appendPngChunk(b, "IHDR", Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
  zvtest::appendPngChunk(b, type, Bytes{'k', 0, 0}, 0x7FFFFFFFu);
  return pngInput(pngfuzz::Reading::AsIs, b);
}

// A small picture of a colour type and depth: ramps across and down with
// a little noise, so that each filter type leaves other bytes; a palette
// of as many entries as the depth can index.
constexpr int kSeedWidth = 19;  // odd: packed rows end within a byte
constexpr int kSeedHeight = 13;
zvtest::PngSpec seedPicture(int type, int depth, std::mt19937& random) {
  zvtest::PngSpec s;
  s.width = kSeedWidth;
  s.height = kSeedHeight;
  s.colour_type = type;
  s.bit_depth = depth;
  const int channels = type == PNG_COLOR_TYPE_RGB         ? 3
                       : type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                           : 1;
  const std::size_t rowBytes = (static_cast<std::size_t>(kSeedWidth * channels * depth) + 7) / 8;
  for (int y = 0; y < kSeedHeight; ++y) {
    Bytes row;
    for (std::size_t i = 0; i < rowBytes; ++i)
      row.push_back(static_cast<std::uint8_t>(9 * static_cast<int>(i) + 17 * y + static_cast<int>(random() % 8)));
    s.rows.push_back(std::move(row));
  }
  if (type == PNG_COLOR_TYPE_PALETTE)
    for (int i = 0; i < 3 << depth; ++i) s.palette.push_back(static_cast<std::uint8_t>(random()));
  return s;
}

struct PngSeed {
  std::string name;
  Bytes input;
};

// The image data of a picture as stored, before compression: each row's
// filter byte (`filter`, or with -1 the five in turn) and bytes that step
// along the row with a little noise.
Bytes filteredRows(const zvtest::PngSpec& picture, int filter, std::mt19937& random) {
  Bytes out;
  int next = 0;
  for (const std::size_t row : zvtest::pngFilteredRows(picture)) {
    out.push_back(static_cast<std::uint8_t>(filter >= 0 ? filter : next++ % 5));
    for (std::size_t i = 1; i < row; ++i) out.push_back(static_cast<std::uint8_t>(random() % 32 + 8 * i));
  }
  return out;
}

// Every kind of PNG the reader meets, read with the checksums mended: 8-bit
// RGB and RGBA as the direct decode takes them (assembled from rows already
// filtered, in the 32 KiB window: each filter type alone, the five in turn
// with the image data in chunks of 64 bytes, one with a chunk after the
// image data, one read as it is) and as
// libpng writes so small a picture (its narrower window, which the direct
// decode leaves to libpng); palettes, two-colour, 16 bits, greys the image
// kinds refuse, interlaced ones, transparency chunks.
std::vector<PngSeed> pngPictures(std::mt19937& random) {
  std::vector<PngSeed> seeds;
  const auto mended = pngfuzz::Reading::Mended;
  const auto add = [&](std::string name, const zvtest::PngSpec& picture) {
    const Bytes png = zvtest::encodePng(picture);
    if (!png.empty()) seeds.push_back({name + ".png", pngInput(mended, png)});
  };
  const auto addFiltered = [&](std::string name, const zvtest::PngSpec& picture, int filter,
                               pngfuzz::Reading how) {
    const Bytes png = zvtest::assemblePng(picture, filteredRows(picture, filter, random));
    if (!png.empty()) seeds.push_back({name + ".png", pngInput(how, png)});
  };
  const char* const filters[] = {"none", "sub", "up", "average", "paeth"};
  for (const int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
    const std::string kind = type == PNG_COLOR_TYPE_RGB ? "rgb" : "rgba";
    const zvtest::PngSpec picture = seedPicture(type, 8, random);
    for (int f = 0; f < 5; ++f) addFiltered(kind + "8_filter_" + filters[f], picture, f, mended);
    zvtest::PngSpec split = picture;
    split.data_chunk_bytes = 64;
    addFiltered(kind + "8_data_in_chunks_of_64", split, -1, mended);
    add(kind + "8_written_by_libpng", picture);
    zvtest::PngSpec interlaced = seedPicture(type, 8, random);
    interlaced.interlaced = true;
    add(kind + "8_interlaced", interlaced);
    add(kind + "16", seedPicture(type, 16, random));
  }
  addFiltered("rgb8_as_is", seedPicture(PNG_COLOR_TYPE_RGB, 8, random), -1, pngfuzz::Reading::AsIs);
  // A text chunk after the image data, where only the chunks' walk and
  // libpng's end read it.
  const zvtest::PngSpec texted = seedPicture(PNG_COLOR_TYPE_RGB, 8, random);
  Bytes text;
  zvtest::appendPngChunk(text, "tEXt", Bytes{'k', 0, 'v'});
  seeds.push_back({"rgb8_text_after_data.png",
                   pngInput(mended, zvtest::assemblePng(texted, filteredRows(texted, -1, random),
                                                        {}, text))});
  zvtest::PngSpec rgbTransparent = seedPicture(PNG_COLOR_TYPE_RGB, 8, random);
  rgbTransparent.transparency = {30, 60, 90};
  add("rgb8_transparency", rgbTransparent);
  for (const int depth : {1, 2, 4, 8})
    add("palette" + std::to_string(depth), seedPicture(PNG_COLOR_TYPE_PALETTE, depth, random));
  zvtest::PngSpec palette = seedPicture(PNG_COLOR_TYPE_PALETTE, 8, random);
  palette.transparency = {0, 128, 255, 7};
  palette.interlaced = true;
  add("palette8_interlaced_transparency", palette);
  add("two_colour", seedPicture(PNG_COLOR_TYPE_GRAY, 1, random));
  zvtest::PngSpec twoColour = seedPicture(PNG_COLOR_TYPE_GRAY, 1, random);
  twoColour.interlaced = true;
  twoColour.transparency = {1};
  add("two_colour_interlaced_transparency", twoColour);
  add("grey8", seedPicture(PNG_COLOR_TYPE_GRAY, 8, random));
  add("grey16", seedPicture(PNG_COLOR_TYPE_GRAY, 16, random));
  add("grey_alpha8", seedPicture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, random));
  return seeds;
}

// Built PNGs (png_layout.h): header fields, then the filtered rows (the
// five filter types in turn).
struct Built {
  int type, depth;
  std::uint8_t flags;
  int level, strategy, window;
  std::size_t split;  // an index of kDataChunkBytes
  // The transparency and the chunk after the data as the layout reads them.
  std::vector<std::uint8_t> fields;
};
Bytes builtInput(const Built& b, std::mt19937& random) {
  zvtest::PngSpec s;
  s.width = kSeedWidth;
  s.height = kSeedHeight;
  s.colour_type = b.type;
  s.bit_depth = b.depth;
  s.interlaced = (b.flags & pngfuzz::kInterlaced) != 0;
  Bytes in = {pngfuzz::colourField(b.type, b.depth), b.flags,
              static_cast<std::uint8_t>(kSeedWidth - 1), static_cast<std::uint8_t>(kSeedHeight - 1),
              static_cast<std::uint8_t>(b.level + 10 * b.strategy),
              static_cast<std::uint8_t>(b.window - 9), static_cast<std::uint8_t>(b.split)};
  if (b.type == PNG_COLOR_TYPE_PALETTE) {
    const int entries = 1 << b.depth;
    in.push_back(static_cast<std::uint8_t>(entries - 1));
    for (int i = 0; i < 3 * entries; ++i) in.push_back(static_cast<std::uint8_t>(random()));
  }
  in.insert(in.end(), b.fields.begin(), b.fields.end());
  const Bytes rows = filteredRows(s, -1, random);
  in.insert(in.end(), rows.begin(), rows.end());
  return pngInput(pngfuzz::Reading::Built, in);
}
std::vector<PngSeed> pngBuilt(std::mt19937& random) {
  using namespace pngfuzz;
  const struct {
    const char* name;
    Built built;
  } cases[] = {
      {"built_rgb8_filters_in_chunks", {2, 8, 0, 6, 0, 15, 3, {}}},
      {"built_rgba8_fixed_codes", {6, 8, 0, 9, 4, 15, 0, {}}},
      {"built_rgb8_window_of_1k", {2, 8, 0, 6, 0, 10, 2, {}}},
      {"built_palette4_interlaced_transparency", {3, 4, kInterlaced | kTransparency, 1, 0, 15, 1, {3, 0, 99, 255}}},
      {"built_two_colour_interlaced", {0, 1, kInterlaced, 0, 0, 15, 0, {}}},
      {"built_rgb16_transparency", {2, 16, kTransparency, 6, 2, 15, 4, {0, 1, 0, 2, 0, 3}}},
      {"built_grey_alpha16_cut", {4, 16, kDataAsGiven, 6, 3, 12, 0, {}}},
      {"built_rgba8_text_after_data", {6, 8, kChunkAfterData, 6, 0, 15, 0, {'t', 'E', 'X', 't', 3, 'k', 0, 'v'}}},
      // The direct decode once drew this picture, which libpng refuses.
      {"built_rgba8_chunk_type_not_letters_after_data",
       {6, 8, kChunkAfterData, 6, 0, 15, 0, {'t', 'E', 3, 0xfd, 3, 'k', 0, 'v'}}},
  };
  std::vector<PngSeed> seeds;
  for (const auto& c : cases) {
    Bytes input = builtInput(c.built, random);
    // Cut: the image data end half way.
    if (c.built.flags & kDataAsGiven) input.resize(input.size() / 2);
    seeds.push_back({c.name, std::move(input)});
  }
  return seeds;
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
  bool ok = write(folder / "draw" / "polygon_1025", randomPolygon(1025, random)) &&
                  write(folder / "draw" /
                            ("triangle_under_clip_" + std::to_string(drawfuzz::kLongContour)),
                        triangleUnderClip(drawfuzz::kLongContour, random)) &&
                  write(folder / "image" / "placed_1840000000_wide", hugePlacedImage()) &&
                  write(folder / "drawing_png" / "ztxt_declaring_2gib.png", pngDeclaring("zTXt")) &&
                  write(folder / "drawing_png" / "itxt_declaring_2gib.png", pngDeclaring("iTXt")) &&
                  write(folder / "drc_parse" / "sibling_nodes.drc",
                        manyNodes((drcfuzz::kMaxLines - 2) / 2));
  std::vector<PngSeed> pngs = pngPictures(random);
  for (PngSeed& built : pngBuilt(random)) pngs.push_back(std::move(built));
  for (const PngSeed& seed : pngs)
    ok = ok && write(folder / "drawing_png" / seed.name, seed.input);
  if (!ok) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
