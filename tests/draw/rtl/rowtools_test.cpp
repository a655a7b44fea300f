// The row tools beside the encoders: packed bits, the run table walk, grey
// planes and ordered dithering.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rtl_decoder.h"
#include "zv/rtl_rows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace rtl = zv::rtl;

Bytes packed(const Bytes& row) {
  Bytes out(rtl::packBitsBound(row.size()), 0xEE);
  const int n = rtl::packBitsRow(row, out);
  EXPECT_GE(n, 0);
  out.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(RtlRowTools, PackBitsChunks) {
  Bytes literal125(125);
  for (std::size_t i = 0; i < literal125.size(); ++i) literal125[i] = static_cast<std::uint8_t>(i % 2);
  const struct {
    const char* name;
    Bytes row, want;
  } cases[] = {
      {"repeat then literal", {7, 7, 7, 8}, {0xFE, 7, 0, 8}},
      {"pairs stay literal", {1, 1, 2, 2, 3}, {4, 1, 1, 2, 2, 3}},
      {"full repeat chunk", Bytes(124, 5), {133, 5}},
      {"repeat of 125", Bytes(125, 5), {133, 5, 0, 5}},
      {"literal of 125", literal125,
       concat({{123}, Bytes(literal125.begin(), literal125.begin() + 124), {0, 0}})},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    const Bytes out = packed(c.row);
    EXPECT_EQ(out, c.want) << c.name;
    const auto back = rtldec::DecompressRow(2, out, {});
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(*back, c.row) << c.name;
  }
}

TEST(RtlRowTools, NextRunLengthWalksTheTable) {
  const int runs[] = {1, 2, 1, 5, 1, 0, 3};
  int position = 0;
  const struct {
    int length, position;
  } steps[] = {{4, 3}, {-5, 4}, {1, 5}, {0, 5}};
  for (const auto& s : steps) {
    EXPECT_EQ(rtl::nextRunLength(runs, position), s.length);
    EXPECT_EQ(position, s.position);
  }
  position = -1;
  EXPECT_EQ(rtl::nextRunLength(runs, position), 0);
  position = 7;
  EXPECT_EQ(rtl::nextRunLength(runs, position), 0);
}

TEST(RtlRowTools, GreyOfPlanes) {
  const Bytes r = {255, 0, 0, 255, 10}, g = {0, 255, 0, 255, 20}, b = {0, 0, 255, 255, 30};
  Bytes grey(6, 0xEE);
  rtl::rgbPlanesToGray(r, g, b, grey);
  EXPECT_EQ(grey, (Bytes{76, 150, 28, 255, 18, 0xEE}));
}

// Threshold matrix whose row r, column c holds c * 16 + r + 1.
std::array<int, 256> columnMatrix() {
  std::array<int, 256> m{};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) m[static_cast<std::size_t>(r * 16 + c)] = c * 16 + r + 1;
  return m;
}

TEST(RtlRowTools, DitherMasksFollowTheThresholds) {
  std::vector<std::uint16_t> masks(16 * 256, 0x1234);
  const std::array<int, 256> m = columnMatrix();
  rtl::buildDitherMasks(m, std::span<std::uint16_t, 16 * 256>(masks.data(), 16 * 256));
  const struct {
    int row, level;
    std::uint16_t want;
  } cases[] = {
      {0, 0, 0x0000},  {0, 255, 0xFFFF}, {15, 255, 0xFFFF},
      {0, 1, 0x8000},  // 1 > 1 - 1
      {0, 100, 0xFE00},  // thresholds 1, 17, ..., 97 of columns 0..6
      {4, 100, 0xFC00},  // 5, 21, ..., 85 of columns 0..5
      {15, 16, 0x8000},  // 16 of column 0 only
      {15, 254, 0xFFFE},  // all but 256 of column 15
  };
  for (const auto& c : cases)
    EXPECT_EQ(masks[static_cast<std::size_t>(c.row * 256 + c.level)], c.want)
        << "row " << c.row << " level " << c.level;

  // Values outside 1..256 still leave level 0 clear and level 255 set.
  std::array<int, 256> bad{};
  bad.fill(300);
  bad[0] = -5;
  rtl::buildDitherMasks(bad, std::span<std::uint16_t, 16 * 256>(masks.data(), 16 * 256));
  EXPECT_EQ(masks[0], 0x0000);
  EXPECT_EQ(masks[1], 0x8000);
  EXPECT_EQ(masks[255], 0xFFFF);
}

TEST(RtlRowTools, DitherRowIntoPlanes) {
  // Masks: all set from level 128 in every row but row 2, which is 0xAAAA.
  std::vector<std::uint16_t> masks(16 * 256);
  for (int r = 0; r < 16; ++r)
    for (int level = 0; level < 256; ++level)
      masks[static_cast<std::size_t>(r * 256 + level)] =
          r == 2 ? 0xAAAA : level >= 128 ? 0xFFFF : 0x0000;
  std::array<std::uint8_t, 256> identity{}, invert{};
  for (int i = 0; i < 256; ++i) {
    identity[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    invert[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  }
  Bytes row;
  for (int x = 0; x < 17; ++x) row.insert(row.end(), {static_cast<std::uint8_t>(x * 15), static_cast<std::uint8_t>(255 - x * 15), 128});
  const std::span<const std::uint16_t, 16 * 256> maskSpan(masks.data(), 16 * 256);

  std::array<Bytes, 3> p{Bytes(5, 0xEE), Bytes(5, 0xEE), Bytes(5, 0xEE)};
  std::span<std::uint8_t> planes[3] = {p[0], p[1], p[2]};
  rtl::ditherRowToPlanes(row, 16, true, identity, maskSpan, planes);
  EXPECT_EQ(p[0], (Bytes{0x00, 0x7F, 0x80, 0x00, 0xEE}));  // red from pixel 9 on
  EXPECT_EQ(p[1], (Bytes{0xFF, 0x80, 0x00, 0x00, 0xEE}));  // green up to pixel 8
  EXPECT_EQ(p[2], (Bytes{0xFF, 0xFF, 0x80, 0x00, 0xEE}));  // blue 128 everywhere

  rtl::ditherRowToPlanes(row, -14, true, identity, maskSpan, planes);  // row 2 of the masks
  EXPECT_EQ(p[0], (Bytes{0xAA, 0xAA, 0x80, 0x00, 0xEE}));

  // Grey through an inverting curve: the grey (30 R + 59 G + 11 B) / 100 of
  // pixel x is 164 - 4.35 x, 129 at x = 8 and 125 at x = 9; turned round by
  // the curve it reaches 128 from pixel 9 on, in all three planes.
  rtl::ditherRowToPlanes(row, 0, false, invert, maskSpan, planes);
  for (const Bytes& plane : p) EXPECT_EQ(plane, (Bytes{0x00, 0x7F, 0x80, 0x00, 0xEE}));

  // A plane with room for one word gets only the first 16 pixels.
  Bytes one(2, 0xEE), two(4, 0xEE), three(4, 0xEE);
  std::span<std::uint8_t> narrow[3] = {one, two, three};
  rtl::ditherRowToPlanes(row, 0, true, identity, maskSpan, narrow);
  EXPECT_EQ(one, (Bytes{0x00, 0x7F}));
  EXPECT_EQ(two, (Bytes{0xFF, 0x80, 0xEE, 0xEE}));
}

}  // namespace
