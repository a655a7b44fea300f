// The test host's placing of a picture against the plain nearest-pixel
// scale (a division for every pixel), over a table of sizes: odd widths,
// one pixel, growing and shrinking, each kind of picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "drawing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zvhost::ImageKind;

// Pixel (x, y) of the placed picture is source pixel (x * W / w, y * H / h).
Bytes placePlain(const zvhost::Image& image, int width, int height, std::size_t row_bytes) {
  Bytes out(row_bytes * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::size_t sy = static_cast<std::size_t>(y) * image.height / height;
    const std::uint8_t* from = image.pixels.data() + sy * image.row_bytes;
    std::uint8_t* to = out.data() + static_cast<std::size_t>(y) * row_bytes;
    for (int x = 0; x < width; ++x) {
      const std::size_t sx = static_cast<std::size_t>(x) * image.width / width;
      switch (image.kind) {
        case ImageKind::Rgb32: std::memcpy(to + 4 * x, from + 4 * sx, 4); break;
        case ImageKind::Index8: to[x] = from[sx]; break;
        case ImageKind::Bitonal:
          if ((from[sx / 8] >> (7 - sx % 8)) & 1) to[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          break;
      }
    }
  }
  return out;
}

TEST(PlaceImage, MatchesThePlainNearestPixelScale) {
  struct Size {
    int w, h;
  };
  // Sources and placed sizes: equal, growing by whole and odd factors,
  // shrinking, one pixel either way.
  const Size sources[] = {{1, 1}, {3, 2}, {8, 5}, {13, 7}, {33, 3}, {64, 64}};
  const Size placed[] = {{1, 1}, {2, 3}, {7, 1}, {13, 7}, {17, 9}, {39, 21}, {100, 3}, {8, 64}};
  std::mt19937 random(21);
  for (ImageKind kind : {ImageKind::Rgb32, ImageKind::Index8, ImageKind::Bitonal})
    for (const Size& s : sources)
      for (const Size& p : placed) {
        const std::size_t bits = kind == ImageKind::Rgb32 ? 32 : kind == ImageKind::Index8 ? 8 : 1;
        zvhost::Image image;
        image.kind = kind;
        image.width = s.w;
        image.height = s.h;
        image.row_bytes = (s.w * bits + 31) / 32 * 4;
        image.pixels.resize(image.row_bytes * static_cast<std::size_t>(s.h));
        // Noise over the width, 0 past it, as the reader leaves its rows.
        const std::size_t used = (s.w * bits + 7) / 8;
        for (int y = 0; y < s.h; ++y) {
          std::uint8_t* row = image.pixels.data() + y * image.row_bytes;
          for (std::size_t i = 0; i < used; ++i) row[i] = static_cast<std::uint8_t>(random());
          if (kind == ImageKind::Bitonal && s.w % 8)
            row[used - 1] &= static_cast<std::uint8_t>(0xFF00 >> (s.w % 8));
        }
        image.size = {p.w, p.h};
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", " << s.w << " x "
                                        << s.h << " placed " << p.w << " x " << p.h);
        const zvhost::PlacedImage out = zvhost::placeImage(image);
        ASSERT_EQ(out.row_bytes, (p.w * bits + 31) / 32 * 4);
        const Bytes expected = placePlain(image, p.w, p.h, out.row_bytes);
        ASSERT_EQ(Bytes(out.pixels, out.pixels + expected.size()), expected);
        // Into the rows of an earlier, larger picture: all written over.
        const zvhost::PlacedImage again = zvhost::placeImage(image, Bytes(expected.size() + 64, 0xAB));
        ASSERT_EQ(Bytes(again.pixels, again.pixels + expected.size()), expected);
        // At its own size the placed picture is the image's own rows.
        if (p.w == s.w && p.h == s.h) {
          EXPECT_EQ(out.pixels, image.pixels.data());
        }
      }
}

}  // namespace
