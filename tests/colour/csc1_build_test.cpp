// csc1 tables: header checks, object size, node encodings and the tables the
// build derives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "csc1_support.h"

using namespace csc1test;
using zv::colour::csc1Tables;

namespace {

// Copies the characters without the terminating NUL, so "csc1gra" is exactly seven bytes.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// A lattice with uniform axes and random nodes at the encoding's width, seeded with 7 so every
// call returns the same bytes.
Bytes smallLattice(uint8_t encoding = 0, int n = 3) {
  const int bits = w::csc1NodeBits(encoding);
  return w::writeCsc1(lattice(n, encoding, {uniformAxis(n), uniformAxis(n), uniformAxis(n)},
                              randomNodes(bits, 7)));
}

}  // namespace

TEST(Csc1Size, FormulaMatchesQuery) {
  struct Flags {
    uint32_t flags;
    uint64_t e, levels;
  };
  // e is the per-value byte width the formula uses and levels the internal level count; HBC_FOLD
  // is cleared before sizing, so it still counts as 256 levels here, unlike the format row in the
  // common tests.
  const Flags flagCases[] = {
      {0, 1, 256}, {HBC_INVERT, 1, 256}, {HBC_PREC14, 2, 16384},
      {HBC_OUT16, 2, 16384},  // 16-bit output forces 14-bit precision
      {HBC_IN16, 2, 16384},   {HBC_IN16 | HBC_OUT16, 2, 16384},
      {HBC_FOLD, 1, 256},     // bit 3 is cleared, not taken as precision
  };
  // n = 64 is only sized; objects are built up to n = 33 only.
  for (const int n : {2, 3, 9, 17, 33, 64}) {
    w::Csc1Lattice t = lattice(n, 3, {uniformAxis(n), uniformAxis(n), uniformAxis(n)},
                               [](int, int, int) { return std::array<uint16_t, 3>{1, 2, 3}; });
    const Bytes table = w::writeCsc1(t);
    for (const Flags& f : flagCases) {
      const uint64_t nn = n;
      // For n = 2 and flags 0: 2 * (3 + 4 * 4) = 38, plus 3 * 256 = 768, plus 12, plus 750, gives
      // 1568; with PREC14 it is 2 * (6 + 32) + 49152 + 12 + 750 = 49990.
      const uint64_t want = nn * (3 * f.e + 4 * f.e * nn * nn) + 3 * f.levels + 12 * (nn - 1) + 750;
      EXPECT_EQ(static_cast<uint64_t>(querySize(table, f.flags)), want) << n << " " << f.flags;
      if (n <= 33) {
        Object obj = build(table, f.flags);
        ASSERT_TRUE(obj) << n << " " << f.flags;
        // The query gives an upper bound; the build may use less, for instance padding it did not
        // need.
        EXPECT_LE(obj->used, want);
        // Every table starts on a 32-byte boundary.
        const auto base = reinterpret_cast<uintptr_t>(obj.get());
        for (int a = 0; a < 3; ++a) {
          EXPECT_EQ((base + obj->axisOffset[a]) % 32, 0u);
          EXPECT_EQ((base + obj->indexOffset[a]) % 32, 0u);
          EXPECT_EQ((base + obj->stepOffset[a]) % 32, 0u);
        }
        EXPECT_EQ((base + obj->nodeOffset) % 32, 0u);
      }
    }
  }
}

TEST(Csc1Size, NullObjectWritesNothingAndFlagsAreCompleted) {
  const Bytes table = smallLattice();
  EXPECT_GT(querySize(table, 0), 0);
  struct Case {
    uint32_t in, completed;
  };
  // IN16 and OUT16 each add PREC14, and the FOLD bit is cleared; other bits, such as INVERT, pass
  // through unchanged.
  const Case cases[] = {
      {0, 0},
      {HBC_FOLD, 0},
      {HBC_IN16, HBC_IN16 | HBC_PREC14},
      {HBC_OUT16 | HBC_FOLD | HBC_INVERT, HBC_OUT16 | HBC_PREC14 | HBC_INVERT},
      {0xFFFFFFFFu, 0xFFFFFFF7u},
  };
  for (const Case& c : cases) {
    Object obj = build(table, c.in);
    ASSERT_TRUE(obj);
    EXPECT_EQ(hbc2_get_csc1_flags(obj.get()), c.completed) << c.in;
  }
}

TEST(Csc1Header, AcceptedAndRefused) {
  struct Case {
    const char* what;
    Bytes table;
    // A positive size is also expected to build.
    int size;  // expected query result; 0 refused, -1 "some size"
  };
  Bytes lattice3 = smallLattice(0, 3);
  // The header is 12 bytes: magic at 0 to 3, version at 4 to 7, inputs at 8, outputs at 9, n at 10
  // and encoding at 11; patched writes one of these bytes in a copy of the 3-point lattice.
  auto patched = [&](size_t at, uint8_t v) {
    Bytes t = lattice3;
    t[at] = v;
    return t;
  };
  auto withVersion = [&](const char* v) {
    Bytes t = lattice3;
    std::memcpy(&t[4], v, 4);
    return t;
  };
  // The three text-only types give the same size, 440, and trailing bytes after the type are
  // ignored; only the version case 0020 is refused.
  const Case cases[] = {
      {"gray", text("csc1gray"), 440},
      {"thrh", text("csc1thrh"), 440},
      {"blck with trailing bytes", text("csc1blckXYZ"), 440},
      {"unknown type is a version too new", text("csc1grey"), 0},
      {"seven bytes", text("csc1gra"), 0},
      {"wrong magic", text("csc2gray"), 0},
      {"version 0020", withVersion("0020"), 0},
      {"version 001z", withVersion("001z"), -1},
      {"version 0000", withVersion("0000"), -1},
      {"inputs 2", patched(8, 2), 0},
      {"outputs 4", patched(9, 4), 0},
      {"outputs 1", patched(9, 1), 0},
      {"encoding 4", patched(11, 4), 0},
      {"encoding 5", patched(11, 5), 0},
      {"encoding 6", patched(11, 6), 0},
      {"encoding 8", patched(11, 8), 0},
      {"n 0", patched(10, 0), 0},
      {"n 1", patched(10, 1), 0},
      {"n larger than the data", patched(10, 4), 0},
      {"header only", Bytes(lattice3.begin(), lattice3.begin() + 13), 0},
      {"axes cut short", Bytes(lattice3.begin(), lattice3.begin() + 12 + 17), 0},
      {"last node cut short", Bytes(lattice3.begin(), lattice3.end() - 1), 0},
  };
  for (const Case& c : cases) {
    const int size = querySize(c.table, 0);
    if (c.size < 0) {
      EXPECT_GT(size, 0) << c.what;
      EXPECT_TRUE(build(c.table, 0)) << c.what;
    } else {
      EXPECT_EQ(size, c.size) << c.what;
      if (c.size > 0) {
        EXPECT_TRUE(build(c.table, 0)) << c.what;
      }
    }
  }
}

TEST(Csc1Header, TablesMustHoldEveryNode) {
  // Each fixed encoding refuses a table one byte short of its last node, and
  // the delta-coded one a stream cut before its last value.
  for (const uint8_t enc : {0, 1, 2, 3, 7}) {
    for (const int n : {2, 3, 5}) {
      const Bytes full = smallLattice(enc, n);
      ASSERT_TRUE(build(full, 0)) << int(enc) << " n " << n;
      // Cutting a single byte from a padded delta stream can leave every value intact, so the cut
      // is a whole word.
      const size_t cut = enc == 7 ? 4 : 1;  // the delta stream is padded to whole words
      const Bytes shorter(full.begin(), full.end() - static_cast<long>(cut));
      EXPECT_FALSE(build(shorter, 0)) << int(enc) << " n " << n;
    }
  }
}

// 8-bit builds of one lattice must agree byte for byte across the encodings, which shows each
// reader keeps only the top 8 bits.
TEST(Csc1Build, AllEncodingsBuildTheSameObject) {
  // One 8-bit lattice stored in each encoding, with noise in the bits that
  // 8-bit precision drops.
  for (const int n : {2, 5, 7}) {
    std::mt19937 rng(n);
    std::vector<std::array<uint16_t, 3>> bytes;
    for (int i = 0; i < n * n * n; ++i) {
      bytes.push_back({uint16_t(rng() & 0xFF), uint16_t(rng() & 0xFF), uint16_t(rng() & 0xFF)});
    }
    // The middle axis is uneven, so the index and step tables are checked on more than a uniform
    // spread.
    const std::array<std::vector<uint16_t>, 3> axes = {uniformAxis(n), unevenAxis(n, 3), uniformAxis(n)};
    std::vector<Object> objs;
    for (const uint8_t enc : {0, 1, 2, 3, 7}) {
      const int extra = w::csc1NodeBits(enc) - 8;
      int idx = 0;
      w::Csc1Lattice t = lattice(n, enc, axes, [&](int, int, int) {
        std::array<uint16_t, 3> v = bytes[idx++];
        // extra is 0 for the two 8-bit encodings, so the mask is 0 and no noise is added; for
        // 16-bit every low byte is random.
        for (uint16_t& x : v) x = static_cast<uint16_t>((x << extra) | (rng() & ((1u << extra) - 1)));
        return v;
      });
      objs.push_back(build(w::writeCsc1(t), 0));
      ASSERT_TRUE(objs.back()) << int(enc);
    }
    const size_t count = size_t(n) * n * n;
    const auto ref = csc1Tables(objs[0].get());
    for (size_t o = 1; o < objs.size(); ++o) {
      const auto t = csc1Tables(objs[o].get());
      // Nodes are compared as count * 4 bytes, four per node; each axis has 256 index entries at 8
      // bits and n - 1 four-byte steps.
      EXPECT_EQ(0, std::memcmp(ref.nodes8(), t.nodes8(), count * 4)) << o;
      for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(0, std::memcmp(ref.axis8(a), t.axis8(a), n));
        EXPECT_EQ(0, std::memcmp(ref.index(a), t.index(a), 256));
        EXPECT_EQ(0, std::memcmp(ref.step(a), t.step(a), 4 * (n - 1)));
      }
      EXPECT_EQ(0, std::memcmp(objs[0]->white, objs[o]->white, sizeof objs[0]->white));
    }
    // And the nodes are the bytes given.
    for (size_t i = 0; i < count; ++i) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(ref.node(i, c), bytes[i][c]);
    }
  }
}

TEST(Csc1Build, HandWorkedNodePackings) {
  // Node data laid out bit by bit by hand, so that the reader and the writer
  // are both held to the format rather than to each other. Nodes not listed
  // are 0.
  struct Node {
    size_t index;
    std::array<uint16_t, 3> stored;  // in the encoding's width
  };
  struct Case {
    const char* what;
    uint8_t n, encoding;
    Bytes data;  // node data as the format packs it
    std::vector<Node> nodes;
  };
  // 12-bit nodes take 36 bits, so 27 nodes are 13 nine-byte pairs plus a 6-byte last node (123
  // bytes); 10-bit nodes take 30 bits, four to a 15-byte group (102 bytes).
  Bytes enc1(13 * 9 + 6, 0), enc2(6 * 15 + 12, 0);
  // 12-bit: node 1 fills the second half of the first 9-byte pair; the odd
  // last node takes 6 bytes, its 36 bits first.
  const Bytes pair0 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x0F};
  // 0xABC, 0x123 and 0xFFF fill the first 36 bits; the last 12 bits are zero.
  const Bytes last1 = {0xAB, 0xC1, 0x23, 0xFF, 0xF0, 0x00};
  std::copy(pair0.begin(), pair0.end(), enc1.begin());
  std::copy(last1.begin(), last1.end(), enc1.end() - 6);
  // 10-bit: 27 nodes are six 15-byte groups and a last group of three nodes
  // in 12 bytes, their 90 bits first.
  const Bytes last3 = {0xFF, 0xC0, 0x08, 0x00, 0x01, 0x00, 0x80, 0x35, 0x56, 0xAA, 0xFF, 0xC0};
  std::copy(last3.begin(), last3.end(), enc2.end() - 12);
  const Case cases[] = {
      {"12-bit", 3, 1, enc1, {{1, {0x001, 0x800, 0x00F}}, {26, {0xABC, 0x123, 0xFFF}}}},
      {"10-bit", 3, 2, enc2, {{24, {0x3FF, 0, 0x200}}, {25, {1, 2, 3}}, {26, {0x155, 0x2AA, 0x3FF}}}},
      // Delta-coded, value = previous - delta modulo 256. Channel 0: raw 100 |
      // 1 v=13 (-3) | 001 v=299 (43) | 000 | 01 v=24 (-40) | 01 v=52 (20) |
      // 01 v=48 (16) | 1 v=1 (-15); channel 1: raw 0 and 000s; channel 2: raw
      // 255 and 000s; zero bits up to a whole word.
      {"delta", 2, 7,
       {0x64, 0xB4, 0xCA, 0xC2, 0xC3, 0xA3, 0x84, 0x20, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
       {{0, {100, 0, 255}}, {1, {103, 0, 255}}, {2, {60, 0, 255}}, {3, {60, 0, 255}},
        {4, {100, 0, 255}}, {5, {80, 0, 255}}, {6, {64, 0, 255}}, {7, {79, 0, 255}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the version field differs from the byte layout the header test patches; each axis value
    // is pushed high byte first.
    Bytes table = {'c', 's', 'c', '1', '0', '0', '1', '0', 3, 3, c.n, c.encoding};
    for (int a = 0; a < 3; ++a) {
      for (const uint16_t v : uniformAxis(c.n)) {
        table.push_back(static_cast<uint8_t>(v >> 8));
        table.push_back(static_cast<uint8_t>(v));
      }
    }
    const size_t dataStart = table.size();
    table.insert(table.end(), c.data.begin(), c.data.end());

    const size_t count = size_t{c.n} * c.n * c.n;
    std::vector<std::array<uint16_t, 3>> stored(count, {0, 0, 0});
    for (const Node& node : c.nodes) stored[node.index] = node.stored;
    const int bits = w::csc1NodeBits(c.encoding);
    // Each packing is read at both precisions, so widening from every stored width is checked too.
    for (const uint32_t flags : {0u, HBC_PREC14}) {
      Object obj = build(table, flags);
      ASSERT_TRUE(obj) << flags;
      const auto t = csc1Tables(obj.get());
      for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
          // The top 8 bits, or the top 14 with the top bits repeated below.
          const uint32_t v = stored[i][k];
          // For 12-bit 0xABC: at 8 bits 0xABC >> 4 = 0xAB; at 14 bits (0xABC << 2) | (0xABC >> 10)
          // = 0x2AF0 | 2 = 0x2AF2.
          const uint32_t want = flags == 0 ? v >> (bits - 8)
                                           : ((v << (14 - bits)) | (v >> (2 * bits - 14))) & 0x3FFF;
          ASSERT_EQ(t.node(i, k), want) << flags << " node " << i << " channel " << k;
        }
      }
    }

    // Writing the same stored values back must give exactly the hand-packed bytes after the header
    // and axes.
    w::Csc1Lattice lat = lattice(c.n, c.encoding, {uniformAxis(c.n), uniformAxis(c.n), uniformAxis(c.n)},
                                 [&, i = size_t{0}](int, int, int) mutable { return stored[i++]; });
    const Bytes written = w::writeCsc1(lat);
    EXPECT_EQ(Bytes(written.begin() + static_cast<long>(dataStart), written.end()), c.data);
  }
}

// In a 2-point lattice node 3 is one of the eight corners, and each corner gets the same values,
// so node 3 stands for all of them.
TEST(Csc1Build, NodeWideningAt14Bits) {
  // Stored value -> 14-bit node value; each widening repeats the top bits so
  // that the maximum becomes 16383.
  struct Case {
    uint8_t encoding;
    uint16_t stored;
    uint16_t node14;
    uint16_t node8;
  };
  const Case cases[] = {
      {0, 0xFFFF, 16383, 255}, {0, 0x8003, 0x2000, 0x80}, {0, 0x0003, 0, 0},
      {1, 0xFFF, 16383, 255},  {1, 0x800, 0x2002, 0x80},  {1, 0x00F, 0x3C, 0},
      {2, 0x3FF, 16383, 255},  {2, 0x200, 0x2008, 0x80},  {2, 0x003, 0x30, 0},
      {3, 0xFF, 16383, 255},   {3, 0x80, 0x2020, 0x80},   {3, 0x01, 0x40, 1},
      {7, 0xFF, 16383, 255},   {7, 0x80, 0x2020, 0x80},   {7, 0x01, 0x40, 1},
  };
  for (const Case& c : cases) {
    w::Csc1Lattice t = lattice(2, c.encoding, {uniformAxis(2), uniformAxis(2), uniformAxis(2)},
                               [&](int, int, int) { return std::array<uint16_t, 3>{c.stored, 0, c.stored}; });
    const Bytes table = w::writeCsc1(t);
    Object o14 = build(table, HBC_PREC14);
    Object o8 = build(table, 0);
    ASSERT_TRUE(o14 && o8);
    EXPECT_EQ(csc1Tables(o14.get()).node(3, 0), c.node14) << int(c.encoding) << " " << c.stored;
    EXPECT_EQ(csc1Tables(o14.get()).node(3, 1), 0u);
    // Channel 2 holds the same value, here read from the 8-bit build.
    EXPECT_EQ(csc1Tables(o8.get()).node(3, 2), c.node8) << int(c.encoding) << " " << c.stored;
  }
}

TEST(Csc1Build, DeltaNodesWorkModulo256) {
  // Values that wrap: 250 -> 5 is a delta of 245 = -11 modulo 256.
  const std::vector<std::array<uint16_t, 3>> nodes = {
      {250, 0, 128}, {5, 255, 127}, {5, 0, 0}, {200, 1, 255},
      {0, 254, 16}, {255, 2, 80}, {17, 250, 79}, {16, 3, 78}};
  w::Csc1Lattice t = lattice(2, 7, {uniformAxis(2), uniformAxis(2), uniformAxis(2)},
                             [&, i = 0](int, int, int) mutable { return nodes[i++]; });
  Object obj = build(w::writeCsc1(t), 0);
  ASSERT_TRUE(obj);
  for (size_t i = 0; i < nodes.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(csc1Tables(obj.get()).node(i, c), nodes[i][c]) << i << " " << c;
}

TEST(Csc1Build, AxesMustRiseStrictlyAsStored) {
  struct Case {
    std::vector<uint16_t> axis;
    bool ok8, ok14;
  };
  // At 8 bits the axis keeps the top byte, and at 14 bits it keeps value >> 2; both must rise
  // strictly.
  const Case cases[] = {
      {{0, 0x8000, 0xFFFF}, true, true},
      {{0, 0x8000, 0x8000}, false, false},     // constant over two points
      {{0, 0x8010, 0x80F0}, false, true},      // differ only in the low byte
      {{0, 0x8001, 0x8003}, false, false},     // equal after >> 2 as well
      {{0, 0x8004, 0x8000}, false, false},     // falling
  };
  for (const Case& c : cases) {
    w::Csc1Lattice t = lattice(3, 0, {uniformAxis(3), c.axis, uniformAxis(3)},
                               [](int, int, int) { return std::array<uint16_t, 3>{0, 0, 0}; });
    const Bytes table = w::writeCsc1(t);
    EXPECT_EQ(bool(build(table, 0)), c.ok8) << c.axis[1] << " " << c.axis[2];
    EXPECT_EQ(bool(build(table, HBC_PREC14)), c.ok14) << c.axis[1] << " " << c.axis[2];
  }
}

TEST(Csc1Build, IndexAndStepTables) {
  // Axis 0 at 8 bits: 0, 64, 192, 255.
  const std::vector<uint16_t> axis = {0, 64 << 8, 192 << 8, 0xFFFF};
  w::Csc1Lattice t = lattice(4, 3, {axis, uniformAxis(4), uniformAxis(4)},
                             [](int, int, int) { return std::array<uint16_t, 3>{0, 0, 0}; });
  Object obj = build(w::writeCsc1(t), 0);
  ASSERT_TRUE(obj);
  const auto tb = csc1Tables(obj.get());
  struct Level {
    int x, cell;
  };
  // Each level maps to the cell whose lower axis point is at or below it; 255 stays in the last
  // cell, 2, rather than opening a cell 3.
  const Level levels[] = {{0, 0}, {63, 0}, {64, 1}, {191, 1}, {192, 2}, {254, 2}, {255, 2}};
  for (const Level& l : levels) EXPECT_EQ(tb.index(0)[l.x], l.cell) << l.x;
  // A step is 65536 divided by the cell's width in levels: 64, then 128, then 63.
  EXPECT_EQ(tb.step(0)[0], 65536 / 64);
  EXPECT_EQ(tb.step(0)[1], 65536 / 128);
  EXPECT_EQ(tb.step(0)[2], 65536 / 63);  // truncated: 1040

  Object wide = build(w::writeCsc1(t), HBC_PREC14);
  ASSERT_TRUE(wide);
  const auto tw = csc1Tables(wide.get());
  EXPECT_EQ(tw.axis(0, 1), 4096u);
  EXPECT_EQ(tw.index(0)[4095], 0);
  EXPECT_EQ(tw.index(0)[4096], 1);
  EXPECT_EQ(tw.index(0)[16383], 2);
  // At 14 bits the numerator is 4194304, so the first cell, 4096 levels wide, gives 1024, and the
  // last, 16383 - 12288 = 4095 wide, gives 1024 truncated.
  EXPECT_EQ(tw.step(0)[0], 4194304 / 4096);
  EXPECT_EQ(tw.step(0)[2], static_cast<int32_t>(4194304.0 / (16383 - 12288)));
}

TEST(Csc1Build, DestroyLeavesTheBlockAlone) {
  Object obj = build(smallLattice(), 0);
  ASSERT_TRUE(obj);
  const int size = querySize(smallLattice(), 0);
  // The whole block the query sized is copied, so any write by destroy inside it would show in the
  // comparison.
  Bytes before(reinterpret_cast<uint8_t*>(obj.get()), reinterpret_cast<uint8_t*>(obj.get()) + size);
  hbc2_destroy_csc1(obj.get());
  EXPECT_EQ(0, std::memcmp(before.data(), obj.get(), size));
}
