// job_raster JOB BLOCKS [--expect|--expect-nearest DRAWING] [PNM-PREFIX]:
// unwraps a job file, reads every raster block of its stream with the RTL
// decoder in strict mode and checks that there are BLOCKS of them, each
// closed, with a known size and as many rows as it declares. With --expect,
// block n must carry the pixels of the drawing's n-th image as the host
// placed it (see expected), turned half a turn as a block lands upright
// (its last row first, each from its right edge), every P-th pixel of
// every P-th row when the printer scales it: what a job colour-processed
// through an identity table sends. With --expect-nearest a pixel may also
// be the nearest colour an image kind gives it (see acceptable). One line a
// block; with PNM-PREFIX each block's pixels are also written to
// PREFIX<n>.pnm for a look. Exit status 0 when all holds, 1 after lines
// naming what does not.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <variant>
#include <vector>

#include "drawing.h"
#include "drawing_images.h"
#include "htctl_shared.h"
#include "rtl_decoder.h"

namespace {

using Expectation = zvtest::DrawnImage;
using zvtest::insideClip;

constexpr rtldec::Rgb kWhite{255, 255, 255};

rtldec::Rgb colour(const zvhost::Rgb& c) { return {c.r, c.g, c.b}; }

// The colour the host's placed image has at row y, pixel x. A direct image
// is sent whole: a palette image through its palette, a two-colour one
// black on white. A shared image leaves white (unprinted) what its source
// makes transparent (alpha 0 in a transparent RGB source, entry 0 of a
// transparent palette or two-colour source) and what lies outside the clip
// (pixel centres, its first pixel at its place, rows toward smaller y); its
// two colours are white and the line colour.
rtldec::Rgb expected(const Expectation& e, const zvhost::PlacedImage& placed, std::size_t y,
                     std::size_t x) {
  const zvhost::Image& image = *e.image;
  const std::uint8_t* row = placed.pixels + y * placed.row_bytes;
  if (image.shared && !insideClip(e.clip, image.at.x + static_cast<double>(x) + 0.5,
                                   image.at.y - static_cast<double>(y) - 0.5))
    return kWhite;
  switch (image.kind) {
    case zvhost::ImageKind::Rgb32:
      if (image.shared && image.transparent && row[4 * x + 3] == 0) return kWhite;
      return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    case zvhost::ImageKind::Index8:
      if (image.shared && image.transparent && row[x] == 0) return kWhite;
      return row[x] < image.palette.size() ? colour(image.palette[row[x]]) : rtldec::Rgb{};
    case zvhost::ImageKind::Bitonal: {
      // A set bit is white, as in the PNG.
      const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
      if (white) return kWhite;
      return image.shared ? colour(e.colour) : rtldec::Rgb{0, 0, 0};
    }
  }
  return {};
}

int colourDistance(const rtldec::Rgb& a, const rtldec::Rgb& b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

// With the nearest rule, what an image kind may make of a picture's colour:
// itself; in a block of RGB rows the nearest colour of this host's pen-pair
// cube (rows expanded from pen-pair indices); in an indexed block a colour
// of its palette as near as any colour the job gave the palette.
bool acceptable(const rtldec::Block& b, const rtldec::Rgb& got, const rtldec::Rgb& want) {
  if (got == want) return true;
  if (b.direct) {
    const HT_RGB32 c = htctl::PenPairCubeColour(
        htctl::PenPairCubeIndex(HT_RGB32{want[2], want[1], want[0], 255}));
    return got == rtldec::Rgb{c.r, c.g, c.b};
  }
  int best = -1;
  for (std::size_t i = 0; i < b.palette.size(); ++i)
    if (b.assigned[i] && (best < 0 || colourDistance(b.palette[i], want) < best))
      best = colourDistance(b.palette[i], want);
  return best >= 0 && colourDistance(got, want) == best;
}

// Lines naming the first few pixels of `b` that differ from its image;
// false when any does. A block the printer scales carries every P-th pixel
// of every P-th row; P is what its size says.
bool sameAsImage(std::size_t n, const rtldec::Block& b, const Expectation& e, bool nearest) {
  const zvhost::PlacedImage placed = zvhost::placeImage(*e.image);
  int p = 0;
  for (int k = 1; k <= 16 && p == 0; ++k)
    if (b.width == (placed.width + k - 1) / k &&
        b.rows.size() == static_cast<std::size_t>((placed.height + k - 1) / k))
      p = k;
  if (p == 0) {
    std::printf("FAILED: block %zu is %d x %zu, its image %d x %d\n", n, b.width, b.rows.size(),
                placed.width, placed.height);
    return false;
  }
  const std::size_t step = static_cast<std::size_t>(p);
  std::size_t wrong = 0;
  for (std::size_t y = 0; y < b.rows.size(); ++y)
    for (std::size_t x = 0; x < static_cast<std::size_t>(b.width); ++x) {
      // A block grows from its corner, the image's end corner, toward the
      // picture's top left: its first row is the picture's last, each from
      // its right edge.
      const std::size_t py = static_cast<std::size_t>(placed.height) - 1 - y * step;
      const std::size_t px = static_cast<std::size_t>(placed.width) - 1 - x * step;
      const rtldec::Rgb want = expected(e, placed, py, px), got = b.pixel(y, x);
      if (nearest ? acceptable(b, got, want) : got == want) continue;
      if (++wrong <= 3)
        std::printf("FAILED: block %zu row %zu pixel %zu is %d,%d,%d, its image's %d,%d,%d\n", n, y,
                    x, got[0], got[1], got[2], want[0], want[1], want[2]);
    }
  if (wrong > 3) std::printf("FAILED: block %zu: %zu pixels differ\n", n, wrong);
  return wrong == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Expectation> images;
  zvhost::Drawing drawing;
  bool nearest = false;
  if (argc >= 5 && (std::string(argv[3]) == "--expect" || std::string(argv[3]) == "--expect-nearest")) {
    nearest = std::string(argv[3]) == "--expect-nearest";
    zvhost::DrawingError error;
    if (!zvhost::readDrawing(argv[4], drawing, error)) {
      std::printf("FAILED: %s\n", zvhost::formatDrawingError(argv[4], error).c_str());
      return 1;
    }
    images = zvtest::imagesOf(drawing);
    for (int i = 5; i <= argc; ++i) argv[i - 2] = argv[i];
    argc -= 2;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: job_raster JOB BLOCKS [--expect|--expect-nearest DRAWING] [PNM-PREFIX]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const rtldec::Bytes job{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && in.fail()) {
    std::printf("FAILED: %s cannot be read\n", argv[1]);
    return 1;
  }
  std::string why;
  const auto stream = jobcheck::unwrapJob(job, &why);
  if (!stream) {
    std::printf("FAILED: %s does not unwrap: %s\n", argv[1], why.c_str());
    return 1;
  }
  const rtldec::Decoded decoded = rtldec::Decode(*stream, true);
  // The colour tables downloaded at the start of the job are long
  // ESC*v#W sequences the decoder does not read; they come before any
  // raster block and are no part of one, so only what lies from the first
  // block on counts here.
  const std::size_t first = decoded.blocks.empty() ? 0 : decoded.blocks.front().offset;
  bool ok = true;
  for (const std::string& p : decoded.problems) {
    const bool before = p.rfind("at ", 0) == 0 && std::strtoull(p.c_str() + 3, nullptr, 10) < first &&
                        p.find("configure image data of") != std::string::npos;
    std::printf("%s: %s\n", before ? "before the first block" : "problem", p.c_str());
    if (!before) ok = false;
  }
  std::size_t n = 0;
  for (const rtldec::Block& b : decoded.blocks) {
    ++n;
    std::printf("block %zu: %d x %d, %zu rows, %s%s, %d bits a pixel\n", n, b.width, b.height,
                b.rows.size(), b.cid ? "configured" : "not configured",
                b.direct ? ", direct" : "", b.bitsPerPixel);
    if (!b.ended || b.width <= 0 || b.height < 0 ||
        b.rows.size() != static_cast<std::size_t>(b.height)) {
      std::printf("FAILED: block %zu is not closed, has no size or not its rows\n", n);
      ok = false;
    }
    if (!b.cid) {
      std::printf("FAILED: block %zu does not say what its rows carry\n", n);
      ok = false;
    }
    if (!images.empty() && (n > images.size() || !sameAsImage(n, b, images[n - 1], nearest))) {
      if (n > images.size()) std::printf("FAILED: block %zu has no image in the drawing\n", n);
      ok = false;
    }
    if (argc == 4) {
      const rtldec::Bytes pnm = rtldec::ToPnm(b);
      std::ofstream(std::string(argv[3]) + std::to_string(n) + ".pnm", std::ios::binary)
          .write(reinterpret_cast<const char*>(pnm.data()), static_cast<std::streamsize>(pnm.size()));
    }
  }
  const std::size_t want = std::strtoul(argv[2], nullptr, 10);
  if (n != want) {
    std::printf("FAILED: %zu raster blocks, not %zu\n", n, want);
    ok = false;
  }
  if (!ok) return 1;
  std::printf("raster blocks read\n");
  return 0;
}
