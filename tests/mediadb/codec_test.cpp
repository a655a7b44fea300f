// LZ decoder against hand-derived streams, the writer's compressor through
// the decoder, and the RLE packing table.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "fixture.h"

namespace {

using mdbtest::mk::Bytes;
using mdbtest::mk::LzToken;

Bytes hex(const std::string& s) {
  std::istringstream in(s);
  Bytes b;
  unsigned v = 0;
  while (in >> std::hex >> v) b.push_back(static_cast<uint8_t>(v));
  return b;
}

bool decode(const Bytes& stream, Bytes& out) {
  return clip3Decompress(stream.data(), stream.size(), out.data(), out.size()) == 1;
}

std::string str(const Bytes& b, size_t from = 0, size_t n = std::string::npos) {
  return std::string(b.begin() + static_cast<long>(from),
                     n == std::string::npos ? b.end() : b.begin() + static_cast<long>(from + n));
}

// Streams derived by hand from the token rules: bits lowest first from
// 16-bit words fetched when a field needs them, bytes in between.
struct HandStream {
  const char* what;
  const char* stream;
  size_t size;
  std::string expected;
};

const HandStream kHandStreams[] = {
    // bits 1,1 in word 0x0003; then 'A', 'B'
    {"literals", "03 00 41 42", 2, "AB"},
    // a, b, then short match y=0: bits 0,0,0 and distance byte 2
    {"short match, near", "03 00 61 62 02", 4, "abab"},
    // a, then long z=0 length 5 distance 1: overlapping copy
    {"long match 3-5, near, overlapping", "25 00 61 01", 6, "aaaaaa"},
    // abc, then long z=0 M=6 with 2 more bits (length 7), distance 3
    {"long match 6-8, near", "d7 01 61 62 63 03", 10, "abcabcabca"},
    // ab, then long z=0 length byte 11 (20), distance 2
    {"long match 9+, near", "eb 01 61 62 02 0b", 22, "ababababababababababab"},
    // 12 literals take bits 0-11; the match's 2-bit length field takes
    // bit 15 of the first word and bit 0 of the second
    {"field split across two words", "ff 2f 61 62 63 64 65 66 67 68 69 6a 6b 6c 01 00 0c", 17,
     "abcdefghijklabcde"},
    // ab, then with one byte left a second bit 0 starts a long match
    {"second bit 0 with one byte left", "03 00 61 62 02", 3, "aba"},
};

TEST(Clip3Decompress, HandDerivedStreams) {
  for (const HandStream& h : kHandStreams) {
    SCOPED_TRACE(h.what);
    Bytes out(h.size, 0xEE);
    ASSERT_TRUE(decode(hex(h.stream), out));
    EXPECT_EQ(str(out), h.expected);
  }
}

TEST(Clip3Decompress, ShortMatchFar) {
  // X Y A, runs of A to 300 bytes, then short match y=1 at distance 300.
  Bytes out(302, 0);
  ASSERT_TRUE(decode(hex("d7 eb 58 59 41 01 ff 09 00 01 18 2c"), out));
  EXPECT_EQ(str(out, 0, 3), "XYA");
  EXPECT_EQ(out[299], 'A');
  EXPECT_EQ(str(out, 300), "XY");
}

TEST(Clip3Decompress, LongMatchFarFourBitHigh) {
  // X Y A, runs of A up to 4351 bytes, then length 5 at distance 4351.
  const Bytes s = hex(
      "d7 eb 58 59 41 01 ff f5 7a 01 ff 01 ff 01 ff bd 5e 01 ff 01 ff af d7 01 ff 01 ff eb f5 01 ff 01 ff"
      " 01 ff 7a bd 01 ff 01 ff 5e af 01 ff 01 ff d7 db 01 ff 01 73 07 00 ff");
  Bytes out(4356, 0);
  ASSERT_TRUE(decode(s, out));
  EXPECT_EQ(str(out, 4351), "XYAAA");
  EXPECT_EQ(out[4350], 'A');
}

TEST(Clip3Decompress, LongestMatchAtLargestDistance) {
  // B C A, 31 runs of 264 and one of 260 up to 8447 bytes, then a match of
  // 264 bytes at distance 8447 (5-bit high part 31, length byte 255).
  const Bytes s = hex(
      "d7 eb 42 43 41 01 ff f5 7a 01 ff 01 ff 01 ff bd 5e 01 ff 01 ff af d7 01 ff 01 ff eb f5 01 ff 01 ff"
      " 01 ff 7a bd 01 ff 01 ff 5e af 01 ff 01 ff d7 eb 01 ff 01 ff f5 7a 01 ff 01 ff 01 ff bd 5e 01 ff"
      " 01 ff af d7 01 ff 01 ff eb f5 01 ff 01 ff 01 ff 7a bd 01 ff 01 ff 5e af 01 ff 01 ff f7 7f 01 fb"
      " ff ff");
  Bytes out(8447 + 264, 0);
  ASSERT_TRUE(decode(s, out));
  EXPECT_EQ(str(out, 8447, 3), "BCA");
  EXPECT_EQ(out.back(), 'A');
  // An output shorter than the stream describes: the long match is cut at its end.
  Bytes shorter(8447 + 100, 0);
  ASSERT_TRUE(decode(s, shorter));
  EXPECT_EQ(str(shorter, 8447, 2), "BC");
}

TEST(Clip3Decompress, MidLengthFarMatch) {
  // X Y A + 253 A, then z=1 with M=6 and 2 more bits (length 7) at distance 256.
  Bytes out(263, 0);
  ASSERT_TRUE(decode(hex("d7 fb 58 59 41 01 f4 00 00 00"), out));
  EXPECT_EQ(str(out, 256), "XYAAAAA");
}

TEST(Clip3Decompress, InputAfterTheLastTokenIsNotRead) {
  Bytes out(2, 0);
  // Stream bytes beyond "AB" would be a bad match; they are never reached.
  ASSERT_TRUE(decode(hex("03 00 41 42 00 00 00 00"), out));
  EXPECT_EQ(str(out), "AB");
}

// The end marker (a short match with distance byte 0) stops the stream; the
// rest of the output is zero bytes even over a buffer that held others.
struct MarkerStream {
  const char* what;
  const char* stream;
  size_t size;
  bool decodes;
  const char* expected;  // hex of the whole output when it decodes
};

const MarkerStream kMarkerStreams[] = {
    // bits 0,0,0 in word 0x0000, then distance byte 0
    {"marker as the first token", "00 00 00", 4, true, "00 00 00 00"},
    // a, b, then bits 0,0,0 and distance byte 0: also the last stream byte
    {"marker in the middle, at the last stream byte", "03 00 61 62 00", 5, true, "61 62 00 00 00"},
    // a, b, marker, then bytes that would be a bad match: never read
    {"nothing after the marker is read", "03 00 61 62 00 ff ff ff", 4, true, "61 62 00 00"},
    // the marker follows exactly N bytes: decoding ended before it
    {"marker after exactly N bytes", "03 00 61 62 00", 2, true, "61 62"},
    // a, b, then the marker's bits but no distance byte
    {"input cut before the marker's byte", "03 00 61 62", 4, false, ""},
    // a, then the input ends where the next bit word should be
    {"input cut before the marker's bits", "01 00 61", 4, false, ""},
};

TEST(Clip3Decompress, EndMarker) {
  for (const MarkerStream& m : kMarkerStreams) {
    SCOPED_TRACE(m.what);
    Bytes out(m.size, 0xEE);
    ASSERT_EQ(decode(hex(m.stream), out), m.decodes);
    if (m.decodes) {
      EXPECT_EQ(out, hex(m.expected));
    }
  }
}

struct BadStream {
  const char* what;
  const char* stream;
  size_t size;
};

const BadStream kBadStreams[] = {
    {"no input at all", "", 1},
    {"half a bit word", "03", 1},
    {"literal byte missing", "03 00 41", 2},
    {"distance byte missing", "03 00 61 62", 4},
    {"with one byte left a marker is a long match at distance 0", "03 00 61 62 00", 3},
    {"long match at distance 0", "25 00 61 00", 6},
    {"distance beyond the bytes written", "03 00 61 62 03", 4},
    {"short far match before enough output", "04 00 00 2c", 2},
    {"match as the first token", "00 00 01", 2},
    {"length byte missing", "eb 01 61 62 02", 22},
};

TEST(Clip3Decompress, RefusesBrokenStreams) {
  for (const BadStream& b : kBadStreams) {
    SCOPED_TRACE(b.what);
    const Bytes s = hex(b.stream);
    Bytes out(b.size, 0);
    EXPECT_EQ(clip3Decompress(s.empty() ? nullptr : s.data(), s.size(), out.data(), out.size()), 0);
  }
}

TEST(Clip3Decompress, EmptyOutputNeedsNoInput) {
  uint8_t out = 0;
  EXPECT_EQ(clip3Decompress(nullptr, 0, &out, 0), 1);
}

// ---------------------------------------------------------------------------
// The writer's compressor, decoded by the reader.

TEST(LzCompressor, RoundTrips) {
  struct Case {
    const char* what;
    Bytes data;
  };
  Bytes zeros(70000, 0);
  Bytes mixed = mdbtest::mk::textBytes(5000);
  const Bytes noise = mdbtest::mk::noiseBytes(3000, 5);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  mixed.insert(mixed.end(), zeros.begin(), zeros.begin() + 9000);
  const Bytes text = mdbtest::mk::textBytes(20000);
  mixed.insert(mixed.end(), text.begin(), text.end());
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"two equal bytes", {7, 7}},
      {"text", mdbtest::mk::textBytes(40000)},
      {"table-like", mdbtest::mk::gradientBytes(100000, 3)},
      {"incompressible", mdbtest::mk::noiseBytes(50000, 9)},
      {"zeros", zeros},
      {"mixed, far repeats", mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes stream = mdbtest::mk::lzCompress(c.data);
    Bytes out(c.data.size(), 0xEE);
    ASSERT_TRUE(clip3Decompress(stream.data(), stream.size(), out.data(), out.size()));
    EXPECT_EQ(out, c.data);
  }
}

TEST(LzCompressor, UsesEveryTokenForm) {
  // Text for the near forms; then copies of pieces of a noise block from
  // far back (2, 4, 7 and 100 bytes), each followed by fresh noise.
  Bytes data = mdbtest::mk::textBytes(3000);
  const Bytes noise = mdbtest::mk::noiseBytes(6000, 1);
  const Bytes fresh = mdbtest::mk::noiseBytes(64, 2);
  data.insert(data.end(), noise.begin(), noise.end());
  size_t f = 0;
  // {length, start in the noise}: distances of about 1000, 3000, 5000, 5800.
  for (const auto& [len, from] : {std::pair<size_t, size_t>{2, 5000}, {4, 3000}, {7, 1000}, {100, 200}}) {
    data.insert(data.end(), noise.begin() + static_cast<long>(from), noise.begin() + static_cast<long>(from + len));
    data.insert(data.end(), fresh.begin() + static_cast<long>(f), fresh.begin() + static_cast<long>(f + 5));
    f += 5;
  }
  // Near forms: a run (overlapping copy), a 7-byte repeat, a 4-byte repeat.
  for (const char* piece : {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz!", "qwertyu%qwertyu#", "wxyv&wxyv$"})
    data.insert(data.end(), piece, piece + std::strlen(piece));
  const auto tokens = mdbtest::mk::lzTokenize(data);
  bool literal = false, shortNear = false, shortFar = false, near35 = false, far35 = false;
  bool near68 = false, far68 = false, longNear = false, longFar = false, overlap = false;
  for (const LzToken& t : tokens) {
    if (t.kind == LzToken::Kind::Literal) literal = true;
    if (t.kind != LzToken::Kind::Match) continue;
    const bool far = t.distance > 255;
    if (t.length == 2) (far ? shortFar : shortNear) = true;
    if (t.length >= 3 && t.length <= 5) (far ? far35 : near35) = true;
    if (t.length >= 6 && t.length <= 8) (far ? far68 : near68) = true;
    if (t.length >= 9) (far ? longFar : longNear) = true;
    if (t.distance < t.length) overlap = true;
    EXPECT_LE(t.length, 264u);
    EXPECT_LE(t.distance, 8447u);
  }
  EXPECT_TRUE(literal);
  EXPECT_TRUE(shortNear);
  EXPECT_TRUE(shortFar);
  EXPECT_TRUE(near35);
  EXPECT_TRUE(far35);
  EXPECT_TRUE(near68);
  EXPECT_TRUE(far68);
  EXPECT_TRUE(longNear);
  EXPECT_TRUE(longFar);
  EXPECT_TRUE(overlap);
  const Bytes stream = mdbtest::mk::lzEncode(tokens);
  Bytes out(data.size(), 0);
  ASSERT_TRUE(clip3Decompress(stream.data(), stream.size(), out.data(), out.size()));
  EXPECT_EQ(out, data);
}

TEST(LzCompressor, HandGivenTokensEncodeAsDerivedByHand) {
  // The same streams as the hand-derived decoder cases.
  EXPECT_EQ(mdbtest::mk::lzEncode({LzToken::literal('a'), LzToken::match(5, 1)}), hex("25 00 61 01"));
  EXPECT_EQ(mdbtest::mk::lzEncode({LzToken::literal('a'), LzToken::literal('b'), LzToken::match(20, 2)}),
            hex("eb 01 61 62 02 0b"));
  LzToken x0 = LzToken::match(3, 2);
  x0.secondBitZero = true;
  EXPECT_EQ(mdbtest::mk::lzEncode({LzToken::literal('a'), LzToken::literal('b'), x0}), hex("03 00 61 62 02"));
  EXPECT_THROW((void)mdbtest::mk::lzEncode({LzToken::match(2, 2304)}), mdbtest::mk::DescriptionError);
  EXPECT_THROW((void)mdbtest::mk::lzEncode({LzToken::match(5, 4352)}), mdbtest::mk::DescriptionError);
  EXPECT_THROW((void)mdbtest::mk::lzEncode({LzToken::match(265, 1)}), mdbtest::mk::DescriptionError);
}

// ---------------------------------------------------------------------------
// RLE packing of the records' rest.

struct RleCase {
  const char* what;
  Bytes input;
  Bytes packed;
};

Bytes run(size_t n, uint8_t v) { return Bytes(n, v); }

TEST(Rle, PackingTable) {
  Bytes r600 = {0xFF, 255, 9, 0xFF, 255, 9, 0xFF, 90, 9};
  const RleCase cases[] = {
      {"empty", {}, {}},
      {"single byte", {5}, {5}},
      {"pair", {5, 5}, {5, 5}},
      {"run of 3", {5, 5, 5}, {0xFF, 3, 5}},
      {"single 0xFF", {0xFF}, {0xFF, 1, 0xFF}},
      {"pair of 0xFF", {0xFF, 0xFF}, {0xFF, 2, 0xFF}},
      {"mixed", {1, 2, 2, 0xFF, 3, 3, 3, 3}, {1, 2, 2, 0xFF, 1, 0xFF, 0xFF, 4, 3}},
      {"run of 255", run(255, 0), {0xFF, 255, 0}},
      {"run of 256", run(256, 0), {0xFF, 255, 0, 0}},
      {"run of 600", run(600, 9), r600},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes packed(3 * c.input.size() + 1, 0);
    const uint32_t result = rlePack(c.input.data(), static_cast<uint32_t>(c.input.size()), packed.data(),
                                    static_cast<uint32_t>(packed.size()));
    ASSERT_EQ(result, c.packed.size() + 1);
    packed.resize(result - 1);
    EXPECT_EQ(packed, c.packed);
    Bytes back(c.input.size() + 8, 0xEE);
    EXPECT_EQ(rleUnpack(packed.data(), result, back.data(), static_cast<uint32_t>(back.size())),
              static_cast<int64_t>(c.input.size()));
    back.resize(c.input.size());
    EXPECT_EQ(back, c.input);
  }
}

// Packing written from the format, one byte at a time: the plain reference
// that the packer's word-at-a-time run scan must match.
Bytes plainPack(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    const uint8_t v = in[i];
    size_t n = 1;
    while (n < 255 && i + n < in.size() && in[i + n] == v) ++n;
    if (v != 0xFF && n <= 2) {
      out.insert(out.end(), n, v);
    } else {
      out.insert(out.end(), {0xFF, static_cast<uint8_t>(n), v});
    }
    i += n;
  }
  return out;
}

Bytes pack(const Bytes& in) {
  Bytes out(3 * in.size() + 1, 0);
  const uint32_t result =
      rlePack(in.data(), static_cast<uint32_t>(in.size()), out.data(), static_cast<uint32_t>(out.size()));
  EXPECT_GT(result, 0u);
  out.resize(result == 0 ? 0 : result - 1);
  return out;
}

TEST(Rle, PackerMatchesThePlainReference) {
  // Every byte value in runs across the word boundaries of the scan and the
  // 255-byte cap, between neighbours that differ from it (the run must
  // neither stop early nor swallow them), starting at every offset of a word.
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 24; ++n) lengths.push_back(n);
  for (size_t n = 245; n <= 265; ++n) lengths.push_back(n);
  for (size_t n : {503u, 510u, 511u, 512u, 600u}) lengths.push_back(n);
  for (int v = 0; v < 256; ++v) {
    for (size_t n : lengths) {
      for (size_t lead = 0; lead < 8; lead += 3) {
        Bytes in(lead, static_cast<uint8_t>(v ^ 0x01));
        in.insert(in.end(), n, static_cast<uint8_t>(v));
        in.push_back(static_cast<uint8_t>(v ^ 0x80));
        ASSERT_EQ(pack(in), plainPack(in)) << "value " << v << ", run " << n << ", lead " << lead;
      }
    }
  }
  // Every sequence of up to 10 bytes over 0, 1 and 0xFF.
  const uint8_t alphabet[] = {0, 1, 0xFF};
  for (size_t len = 0; len <= 10; ++len) {
    size_t total = 1;
    for (size_t k = 0; k < len; ++k) total *= 3;
    for (size_t code = 0; code < total; ++code) {
      Bytes in(len);
      size_t c = code;
      for (size_t k = 0; k < len; ++k, c /= 3) in[k] = alphabet[c % 3];
      ASSERT_EQ(pack(in), plainPack(in)) << "sequence " << code << " of length " << len;
    }
  }
}

TEST(Rle, UnpackIsBounded) {
  const Bytes escape = {0xFF, 10, 1};
  uint8_t out[9];
  EXPECT_EQ(rleUnpack(escape.data(), 4, out, 9), -1) << "output would exceed its capacity";
  EXPECT_EQ(rleUnpack(escape.data(), 3, out, 9), -1) << "escape cut short";
  const Bytes zeroRun = {0xFF, 0, 7, 4};
  EXPECT_EQ(rleUnpack(zeroRun.data(), 5, out, 9), 1) << "a run of 0 stands for nothing";
  EXPECT_EQ(out[0], 4);
  Bytes packed(2, 0);
  const uint8_t input[3] = {1, 2, 3};
  EXPECT_EQ(rlePack(input, 3, packed.data(), 2), 0u) << "packing refuses a short destination";
}

}  // namespace
