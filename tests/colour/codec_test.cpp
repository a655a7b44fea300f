// Container lookup and csc2 decoding, checked against tables made by the
// format writers and against image layouts worked out here from the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "zv/colour/bit_reader.h"
#include "zv/colour/hbc_codec.h"
#include "zv/colour/table_writers.h"

namespace w = zv::colour::writers;
using Bytes = std::vector<uint8_t>;

namespace {

// Reads the big-endian 32-bit word at at..at+3, the byte order used by both the decoded images and
// the container's directory words.
uint32_t be32(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}
// Byte at gets bits 31..24, and so on down: 18 is written as 00 00 00 12.
void setBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Runs both calls of the protocol; returns false when either refuses.
bool extract(const Bytes& container, const char* name, Bytes& out) {
  // The library takes a non-const data pointer, hence the cast. The tests never expect the
  // container's bytes to change.
  HbcBlob in{static_cast<uint32_t>(container.size()), const_cast<uint8_t*>(container.data())};
  HbcBlob o{0, nullptr};
  // The first call, with a null buffer, only asks for the size the entry needs. It returns 1 and
  // stores that size in o.size.
  if (hbc_extract_table(&in, &o, name) != 1) return false;
  out.assign(o.size, 0);
  o.data = out.data();
  // The second call fills a buffer of exactly the queried size. The resize keeps out at whatever
  // size the call reports back.
  if (hbc_extract_table(&in, &o, name) != 1) return false;
  out.resize(o.size);
  return true;
}

bool querySize(const Bytes& container, const char* name, uint32_t& size) {
  HbcBlob in{static_cast<uint32_t>(container.size()), const_cast<uint8_t*>(container.data())};
  HbcBlob o{0, nullptr};
  if (hbc_extract_table(&in, &o, name) != 1) return false;
  size = o.size;
  return true;
}

// A container holding one entry under the given name, laid out by the format writer rather than by
// the code under test.
Bytes single(const std::string& name, const Bytes& data) {
  return w::writeContainer({{name, data}});
}

// A linear first curve reaching 4095: scaled to kind 3 it is unchanged.
std::array<uint16_t, 16> linearCurve() {
  // Steps of 273 give 0, 273 and so on up to 15 * 273 = 4095, so kind 3 scaling (c[i] / 4095 *
  // 4095) leaves every point as it is.
  std::array<uint16_t, 16> c{};
  for (int i = 0; i < 16; ++i) c[i] = static_cast<uint16_t>(i * 273);
  return c;
}

using SampleFn = std::function<uint16_t(int c, int i, int j, int k)>;

// Cell (i, j, k) of each channel is stored at index i * 256 + j * 16 + k, the order in which the
// decoder writes lattice planes. For example, (1, 2, 3) is index 291.
std::vector<std::vector<uint16_t>> lattice(int channels, const SampleFn& f) {
  std::vector<std::vector<uint16_t>> ch(channels, std::vector<uint16_t>(4096));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 16; ++j)
        for (int k = 0; k < 16; ++k) ch[c][i * 256 + j * 16 + k] = f(c, i, j, k);
  return ch;
}

// The decoded image, worked out from the image layout: header, block heads,
// lattice planes and axis tables.
Bytes expectedImage(const w::Csc2Entry& e, int kind, bool eight) {
  // The image's block size for each kind. A block holds up to six output channels.
  const uint32_t blockSize = kind == 2 ? 32988 : 65760;
  // Rounds outputs / 6 up: 4 or 6 outputs give one block, 7 to 12 give two.
  const uint32_t blocks = (e.outputs - 1) / 6 + 1;
  // A 16-byte image header, then the blocks back to back. The header holds the code at byte 1, the
  // image size at 4 and the block count at 8.
  Bytes img(blocks * blockSize + 16, 0);
  img[1] = static_cast<uint8_t>(e.code);
  setBe32(img, 4, static_cast<uint32_t>(img.size()));
  setBe32(img, 8, blocks);
  const double scale = kind == 2 ? 1023 : 4095;
  uint32_t p[16];
  // Rescales the first curve so its last point maps to 1023 for kind 2 or 4095 for kind 3,
  // rounding half up. With linearCurve and kind 2, point 1 becomes 273 / 4095 * 1023 + 0.5, which
  // truncates to 68.
  for (int i = 0; i < 16; ++i) p[i] = static_cast<uint32_t>(e.curve[i] / double(e.curve[15]) * scale + 0.5);
  for (uint32_t b = 0; b < blocks; ++b) {
    const size_t base = 16 + b * blockSize;
    // Fixed words of every block head: 18 at 0, the entry's value at 4, the block size at 8, 1 at
    // 16 and the 1-based block number at 20.
    setBe32(img, base + 0, 18);
    setBe32(img, base + 4, e.value);
    setBe32(img, base + 8, blockSize);
    setBe32(img, base + 16, 1);
    setBe32(img, base + 20, b + 1);
    // From word 24 on, the head differs by kind. For kind 3, word 28 also depends on whether the
    // eight-channel form is used.
    if (kind == 2) {
      setBe32(img, base + 24, 0xE0000000u);
    } else {
      setBe32(img, base + 24, 0xC8000000u);
      setBe32(img, base + 28, eight ? 0x27000002u : 0x05A00000u);
      setBe32(img, base + 32, 0x8000FFFFu);
      setBe32(img, base + 36, 0x8000FFFFu);
      setBe32(img, base + 52, 0x8000FFFFu);
    }
    // The axis table sits at the end of the block: 16 scaled curve points, then 15 slopes starting
    // at offset 64.
    const size_t axis = base + (kind == 2 ? 32864 : 65632);
    for (int i = 0; i < 16; ++i) setBe32(img, axis + 4 * i, p[i]);
    for (int j = 0; j < 15; ++j) {
      // The step between neighbouring scaled points. The kind 2 slope divides by it, so these
      // tests only build kind 2 curves whose steps are all positive.
      const int d = int(p[j + 1]) - int(p[j]);
      uint32_t s = 0;
      if (kind == 2) {
        // The kind 2 slope is 65536 / d, rounded half up through tenths. For d = 68: 655360 / 68 =
        // 9637, and (9637 + 5) / 10 = 964.
        s = static_cast<uint32_t>((655360 / d + 5) / 10);
      } else if (d > 64 && d <= 128) {
        s = static_cast<uint32_t>(std::trunc(524288.0 / d + 0.5)) | 0x30000;
      } else if (d > 128 && d <= 256) {
        s = static_cast<uint32_t>(std::trunc(1048576.0 / d + 0.5)) | 0x20000;
      } else if (d > 256 && d <= 512) {
        s = static_cast<uint32_t>(std::trunc(2097152.0 / d + 0.5)) | 0x10000;
      } else {
        s = static_cast<uint32_t>(std::trunc(4194304.0 / d + 0.5));
      }
      setBe32(img, axis + 64 + 4 * j, s);
    }
  }
  // In the eight-channel form, eight channels are laid out in block 0 whatever the entry's outputs
  // count.
  const int channels = eight ? 8 : e.outputs;
  for (int c = 0; c < channels; ++c) {
    for (int s = 0; s < 4096; ++s) {
      const int i = s / 256, j = (s / 16) % 16, k = s % 16;
      const uint16_t v = e.channels[c][s];
      if (kind == 2) {
        // Kind 2 packs three 10-bit channels into one big-endian word per cell, the first of them
        // in bits 29..20. A block keeps two such 16384-byte planes after its 96-byte head, which
        // covers its six channels.
        const size_t cell = 16 + (c / 6) * blockSize + 96 + ((c % 6) / 3) * 16384 + i * 1024 + j * 64 + k * 4;
        // ORed in, because the three channels of a cell share one word and arrive one at a time.
        setBe32(img, cell, be32(img, cell) | (uint32_t{v} << (10 * (2 - c % 3))));
      } else {
        const size_t block = eight ? 0 : c / 6;
        const size_t plane = eight ? c / 2 : (c % 6) / 2;
        // Kind 3 stores two 16-bit big-endian channels per 4-byte cell, the even channel first, in
        // three planes per block. In the eight-channel form all eight channels go to block 0, in
        // four planes.
        const size_t at = 16 + block * blockSize + 96 + plane * 16384 + i * 1024 + j * 64 + k * 4 + (c % 2) * 2;
        img[at] = static_cast<uint8_t>(v >> 8);
        img[at + 1] = static_cast<uint8_t>(v);
      }
    }
  }
  return img;
}

// A new-form entry the decoder accepts: its code is chosen by kind, with encoding 22 for the
// 10-bit stream and 23 for the 12-bit one.
w::Csc2Entry newEntry(int kind, int outputs, w::Csc2Stream stream) {
  w::Csc2Entry e;
  e.version = "0021";
  e.kind = static_cast<uint8_t>(kind);
  e.code = kind == 2 ? 0x0125 : 0x0231;
  e.outputs = static_cast<uint8_t>(outputs);
  e.stream = stream;
  e.encoding = stream == w::Csc2Stream::TenBit ? 22 : 23;
  e.value = 0xA1B2C3D4u;
  e.curve = linearCurve();
  return e;
}

}  // namespace

// ---- Container ---------------------------------------------------------------

TEST(Container, HeaderChecks) {
  const Bytes entry = {1, 2, 3};
  struct Case {
    const char* what;
    std::function<void(Bytes&)> patch;
    bool ok;
  };
  // The version cases bound bytes 8..11: "003" followed by a character up to 'z' passes, while
  // "002z", "003{" and "0040" are refused. Bytes 12 to 30 are not checked, but byte 31 and the
  // count at byte 33 are.
  const Case cases[] = {
      {"as written", [](Bytes&) {}, true},
      {"version 0030", [](Bytes& b) { std::memcpy(&b[8], "0030", 4); }, true},
      {"version 003z", [](Bytes& b) { std::memcpy(&b[8], "003z", 4); }, true},
      {"version 002z", [](Bytes& b) { std::memcpy(&b[8], "002z", 4); }, false},
      {"version 003{", [](Bytes& b) { std::memcpy(&b[8], "003{", 4); }, false},
      {"version 0040", [](Bytes& b) { std::memcpy(&b[8], "0040", 4); }, false},
      {"magic", [](Bytes& b) { b[0] = 'c'; }, false},
      {"type", [](Bytes& b) { b[7] = '3'; }, false},
      {"byte 31", [](Bytes& b) { b[31] = 0x1B; }, false},
      {"unread fields", [](Bytes& b) { std::memset(&b[12], 0xFF, 19); }, true},
      {"N too large", [](Bytes& b) { b[33] = 3; }, false},
      {"shorter than 32", [](Bytes& b) { b.resize(31); }, false},
  };
  // Each case patches a freshly written container. Every accepted case must still return the entry
  // byte for byte.
  for (const Case& c : cases) {
    Bytes container = single("ed", entry);
    c.patch(container);
    Bytes out;
    EXPECT_EQ(extract(container, "ed", out), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(out, entry) << c.what;
    }
  }
}

TEST(Container, NameComparison) {
  // Names are compared on their first 31 characters only, so name32 is found under any name that
  // shares those 31 characters.
  const std::string name31(31, 'n');
  const std::string name32 = name31 + "X";
  const Bytes container = w::writeContainer({
      {"csc1", {1}},
      {name32, {2}},
      {"dup", {3}},
      {"dup", {4}},
      {"ed_long_name", {5}},
  });
  struct Case {
    std::string name;
    bool ok;
    uint8_t content;
  };
  const Case cases[] = {
      {"csc1", true, 1},
      {name31, true, 2},                // first 31 characters decide
      {name31 + "Y", true, 2},
      {name31 + "XYZ", true, 2},
      {"dup", true, 3},                 // the first of equal names wins
      {"ed", false, 0},                 // a prefix is not a match
      {"ed_long_name_2", false, 0},
      {"CSC1", false, 0},               // case-sensitive
      {"", false, 0},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_EQ(extract(container, c.name.c_str(), out), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(out, Bytes{c.content}) << c.name;
    }
  }
}

TEST(Container, EntryMustLieInside) {
  Bytes container = single("ed", {9, 8, 7, 6});
  // The offset of the single entry is stored at dir and its length at dir + 4, both big-endian.
  const size_t dir = 40 + 32;
  Bytes out;
  ASSERT_TRUE(extract(container, "ed", out));
  EXPECT_EQ(out, (Bytes{9, 8, 7, 6}));
  // Reaching one byte past the end.
  setBe32(container, dir + 4, 5);
  EXPECT_FALSE(extract(container, "ed", out));
  // Offset and length that wrap around 32 bits to a small sum.
  setBe32(container, dir, 0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which is inside the container, so the entry must
  // be refused for the wrap itself and not just for its sum.
  setBe32(container, dir + 4, 0x20);
  EXPECT_FALSE(extract(container, "ed", out));
  setBe32(container, dir, 0x30);
  setBe32(container, dir + 4, 0xFFFFFFF0u);
  EXPECT_FALSE(extract(container, "ed", out));
  // Offset exactly at the end with length 0 is an empty entry.
  setBe32(container, dir, static_cast<uint32_t>(container.size()));
  setBe32(container, dir + 4, 0);
  ASSERT_TRUE(extract(container, "ed", out));
  EXPECT_TRUE(out.empty());
}

TEST(Container, ArgumentsAndShortBuffers) {
  const Bytes container = single("ed", {1, 2, 3, 4});
  HbcBlob in{static_cast<uint32_t>(container.size()), const_cast<uint8_t*>(container.data())};
  HbcBlob o{0, nullptr};
  // A null input, output or name each returns 0.
  EXPECT_EQ(hbc_extract_table(nullptr, &o, "ed"), 0);
  EXPECT_EQ(hbc_extract_table(&in, nullptr, "ed"), 0);
  EXPECT_EQ(hbc_extract_table(&in, &o, nullptr), 0);
  // A zero input size is refused even though valid data lies behind the pointer.
  HbcBlob empty{0, const_cast<uint8_t*>(container.data())};
  EXPECT_EQ(hbc_extract_table(&empty, &o, "ed"), 0);
  // A buffer smaller than the entry is refused and its size left alone.
  uint8_t small[3] = {};
  HbcBlob s{3, small};
  EXPECT_EQ(hbc_extract_table(&in, &s, "ed"), 0);
  EXPECT_EQ(s.size, 3u);
  // A larger buffer: the size produced is stored.
  uint8_t big[10] = {};
  HbcBlob b{10, big};
  ASSERT_EQ(hbc_extract_table(&in, &b, "ed"), 1);
  EXPECT_EQ(b.size, 4u);
}

// ---- csc2 headers ------------------------------------------------------------

TEST(Csc2Header, Refusals) {
  struct Case {
    const char* what;
    std::function<void(w::Csc2Entry&)> change;
    bool queryOk;
    bool fillOk;
  };
  // The old form of version 0011: encoding 6, the old-form code 0x25 and the 10-bit stream. The
  // cases below change one field of it at a time.
  const auto tenBitOld = [](w::Csc2Entry& e) {
    e.oldForm = true;
    e.version = "0011";
    e.encoding = 6;
    e.code = 0x25;
    e.stream = w::Csc2Stream::TenBit;
  };
  // queryOk false means the header alone is refused. queryOk true with fillOk false means the
  // header passes but the decode refuses, as with encodings 21, 24 and 25, or a first curve ending
  // at 0, which gives nothing to scale by.
  const Case cases[] = {
      {"valid new form", [](w::Csc2Entry&) {}, true, true},
      {"valid old 0011", tenBitOld, true, true},
      {"old 0011 with encoding 8", [&](w::Csc2Entry& e) { tenBitOld(e); e.encoding = 8; }, false, false},
      {"old 0013", [&](w::Csc2Entry& e) { tenBitOld(e); e.version = "0013"; }, false, false},
      {"old code without kind", [&](w::Csc2Entry& e) { tenBitOld(e); e.code = 0x27; }, false, false},
      {"new kind 4", [](w::Csc2Entry& e) { e.kind = 4; }, false, false},
      {"outputs 3", [](w::Csc2Entry& e) { e.outputs = 3; e.channels.resize(3); }, false, false},
      {"outputs 13", [](w::Csc2Entry& e) { e.outputs = 13; }, false, false},
      {"grid 15", [](w::Csc2Entry& e) { e.grid = 15; }, false, false},
      {"grid 17", [](w::Csc2Entry& e) { e.grid = 17; }, false, false},
      {"inputs 4", [](w::Csc2Entry& e) { e.inputs = 4; }, false, false},
      {"encoding 20", [](w::Csc2Entry& e) { e.encoding = 20; }, false, false},
      {"encoding 26", [](w::Csc2Entry& e) { e.encoding = 26; }, false, false},
      {"encoding 21", [](w::Csc2Entry& e) { e.encoding = 21; }, true, false},
      {"encoding 24", [](w::Csc2Entry& e) { e.encoding = 24; }, true, false},
      {"encoding 25", [](w::Csc2Entry& e) { e.encoding = 25; }, true, false},
      {"first curve ends at 0", [](w::Csc2Entry& e) { e.curve = {}; }, true, false},
  };
  for (const Case& c : cases) {
    w::Csc2Entry e = newEntry(2, 4, w::Csc2Stream::TenBit);
    // Values stay below 1024, so they fit the 10-bit stream.
    e.channels = lattice(4, [](int ch, int i, int j, int k) { return uint16_t((ch * 100 + i * 37 + j * 11 + k) % 1024); });
    c.change(e);
    const Bytes container = single("csc2", w::writeCsc2Entry(e));
    uint32_t size = 0;
    EXPECT_EQ(querySize(container, "csc2", size), c.queryOk) << c.what;
    Bytes out;
    EXPECT_EQ(extract(container, "csc2", out), c.fillOk) << c.what;
  }
}

TEST(Csc2Header, ShortEntries) {
  struct Case {
    Bytes entry;
    bool ok;
  };
  const auto text = [](const char* s) { return Bytes(s, s + std::strlen(s)); };
  // An entry that does not start with "csc2" is copied as it is, whatever its length. A csc2 entry
  // shorter than its form's header is refused.
  const Case cases[] = {
      {text("cs"), true},               // not csc2: copied
      {text("csc1gray"), true},
      {text("csc2"), false},            // magic without version
      {text("csc2001"), false},
      {text("csc20011\x03\x04\x10\x06"), false},   // old form, 12 bytes
      {text("csc20020\x03\x04\x10\x17"), false},   // new form shorter than 33
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(extract(single("t", c.entry), "t", out), c.ok) << c.entry.size();
    if (c.ok) {
      EXPECT_EQ(out, c.entry);
    }
  }
}

TEST(Csc2Header, DecodedSizeByKindAndBlocks) {
  struct Case {
    int kind;
    int outputs;
    uint32_t size;
  };
  // Size = 16 + blocks * block size, with one block per six outputs: 7 outputs of kind 3 give 2 *
  // 65760 + 16.
  const Case cases[] = {
      {2, 4, 32988 + 16}, {2, 6, 32988 + 16}, {2, 7, 2 * 32988 + 16}, {2, 12, 2 * 32988 + 16},
      {3, 4, 65760 + 16}, {3, 6, 65760 + 16}, {3, 7, 2 * 65760 + 16}, {3, 12, 2 * 65760 + 16},
  };
  for (const Case& c : cases) {
    w::Csc2Entry e = newEntry(c.kind, c.outputs, w::Csc2Stream::TwelveBit);
    e.channels = lattice(c.outputs, [](int, int, int, int) { return uint16_t(0); });
    uint32_t size = 0;
    ASSERT_TRUE(querySize(single("csc2", w::writeCsc2Entry(e)), "csc2", size));
    EXPECT_EQ(size, c.size) << c.kind << "/" << c.outputs;
  }
}

TEST(Csc2Header, StoredDecodedEntryIsCopied) {
  w::Csc2Entry e = newEntry(3, 4, w::Csc2Stream::TwelveBit);
  e.channels = lattice(4, [](int, int, int, int) { return uint16_t(7); });
  Bytes entry = w::writeCsc2Entry(e);
  // An entry whose length already equals the decoded size is returned unchanged, even with a csc2
  // header in front.
  entry.resize(65760 + 16, 0x5A);  // already the decoded size
  Bytes out;
  ASSERT_TRUE(extract(single("csc2", entry), "csc2", out));
  EXPECT_EQ(out, entry);
}

// ---- Decoding ------------------------------------------------------------------

TEST(Csc2Decode, RoundTrips) {
  struct Case {
    int kind;
    bool oldForm;
    w::Csc2Stream stream;
    int outputs;
    bool eight;
  };
  const auto T = w::Csc2Stream::TenBit;
  const auto W = w::Csc2Stream::TwelveBit;
  const Case cases[] = {
      {2, false, T, 4, false},  {2, false, T, 6, false},  {2, false, W, 7, false},
      {2, false, T, 12, false}, {3, false, W, 4, false},  {3, false, T, 5, false},
      {3, false, W, 9, false},  {3, false, W, 12, false}, {3, false, W, 4, true},
      {3, false, T, 7, true},   {2, true, T, 4, false},   {2, true, T, 11, false},
      {3, true, W, 6, false},   {3, true, W, 12, false},  {3, true, W, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.oldForm ? " old" : " new") << " outputs "
                                    << c.outputs << (c.eight ? " eight" : ""));
    w::Csc2Entry e = newEntry(c.kind, c.outputs, c.stream);
    if (c.oldForm) {
      e.oldForm = true;
      // The old form ties version, encoding and code to the kind: 0011 with encoding 6 for kind 2,
      // and 0012 with encoding 8 for kind 3.
      e.version = c.kind == 2 ? "0011" : "0012";
      e.encoding = c.kind == 2 ? 6 : 8;
      e.code = c.kind == 2 ? 0x48 : 0x5D;
    }
    // formFlag 1 selects the eight-channel form, which expectedImage lays out as eight channels in
    // one block.
    e.formFlag = c.eight ? 1 : 0;
    // Kind 3: each cell of a channel holds a value no other cell holds;
    // kind 2: the three 10-bit channels of a cell together are unique.
    const int channels = c.eight ? 8 : c.outputs;
    if (c.kind == 3 && c.stream == W) {
      e.channels = lattice(channels, [](int ch, int i, int j, int k) {
        return uint16_t((i * 256 + j * 16 + k + ch * 97) % 4096);
      });
    } else {
      // Each value is at most 255 * 4 + 3 = 1023, so it fits a 10-bit field. ch / 3 tells apart
      // channels that share a c % 3.
      e.channels = lattice(channels, [](int ch, int i, int j, int k) {
        const int v[3] = {i * 16 + j, j * 16 + k, k * 16 + i};
        return uint16_t(v[ch % 3] * 4 + ch / 3);
      });
    }
    const Bytes container = single("csc2", w::writeCsc2Entry(e));
    Bytes out;
    ASSERT_TRUE(extract(container, "csc2", out));
    // Comparing with == inside EXPECT_TRUE reports a mismatch without printing two images of tens
    // of kilobytes.
    const Bytes want = expectedImage(e, c.kind, c.eight);
    ASSERT_EQ(out.size(), want.size());
    EXPECT_TRUE(out == want);
  }
}

TEST(Csc2Decode, HandWorkedStreams) {
  // Streams laid out bit by bit by hand from the case tables, so that the
  // reader and the writer are both held to the format rather than to each
  // other. Channel 0 walks through every case; the fill after it repeats the
  // stream's no-change case, which makes channels 1 to 3 constant.
  struct Case {
    const char* what;
    uint8_t kind, encoding;
    w::Csc2Stream stream;
    Bytes head;     // first bytes of the stream
    uint8_t fill;   // every later byte
    size_t length;  // stream bytes, a whole number of words
    size_t bits;    // bits the samples take
    std::vector<uint16_t> channel0;  // its first samples; the rest repeat the last
    uint16_t others;                 // channels 1 to 3
  };
  // In the 12-bit case, channel 0 spends 50 bits on its first four samples and 1 bit on each of
  // the other 4092, and channels 1 to 3 take 12 + 4095 bits each: 16463 bits in 2060 bytes. In the
  // 10-bit case the no-change code "01" takes 2 bits, giving 32827 bits in 4104 bytes. 0101010101
  // is 341.
  const Case cases[] = {
      // 12-bit: raw 2048 | 01 v=133 (+5) | 001 v=0 (-384) | 000 v=5096 (+1000) | 1 ...
      {"12-bit", 3, 23, w::Csc2Stream::TwelveBit, {0x80, 0x06, 0x14, 0x80, 0x04, 0xFA, 0x3F}, 0xFF, 2060,
       50 + 4092 + 3 * (12 + 4095),
       {2048, 2053, 1669, 2669}, 4095},
      // 10-bit, sample = previous - delta: raw 512 | 1 v=37 (5) | 001 v=200 (136) |
      // 000 v=724 (-300) | 01 ...; channels 1 to 3 start with raw 0101010101.
      {"10-bit", 2, 22, w::Csc2Stream::TenBit, {0x80, 0x29, 0x4E, 0x40, 0x5A, 0x8A}, 0xAA, 4104,
       43 + 2 * 4092 + 3 * (10 + 2 * 4095),
       {512, 507, 371, 671}, 341},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new-form header written byte by byte. The writer below gets the same code, kind, encoding
    // and value 0x01020304, and its output must agree with this one.
    Bytes entry = {'c', 's', 'c', '2', '0', '0', '2', '0', 3, 4, 16, c.encoding, 0, 0, 0, 0,
                   0x01, 0x25, c.kind, 0, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0, 0};
    // Three 16-point curves, each 0, 273 and so on up to 4095 in big-endian, ahead of the stream.
    for (int curve = 0; curve < 3; ++curve) {
      for (int i = 0; i < 16; ++i) {
        entry.push_back(static_cast<uint8_t>((i * 273) >> 8));
        entry.push_back(static_cast<uint8_t>(i * 273));
      }
    }
    const size_t streamStart = entry.size();
    entry.insert(entry.end(), c.head.begin(), c.head.end());
    // Every byte after the hand-worked head is the fill, up to a whole number of 4-byte words.
    entry.resize(streamStart + c.length, c.fill);

    std::vector<std::vector<uint16_t>> samples(4, std::vector<uint16_t>(4096, c.others));
    // Channel 0 takes the listed samples and then repeats the last one, because the fill only ever
    // codes no change.
    for (size_t s = 0; s < 4096; ++s) samples[0][s] = c.channel0[std::min(s, c.channel0.size() - 1)];

    Bytes out;
    ASSERT_TRUE(extract(single("csc2", entry), "csc2", out));
    // Reads each sample back from block 0 with the same layouts expectedImage uses: 10-bit fields
    // for kind 2, 16-bit halves for kind 3.
    for (int ch = 0; ch < 4; ++ch) {
      for (size_t s = 0; s < 4096; ++s) {
        uint32_t got = 0;
        if (c.kind == 2) {
          got = (be32(out, 16 + 96 + (ch / 3) * 16384 + s * 4) >> (10 * (2 - ch % 3))) & 0x3FF;
        } else {
          const size_t at = 16 + 96 + (ch / 2) * 16384 + s * 4 + (ch % 2) * 2;
          got = (uint32_t{out[at]} << 8) | out[at + 1];
        }
        ASSERT_EQ(got, samples[ch][s]) << "channel " << ch << " sample " << s;
      }
    }

    // The writer lays out the same bits; only its zero padding after the
    // last sample differs from the fill.
    w::Csc2Entry e;
    e.version = "0020";
    e.kind = c.kind;
    e.code = 0x0125;
    e.encoding = c.encoding;
    e.stream = c.stream;
    e.value = 0x01020304;
    e.curve = linearCurve();
    e.channels = samples;
    const Bytes written = w::writeCsc2Entry(e);
    // The writer also pads its stream to whole words, so the two entries have the same length.
    ASSERT_EQ(written.size(), entry.size());
    // Only bytes holding nothing but sample bits are compared. In the 12-bit case, 16463 bits give
    // 2057 whole bytes; the 2058th mixes one padding bit with the last sample bits.
    const size_t whole = streamStart + c.bits / 8;
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + static_cast<long>(whole), entry.begin()));
  }
}

TEST(Csc2Decode, EveryDeltaCaseBoundary) {
  // Walk a channel through every delta at and around each case boundary, in
  // both streams; the writer picks the shortest case for each.
  for (const w::Csc2Stream stream : {w::Csc2Stream::TenBit, w::Csc2Stream::TwelveBit}) {
    const bool ten = stream == w::Csc2Stream::TenBit;
    // The deltas lie on both sides of each case's limit, e.g. 127 and 128 or 383 and 384 in the
    // 12-bit stream, so the writer has to use all four codes.
    const std::vector<int> deltas =
        ten ? std::vector<int>{0, -32, -33, 95, 96, 191, 192, -192, -193, 1023, -1023, -1, 1}
            : std::vector<int>{0, 127, 128, -128, -129, 383, 384, -384, -385, 4095, -4095, -1, 1};
    std::set<std::pair<int, int>> casesSeen;
    std::vector<uint16_t> ch(4096);
    // Starts mid-range: 512 for 10-bit, 2048 for 12-bit.
    int v = ten ? 1024 / 2 : 4096 / 2;
    const int top = ten ? 1023 : 4095;
    size_t s = 0;
    ch[s++] = static_cast<uint16_t>(v);
    // 10-bit: sample = previous - delta; 12-bit: previous + delta.
    while (s < ch.size()) {
      for (int d : deltas) {
        if (s == ch.size()) break;
        int next = ten ? v - d : v + d;
        // A delta that would leave 0..top restarts from the end opposite its direction. In the
        // 12-bit stream, v = 2048 with d = 4095 gives 6143, so v becomes 0 and next becomes 4095.
        if (next < 0 || next > top) {
          // Re-centre with a long jump, then take the delta from there.
          v = d > 0 ? (ten ? top : 0) : (ten ? 0 : top);
          ch[s++] = static_cast<uint16_t>(v);
          if (s == ch.size()) break;
          next = ten ? v - d : v + d;
        }
        // Records the writer's code as the pair of prefix zeros and value bits. The set counts the
        // distinct codes used.
        const w::DeltaCase dc = w::csc2DeltaCase(stream, d);
        casesSeen.insert({dc.prefixZeros, dc.valueBits});
        v = next;
        ch[s++] = static_cast<uint16_t>(v);
      }
    }
    EXPECT_EQ(casesSeen.size(), 4u);  // "1", "01", "001", "000"
    w::Csc2Entry e = newEntry(3, 4, stream);
    e.channels = {ch, ch, ch, ch};
    Bytes out;
    ASSERT_TRUE(extract(single("csc2", w::writeCsc2Entry(e)), "csc2", out));
    EXPECT_TRUE(out == expectedImage(e, 3, false));
  }
}

TEST(Csc2Decode, SlopeRangeBoundaries) {
  // The first curve rises to 4095 with one chosen step d, the rest spread
  // evenly; kind 3 keeps the curve as it is (scale 4095).
  struct Case {
    int d;
    bool ok;
    uint32_t slope;
  };
  // For d = 65 the slope is round(524288 / 65) = 8066 in range 3, and d = 128 gives exactly 4096.
  // The decoder refuses d = 64 and d = 1025.
  const Case cases[] = {
      {64, false, 0},
      {65, true, 8066 | 0x30000},
      {128, true, 4096 | 0x30000},
      {129, true, 8128 | 0x20000},
      {256, true, 4096 | 0x20000},
      {257, true, 8160 | 0x10000},
      {512, true, 4096 | 0x10000},
      {513, true, 8176},
      {1024, true, 4096},
      {1025, false, 0},
  };
  for (const Case& c : cases) {
    w::Csc2Entry e = newEntry(3, 4, w::Csc2Stream::TwelveBit);
    e.channels = lattice(4, [](int, int, int, int) { return uint16_t(1); });
    e.curve[0] = 0;
    e.curve[1] = static_cast<uint16_t>(c.d);
    // Points 2 to 15 climb from d to 4095 in 14 near-equal steps of about 219 to 288, which are
    // always inside 65..1024, so only the first step decides.
    for (int i = 2; i < 16; ++i) e.curve[i] = static_cast<uint16_t>(c.d + (4095 - c.d) * (i - 1) / 14);
    Bytes out;
    ASSERT_EQ(extract(single("csc2", w::writeCsc2Entry(e)), "csc2", out), c.ok) << c.d;
    if (c.ok) {
      // The first slope word of block 0: image header 16, axis table at 65632, slopes from 64.
      EXPECT_EQ(be32(out, 16 + 65632 + 64), c.slope) << c.d;
      EXPECT_TRUE(out == expectedImage(e, 3, false)) << c.d;
    }
  }
}

TEST(Csc2Decode, Kind2CurveMustRiseStrictly) {
  struct Case {
    std::array<uint16_t, 16> curve;
    bool ok;
  };
  std::array<uint16_t, 16> rising{}, flat{}, falling{}, scaledFlat{};
  for (int i = 0; i < 16; ++i) {
    rising[i] = static_cast<uint16_t>(i * 1000);
    flat[i] = static_cast<uint16_t>(i * 1000);
    falling[i] = static_cast<uint16_t>(i * 1000);
    // Steps of 30 over a last point of 60000: 30/60000*1023 rounds two
    // neighbouring points to the same scaled value.
    scaledFlat[i] = static_cast<uint16_t>(i < 15 ? i * 30 : 60000);
  }
  // A flat step gives d = 0 and a falling step gives d < 0, and the kind 2 slope 65536 / d can
  // take neither.
  flat[5] = flat[4];
  falling[5] = static_cast<uint16_t>(falling[4] - 1);
  const Case cases[] = {{rising, true}, {flat, false}, {falling, false}, {scaledFlat, false}};
  for (const Case& c : cases) {
    w::Csc2Entry e = newEntry(2, 4, w::Csc2Stream::TenBit);
    e.curve = c.curve;
    e.channels = lattice(4, [](int, int, int, int) { return uint16_t(3); });
    Bytes out;
    ASSERT_EQ(extract(single("csc2", w::writeCsc2Entry(e)), "csc2", out), c.ok);
    if (c.ok) {
      EXPECT_TRUE(out == expectedImage(e, 2, false));
    }
  }
}

TEST(Csc2Decode, TruncatedStreamFails) {
  for (const int kind : {2, 3}) {
    w::Csc2Entry e = newEntry(kind, 6, kind == 2 ? w::Csc2Stream::TenBit : w::Csc2Stream::TwelveBit);
    e.channels = lattice(6, [](int c, int i, int j, int k) { return uint16_t((c * 7 + i * 13 + j * 5 + k * 3) % 1000); });
    const Bytes entry = w::writeCsc2Entry(e);
    Bytes out;
    ASSERT_TRUE(extract(single("csc2", entry), "csc2", out));
    // Cutting whole words off the end leaves the last channel short.
    for (size_t cut : {4u, 8u, 400u}) {
      // Cuts of 4, 8 and 400 bytes remove 1, 2 and 100 whole words from the end of the stream.
      Bytes shorter(entry.begin(), entry.end() - static_cast<long>(cut));
      EXPECT_FALSE(extract(single("csc2", shorter), "csc2", out)) << kind << " cut " << cut;
    }
  }
}

TEST(Csc2Decode, Kind2SampleMustFitItsField) {
  // A 12-bit stream feeding a kind 2 lattice: values above 1023 would spill
  // into the neighbouring channel's bits.
  for (const uint16_t top : {uint16_t(1023), uint16_t(1024), uint16_t(4095)}) {
    w::Csc2Entry e = newEntry(2, 4, w::Csc2Stream::TwelveBit);
    e.encoding = 23;
    // Only channel 1 at i = 15 gets top. 1024 and 4095 need more than 10 bits, and either must
    // make the whole decode fail.
    e.channels = lattice(4, [&](int c, int i, int, int) { return uint16_t(c == 1 && i == 15 ? top : 5); });
    Bytes out;
    EXPECT_EQ(extract(single("csc2", w::writeCsc2Entry(e)), "csc2", out), top <= 1023) << top;
  }
}

TEST(Csc2Decode, OldFormKindMustMatchItsVersion) {
  struct Case {
    const char* version;
    uint8_t encoding;
    uint8_t code;
    bool ok;
  };
  // Version 0011 accepts only kind 2 codes and 0012 only kind 3 codes. By CodeToKindTable, 0x26
  // and 0x49 are kind 2, and 0x36 and 0x50 are kind 3.
  const Case cases[] = {
      {"0011", 6, 0x26, true},
      {"0011", 6, 0x50, false},  // kind 3 code in a kind 2 sized entry
      {"0012", 8, 0x36, true},
      {"0012", 8, 0x49, false},
  };
  for (const Case& c : cases) {
    // In the old form the kind comes from the code, so the 3 given to newEntry does not decide
    // these cases.
    w::Csc2Entry e = newEntry(3, 4, c.encoding == 6 ? w::Csc2Stream::TenBit : w::Csc2Stream::TwelveBit);
    e.oldForm = true;
    e.version = c.version;
    e.encoding = c.encoding;
    e.code = c.code;
    e.channels = lattice(4, [](int, int, int, int) { return uint16_t(9); });
    Bytes out;
    EXPECT_EQ(extract(single("csc2", w::writeCsc2Entry(e)), "csc2", out), c.ok) << c.version << " " << int(c.code);
  }
}

TEST(Csc2Decode, CodeToKindTable) {
  std::set<int> kind2 = {0x25, 0x26, 0x48, 0x49};
  std::set<int> kind3 = {0x5D, 0x5E};
  for (int c = 0x30; c <= 0x36; ++c) kind3.insert(c);
  for (int c = 0x50; c <= 0x5A; ++c) kind3.insert(c);
  // Every byte value is checked: the 4 kind 2 codes and the 20 kind 3 codes map to their kind, and
  // all other values map to 0.
  for (int code = 0; code < 256; ++code) {
    const int want = kind2.count(code) ? 2 : kind3.count(code) ? 3 : 0;
    EXPECT_EQ(zv::colour::hbc_kind_of_code(static_cast<uint8_t>(code)), want) << code;
  }
}

TEST(Csc2Decode, BufferLargerThanNeeded) {
  w::Csc2Entry e = newEntry(2, 4, w::Csc2Stream::TenBit);
  e.channels = lattice(4, [](int, int i, int, int) { return uint16_t(i); });
  const Bytes container = single("csc2", w::writeCsc2Entry(e));
  HbcBlob in{static_cast<uint32_t>(container.size()), const_cast<uint8_t*>(container.data())};
  // Filling with 0xEE shows, at the last byte, that the whole buffer was cleared and not just the
  // image.
  Bytes buf(40000, 0xEE);
  HbcBlob o{static_cast<uint32_t>(buf.size()), buf.data()};
  ASSERT_EQ(hbc_extract_table(&in, &o, "csc2"), 1);
  EXPECT_EQ(o.size, 32988u + 16);
  EXPECT_EQ(be32(buf, 4), 40000u);  // the header records the caller's buffer size
  EXPECT_EQ(buf[39999], 0);         // the whole buffer is cleared first
  // Too small: refused, size untouched.
  HbcBlob small{32988, buf.data()};
  EXPECT_EQ(hbc_extract_table(&in, &small, "csc2"), 0);
  EXPECT_EQ(small.size, 32988u);
}

// The word reader against the plain bit reader on the same streams and the
// same sequence of reads: the same values, and the refusal at the same read,
// including streams that end inside a prefix or a value and short streams
// that never hold a whole word.
TEST(BitReaders, WordReaderTakesTheBitsThePlainReaderTakes) {
  using zv::colour::MsbBitReader;
  using zv::colour::MsbWordReader;
  using zv::colour::packValueWidths;
  // Four width sets for code(), including zero widths, an all-zero set and widths up to 24 bits.
  constexpr uint32_t kWidths[] = {packValueWidths(7, 0, 8, 11), packValueWidths(0, 8, 9, 13),
                                  packValueWidths(0, 0, 0, 0), packValueWidths(21, 1, 2, 24)};
  // A fixed seed, so any failing trial repeats on every run.
  std::mt19937 rng(11);
  size_t refusals = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    // Streams with runs of zero bytes, so that every prefix case and long
    // runs of "000" occur.
    Bytes stream(rng() % 24);
    // About one byte in three is zero, so long zero prefixes occur.
    for (uint8_t& b : stream) b = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
    MsbBitReader plain(stream);
    MsbWordReader words(stream);
    for (int op = 0; op < 64; ++op) {
      if (rng() % 2 == 0) {
        // Reads of 0 to 24 bits, including empty reads.
        const unsigned n = rng() % 25;
        // The outputs start with different values, so a reader that reports success without
        // writing its output cannot agree with the other by chance.
        uint32_t a = 0xDEAD, b = 0xBEEF;
        const bool okA = plain.read(n, a);
        const bool okB = words.read(n, b);
        ASSERT_EQ(okA, okB) << trial << " op " << op;
        if (!okA) {
          ++refusals;
          break;
        }
        ASSERT_EQ(a, b) << trial << " op " << op;
      } else {
        const uint32_t widths = kWidths[rng() % 4];
        // Zero counts and values start at the same kind of sentinels as above, so both must
        // actually be written before they can match.
        unsigned zerosA = 9, zerosB = 9;
        uint32_t a = 0xDEAD, b = 0xBEEF;
        const bool okA = plain.code(widths, zerosA, a);
        const bool okB = words.code(widths, zerosB, b);
        ASSERT_EQ(okA, okB) << trial << " op " << op;
        if (!okA) {
          ++refusals;
          break;
        }
        ASSERT_EQ(zerosA, zerosB) << trial << " op " << op;
        ASSERT_EQ(a, b) << trial << " op " << op;
      }
    }
  }
  // More than a quarter of the 4000 trials must end in a refusal.
  EXPECT_GT(refusals, 1000u);  // the ends of the streams were reached
}

// Whole entries, intact and cut anywhere in their stream, decode to the same
// image (or the same refusal) with either reader.
TEST(BitReaders, DecodingWithEitherReaderGivesTheSameImage) {
  using namespace zv::colour;
  for (const int kind : {2, 3}) {
    for (const w::Csc2Stream stream : {w::Csc2Stream::TenBit, w::Csc2Stream::TwelveBit}) {
      // The loop covers kind 2 with the 10-bit stream and kind 3 with both streams.
      if (kind == 2 && stream == w::Csc2Stream::TwelveBit) continue;
      w::Csc2Entry e = newEntry(kind, 5, stream);
      const int top = stream == w::Csc2Stream::TenBit ? 1023 : 4095;
      std::mt19937 rng(kind * 10 + static_cast<int>(stream));
      e.channels = lattice(5, [&](int c, int i, int j, int k) {
        // Smooth with jumps: every delta case of the stream occurs.
        return uint16_t(rng() % 9 == 0 ? rng() % (top + 1) : (c * 100 + i * 40 + j * 9 + k) % (top + 1));
      });
      const Bytes entry = w::writeCsc2Entry(e);
      // keep shrinks by 1 to 97 bytes at a time, so cuts land at varied points in the stream. It
      // stays above 600 bytes, well past the 32-byte header and 96 bytes of curves, so every cut
      // must still parse.
      for (size_t keep = entry.size(); keep > 600; keep -= 1 + keep % 97) {
        const Bytes cut(entry.begin(), entry.begin() + static_cast<long>(keep));
        Csc2EntryHeader h;
        ASSERT_EQ(hbc_parse_csc2_header(cut, h), HBC_OK);
        // Different fill bytes in the two images, so a byte written by one decoder but left alone
        // by the other shows as a difference.
        Bytes a(h.decodedSize, 0x11), b(h.decodedSize, 0x22);
        const int rcA = kind == 2 ? hbc_decode_kind2(cut, h, a, Csc2BitReading::Bits)
                                  : hbc_decode_kind3(cut, h, a, Csc2BitReading::Bits);
        const int rcB = kind == 2 ? hbc_decode_kind2(cut, h, b, Csc2BitReading::Words)
                                  : hbc_decode_kind3(cut, h, b, Csc2BitReading::Words);
        ASSERT_EQ(rcA, rcB) << kind << " keep " << keep;
        if (keep == entry.size()) {
          ASSERT_EQ(rcA, HBC_OK);
        }
        // Images are compared only after a successful decode; after a refusal only the return
        // codes must agree.
        if (rcA == HBC_OK) {
          ASSERT_TRUE(a == b) << kind << " keep " << keep;
        }
      }
    }
  }
}
