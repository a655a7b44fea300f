/*
 * Checks the shared pieces the colour builders depend on: the format row chosen from a flag word,
 * the bounds-checked big-endian reader, the bit order of run masks, and the block layout whose
 * query pass without memory must count exactly the bytes a build pass hands out.
 */
#include <gtest/gtest.h>

#include "zv/colour/hbc_common.h"

using namespace zv::colour;

TEST(HbcFormatRows, FlagWordSelectsRow) {
  struct Case {
    uint32_t flags;
    HbcFormatRow row;
  };
  // Each flag widens its own column: IN16 the input levels, OUT16 the output levels, and PREC14,
  // FOLD or OUT16 the internal levels; all bits set gives the widest row.
  const Case cases[] = {
      {0, {256, 256, 256}},
      {HBC_INVERT, {256, 256, 256}},
      {HBC_PREC14, {256, 256, 16384}},
      {HBC_FOLD, {256, 256, 16384}},
      {HBC_OUT16, {256, 65536, 16384}},
      {HBC_OUT16 | HBC_PREC14, {256, 65536, 16384}},
      {HBC_IN16, {65536, 256, 16384}},
      {HBC_IN16 | HBC_OUT16, {65536, 65536, 16384}},
      {0xFFFFFFFFu, {65536, 65536, 16384}},
  };
  for (const Case& c : cases) {
    const HbcFormatRow& r = hbc_format_row(c.flags);
    EXPECT_EQ(r.input_levels, c.row.input_levels) << c.flags;
    EXPECT_EQ(r.output_levels, c.row.output_levels) << c.flags;
    EXPECT_EQ(r.internal_levels, c.row.internal_levels) << c.flags;
  }
}

TEST(BeReader, ReadsBigEndianAndStopsAtTheEnd) {
  const uint8_t t[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
  BeReader r(t);
  uint32_t v32 = 0;
  uint16_t v16 = 0;
  uint8_t v8 = 0;
  ASSERT_EQ(r.u32(v32), HBC_OK);
  EXPECT_EQ(v32, 0x12345678u);
  ASSERT_EQ(r.u16(v16), HBC_OK);
  EXPECT_EQ(v16, 0x9ABC);
  // One byte left: wider reads fail and leave the position alone.
  EXPECT_EQ(r.u16(v16), HBC_ERR_RANGE);
  EXPECT_EQ(r.u32(v32), HBC_ERR_RANGE);
  EXPECT_EQ(r.pos(), 6u);
  ASSERT_EQ(r.u8(v8), HBC_OK);
  EXPECT_EQ(v8, 0xDE);
  EXPECT_EQ(r.u8(v8), HBC_ERR_RANGE);
  EXPECT_EQ(r.skip(1), HBC_ERR_RANGE);
  // Seeking to the end, 7, succeeds; one past it fails.
  EXPECT_EQ(r.seek(7), HBC_OK);
  EXPECT_EQ(r.seek(8), HBC_ERR_RANGE);
  std::span<const uint8_t> view;
  ASSERT_EQ(r.seek(2), HBC_OK);
  EXPECT_EQ(r.bytes(SIZE_MAX, view), HBC_ERR_RANGE);  // no wrap-around
  // From position 2, five bytes reach exactly the end, so the view begins at 0x56.
  ASSERT_EQ(r.bytes(5, view), HBC_OK);
  EXPECT_EQ(view[0], 0x56);
}

TEST(RunMask, MostSignificantBitIsFirstPixel) {
  // Bit 7 of byte 0 is pixel 0 and bit 0 of byte 1 is pixel 15; a null mask masks nothing.
  const uint8_t mask[] = {0x80, 0x01};
  EXPECT_TRUE(isMasked(mask, 0));
  EXPECT_FALSE(isMasked(mask, 1));
  EXPECT_FALSE(isMasked(mask, 14));
  EXPECT_TRUE(isMasked(mask, 15));
  EXPECT_FALSE(isMasked(nullptr, 0));
}

TEST(BlockLayout, QueryAndBuildAgree) {
  BlockLayout query;
  // Without a block, take and takeArray return null but still count their bytes.
  EXPECT_EQ(query.take(3, 1), nullptr);
  EXPECT_EQ(query.takeArray<uint32_t>(5), nullptr);
  alignas(std::max_align_t) uint8_t block[64];
  BlockLayout build(block);
  EXPECT_EQ(build.take(3, 1), block);
  // The 3 bytes from take are padded to 4 for uint32_t alignment, so the array sits at offset 4
  // and ends at 4 + 5 * 4 = 24.
  EXPECT_EQ(static_cast<void*>(build.takeArray<uint32_t>(5)), block + 4);
  EXPECT_EQ(query.used(), build.used());
  EXPECT_EQ(build.used(), 24u);
}
