// The row encoders against the RTL decoder, and the fast encoders against
// their plain forms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rtl_decoder.h"
#include "zv/rtl_rows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace rtl = zv::rtl;
using zv::colour::ForcedChoice;
using zv::colour::PathChoice;

Bytes outFor(std::size_t n) { return Bytes(n + rtl::kCompressedSlack, 0xEE); }

// Rows of the shapes raster rows take, against a seed of the same length.
struct RowPair {
  Bytes row;
  Bytes seed;
};

RowPair randomPair(std::mt19937& rng, std::size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> shape(0, 5);
  RowPair p{Bytes(n), Bytes(n)};
  for (auto& b : p.seed) b = static_cast<std::uint8_t>(byte(rng));
  switch (shape(rng)) {
    case 0:  // noise
      for (auto& b : p.row) b = static_cast<std::uint8_t>(byte(rng));
      break;
    case 1:  // equal to the seed
      p.row = p.seed;
      break;
    case 2: {  // the seed with a few changes of every distance
      p.row = p.seed;
      std::geometric_distribution<int> gap(0.02);
      for (std::size_t i = static_cast<std::size_t>(gap(rng)); i < n;
           i += 1 + static_cast<std::size_t>(gap(rng)))
        p.row[i] = static_cast<std::uint8_t>(p.row[i] + 1 + byte(rng) % 255);
      break;
    }
    case 3: {  // runs of a few values, as in line drawings
      std::geometric_distribution<int> len(0.01);
      std::size_t i = 0;
      while (i < n) {
        const auto v = static_cast<std::uint8_t>(byte(rng) % 4 * 85);
        const std::size_t l = 1 + static_cast<std::size_t>(len(rng));
        for (std::size_t k = 0; k < l && i < n; ++k) p.row[i++] = v;
      }
      break;
    }
    case 4:  // the seed with stretches of every length changed
      p.row = p.seed;
      for (std::size_t i = 0; i < n;) {
        const std::size_t skip = static_cast<std::size_t>(byte(rng) % 40);
        const std::size_t change = static_cast<std::size_t>(byte(rng) % 20);
        i += skip;
        for (std::size_t k = 0; k < change && i < n; ++k, ++i) p.row[i] = static_cast<std::uint8_t>(p.seed[i] ^ 0x5A);
      }
      break;
    default:  // everything differs from the seed
      for (std::size_t i = 0; i < n; ++i) p.row[i] = static_cast<std::uint8_t>(p.seed[i] + 1);
      break;
  }
  return p;
}

// The encoders' output decodes back to the row whenever it is used, and
// the fast forms answer as the plain ones, with the same bytes whenever the
// answer is shorter than the row (a longer answer's bytes are never sent).
void checkPair(const RowPair& p, const std::string& what) {
  const std::size_t n = p.row.size();
  const int ni = static_cast<int>(n);
  Bytes fast = outFor(n), plain = outFor(n);

  const int d = rtl::encodeDeltaRow(p.row, p.seed, fast);
  ASSERT_EQ(d, rtl::encodeDeltaRowPlain(p.row, p.seed, plain)) << what;
  if (d < ni) {
    ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + d, plain.begin())) << what;
    std::string why;
    const auto back = rtldec::DecompressRow(3, Bytes(fast.begin(), fast.begin() + d), p.seed, &why);
    ASSERT_TRUE(back) << what << ": " << why;
    ASSERT_EQ(*back, p.row) << what;
  } else {
    EXPECT_LE(d, ni + 2) << what;
  }

  const int r = rtl::encodeRunLength(p.row, fast);
  ASSERT_EQ(r, rtl::encodeRunLengthPlain(p.row, plain)) << what;
  if (r < ni) {
    ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + r, plain.begin())) << what;
    const auto back = rtldec::DecompressRow(1, Bytes(fast.begin(), fast.begin() + r), {});
    ASSERT_TRUE(back) << what;
    ASSERT_EQ(*back, p.row) << what;
  }

  // The count and the choice with the processor's instructions and with
  // the plain forms other processors take: the count without writing is
  // the encoder's length below the row's, else the row's length; the choice
  // writes its method's bytes itself, and they are the plain encoder's, to
  // the byte.
  for (const PathChoice choice : {PathChoice::Processor, PathChoice::Plain}) {
    const ForcedChoice count(rtl::deltaCountPath(), choice), wide(rtl::wideDeltaPath(), choice);
    const std::string form = choice == PathChoice::Processor ? " (processor's choice)" : " (plain choice)";
    const std::size_t counted = rtl::deltaRowLength(p.row, p.seed);
    if (n > 0) {
      const int plainDelta = rtl::encodeDeltaRowPlain(p.row, p.seed, plain);
      ASSERT_EQ(counted, plainDelta < ni ? static_cast<std::size_t>(plainDelta) : n) << what << form;
    }
    const rtl::RowEncoding e = rtl::chooseRowEncoding(p.row, p.seed, fast);
    if (e.code == rtl::kCodeUnencoded) {
      EXPECT_EQ(e.length, ni) << what << form;
      EXPECT_TRUE(d >= ni && r >= ni) << what << form;
      continue;
    }
    ASSERT_LT(e.length, ni) << what << form;
    EXPECT_EQ(e.code, d < ni ? rtl::kCodeDelta : rtl::kCodeRunLength) << what << form;
    Bytes reference = outFor(n);
    const int want = e.code == rtl::kCodeDelta ? rtl::encodeDeltaRowPlain(p.row, p.seed, reference)
                                               : rtl::encodeRunLengthPlain(p.row, reference);
    ASSERT_EQ(e.length, want) << what << form;
    ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + e.length, reference.begin())) << what << form;
    const auto back = rtldec::DecompressRow(e.code == rtl::kCodeDelta ? 3 : 1,
                                            Bytes(fast.begin(), fast.begin() + e.length), p.seed);
    ASSERT_TRUE(back) << what << form;
    EXPECT_EQ(*back, p.row) << what << form;
  }

  Bytes packed(rtl::packBitsBound(n));
  const int k = rtl::packBitsRow(p.row, packed);
  ASSERT_GE(k, 0) << what;
  const auto back = rtldec::DecompressRow(2, Bytes(packed.begin(), packed.begin() + k), {});
  ASSERT_TRUE(back) << what;
  EXPECT_EQ(*back, p.row) << what;
}

TEST(RtlEncoders, RandomRowsRoundTrip) {
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<int> shortLength(1, 700);
  for (int i = 0; i < 3000; ++i) {
    const std::size_t n = i % 10 == 0 ? 4000 + static_cast<std::size_t>(shortLength(rng)) * 7
                                      : static_cast<std::size_t>(shortLength(rng));
    checkPair(randomPair(rng, n), "case " + std::to_string(i) + ", " + std::to_string(n) + " bytes");
  }
}

TEST(RtlEncoders, GrainRowsAroundTheirLength) {
  // Rows of photographs against the row before: most bytes differ, in short
  // stretches, so the delta encoding lands close to the row's length on
  // either side of it; some rows also get a long stretch or a long gap.
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 400; ++i) {
    const std::size_t n = 64 * static_cast<std::size_t>(1 + i % 40) + static_cast<std::size_t>(i % 7);
    RowPair p{Bytes(n), Bytes(n)};
    for (auto& b : p.seed) b = static_cast<std::uint8_t>(byte(rng));
    p.row = p.seed;
    // Equal bytes between one in 3 and one in 12.
    std::bernoulli_distribution equal(1.0 / (3 + i % 10));
    for (auto& b : p.row)
      if (!equal(rng)) b = static_cast<std::uint8_t>(b + 1 + byte(rng) % 255);
    if (i % 5 == 1) {
      const std::size_t at = static_cast<std::size_t>(byte(rng)) * n / 256;
      for (std::size_t k = at; k < n && k < at + 9 + static_cast<std::size_t>(i % 20); ++k)
        p.row[k] = static_cast<std::uint8_t>(p.seed[k] ^ 0x5A);
    }
    if (i % 5 == 2) {
      const std::size_t at = static_cast<std::size_t>(byte(rng)) * n / 256;
      for (std::size_t k = at; k < n && k < at + 28 + static_cast<std::size_t>(i % 300); ++k)
        p.row[k] = p.seed[k];
    }
    checkPair(p, "grain case " + std::to_string(i) + ", " + std::to_string(n) + " bytes");
  }
}

// Rows against their seed with stretches of differing bytes and gaps of
// equal ones drawn from geometric distributions of the given means.
RowPair stretchesAndGaps(std::mt19937& rng, std::size_t n, double stretch, double gap) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::geometric_distribution<int> stretchLength(1.0 / stretch), gapLength(1.0 / gap);
  RowPair p{Bytes(n), Bytes(n)};
  for (auto& b : p.seed) b = static_cast<std::uint8_t>(byte(rng));
  p.row = p.seed;
  std::size_t i = static_cast<std::size_t>(gapLength(rng));
  while (i < n) {
    const std::size_t length = 1 + static_cast<std::size_t>(stretchLength(rng));
    for (std::size_t k = 0; k < length && i < n; ++k, ++i)
      p.row[i] = static_cast<std::uint8_t>(p.seed[i] + 1 + byte(rng) % 255);
    i += 1 + static_cast<std::size_t>(gapLength(rng));
  }
  return p;
}

TEST(RtlEncoders, StretchAndGapStatistics) {
  // The delta writer goes 64 bytes at a time where the processor allows:
  // rows of short stretches and gaps (grain), long stretches (several
  // commands each), gaps around the 31 that take extension bytes, at
  // lengths around whole blocks and around the room the block writer
  // needs at the output's end.
  std::mt19937 rng(20261214);
  const double stretchMeans[] = {1.5, 3, 9, 40};
  const double gapMeans[] = {1.2, 2.5, 8, 30, 120};
  const std::size_t lengths[] = {1, 7, 63, 64, 65, 121, 122, 127, 128, 129, 191, 192, 193,
                                 640, 1000, 4095, 4096, 4097};
  for (double stretch : stretchMeans)
    for (double gap : gapMeans)
      for (std::size_t n : lengths)
        for (int repeat = 0; repeat < 4; ++repeat)
          checkPair(stretchesAndGaps(rng, n, stretch, gap),
                    "stretches " + std::to_string(stretch) + ", gaps " + std::to_string(gap) + ", " +
                        std::to_string(n) + " bytes, repeat " + std::to_string(repeat));
}

TEST(RtlEncoders, StretchesAcrossBlockEdges) {
  // A background of grain that delta pays for (stretches of 5, gaps of 2),
  // and in it one stretch of every length from 1 to 130 starting up to 12
  // bytes before a block edge (the row's start, 64 or 128), after gaps of
  // every kind: one window of seven equal bytes or several, 30 (the
  // longest one-byte offset), 31 and longer (extension bytes, in the block
  // before the edge or the edge's own), and in front of the row's last
  // bytes.
  const std::size_t n = 400;
  RowPair background{Bytes(n), Bytes(n)};
  for (std::size_t i = 0; i < n; ++i) {
    background.seed[i] = static_cast<std::uint8_t>(i * 29 + 7);
    background.row[i] = i % 7 < 5 ? static_cast<std::uint8_t>(background.seed[i] ^ 0xA5) : background.seed[i];
  }
  const std::size_t gaps[] = {1, 2, 6, 7, 8, 13, 14, 15, 21, 22, 28, 29, 30, 31, 32, 40, 63, 64, 70};
  const std::size_t lengths[] = {1, 2, 3, 7, 8, 9, 10, 15, 16, 17, 24, 25, 63, 64, 65, 130};
  for (std::size_t edge : {std::size_t{0}, std::size_t{64}, std::size_t{128}, n - 20})
    for (std::size_t back = 0; back <= 12; ++back) {
      if (back > edge) continue;
      const std::size_t start = edge - back;
      for (std::size_t gap : gaps)
        for (std::size_t length : lengths) {
          RowPair p = background;
          // The gap before the stretch (as far as the row reaches back), the
          // stretch, and one equal byte after it.
          for (std::size_t k = start >= gap ? start - gap : 0; k < start; ++k) p.row[k] = p.seed[k];
          const std::size_t end = std::min(n, start + length);
          for (std::size_t k = start; k < end; ++k) p.row[k] = static_cast<std::uint8_t>(p.seed[k] + 1);
          if (end < n) p.row[end] = p.seed[end];
          checkPair(p, "edge " + std::to_string(edge) + ", stretch of " + std::to_string(length) +
                           " from " + std::to_string(start) + " after a gap of " + std::to_string(gap));
        }
    }
}

TEST(RtlEncoders, RunLengthAroundHalfTheRowInStretches) {
  // Method 1 takes two bytes a pair and stops at the first length that
  // reaches the row's: rows of about n / 2 stretches land on either side of
  // n, also when a run longer than 256 takes more pairs than stretches, and
  // in rows longer than the blocks the stretches are counted in. The seed
  // differs everywhere, so delta never pays.
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // (runs, bytes a run)
    int runLength;  // the encoder's answer
    int code;       // the choice
  };
  const Case cases[] = {
      {"300 pairs", {{300, 2}}, 600, rtl::kCodeUnencoded},
      {"300 pairs and a single", {{300, 2}, {1, 1}}, 602, rtl::kCodeUnencoded},
      {"a triple and 299 pairs", {{1, 3}, {299, 2}}, 600, rtl::kCodeRunLength},
      {"299 pairs and a triple", {{299, 2}, {1, 3}}, 600, rtl::kCodeRunLength},
      {"513 equal, 506 singles", {{1, 513}, {506, 1}}, 1018, rtl::kCodeRunLength},
      {"513 equal, 507 singles", {{1, 513}, {507, 1}}, 1020, rtl::kCodeUnencoded},
      {"507 singles, 513 equal", {{507, 1}, {1, 513}}, 1020, rtl::kCodeUnencoded},
      {"5000 pairs", {{5000, 2}}, 10000, rtl::kCodeUnencoded},
      {"4999 pairs and a triple", {{4999, 2}, {1, 3}}, 10000, rtl::kCodeRunLength},
      {"a triple and 4999 pairs", {{1, 3}, {4999, 2}}, 10000, rtl::kCodeRunLength},
  };
  for (const Case& c : cases) {
    RowPair p;
    std::uint8_t value = 1;
    for (const auto& [runs, bytes] : c.parts)
      for (std::size_t k = 0; k < runs; ++k, value = static_cast<std::uint8_t>(value % 250 + 1))
        p.row.insert(p.row.end(), bytes, value);
    p.seed.assign(p.row.size(), 0);
    Bytes out = outFor(p.row.size());
    EXPECT_EQ(rtl::encodeRunLength(p.row, out), c.runLength) << c.name;
    EXPECT_EQ(rtl::chooseRowEncoding(p.row, p.seed, out).code, c.code) << c.name;
    checkPair(p, c.name);
  }
}

TEST(RtlEncoders, ChosenCases) {
  // First differences at the offsets where the delta offset takes more
  // bytes, a run of 257, one-byte rows, equal rows, all-different rows.
  std::vector<std::pair<std::string, RowPair>> cases;
  for (std::size_t at : {0, 30, 31, 32, 285, 286, 287, 300, 540, 541, 542}) {
    RowPair p{Bytes(700, 3), Bytes(700, 3)};
    p.row[at] = 4;
    p.row[at + 9] = 4;  // and a second command after a gap
    cases.push_back({"difference at " + std::to_string(at), p});
  }
  cases.push_back({"run of 257", {Bytes(257, 8), Bytes(257, 0)}});
  cases.push_back({"one byte", {Bytes{5}, Bytes{6}}});
  cases.push_back({"one equal byte", {Bytes{5}, Bytes{5}}});
  Bytes ramp(300);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7);
  cases.push_back({"equal rows", {ramp, ramp}});
  cases.push_back({"all different", {ramp, Bytes(300, 1)}});
  cases.push_back({"empty", {Bytes{}, Bytes{}}});
  for (const auto& [name, p] : cases) checkPair(p, name);
}

TEST(RtlEncoders, ExactBytes) {
  const struct {
    const char* name;
    int code;  // the chooser's answer
    Bytes row, seed, want;
  } cases[] = {
      {"equal to the seed", rtl::kCodeDelta, {1, 2, 3}, {1, 2, 3}, {}},
      {"100 equal bytes, all changed", rtl::kCodeRunLength, Bytes(100, 7), Bytes(100, 6), {99, 7}},
      {"first difference at 40", rtl::kCodeDelta,
       [] { Bytes r(100, 0); r[40] = 1; return r; }(), Bytes(100, 0), {31, 9, 1}},
      {"first difference at 300", rtl::kCodeDelta,
       [] { Bytes r(400, 0); r[300] = 1; return r; }(), Bytes(400, 0), {31, 255, 14, 1}},
      {"nine differing bytes", rtl::kCodeDelta,
       [] { Bytes r(40, 0); for (int i = 0; i < 9; ++i) r[static_cast<std::size_t>(5 + i)] = static_cast<std::uint8_t>(i + 1); return r; }(),
       Bytes(40, 0), {(7 << 5) | 5, 1, 2, 3, 4, 5, 6, 7, 8, 0, 9}},
  };
  for (const auto& c : cases) {
    Bytes out = outFor(c.row.size());
    const rtl::RowEncoding e = rtl::chooseRowEncoding(c.row, c.seed, out);
    EXPECT_EQ(e.code, c.code) << c.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + e.length), c.want) << c.name;
  }

  Bytes out = outFor(257);
  ASSERT_EQ(rtl::encodeRunLength(Bytes(257, 9), out), 4);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{255, 9, 0, 9}));
  EXPECT_EQ(rtl::encodeRunLength(Bytes{42}, out), 2);
}

TEST(RtlEncoders, EarlyStopsAndSmallBuffers) {
  // A row that does not pay stops at its own length (or one past, for the
  // pairs of method 1), and buffers too small make an encoder answer the
  // row's length without touching them.
  Bytes noise(101);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
  Bytes out = outFor(noise.size());
  EXPECT_EQ(rtl::encodeRunLength(noise, out), 102);
  EXPECT_GE(rtl::encodeDeltaRow(noise, Bytes(101, 0), out), 101);

  Bytes small(noise.size() + rtl::kCompressedSlack - 1, 0xEE);
  EXPECT_EQ(rtl::encodeRunLength(Bytes(101, 0), small), 101);
  EXPECT_EQ(rtl::encodeDeltaRow(Bytes(101, 1), Bytes(101, 0), small), 101);
  EXPECT_EQ(rtl::encodeDeltaRow(Bytes(101, 1), Bytes(100, 0), out), 101);
  EXPECT_EQ(small, Bytes(small.size(), 0xEE));
  Bytes packed(rtl::packBitsBound(300) - 1);
  EXPECT_EQ(rtl::packBitsRow(Bytes(300, 1), packed), -1);
}

}  // namespace
