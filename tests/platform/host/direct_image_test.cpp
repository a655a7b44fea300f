// How this host hands a direct image to a device: corners in the device's
// mirrored frame, rows turned half a turn, each row's padding staying at its
// end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "htctl.h"
#include "htctl_image.h"
#include "zenfa.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the host's direct-image helpers. TurnRowsHalf turns a picture half a turn in place: rows
// swap end for end, and the pixels within each row reverse, while each row's padding bytes stay at
// its end. PlaceDirectImage turns an origin and a size into start and end corners in the device's
// x-mirrored frame, and refuses sizes or positions it cannot place. TurnCase holds one picture
// before and after the turn.
struct TurnCase {
  const char* what;
  int width, height, bits, row_bytes;
  Bytes rows, turned;
};

TEST(DirectImage, RowsTurnHalfATurnAndKeepTheirPadding) {
  // Row 1, 0110000000001, reversed is 1000000000110, which is 0x80 0x30 as the new first row. The
  // 0xAA padding stays at the end of its row, which now comes last.
  const TurnCase cases[] = {
      // 13 pixels of 1 bit in 4-byte rows: 1000000000011 / 0110000000001.
      {"bitonal 13 in 4 bytes", 13, 2, 1, 4,
       {0x80, 0x18, 0xAA, 0xAA, 0x60, 0x08, 0x55, 0x55},
       {0x80, 0x30, 0x55, 0x55, 0xC0, 0x08, 0xAA, 0xAA}},
      {"index-8 5 in 8 bytes", 5, 2, 8, 8,
       {1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 6, 7, 8, 9, 10, 0xDD, 0xDD, 0xDD},
       {10, 9, 8, 7, 6, 0xDD, 0xDD, 0xDD, 5, 4, 3, 2, 1, 0xEE, 0xEE, 0xEE}},
      {"RGB32 2 in 12 bytes, 3 rows", 2, 3, 32, 12,
       {1, 2, 3, 4, 5, 6, 7, 8, 0xA, 0xA, 0xA, 0xA,
        9, 10, 11, 12, 13, 14, 15, 16, 0xB, 0xB, 0xB, 0xB,
        17, 18, 19, 20, 21, 22, 23, 24, 0xC, 0xC, 0xC, 0xC},
       {21, 22, 23, 24, 17, 18, 19, 20, 0xC, 0xC, 0xC, 0xC,
        13, 14, 15, 16, 9, 10, 11, 12, 0xB, 0xB, 0xB, 0xB,
        5, 6, 7, 8, 1, 2, 3, 4, 0xA, 0xA, 0xA, 0xA}},
      {"one pixel", 1, 1, 8, 4, {7, 1, 2, 3}, {7, 1, 2, 3}},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes rows = c.rows;
    ASSERT_TRUE(htctl::TurnRowsHalf(rows.data(), c.row_bytes, c.width, c.height, c.bits));
    EXPECT_EQ(rows, c.turned);
    // Twice is the picture as it was.
    ASSERT_TRUE(htctl::TurnRowsHalf(rows.data(), c.row_bytes, c.width, c.height, c.bits));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(DirectImage, RowsThatDoNotHoldTheWidthStayAsTheyAre) {
  Bytes rows{1, 2, 3, 4};
  // Each call is refused: 2 pixels of 32 bits need 8 bytes, and 33 one-bit pixels need 5 bytes, in
  // 4-byte rows. A depth of 24, a width of 0 and a null buffer are refused too, and the bytes stay
  // unchanged.
  EXPECT_FALSE(htctl::TurnRowsHalf(rows.data(), 4, 2, 1, 32));  // needs 8 bytes
  EXPECT_FALSE(htctl::TurnRowsHalf(rows.data(), 4, 33, 1, 1));
  EXPECT_FALSE(htctl::TurnRowsHalf(rows.data(), 4, 4, 1, 24));  // no such depth
  EXPECT_FALSE(htctl::TurnRowsHalf(rows.data(), 4, 0, 1, 8));
  EXPECT_FALSE(htctl::TurnRowsHalf(nullptr, 4, 4, 1, 8));
  EXPECT_EQ(rows, (Bytes{1, 2, 3, 4}));
}

TEST(DirectImage, CornersInTheDevicesMirroredFrame) {
  // Module state is reset before and after the test so it does not leak into other tests.
  htctl::ResetForTests();
  HT_Renderer_Data device;
  device.current_options().set_window_size({1000, 800});
  const int right = device.current_options().window_extent().right;
  HT_DCI_Point start, end;
  // x = 100 maps to right − 100. The end corner lies width − 1 and height − 1 further on: right −
  // 129, and 500 − 19 = 481.
  ASSERT_TRUE(htctl::PlaceDirectImage(device, {100, 500, 0}, 30, 20, start, end));
  EXPECT_EQ(start.x, right - 100);
  EXPECT_EQ(start.y, 500);
  EXPECT_EQ(end.x, right - 100 - 29);
  EXPECT_EQ(end.y, 500 - 19);
  // A zero width is refused.
  EXPECT_FALSE(htctl::PlaceDirectImage(device, {100, 500, 0}, 0, 20, start, end));
  // The end y, INT32_MIN + 5 − 19, would fall below INT32_MIN, so the call fails; with x =
  // INT32_MIN, right − x would overflow as well.
  EXPECT_FALSE(htctl::PlaceDirectImage(device, {100, INT32_MIN + 5, 0}, 30, 20, start, end));
  EXPECT_FALSE(htctl::PlaceDirectImage(device, {INT32_MIN, 0, 0}, 30, 20, start, end));
  htctl::ResetForTests();
}

}  // namespace
