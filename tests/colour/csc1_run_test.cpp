// csc1 pixel runs: the fast lattice run against the plain reference over
// whole input cubes, exact node values, interpolation accuracy, shortcuts,
// masks, pixel types and the typed tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "csc1_support.h"

using namespace csc1test;
using zv::colour::csc1Tables;

namespace {

Bytes run(HbcCsc1* obj, const Bytes& in, uint32_t count, size_t outBytes, const uint8_t* mask = nullptr,
          uint8_t fill = 0xAB) {
  Bytes out(outBytes, fill);
  EXPECT_EQ(hbc2_xform_csc1(obj, in.data(), mask, count, out.data()), 1);
  return out;
}

Bytes reference(const HbcCsc1* obj, const Bytes& in, uint32_t count, size_t outBytes,
                const uint8_t* mask = nullptr, uint8_t fill = 0xAB) {
  Bytes out(outBytes, fill);
  zv::colour::hbc_csc1_run_reference(obj, in.data(), mask, count, out.data());
  return out;
}

Bytes rgb8(std::initializer_list<std::array<uint8_t, 3>> pixels) {
  Bytes b;
  for (const auto& p : pixels) b.insert(b.end(), p.begin(), p.end());
  return b;
}

Bytes samples16(const std::vector<uint16_t>& v) {
  Bytes b(v.size() * 2);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

uint16_t sample16(const Bytes& b, size_t i) {
  uint16_t v;
  std::memcpy(&v, b.data() + 2 * i, 2);
  return v;
}

Object randomTable(int n, uint32_t flags, bool uneven, unsigned seed, uint8_t encoding = 0) {
  const std::array<std::vector<uint16_t>, 3> axes =
      uneven ? std::array<std::vector<uint16_t>, 3>{unevenAxis(n, seed), unevenAxis(n, seed + 1), unevenAxis(n, seed + 2)}
             : std::array<std::vector<uint16_t>, 3>{uniformAxis(n), uniformAxis(n), uniformAxis(n)};
  return build(w::writeCsc1(lattice(n, encoding, axes, randomNodes(w::csc1NodeBits(encoding), seed))), flags);
}

// Rows of 4096 pixels covering every 8-bit RGB value once: row r*16 + g/16
// holds R = r, G = 16 rows' worth of g, all B.
void forEachCubeRow(uint32_t pixelType, const std::function<void(const Bytes&)>& f) {
  const size_t samples = zv::colour::kPixelLayouts[pixelType].samples;
  const auto& L = zv::colour::kPixelLayouts[pixelType];
  Bytes row(4096 * samples, 0x5C);
  for (int r = 0; r < 256; ++r) {
    for (int gb = 0; gb < 16; ++gb) {
      for (int i = 0; i < 4096; ++i) {
        uint8_t* p = &row[i * samples];
        p[L.r] = static_cast<uint8_t>(r);
        p[L.g] = static_cast<uint8_t>(gb * 16 + i / 256);
        p[L.b] = static_cast<uint8_t>(i % 256);
      }
      f(row);
    }
  }
}

}  // namespace

namespace {

struct Csc1CubeConfig {
  const char* name;
  int n;
  uint32_t flags;
  bool uneven;
  uint32_t pixelType;
  bool masked;
  // Pixels per call (a multiple of 8, so that each call's mask starts on a
  // byte); 0 for whole rows. Short calls locate pixels without the per-run
  // level tables that long ones fill first.
  uint32_t chunk = 0;
};

class Csc1Cube : public testing::TestWithParam<Csc1CubeConfig> {};

}  // namespace

// Every 8-bit input width combination (8/8/8, 8/14/8, 8/14/16) over every
// 8-bit RGB value, one configuration per test.
TEST_P(Csc1Cube, FastRunMatchesReferenceOverTheWhole8BitCube) {
  const Csc1CubeConfig& c = GetParam();
  Bytes mask(512);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 37 + 11);
  Object obj = randomTable(c.n, c.flags, c.uneven, 100 + c.n);
  ASSERT_TRUE(obj);
  ASSERT_EQ(hbc2_set_csc1_format(obj.get(), c.pixelType), 1);
  ASSERT_EQ(obj->inRange, 1);
  const size_t outBytes = 4096 * zv::colour::kPixelLayouts[c.pixelType].samples * ((c.flags & HBC_OUT16) ? 2 : 1);
  size_t mismatched = 0;
  const size_t inPixel = zv::colour::kPixelLayouts[c.pixelType].samples;
  const size_t outPixel = outBytes / 4096;
  forEachCubeRow(c.pixelType, [&](const Bytes& row) {
    const uint8_t* m = c.masked ? mask.data() : nullptr;
    Bytes fast(outBytes, 0xAB);
    const uint32_t chunk = c.chunk != 0 ? c.chunk : 4096;
    for (uint32_t at = 0; at < 4096; at += chunk) {
      const uint32_t count = std::min<uint32_t>(chunk, 4096 - at);
      EXPECT_EQ(hbc2_xform_csc1(obj.get(), row.data() + at * inPixel, m != nullptr ? m + at / 8 : nullptr, count,
                                fast.data() + at * outPixel),
                1);
    }
    if (fast != reference(obj.get(), row, 4096, outBytes, m)) ++mismatched;
  });
  EXPECT_EQ(mismatched, 0u);
}

INSTANTIATE_TEST_SUITE_P(Configs, Csc1Cube,
                         testing::Values(Csc1CubeConfig{"N17Prec8", 17, 0, false, HBC_PIXEL_RGB, false},
                                         Csc1CubeConfig{"N9UnevenPrec14BgrxMasked", 9, HBC_PREC14, true, HBC_PIXEL_BGRX, true},
                                         Csc1CubeConfig{"N33Out16", 33, HBC_OUT16, false, HBC_PIXEL_RGB, false},
                                         Csc1CubeConfig{"N6UnevenPrec8Xrgb", 6, 0, true, HBC_PIXEL_XRGB, false},
                                         Csc1CubeConfig{"N17Prec8ShortCalls", 17, 0, false, HBC_PIXEL_RGB, false, 40},
                                         Csc1CubeConfig{"N9UnevenPrec14BgrShortCallsMasked", 9, HBC_PREC14, true,
                                                        HBC_PIXEL_BGR, true, 200}),
                         [](const testing::TestParamInfo<Csc1CubeConfig>& testCase) { return std::string(testCase.param.name); });

TEST(Csc1Run, FastRunMatchesReferenceOn16BitInput) {
  for (const uint32_t flags : {HBC_IN16, HBC_IN16 | HBC_OUT16}) {
    for (const uint32_t type : {HBC_PIXEL_RGB, HBC_PIXEL_BGR, HBC_PIXEL_XRGB}) {
      Object obj = randomTable(13, flags, true, 5 + type);
      ASSERT_TRUE(obj);
      ASSERT_EQ(hbc2_set_csc1_format(obj.get(), type), 1);
      const size_t samples = zv::colour::kPixelLayouts[type].samples;
      std::mt19937 rng(flags + type);
      std::vector<uint16_t> in(65536 * samples);
      // Random values, every level of each axis in turn, and the top values.
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(rng());
      for (size_t i = 0; i < 65536; ++i) in[i * samples + (i % samples)] = static_cast<uint16_t>(i);
      for (size_t i = 0; i < 64; ++i)
        for (size_t s = 0; s < samples; ++s) in[i * samples + s] = static_cast<uint16_t>(65530 + (i + s) % 6);
      const Bytes bytes = samples16(in);
      const size_t outBytes = 65536 * samples * ((flags & HBC_OUT16) ? 2 : 1);
      EXPECT_TRUE(run(obj.get(), bytes, 65536, outBytes) == reference(obj.get(), bytes, 65536, outBytes))
          << flags << " " << type;
    }
  }
}

TEST(Csc1Run, TablesNotSpanningTheInputTakeTheExactArithmetic) {
  // Axes from 0x2000 to 0xC000: levels outside fall outside their cell and
  // the products wrap; the run still follows the exact arithmetic.
  const std::vector<uint16_t> axis = {0x2000, 0x6000, 0xC000};
  for (const uint32_t flags : {0u, HBC_PREC14}) {
    Object obj = build(w::writeCsc1(lattice(3, 0, {axis, axis, axis}, randomNodes(16, 9))), flags);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->inRange, 0);
    size_t mismatched = 0;
    forEachCubeRow(HBC_PIXEL_RGB, [&](const Bytes& row) {
      if (row[0] % 8 != 0) return;  // a slice of the cube is enough here
      if (run(obj.get(), row, 4096, 4096 * 3) != reference(obj.get(), row, 4096, 4096 * 3)) ++mismatched;
    });
    EXPECT_EQ(mismatched, 0u);
  }
}

TEST(Csc1Run, GridInputsGiveTheNodeValues) {
  // Inputs on axis values below the last give that node exactly.
  const int n = 9;
  for (const uint32_t flags : {0u, HBC_PREC14, HBC_OUT16, HBC_IN16}) {
    Object obj = randomTable(n, flags, true, 77);
    ASSERT_TRUE(obj);
    const auto t = csc1Tables(obj.get());
    const bool in16 = flags & HBC_IN16, out16 = flags & HBC_OUT16, prec14 = t.wide();
    for (int i0 = 0; i0 < n - 1; ++i0)
      for (int i1 = 0; i1 < n - 1; ++i1)
        for (int i2 = 0; i2 < n - 1; ++i2) {
          const int idx[3] = {i0, i1, i2};
          Bytes in;
          for (int a = 0; a < 3; ++a) {
            const uint32_t level = t.axis(a, idx[a]);
            if (in16) {
              const uint16_t v = static_cast<uint16_t>(level << 2);
              in.push_back(static_cast<uint8_t>(v));
              in.push_back(static_cast<uint8_t>(v >> 8));
            } else if (prec14) {
              // 14-bit axis levels reachable from an 8-bit sample only when
              // they are the widened form of that byte.
              const uint32_t b = level >> 6;
              if (((b << 6) | (b >> 2)) != level) goto next;
              in.push_back(static_cast<uint8_t>(b));
            } else {
              in.push_back(static_cast<uint8_t>(level));
            }
          }
          {
            const Bytes out = run(obj.get(), in, 1, out16 ? 6 : 3);
            const size_t node = (size_t(i0) * n + i1) * n + i2;
            for (int k = 0; k < 3; ++k) {
              const uint32_t v = t.node(node, k);
              const uint32_t want = !prec14 ? v : out16 ? ((v << 2) | (v >> 12)) & 0xFFFF : v >> 6;
              const uint32_t got = out16 ? sample16(out, k) : out[k];
              ASSERT_EQ(got, want) << flags << " node " << i0 << "," << i1 << "," << i2 << " ch " << k;
            }
          }
        next:;
        }
  }
}

TEST(Csc1Run, AffineLatticeStaysCloseToTheExactValue) {
  // Nodes sampled from an affine function (rounded to whole levels). The
  // exact value of a pixel is the real-valued tetrahedral interpolation of
  // those nodes with the true fractions of its cell; the integer arithmetic
  // must stay within one level of it, plus what its truncated fractions
  // lose, in every tetrahedron, ties included.
  const double coef[3][4] = {{0.25, 0.5, 0.125, 10}, {-0.5, 0.25, 0.25, 127.5}, {0.125, -0.25, 0.5, 64}};
  for (const bool uneven : {false, true}) {
    const int n = uneven ? 7 : 17;
    const std::array<std::vector<uint16_t>, 3> axes =
        uneven ? std::array<std::vector<uint16_t>, 3>{unevenAxis(n, 1), unevenAxis(n, 2), unevenAxis(n, 3)}
               : std::array<std::vector<uint16_t>, 3>{uniformAxis(n), uniformAxis(n), uniformAxis(n)};
    w::Csc1Lattice t = lattice(n, 3, axes, [&](int i0, int i1, int i2) {
      const double x[3] = {double(axes[0][i0] >> 8), double(axes[1][i1] >> 8), double(axes[2][i2] >> 8)};
      std::array<uint16_t, 3> v{};
      for (int k = 0; k < 3; ++k) {
        v[k] = static_cast<uint16_t>(std::lround(coef[k][0] * x[0] + coef[k][1] * x[1] + coef[k][2] * x[2] + coef[k][3]));
      }
      return v;
    });
    Object obj = build(w::writeCsc1(t), 0);
    ASSERT_TRUE(obj);
    const auto tb = csc1Tables(obj.get());
    // Levels: every third one, and each axis value with its neighbours.
    std::vector<int> levels;
    for (int v = 0; v < 256; v += 3) levels.push_back(v);
    for (int a = 0; a < 3; ++a)
      for (int k = 0; k < n; ++k)
        for (int d = -1; d <= 1; ++d) levels.push_back(std::clamp<int>(tb.axis(a, k) + d, 0, 255));
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    auto exact = [&](const int x[3], int k) {
      int c[3];
      double f[3];
      for (int a = 0; a < 3; ++a) {
        c[a] = tb.index(a)[x[a]];
        f[a] = double(x[a] - int(tb.axis(a, c[a]))) / double(tb.axis(a, c[a] + 1) - tb.axis(a, c[a]));
      }
      int order[3] = {0, 1, 2};
      std::sort(order, order + 3, [&](int p, int q) { return f[p] > f[q]; });
      int idx[3] = {c[0], c[1], c[2]};
      auto node = [&] { return double(tb.node((size_t(idx[0]) * n + idx[1]) * n + idx[2], k)); };
      double v = node(), prev = v;
      for (int s = 0; s < 3; ++s) {
        ++idx[order[s]];
        const double next = node();
        v += f[order[s]] * (next - prev);
        prev = next;
      }
      return v;
    };
    // Allowance: one level for the flooring shift, plus what the truncated
    // fractions can lose: each fraction falls short of the true one by less
    // than one unit plus the truncation of the step's reciprocal (d/512 units
    // for a step of d levels), and a unit is worth |node difference| / 128.
    double allowance = 1.0;
    for (int a = 0; a < 3; ++a) {
      int maxStep = 0, maxDiff = 0;
      for (int k = 0; k + 1 < n; ++k) maxStep = std::max<int>(maxStep, tb.axis(a, k + 1) - tb.axis(a, k));
      for (int i = 0; i < n * n * n; ++i) {
        const int idx[3] = {i / (n * n), (i / n) % n, i % n};
        if (idx[a] + 1 >= n) continue;
        const int stride = a == 0 ? n * n : a == 1 ? n : 1;
        for (int k = 0; k < 3; ++k)
          maxDiff = std::max(maxDiff, std::abs(int(tb.node(i + stride, k)) - int(tb.node(i, k))));
      }
      allowance += maxDiff * (1.0 + maxStep / 512.0) / 128.0;
    }
    double worst = 0;
    Bytes in(3), out(3);
    for (int x0 : levels)
      for (int x1 : levels)
        for (int x2 : levels) {
          if (x0 == 255 && x1 == 255 && x2 == 255) continue;  // the white shortcut
          in = {uint8_t(x0), uint8_t(x1), uint8_t(x2)};
          ASSERT_EQ(hbc2_xform_csc1(obj.get(), in.data(), nullptr, 1, out.data()), 1);
          const int x[3] = {x0, x1, x2};
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(out[k] - exact(x, k)));
        }
    EXPECT_LE(worst, allowance) << (uneven ? "uneven" : "uniform");
    std::printf("affine lattice n=%d: largest distance from exact %.4f (allowed %.4f)\n", n, worst, allowance);
  }
}

namespace {

// A 3-point lattice whose last node is far from what interpolation towards
// it would give, so the white shortcut is visible.
Object shortcutTable(uint32_t flags) {
  const int n = 3;
  w::Csc1Lattice t = lattice(n, 3, {uniformAxis(n), uniformAxis(n), uniformAxis(n)}, [](int i0, int i1, int i2) {
    if (i0 == 2 && i1 == 2 && i2 == 2) return std::array<uint16_t, 3>{7, 200, 99};
    return std::array<uint16_t, 3>{uint16_t(i0 * 100), uint16_t(i1 * 100), uint16_t(i2 * 100)};
  });
  return build(w::writeCsc1(t), flags);
}

}  // namespace

TEST(Csc1Run, WhiteShortcut) {
  Object obj = shortcutTable(0);
  ASSERT_TRUE(obj);
  const Bytes out = run(obj.get(), rgb8({{255, 255, 255}, {255, 255, 254}}), 2, 6);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 200);
  EXPECT_EQ(out[2], 99);
  // One level short of white is interpolated towards the last node: far from 7.
  EXPECT_NE(out[3], 7);
  EXPECT_EQ(Bytes(out.begin() + 3, out.end()), reference(obj.get(), rgb8({{255, 255, 254}}), 1, 3));

  // 16-bit input: the top four values all count as maximum.
  Object wide = shortcutTable(HBC_IN16 | HBC_OUT16);
  ASSERT_TRUE(wide);
  const auto t = csc1Tables(wide.get());
  const uint32_t last = t.node(26, 0);
  for (const uint16_t top : {uint16_t(65532), uint16_t(65535)}) {
    const Bytes o = run(wide.get(), samples16({top, 65535, 65533}), 1, 6);
    EXPECT_EQ(sample16(o, 0), ((last << 2) | (last >> 12)) & 0xFFFF) << top;
  }
  const Bytes below = run(wide.get(), samples16({65531, 65535, 65535}), 1, 6);
  EXPECT_NE(sample16(below, 0), ((last << 2) | (last >> 12)) & 0xFFFF);
}

// Runs of white of every length from 0 to 13 at every offset within a
// group of four, between colours that differ from white in one byte only,
// with and without a mask and a call ending inside a run: the same bytes as
// the reference run, for the layouts and widths that write white groups
// whole and for those that do not.
TEST(Csc1Run, WhiteRunsMatchTheReference) {
  for (const uint32_t flags : {0u, HBC_PREC14, HBC_OUT16}) {
    for (const uint32_t type : {HBC_PIXEL_RGB, HBC_PIXEL_BGR, HBC_PIXEL_XRGB}) {
      Object obj = randomTable(9, flags, false, 40 + type);
      ASSERT_TRUE(obj);
      ASSERT_EQ(hbc2_set_csc1_format(obj.get(), type), 1);
      const size_t samples = zv::colour::kPixelLayouts[type].samples;
      Bytes in;
      const uint8_t nearWhite[][3] = {{255, 255, 254}, {254, 255, 255}, {255, 0, 255}, {10, 20, 30}};
      uint32_t count = 0;
      for (int lead = 0; lead < 4; ++lead) {
        for (int len = 0; len <= 13; ++len) {
          for (int k = 0; k < lead + 1; ++k, ++count) {
            const uint8_t* p = nearWhite[(lead + len + k) % 4];
            for (size_t c = 0; c < samples; ++c) in.push_back(c < 3 ? p[c] : 0x77);
          }
          for (int k = 0; k < len; ++k, ++count)
            for (size_t c = 0; c < samples; ++c) in.push_back(255);
        }
      }
      const size_t outBytes = size_t{count} * samples * ((flags & HBC_OUT16) ? 2 : 1);
      Bytes mask((count + 7) / 8);
      for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(0x21 << (i % 3));
      for (const uint8_t* m : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(mask.data())}) {
        for (const uint32_t n : {count, count - 3, 7u}) {
          EXPECT_EQ(run(obj.get(), in, n, outBytes, m), reference(obj.get(), in, n, outBytes, m))
              << flags << " " << type << " " << n << (m != nullptr ? " masked" : "");
        }
      }
    }
  }
}

TEST(Csc1Run, MasksAndRepeats) {
  Object obj = randomTable(5, 0, false, 3);
  ASSERT_TRUE(obj);
  // 20 pixels: a run of one colour with masked pixels inside it, crossing
  // mask bytes; the last pixel of the first mask byte is masked.
  Bytes in;
  for (int i = 0; i < 20; ++i) {
    const std::array<uint8_t, 3> p = i < 12 ? std::array<uint8_t, 3>{40, 90, 200} : std::array<uint8_t, 3>{uint8_t(i * 9), 3, 250};
    in.insert(in.end(), p.begin(), p.end());
  }
  const uint8_t mask[3] = {0b01000001, 0b10010000, 0b00000001};
  const Bytes out = run(obj.get(), in, 20, 60, mask);
  const Bytes plain = run(obj.get(), in, 20, 60);
  const Bytes ref = reference(obj.get(), in, 20, 60, mask);
  EXPECT_EQ(out, ref);
  for (int i = 0; i < 20; ++i) {
    const bool masked = i == 1 || i == 7 || i == 8 || i == 11;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(out[3 * i + k], masked ? 0 : plain[3 * i + k]) << i;
    }
  }
  // Every unmasked pixel of the run repeats the first one's result.
  for (int i = 1; i < 12; ++i) {
    if (i == 1 || i == 7 || i == 8 || i == 11) continue;
    EXPECT_EQ(Bytes(out.begin() + 3 * i, out.begin() + 3 * i + 3), Bytes(out.begin(), out.begin() + 3)) << i;
  }

  // Count 0 writes nothing; a full mask writes zeros over the whole run.
  EXPECT_EQ(run(obj.get(), in, 0, 60), Bytes(60, 0xAB));
  const uint8_t all[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(run(obj.get(), in, 20, 60, all), Bytes(60, 0));
}

TEST(Csc1Run, EachCallStartsAfresh) {
  // The repeat shortcut never reaches back into an earlier call: a pixel
  // converted after another call gives what it gave on a cold run.
  Object obj = randomTable(5, 0, false, 4);
  ASSERT_TRUE(obj);
  const Bytes px = rgb8({{10, 20, 30}});
  const Bytes first = run(obj.get(), px, 1, 3);
  run(obj.get(), rgb8({{200, 100, 0}}), 1, 3);
  EXPECT_EQ(run(obj.get(), px, 1, 3), first);
}

TEST(Csc1Run, PixelTypes) {
  Object obj = randomTable(7, 0, true, 8);
  ASSERT_TRUE(obj);
  std::mt19937 rng(1);
  std::vector<std::array<uint8_t, 3>> pixels(64);
  for (auto& p : pixels) p = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  pixels[5] = {255, 255, 255};
  Bytes rgb;
  for (const auto& p : pixels) rgb.insert(rgb.end(), p.begin(), p.end());
  const Bytes want = run(obj.get(), rgb, 64, 64 * 3);
  const uint8_t mask[8] = {0x10};
  const Bytes wantMasked = run(obj.get(), rgb, 64, 64 * 3, mask);
  for (uint32_t type = 0; type < 4; ++type) {
    const auto& L = zv::colour::kPixelLayouts[type];
    ASSERT_EQ(hbc2_set_csc1_format(obj.get(), type), 1);
    Bytes in(64 * L.samples, 0x77);
    for (int i = 0; i < 64; ++i) {
      in[i * L.samples + L.r] = pixels[i][0];
      in[i * L.samples + L.g] = pixels[i][1];
      in[i * L.samples + L.b] = pixels[i][2];
    }
    for (const bool masked : {false, true}) {
      const Bytes out = run(obj.get(), in, 64, 64 * L.samples, masked ? mask : nullptr, 0xAB);
      const Bytes& expect = masked ? wantMasked : want;
      for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(out[i * L.samples + L.r], expect[3 * i]) << type << " " << i;
        EXPECT_EQ(out[i * L.samples + L.g], expect[3 * i + 1]) << type << " " << i;
        EXPECT_EQ(out[i * L.samples + L.b], expect[3 * i + 2]) << type << " " << i;
        if (L.samples == 4) {
          const int x = 6 - L.r - L.g - L.b;  // the sample that is not R, G or B
          EXPECT_EQ(out[i * L.samples + x], 0xAB) << "x sample left untouched";
        }
      }
    }
  }
  // A type above 3 is refused and the object keeps its type.
  EXPECT_EQ(hbc2_set_csc1_format(obj.get(), 4), 0);
  EXPECT_EQ(hbc2_set_csc1_format(obj.get(), 0xFFFFFFFFu), 0);
  EXPECT_EQ(obj->pixelType, 3u);
}

TEST(Csc1Run, TypedTables) {
  struct Case {
    const char* type;
    uint32_t flags;
    std::vector<uint16_t> in;   // RGB samples (8- or 16-bit by flags)
    std::vector<uint16_t> out;  // output samples
  };
  const Case cases[] = {
      // Luminance at 8-bit precision: (307 R + 615 G + 102 B) >> 10.
      {"gray", 0, {255, 255, 255, 0, 0, 0, 100, 50, 200}, {255, 0, 79}},
      {"gray", HBC_INVERT, {255, 255, 255, 0, 0, 0, 100, 50, 200}, {0, 255, 176}},
      // 14-bit: ((R + 2G) 19661 + 6553 B) >> 16 on widened levels.
      {"gray", HBC_PREC14, {255, 255, 255, 0, 0, 0, 100, 50, 200}, {255, 0, 80}},
      {"gray", HBC_OUT16, {255, 255, 255, 0, 0, 0}, {65535, 0}},
      {"gray", HBC_IN16 | HBC_OUT16 | HBC_INVERT, {65535, 65535, 65535, 0, 0, 0}, {0, 65535}},
      {"thrh", 0, {1, 2, 3, 254, 255, 0}, {1, 2, 3, 254, 255, 0}},
      {"thrh", HBC_IN16, {0x1234, 0xFFFF, 0x00FF}, {0x12, 0xFF, 0x00}},
      // 8-bit to 14-bit repeats the top bits, 14-bit to 16-bit repeats them again.
      {"thrh", HBC_OUT16, {0x80, 0xFF, 0x01}, {0x8082, 0xFFFF, 0x0100}},
      {"blck", 0, {255, 255, 255, 255, 255, 254, 0, 0, 0}, {255, 0, 0}},
      {"blck", HBC_INVERT, {255, 255, 255, 255, 255, 254, 0, 0, 0}, {0, 255, 255}},
      {"blck", HBC_IN16, {65532, 65535, 65534, 65531, 65535, 65535}, {255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " flags " << c.flags);
    Object obj = build(w::writeCsc1Typed(c.type), c.flags);
    ASSERT_TRUE(obj);
    const bool in16 = c.flags & HBC_IN16, out16 = c.flags & HBC_OUT16;
    Bytes in;
    if (in16) {
      in = samples16(c.in);
    } else {
      for (uint16_t v : c.in) in.push_back(static_cast<uint8_t>(v));
    }
    const uint32_t count = static_cast<uint32_t>(c.in.size() / 3);
    const Bytes out = run(obj.get(), in, count, c.out.size() * (out16 ? 2 : 1));
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(out16 ? sample16(out, i) : out[i], c.out[i]) << i;
  }
}

TEST(Csc1Run, TypedTablesMaskAndWriteOneSampleForAnyPixelType) {
  for (const char* type : {"gray", "blck"}) {
    Object obj = build(w::writeCsc1Typed(type), 0);
    ASSERT_TRUE(obj);
    ASSERT_EQ(hbc2_set_csc1_format(obj.get(), HBC_PIXEL_XRGB), 1);
    const Bytes in = {9, 255, 255, 255, 9, 255, 255, 255, 9, 0, 0, 0};
    const uint8_t mask[1] = {0x40};
    const Bytes out = run(obj.get(), in, 3, 6, mask);
    EXPECT_EQ(out, (Bytes{255, 0, 0, 0xAB, 0xAB, 0xAB})) << type;
  }
  Object thrh = build(w::writeCsc1Typed("thrh"), 0);
  ASSERT_TRUE(thrh);
  ASSERT_EQ(hbc2_set_csc1_format(thrh.get(), HBC_PIXEL_BGRX), 1);
  const Bytes in = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t mask[1] = {0x40};
  EXPECT_EQ(run(thrh.get(), in, 2, 8, mask), (Bytes{1, 2, 3, 0xAB, 0, 0, 0, 0xAB}));
}

namespace {

// The run over 8-bit buffers against what it stands for: each sample
// widened (x 257), the object's own run, each output sample narrowed
// (>> 8), over the whole 8-bit cube, for lattices (spanning the input and
// not) and the typed tables, at every width the object may be built for.
struct EightBitCase {
  const char* name;  // the case's test name
  bool typed;
  const char* type;  // typed table
  bool uneven;       // lattice whose axes do not span the input
  uint32_t flags;
};

class Csc1EightBit : public ::testing::TestWithParam<EightBitCase> {};

TEST_P(Csc1EightBit, EqualsWideningRunningAndNarrowing) {
  const EightBitCase c = GetParam();
  Object obj = c.typed ? build(w::writeCsc1Typed(c.type), c.flags) : randomTable(9, c.flags, c.uneven, 77);
  ASSERT_TRUE(obj);
  const uint32_t flags = hbc2_get_csc1_flags(obj.get());
  const bool in16 = (flags & HBC_IN16) != 0, out16 = (flags & HBC_OUT16) != 0;
  const size_t channels = obj->channels;
  size_t mismatches = 0;
  forEachCubeRow(HBC_PIXEL_RGB, [&](const Bytes& row) {
    if (mismatches > 3) return;
    const uint32_t count = 4096;
    Bytes wide(row.size() * 2);
    for (size_t i = 0; i < row.size(); ++i) {
      const auto v = static_cast<uint16_t>(row[i] * 257);
      std::memcpy(wide.data() + 2 * i, &v, 2);
    }
    const Bytes raw = run(obj.get(), in16 ? wide : row, count, count * channels * (out16 ? 2 : 1));
    Bytes want(count * channels);
    for (size_t i = 0; i < want.size(); ++i)
      want[i] = out16 ? static_cast<uint8_t>(sample16(raw, i) >> 8) : raw[i];
    Bytes got(count * channels, 0xAB);
    EXPECT_EQ(hbc2_xform_csc1_8bit(obj.get(), row.data(), nullptr, count, got.data()), 1);
    if (got != want) ++mismatches;
    EXPECT_EQ(got, want) << c.name << ", row from " << int{row[0]} << "," << int{row[1]};
  });
}

INSTANTIATE_TEST_SUITE_P(
    WidthsAndKinds, Csc1EightBit,
    ::testing::Values(EightBitCase{"Lattice8Bit", false, "", false, 0},
                      EightBitCase{"LatticePrec14", false, "", false, HBC_PREC14},
                      EightBitCase{"LatticeIn16", false, "", false, HBC_IN16},
                      EightBitCase{"LatticeOut16", false, "", false, HBC_OUT16},
                      EightBitCase{"LatticeIn16Out16", false, "", false, HBC_IN16 | HBC_OUT16},
                      EightBitCase{"UnevenLatticeOut16", false, "", true, HBC_OUT16},
                      EightBitCase{"UnevenLatticeIn16", false, "", true, HBC_IN16},
                      EightBitCase{"GrayIn16Out16", true, "gray", false, HBC_IN16 | HBC_OUT16},
                      EightBitCase{"GrayInvertedOut16", true, "gray", false, HBC_OUT16 | HBC_INVERT},
                      EightBitCase{"ThrhIn16", true, "thrh", false, HBC_IN16},
                      EightBitCase{"BlckOut16", true, "blck", false, HBC_OUT16}),
    [](const ::testing::TestParamInfo<EightBitCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
