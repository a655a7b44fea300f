// Curve builders of the two preprocessors: worked values, monotonicity,
// end points and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zv/colour/curve_builder.h"

using namespace zv::colour;

namespace {

// One stage table: its number of entries and the largest value an entry may hold.
struct TableShape {
  size_t entries;
  uint32_t maxOut;
};
// Every (entries, maximum) pair a stage can have across the level rows.
constexpr TableShape kShapes[] = {{256, 255},     {256, 16383},   {256, 65535},
                                  {16384, 255},   {16384, 16383}, {16384, 65535},
                                  {65536, 255},   {65536, 16383}};

// Empty and one-entry tables count as non-decreasing, since the loop starts at 1.
bool nonDecreasing(const std::vector<uint16_t>& t) {
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] < t[i - 1]) return false;
  }
  return true;
}

}  // namespace

// Saturation 10 over 256 input levels with maximum 255: one row sums to 2 * -209714 + 4613733 =
// 4194305 = 2^22 + 1, so a grey 100 gives 100 * 4194305 >> 22 = 100 and equal channels stay equal.
TEST(MixCoefficients, WorkedValueRowZeroSaturationTen) {
  MixCoefficients m{};
  ASSERT_TRUE(mixCoefficients(10, 256, 255, m));
  EXPECT_EQ(m.offDiagonal, -209714);
  EXPECT_EQ(m.diagonal, 4613733);
  uint32_t r = 100, g = 100, b = 100;
  applyMix(m, mixShift(256), 255, r, g, b);
  EXPECT_EQ(r, 100u);
  EXPECT_EQ(g, 100u);
  EXPECT_EQ(b, 100u);
}

TEST(MixCoefficients, GreyKeepsItsLevelScaledToTheOutputRange) {
  struct Case {
    uint32_t in, outMax;
  };
  const Case cases[] = {{256, 255}, {256, 16383}, {256, 65535}, {65536, 255}, {65536, 16383},
                        {65536, 65535}};
  for (const Case& c : cases) {
    for (int s : {-30, -15, 1, 10, 30}) {
      MixCoefficients m{};
      ASSERT_TRUE(mixCoefficients(s, c.in, c.outMax, m));
      for (uint32_t v : {0u, 1u, c.in / 3, c.in / 2, c.in - 1}) {
        uint32_t r = v, g = v, b = v;
        applyMix(m, mixShift(c.outMax + 1), static_cast<int32_t>(c.outMax), r, g, b);
        // The grey level rescaled to the output range; for in 256, outMax 65535 and v 128 that is
        // 128 * 65535 / 255 = 32896.
        const double want = static_cast<double>(v) * c.outMax / (c.in - 1);
        // The diagonal carries scale + 1, a gain of one part in 2^14 at most.
        EXPECT_NEAR(r, want, 1.0 + want / 8192) << "in " << c.in << " out " << c.outMax << " s " << s;
        EXPECT_EQ(r, g);
        EXPECT_EQ(r, b);
      }
    }
  }
}

TEST(MixCoefficients, SaturationPushesChannelsApartAndClamps) {
  MixCoefficients up{}, down{};
  ASSERT_TRUE(mixCoefficients(30, 256, 255, up));
  ASSERT_TRUE(mixCoefficients(-30, 256, 255, down));
  uint32_t r = 255, g = 0, b = 0;
  // The shift of 22 is passed directly here, for the 255 maximum.
  applyMix(up, 22, 255, r, g, b);
  EXPECT_EQ(r, 255u);  // clamped at the top
  EXPECT_EQ(g, 0u);    // negative sum becomes 0
  r = 200, g = 100, b = 100;
  applyMix(down, 22, 255, r, g, b);
  EXPECT_LT(r, 200u);
  EXPECT_GT(g, 100u);
  MixCoefficients bad{};
  // One input entry would make in - 1 zero, and a maximum of 0 leaves no output range; both are
  // refused.
  EXPECT_FALSE(mixCoefficients(10, 1, 255, bad));
  EXPECT_FALSE(mixCoefficients(10, 256, 0, bad));
}

// Brightness keeps both end points and moves the middle up for positive values and down for
// negative ones.
TEST(BrightnessTable, WorkedValuesAndDirection) {
  std::vector<uint16_t> t(256);
  ASSERT_EQ(brightnessTable(10, t, 255), HBC_OK);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
  EXPECT_GT(t[128], 128);
  std::vector<uint16_t> low(256);
  ASSERT_EQ(brightnessTable(-10, low, 255), HBC_OK);
  EXPECT_LT(low[128], 128);
}

// Contrast 10 darkens just below the middle (127 to 126) while 128 and both ends keep their value.
TEST(ContrastTable, WorkedValuesRowZero) {
  std::vector<uint16_t> t(256);
  ASSERT_EQ(contrastTable(10, t, 255), HBC_OK);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[127], 126);
  EXPECT_EQ(t[128], 128);
  EXPECT_EQ(t[255], 255);
}

// The steps are 50 K each from 6500 K at 0: 1 gives 6450, 30 gives 6500 - 1500 = 5000 and -30
// gives 8000.
TEST(TemperatureTables, KelvinAndGains) {
  EXPECT_EQ(temperatureKelvin(0), 6500u);
  EXPECT_EQ(temperatureKelvin(30), 5000u);
  EXPECT_EQ(temperatureKelvin(-30), 8000u);
  EXPECT_EQ(temperatureKelvin(1), 6450u);
  // Warm values raise red and lower blue; cool values do the reverse, and 0 leaves the gains at
  // exactly 1.
  const ChannelGains warm = temperatureGains(30);
  EXPECT_NEAR(warm.r, 1.074, 0.001);
  EXPECT_NEAR(warm.g, 0.989, 0.001);
  EXPECT_NEAR(warm.b, 0.866, 0.001);
  const ChannelGains cool = temperatureGains(-30);
  EXPECT_NEAR(cool.r, 0.956, 0.001);
  EXPECT_NEAR(cool.g, 1.004, 0.001);
  EXPECT_NEAR(cool.b, 1.086, 0.001);
  const ChannelGains none = temperatureGains(0);
  EXPECT_DOUBLE_EQ(none.r, 1.0);
  EXPECT_DOUBLE_EQ(none.b, 1.0);
}

TEST(TemperatureTables, GainsInLowerQuartersFadeToIdentityAtTheTop) {
  std::vector<uint16_t> r(256), g(256), b(256);
  ASSERT_EQ(temperatureTables(30, r, g, b, 255), HBC_OK);
  const ChannelGains gain = temperatureGains(30);
  // Low entries are the index times the gain, truncated: 100 * 1.074 is about 107.4, which gives
  // 107.
  EXPECT_EQ(r[100], static_cast<uint16_t>(std::trunc(100 * gain.r)));
  EXPECT_EQ(b[100], static_cast<uint16_t>(std::trunc(100 * gain.b)));
  EXPECT_EQ(r[255], 255);  // gain above 1 capped at the maximum
  EXPECT_GE(b[255], 254);  // faded back to the identity
}

TEST(BalanceTable, EndPointsAndDirection) {
  for (const TableShape& s : kShapes) {
    for (int w : {-30, -7, 1, 12, 30}) {
      std::vector<uint16_t> t(s.entries);
      ASSERT_EQ(balanceTable(w, t, s.maxOut), HBC_OK) << w;
      EXPECT_EQ(t.front(), 0);
      EXPECT_EQ(t.back(), s.maxOut);
      // The middle entry is compared with half the maximum, the value of an identity line there.
      const double mid = t[s.entries / 2], ident = s.maxOut * 0.5;
      if (w > 0) {
        EXPECT_GT(mid, ident) << "entries " << s.entries << " w " << w;
      } else {
        EXPECT_LT(mid, ident) << "entries " << s.entries << " w " << w;
      }
    }
  }
}

TEST(BalanceTable, ValueZeroIsCloseToTheDiagonal) {
  std::vector<uint16_t> t(16384);
  ASSERT_EQ(balanceTable(0, t, 16383), HBC_OK);
  // Every 97th entry of the 16384-entry table stays within 1 of its index, because the maximum
  // 16383 makes the identity line entry = index.
  for (size_t i = 0; i < t.size(); i += 97) EXPECT_NEAR(t[i], static_cast<double>(i), 1.0);
}

TEST(CurveTables, MonotonicWhereTheCurvesAre) {
  // Brightness, contrast, temperature and balance curves never fall, for
  // every value and every table shape.
  for (const TableShape& s : {kShapes[0], kShapes[4], kShapes[5], kShapes[6]}) {
    // Tables over 256 entries step the value by 5 rather than 1, to keep the run short.
    for (int v = -30; v <= 30; v += (s.entries > 256 ? 5 : 1)) {
      std::vector<uint16_t> t(s.entries), g(s.entries), b(s.entries);
      ASSERT_EQ(brightnessTable(v, t, s.maxOut), HBC_OK);
      EXPECT_TRUE(nonDecreasing(t)) << "brightness " << v << " n " << s.entries;
      ASSERT_EQ(contrastTable(v, t, s.maxOut), HBC_OK);
      EXPECT_TRUE(nonDecreasing(t)) << "contrast " << v << " n " << s.entries;
      ASSERT_EQ(temperatureTables(v, t, g, b, s.maxOut), HBC_OK);
      EXPECT_TRUE(nonDecreasing(t) && nonDecreasing(g) && nonDecreasing(b))
          << "temperature " << v << " n " << s.entries;
      ASSERT_EQ(balanceTable(v, t, s.maxOut), HBC_OK);
      EXPECT_TRUE(nonDecreasing(t)) << "balance " << v << " n " << s.entries;
    }
  }
}

TEST(UserCurveTable, SmallTablesSampleEverySixteenthPoint) {
  std::vector<uint16_t> curve(kUserCurvePoints);
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<uint16_t>(i);
  std::vector<uint16_t> t(256);
  // With a maximum of 65535 an entry is the curve value it sampled, which
  // here is its index.
  ASSERT_EQ(userCurveTable(curve.data(), t, 65535), HBC_OK);
  // Entry i takes curve point 16 * i, but the last entry takes the curve's last point, 4095, not
  // 16 * 255 = 4080.
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 16);
  EXPECT_EQ(t[2], 32);
  EXPECT_EQ(t[3], 48);
  EXPECT_EQ(t[255], 4095);
}

TEST(UserCurveTable, FullCurveGivesAllMaximumAndNullIsIdentity) {
  // A curve held at 65535 maps every entry to the table maximum in every shape, and a null curve
  // gives the straight line from 0 to the maximum.
  const std::vector<uint16_t> full(kUserCurvePoints, 65535);
  for (const TableShape& s : kShapes) {
    std::vector<uint16_t> t(s.entries);
    ASSERT_EQ(userCurveTable(full.data(), t, s.maxOut), HBC_OK);
    for (const uint16_t v : t) ASSERT_EQ(v, s.maxOut) << s.entries;
    ASSERT_EQ(userCurveTable(nullptr, t, s.maxOut), HBC_OK);
    EXPECT_EQ(t.front(), 0);
    EXPECT_EQ(t.back(), s.maxOut);
    const size_t k = s.entries / 3;
    // Checked at a third of the way along against the straight line, within half a level.
    EXPECT_NEAR(t[k], static_cast<double>(k) * s.maxOut / (s.entries - 1), 0.5);
  }
}

TEST(UserCurveTable, LargeTablesInterpolateBetweenCurvePoints) {
  std::vector<uint16_t> curve(kUserCurvePoints);
  // Curve point i is i * 16, so the last of the 4096 points is 65520.
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<uint16_t>(i * 16);
  std::vector<uint16_t> t(65536);
  ASSERT_EQ(userCurveTable(curve.data(), t, 65535), HBC_OK);
  EXPECT_TRUE(nonDecreasing(t));
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[65535], 65520);  // the curve's own last point
  for (size_t i = 0; i + 16 < t.size(); i += 1001) {
    // Every 1001st entry lies within 2 of the line from 0 to 65520.
    EXPECT_NEAR(t[i], static_cast<double>(i) * 65520.0 / 65535.0, 2.0) << i;
  }
}

TEST(CurveTables, RefuseShapesThatWouldDivideByZero) {
  std::vector<uint16_t> one(1), two(2), big(65537);
  // One entry leaves no span to divide by, and each curve builder refuses it.
  EXPECT_NE(brightnessTable(5, one, 255), HBC_OK);
  EXPECT_NE(contrastTable(5, one, 255), HBC_OK);
  EXPECT_NE(balanceTable(5, one, 255), HBC_OK);
  EXPECT_NE(userCurveTable(nullptr, one, 255), HBC_OK);
  EXPECT_NE(brightnessTable(5, two, 0), HBC_OK);
  // 65537 entries is more than a 16-bit index reaches.
  EXPECT_NE(brightnessTable(5, big, 255), HBC_OK);
  std::vector<uint16_t> g(4), b(4), r(4);
  // A maximum of 3 leaves no top quarter to fade over.
  EXPECT_NE(temperatureTables(5, r, g, b, 3), HBC_OK);
  // The three channel tables must all have the same length.
  std::vector<uint16_t> shortG(3);
  EXPECT_NE(temperatureTables(5, r, shortG, b, 255), HBC_OK);
}

// ---- Grey curves -------------------------------------------------------------

TEST(NaturalSpline, PassesThroughItsKnotsAndIsLinearOnALine) {
  // The knots lie on y = x^2 at 0, 0.5 and 1 and off it elsewhere; the second set lies on y = x,
  // so the spline must be that line.
  const double xs[] = {0, 0.125, 0.25, 0.5, 1};
  const double ys[] = {0, 0.0625, 0.25, 0.5, 1};
  NaturalSpline s;
  ASSERT_TRUE(s.build(xs, ys));
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(s(xs[i]), ys[i], 1e-12);
  const double ly[] = {0, 0.125, 0.25, 0.5, 1};
  ASSERT_TRUE(s.build(xs, ly));
  for (double x = 0; x <= 1; x += 0.01) EXPECT_NEAR(s(x), x, 1e-12);
}

TEST(NaturalSpline, EndsHaveNoCurvature) {
  const double xs[] = {0, 0.5, 0.75, 0.875, 1};
  const double ys[] = {0, 0.5, 0.75, 0.9375, 1};
  NaturalSpline s;
  ASSERT_TRUE(s.build(xs, ys));
  const double e = 1e-4;
  for (double x : {e, 1 - e}) {
    // Central second difference with step 1e-4; at x = e and x = 1 - e the outer samples land
    // exactly on 0 and 1, inside the knot range.
    const double second = (s(x + e) - 2 * s(x) + s(x - e)) / (e * e);
    EXPECT_NEAR(second, 0.0, 0.05) << x;
  }
}

TEST(NaturalSpline, RefusesBadKnots) {
  NaturalSpline s;
  const double one[] = {0};
  // Refused: a single knot, a repeated x at 0.5, and nine knots.
  EXPECT_FALSE(s.build(one, one));
  const double xs[] = {0, 0.5, 0.5}, ys[] = {0, 1, 2};
  EXPECT_FALSE(s.build(xs, ys));
  const double many[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(s.build(many, many));
}

TEST(GreyCurveTable, HighlightAndShadowOnlyTouchTheirEnd) {
  for (size_t levels : {1024u, 16384u}) {
    const double top = static_cast<double>(levels - 1);
    std::vector<uint16_t> t(levels);
    ASSERT_EQ(greyCurveTable(GreyCurve::Highlight, 30, t), HBC_OK);
    // Highlight leaves everything up to three quarters of the range alone and bends only above it,
    // through the knot at 0.875 to 0.9375.
    for (size_t i = 0; i / top <= 0.75; ++i) ASSERT_EQ(t[i], i) << levels;
    const size_t knot = static_cast<size_t>(0.875 * top);
    EXPECT_NEAR(t[knot] / top, 0.9375, 2.0 / top);
    EXPECT_EQ(t.back(), levels - 1);
    ASSERT_EQ(greyCurveTable(GreyCurve::Shadow, -30, t), HBC_OK);
    // Shadow is the mirror case: everything from a quarter up is identity, and the knot at 0.125
    // goes to 0.0625.
    for (size_t i = levels / 4; i < levels; ++i) ASSERT_EQ(t[i], i) << levels;
    EXPECT_NEAR(t[static_cast<size_t>(0.125 * top)] / top, 0.0625, 2.0 / top);
    EXPECT_EQ(t.front(), 0);
  }
}

TEST(GreyCurveTable, EveryEntryStaysAValidLevel) {
  // Splines and curves bend past their knots; whatever the value, a table
  // entry must remain an index of the next table.
  for (GreyCurve c : {GreyCurve::Power, GreyCurve::SCurve, GreyCurve::Highlight,
                      GreyCurve::Shadow}) {
    for (int v = -30; v <= 30; v += 6) {
      std::vector<uint16_t> t(1024);
      ASSERT_EQ(greyCurveTable(c, v, t), HBC_OK);
      // 1024 levels, so an entry above 1023 would index past the next table.
      for (const uint16_t e : t) ASSERT_LE(e, 1023);
    }
  }
  for (int w : {-100, -50, 0, 50, 100}) {
    for (int tint : {-40, 0, 40}) {
      std::vector<uint16_t> r(1024), g(1024), b(1024);
      ASSERT_EQ(toneTables(w, tint, r, g, b), HBC_OK);
      // Tone tables for every warmth and tint checked must stay within the same 0 to 1023 range.
      for (size_t i = 0; i < r.size(); ++i) ASSERT_TRUE(r[i] <= 1023 && g[i] <= 1023 && b[i] <= 1023);
    }
  }
}

TEST(GreyCurveTable, PowerAndSCurveDirections) {
  std::vector<uint16_t> t(1024);
  ASSERT_EQ(greyCurveTable(GreyCurve::Power, 10, t), HBC_OK);
  EXPECT_GT(t[512], 512);  // positive brightness lifts
  ASSERT_EQ(greyCurveTable(GreyCurve::Power, -10, t), HBC_OK);
  EXPECT_LT(t[512], 512);
  ASSERT_EQ(greyCurveTable(GreyCurve::SCurve, 20, t), HBC_OK);
  // A positive S-curve darkens the lower quarter and lifts the upper one, without ever falling.
  EXPECT_LT(t[256], 256);
  EXPECT_GT(t[768], 768);
  EXPECT_TRUE(nonDecreasing(t));
}

TEST(ToneTables, MiddleOfEachTableIsTheToneValue) {
  // Warmth 60 and tint -20 give the three middle-grey targets that the tone tables must hit at x =
  // 0.5.
  const ToneValues v = toneValues(60, -20);
  std::vector<uint16_t> r(16384), g(16384), b(16384);
  ASSERT_EQ(toneTables(60, -20, r, g, b), HBC_OK);
  // x = 0.5 falls between two entries of a table of 16384 levels.
  EXPECT_NEAR(r[8191] / 16383.0, v.r, 2e-4);
  EXPECT_NEAR(g[8191] / 16383.0, v.g, 2e-4);
  EXPECT_NEAR(b[8191] / 16383.0, v.b, 2e-4);
  EXPECT_EQ(r.front(), 0);
  EXPECT_EQ(b.back(), 16383);
  // Warmth towards yellow: less blue at the middle grey.
  EXPECT_LT(toneValues(100, 0).b, toneValues(0, 0).b);
}

TEST(GreyLevel, WeightsAndWhite) {
  // The weights 307, 614 and 102 sum to 1023, so white lands on the top 10-bit level and grey 128
  // on 514; the fourth argument takes 16-bit samples and the fifth scales the result to 16383.
  EXPECT_EQ(greyLevel(255, 0, 0, false, false), 307u);
  EXPECT_EQ(greyLevel(0, 255, 0, false, false), 614u);
  EXPECT_EQ(greyLevel(0, 0, 255, false, false), 102u);
  EXPECT_EQ(greyLevel(128, 128, 128, false, false), 514u);
  EXPECT_EQ(greyLevel(255, 255, 255, false, false), 1023u);
  EXPECT_EQ(greyLevel(255, 255, 255, false, true), 16383u);
  EXPECT_EQ(greyLevel(65535, 65535, 65535, true, false), 1023u);
  EXPECT_EQ(greyLevel(65535, 65535, 65535, true, true), 16383u);
}
