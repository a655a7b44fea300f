// The RTL decoder against streams written by hand from the raster-graphics
// definition.
#include <gtest/gtest.h>

#include <string>

#include "rtl_decoder.h"

namespace {

using rtldec::Bytes;
using rtldec::Decode;
using rtldec::DecompressRow;

const std::string kEsc = "\x1b";

// "ESC*b<n>W" and the bytes.
std::string rowOf(const Bytes& data) {
  // For example, the bytes {1, 2, 3} become ESC *b3W followed by those three bytes, so the count
  // always matches what follows.
  return kEsc + "*b" + std::to_string(data.size()) + "W" + std::string(data.begin(), data.end());
}

// Enter RTL, 24-bit direct pixels, width w, start raster.
std::string directStart(int w) {
  // The *r sequence sets the width to w and the height to 2, and *r1A starts the raster in mode 1,
  // so each row of a block built here is 3 * w bytes.
  return kEsc + "%1A" + kEsc + "*r" + std::to_string(w) + "s2T" + kEsc + "*v6W" +
         std::string("\x00\x03\x03\x08\x08\x08", 6) + kEsc + "*r1A";
}
// Closes the raster and leaves RTL; every stream built on directStart ends with it, except the
// cut-off one.
const std::string kEnd = kEsc + "*rC" + kEsc + "%0B";

struct RowCase {
  const char* name;
  int method;
  Bytes data;
  Bytes seed;
  Bytes want;
};

TEST(RtlDecompress, EachMethodAsDefined) {
  const Bytes seed10 = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  // Worked cases: run length {2, 7} is three 7s, since the count byte holds one less than the run;
  // packed 0xFE is -2, repeating the next byte three times; delta 0x22 has 1 in its top three bits
  // (two bytes) and 2 in its low five (the offset); the second 0x01 lands on index 3 because
  // offsets count from just past the last byte replaced.
  const RowCase cases[] = {
      {"unencoded", 0, {1, 2, 3}, {}, {1, 2, 3}},
      {"run length", 1, {2, 7, 0, 8}, {}, {7, 7, 7, 8}},
      {"run length of 256", 1, {255, 1}, {}, Bytes(256, 1)},
      {"packed literal", 2, {2, 1, 2, 3}, {}, {1, 2, 3}},
      {"packed repeat", 2, {0xFE, 5}, {}, {5, 5, 5}},
      {"packed no-op", 2, {0x80, 0, 4}, {}, {4}},
      {"delta replaces at an offset", 3, {0x22, 1, 2}, seed10, {9, 9, 1, 2, 9, 9, 9, 9, 9, 9}},
      {"delta offset counts from the last replaced", 3, {0x01, 1, 0x01, 2}, seed10,
       {9, 1, 9, 2, 9, 9, 9, 9, 9, 9}},
      {"delta of eight bytes", 3, {0xE0, 1, 2, 3, 4, 5, 6, 7, 8}, seed10,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}},
      {"empty delta repeats the seed", 3, {}, seed10, seed10},
  };
  for (const RowCase& c : cases) {
    std::string why;
    // On failure the row is empty and `why` holds the reason, which the assertion prints.
    const auto row = DecompressRow(c.method, c.data, c.seed, &why);
    ASSERT_TRUE(row) << c.name << ": " << why;
    EXPECT_EQ(*row, c.want) << c.name;
  }
}

TEST(RtlDecompress, DeltaOffsetsPastThirty) {
  // 31 alone, 31 + 0, 31 + 255 + 14 = 300, 31 + 255 + 0 = 286.
  const struct {
    Bytes head;
    std::size_t offset;
  } cases[] = {{{30}, 30}, {{31, 0}, 31}, {{31, 9}, 40}, {{31, 255, 14}, 300}, {{31, 255, 0}, 286},
               {{31, 255, 255, 0}, 541}};
  for (const auto& c : cases) {
    // A header byte with zero in its top bits replaces one byte, so the single 0xAA goes at the
    // decoded offset, e.g. 31 + 255 + 255 + 0 = 541, and every other byte keeps the zero seed.
    Bytes data = c.head;
    data.push_back(0xAA);
    const auto row = DecompressRow(3, data, Bytes(600, 0));
    ASSERT_TRUE(row);
    Bytes want(600, 0);
    want[c.offset] = 0xAA;
    EXPECT_EQ(*row, want) << "offset " << c.offset;
  }
}

TEST(RtlDecompress, MalformedDataIsReported) {
  const struct {
    int method;
    Bytes data;
  } cases[] = {{1, {3}},        {2, {4, 1, 2}}, {2, {0xFD}},   {3, {31}},
               {3, {31, 255}},  {3, {0x40, 1}}, {5, {1, 2, 3}}};
  // Each case runs out of data: a count without its value, a literal of five with two bytes, an
  // offset needing extension bytes that never come, a three-byte replacement with one; method 5 is
  // unknown. Each must both fail and explain why.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(DecompressRow(c.method, c.data, Bytes(8, 0), &why)) << c.method;
    EXPECT_FALSE(why.empty());
  }
}

TEST(RtlDecode, BlockParametersAndDirectPixels) {
  const std::string stream = kEsc + "%1A" + kEsc + "*p0P" + kEsc + "*v1N" + kEsc + "&a1N" + kEsc +
                             "*t600R" + kEsc + "*r2s2T" + kEsc + "*t100h50V" + kEsc + "*v6W" +
                             std::string("\x00\x03\x03\x08\x08\x08", 6) + kEsc + "*t13J" + kEsc +
                             "*r3A" + kEsc + "*b0M" + rowOf({1, 2, 3, 4, 5, 6}) + kEsc + "*b3M" +
                             rowOf({0x03, 9}) + kEsc + "*rC" + kEsc + "*p1P" + kEsc + "%0B";
  // The second row switches to delta and replaces byte 3 of the first, so {1, 2, 3, 4, 5, 6}
  // becomes {1, 2, 3, 9, 5, 6}.
  const rtldec::Decoded d = Decode(stream);
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  const rtldec::Block& b = d.blocks[0];
  EXPECT_EQ(b.enterMode, 1);
  EXPECT_EQ(b.startMode, 3);
  EXPECT_EQ(b.resolution, 600);
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(b.height, 2);
  EXPECT_EQ(b.destWidth, 100);
  EXPECT_EQ(b.destHeight, 50);
  EXPECT_EQ(b.transparency, 1);
  EXPECT_EQ(b.negativeMotion, 1);
  EXPECT_EQ(b.renderAlgorithm, 13);
  EXPECT_TRUE(b.direct);
  EXPECT_TRUE(b.ended);
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_EQ(b.rows[0], (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(b.rows[1], (Bytes{1, 2, 3, 9, 5, 6}));
  EXPECT_EQ(b.methods, (std::vector<int>{0, 3}));
  const Bytes pnm = rtldec::ToPnm(b);
  const std::string head = "P6\n2 2\n255\n";
  // A 2 by 2 image of three bytes a pixel gives the header and 12 bytes, the last being the blue
  // byte of the last pixel, 6.
  ASSERT_EQ(pnm.size(), head.size() + 12);
  EXPECT_EQ(std::string(pnm.begin(), pnm.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  EXPECT_EQ(pnm.back(), 6);
}

TEST(RtlDecode, SeedIsZeroedAtEachStart) {
  // The first delta row of each block replaces one byte of a zero row.
  const std::string block = directStart(1) + kEsc + "*b3M" + rowOf({0x01, 7}) + kEsc + "*b0W" + kEsc + "*rC";
  // The second row is ESC *b0W with no data; delta stays the method, so the empty row repeats the
  // first one, in both copies of the block.
  const rtldec::Decoded d = Decode(block + block + kEsc + "%0B", false);
  ASSERT_EQ(d.blocks.size(), 2u);
  for (const rtldec::Block& b : d.blocks) {
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(b.rows[0], (Bytes{0, 7, 0}));
    EXPECT_EQ(b.rows[1], (Bytes{0, 7, 0}));
  }
}

TEST(RtlDecode, IndexedPixelsThroughThePalette) {
  // 8 bits an index, two colours assigned; then the default one-bit palette
  // of a block without configuration.
  const std::string indexed = kEsc + "%1A" + kEsc + "*r3s1T" + kEsc + "*v6W" +
                              std::string("\x00\x01\x08\x08\x08\x08", 6) + kEsc + "*v10a20b30c5I" +
                              kEsc + "*v255a0b0c1I" + kEsc + "*r1A" + kEsc + "*b0M" +
                              rowOf({5, 1, 0}) + kEsc + "*rC" + kEsc + "%0B";
  // Row {5, 1, 0} looks up index 5 (10, 20, 30) and index 1 (255, 0, 0); index 0 was never
  // assigned and comes out white.
  const rtldec::Decoded d = Decode(indexed);
  ASSERT_TRUE(d.ok()) << d.problems.front();
  ASSERT_EQ(d.blocks.size(), 1u);
  EXPECT_EQ(d.blocks[0].pixel(0, 0), (rtldec::Rgb{10, 20, 30}));
  EXPECT_EQ(d.blocks[0].pixel(0, 1), (rtldec::Rgb{255, 0, 0}));
  EXPECT_EQ(d.blocks[0].pixel(0, 2), (rtldec::Rgb{255, 255, 255}));

  const std::string bitonal = kEsc + "%1A" + kEsc + "*r10s1T" + kEsc + "*r1A" + kEsc + "*b0M" +
                              rowOf({0xA0, 0x40}) + kEsc + "*rC" + kEsc + "%0B";
  // Ten one-bit pixels fill two bytes; a set bit is black, so 0xA0 gives black, white, black, then
  // white, and 0x40 sets only pixel 9.
  const rtldec::Decoded e = Decode(bitonal);
  ASSERT_TRUE(e.ok()) << e.problems.front();
  const rtldec::Block& b = e.blocks.at(0);
  EXPECT_EQ(b.rowBytes(), 2u);
  const rtldec::Rgb black{0, 0, 0}, white{255, 255, 255};
  const rtldec::Rgb want[10] = {black, white, black, white, white, white, white, white, white, black};
  for (std::size_t x = 0; x < 10; ++x) EXPECT_EQ(b.pixel(0, x), want[x]) << x;
}

TEST(RtlDecode, PaletteIsPushedAndPopped) {
  const std::string cid = kEsc + "*v6W" + std::string("\x00\x01\x08\x08\x08\x08", 6);
  // The palette holding index 4 is pushed by *p0P, the configuration that follows assigns nothing,
  // and *p1P pops it back, so index 4 still reads (1, 2, 3).
  const std::string stream = kEsc + "%1A" + cid + kEsc + "*v1a2b3c4I" + kEsc + "*p0P" + cid +
                             kEsc + "*p1P" + kEsc + "*r1s1T" + kEsc + "*r1A" + rowOf({4}) + kEsc +
                             "*rC" + kEsc + "%0B";
  const rtldec::Decoded d = Decode(stream);
  ASSERT_TRUE(d.ok()) << d.problems.front();
  EXPECT_EQ(d.blocks.at(0).pixel(0, 0), (rtldec::Rgb{1, 2, 3}));
}

TEST(RtlDecode, StrictModeReportsLengthsAndUnknownSequences) {
  const struct {
    const char* name;
    std::string body;
    const char* problem;  // part of the one problem strict mode reports
  } cases[] = {
      {"short row", rowOf({1, 2}), "is short: 2 bytes of 3"},
      {"long row", rowOf({1, 2, 3, 4}), "is long: 4 bytes of 3"},
      {"delta past the width", kEsc + "*b3M" + rowOf({0x23, 1, 2}), "is long: 5 bytes of 3"},
      {"unknown sequence", kEsc + "*b5Y" + rowOf({1, 2, 3}), "ESC *b5Y"},
      {"stray bytes", std::string("xyz") + rowOf({1, 2, 3}), "no sequence"},
  };
  for (const auto& c : cases) {
    // A width of 1 means 3 bytes a row; e.g. delta 0x23 writes two bytes from offset 3, reaching
    // 5.
    const std::string stream = directStart(1) + c.body + kEnd;
    const rtldec::Decoded strict = Decode(stream);
    ASSERT_EQ(strict.problems.size(), 1u) << c.name;
    EXPECT_NE(strict.problems[0].find(c.problem), std::string::npos) << strict.problems[0];
    EXPECT_TRUE(Decode(stream, false).ok()) << c.name;
    // The row is still fitted to the width.
    ASSERT_EQ(strict.blocks.size(), 1u);
    EXPECT_EQ(strict.blocks[0].rows.at(0).size(), 3u) << c.name;
  }
}

TEST(RtlDecode, ProblemsReportedInEveryMode) {
  const struct {
    const char* name;
    std::string stream;
  } cases[] = {
      {"malformed row", directStart(1) + kEsc + "*b1M" + rowOf({1, 2, 3}) + kEnd},
      {"unknown method", directStart(1) + kEsc + "*b9M" + rowOf({1, 2, 3}) + kEnd},
      {"row outside a block", kEsc + "%1A" + rowOf({1}) + kEsc + "%0B"},
      {"cut-off row", directStart(1) + kEsc + "*b9W" + "ab"},
  };
  // Unlike the length and sequence problems above, these fail even when not strict: a count
  // without a value, method 9, a row before any raster, and a row promising 9 bytes that gets 2.
  for (const auto& c : cases) EXPECT_FALSE(Decode(c.stream, false).ok()) << c.name;
}

}  // namespace
