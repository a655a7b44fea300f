// The host's fast image row work against plain references: rows turned
// half a turn a pixel at a time, and the clip's inside answered by the even-
// odd test of each pixel centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "htctl_image.h"
#include "htctl_shared.h"
#include "zenfa.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One pixel at a time: the rows trade places whole, then each row's pixels
// are swapped end for end; bits past the width stay.
void turnPlain(Bytes& rows, int row_bytes, int width, int height, int bits) {
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  const std::size_t h = static_cast<std::size_t>(height), w = static_cast<std::size_t>(width);
  for (std::size_t y = 0; y < h / 2; ++y)
    std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(y * stride),
                     rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride),
                     rows.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * stride));
  for (std::size_t y = 0; y < h; ++y) {
    std::uint8_t* row = rows.data() + y * stride;
    for (std::size_t a = 0, b = w - 1; a < b; ++a, --b) {
      if (bits == 32) {
        std::swap_ranges(row + 4 * a, row + 4 * a + 4, row + 4 * b);
      } else if (bits == 8) {
        std::swap(row[a], row[b]);
      } else {
        const int ma = 0x80 >> (a % 8), mb = 0x80 >> (b % 8);
        const bool va = row[a / 8] & ma, vb = row[b / 8] & mb;
        if (va == vb) continue;
        row[a / 8] ^= static_cast<std::uint8_t>(ma);
        row[b / 8] ^= static_cast<std::uint8_t>(mb);
      }
    }
  }
}

TEST(ImageRows, TurnedRowsMatchThePixelByPixelTurn) {
  std::mt19937 random(7);
  const int widths[] = {1, 2, 3, 7, 8, 9, 13, 16, 17, 31, 33, 64, 255, 1001};
  const int heights[] = {1, 2, 3, 8};
  for (int bits : {1, 8, 32})
    for (int width : widths)
      for (int height : heights)
        for (int extra : {0, 1, 3, 4}) {
          const int used = (width * bits + 7) / 8;
          const int rowBytes = used + extra;
          SCOPED_TRACE(testing::Message() << bits << " bits, " << width << " x " << height
                                          << ", " << rowBytes << " bytes a row");
          Bytes rows(static_cast<std::size_t>(rowBytes * height));
          // Every byte value in turn, then noise: each byte's bits are
          // turned by the table.
          for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<std::uint8_t>(i < 256 ? i : random());
          Bytes expected = rows;
          turnPlain(expected, rowBytes, width, height, bits);
          ASSERT_TRUE(htctl::TurnRowsHalf(rows.data(), rowBytes, width, height, bits));
          ASSERT_EQ(rows, expected);
        }
}

// A clip of `contours` random rings of 3 to 8 points over a square of
// `size` units, all as one list of points as a device hands them.
std::vector<int> randomClip(std::mt19937& random, int contours, int size) {
  std::vector<int> pairs;
  std::uniform_int_distribution<int> at(-size / 4, size + size / 4), corners(3, 8);
  for (int c = 0; c < contours; ++c)
    for (int n = corners(random); n > 0; --n) {
      pairs.push_back(at(random));
      pairs.push_back(at(random));
    }
  return pairs;
}

TEST(ImageRows, ClipSpansAnswerAsThePointTestAtEveryPixel) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    const int size = 8 + trial % 90;
    const std::vector<int> clip = randomClip(random, 1 + trial % 5, size);
    const int count = static_cast<int>(clip.size() / 2);
    const int step = 1 + trial % 3;
    const int columns = (size + step - 1) / step;
    const std::int64_t first = size - 1 - trial % 4;
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    htctl::ClipSpans spans(clip.data(), count, -1.0, size + 1.0);
    Bytes mask(static_cast<std::size_t>(columns));
    int mixed = 0;
    for (int row = 0; row < size; ++row) {
      const double y = row + 0.5;
      std::fill(mask.begin(), mask.end(), std::uint8_t{9});
      const htctl::ClipSpans::Row answer = spans.row(y, first, step, columns, mask.data());
      mixed += answer == htctl::ClipSpans::kMixed;
      for (int k = 0; k < columns; ++k) {
        const double x = static_cast<double>(first - std::int64_t{step} * k) + 0.5;
        const bool in = htctl::InsideEvenOdd(clip.data(), count, x, y);
        const bool got = answer == htctl::ClipSpans::kMixed ? mask[static_cast<std::size_t>(k)] == 1
                                                            : answer == htctl::ClipSpans::kInside;
        ASSERT_EQ(got, in) << "row " << row << " column " << k;
      }
    }
    EXPECT_GT(mixed, 0);
  }
}

TEST(ImageRows, ClipSpansAskedOutOfOrderStartTheSweepAgain) {
  // A diamond: at height 5.5 columns 0 to 8 are inside (a centre on the
  // left side is in, on the right out), at 1.5 columns 3
  // to 5 (the mask runs from column 9 down).
  const int diamond[] = {5, 0, 10, 5, 5, 10, 0, 5};
  htctl::ClipSpans spans(diamond, 4, 0.0, 10.0);
  Bytes mask(10);
  ASSERT_EQ(spans.row(5.5, 9, 1, 10, mask.data()), htctl::ClipSpans::kMixed);
  EXPECT_EQ(mask, (Bytes{0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  ASSERT_EQ(spans.row(1.5, 9, 1, 10, mask.data()), htctl::ClipSpans::kMixed);
  EXPECT_EQ(mask, (Bytes{0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(spans.row(1.5, 5, 1, 1, mask.data()), htctl::ClipSpans::kInside);
  EXPECT_EQ(spans.row(20.5, 9, 1, 10, mask.data()), htctl::ClipSpans::kOutside);
}

// The row source answers what the point test says pixel by pixel: alpha 0
// outside the clip, the pixel's own colour (red, green, blue, alpha) inside
// and without a clip.
TEST(ImageRows, SharedImageUnderRandomClipsMatchesThePointTest) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 1 + trial * 7 % 61, h = 1 + trial * 5 % 37;
    std::vector<HT_RGB32> colours(static_cast<std::size_t>(w * h));
    for (HT_RGB32& c : colours)
      c = HT_RGB32{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                   static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(1 + random() % 255)};
    const std::vector<HT_RGB32> held = colours;
    htctl::PixelImage image(w, h, 3, std::move(colours));
    const int ox = 100 + trial, oy = 200 - trial;
    image.set_clip_origin(ox, oy);
    std::vector<int> clip = randomClip(random, 1 + trial % 4, std::max(w, h));
    for (std::size_t i = 0; i < clip.size(); i += 2) {
      clip[i] += ox;
      clip[i + 1] = oy - clip[i + 1];
    }
    const int count = static_cast<int>(clip.size() / 2);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << w << " x " << h);
    ImageDescriptor request;
    request.left = 0;
    request.right = w;
    // Every third trial unclipped, and each with every, every second or
    // every third column as a scaling device asks.
    request.clip_points = trial % 3 == 2 ? nullptr : clip.data();
    request.clip_count = trial % 3 == 2 ? 0 : count;
    const int step = 1 + trial % 4 % 3;
    request.scale = step;
    // Two bands, as a device asks them.
    const int split = h / 2;
    for (int band = 0; band < 2; ++band) {
      request.bottom = band == 0 ? 0 : split;
      request.top = band == 0 ? split - 1 : h - 1;
      if (request.bottom > request.top) continue;
      HT_Image_Source& src = image.source();
      HT_Image_Answer* answer = src.row_source(&request, src.user, &src.extra);
      ASSERT_NE(answer, nullptr);
      for (int r = 0; r <= request.top - request.bottom; ++r) {
        const int y = h - 1 - (request.bottom + r);  // the row as held
        for (int k = 0; k < (w + step - 1) / step; ++k) {
          const int x = w - 1 - k * step;
          const HT_RGB32& c = held[static_cast<std::size_t>(y * w + x)];
          const bool in = !request.clip_points ||
                          htctl::InsideEvenOdd(clip.data(), count, ox + x + 0.5, oy - y - 0.5);
          const std::uint8_t* p = answer->rows + r * answer->row_bytes + 4 * k;
          ASSERT_EQ(p[0], c.r);
          ASSERT_EQ(p[1], c.g);
          ASSERT_EQ(p[2], c.b);
          ASSERT_EQ(p[3], in ? c.a : 0) << "pixel " << x << ", " << y;
        }
      }
      src.release(answer, src.user, &src.extra);
    }
  }
}

}  // namespace
