// The curve builders' steps that the library offers on their own, each
// against values worked out by hand from the formulas (the doubles to the
// last few digits, with room for a maths library that rounds pow or exp
// one unit differently).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "preproc_test_util.h"
#include "zv/colour/curve_builder.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_inspect.h"

using namespace zv::colour;
using zv::colour::test::ObjectBlock;

namespace {

// Tolerance for the doubles compared below; the tone steps use 1e-9 instead.
constexpr double kClose = 1e-12;

// Pairs the byte count from the size query with the block the object was created in, so a test can
// keep both alive together.
struct Built {
  uint32_t size;
  ObjectBlock block;
};

// Calls the creator twice: first with a null destination to learn the bytes needed, then into an
// ObjectBlock of that size, which is 8-byte aligned and prefilled with 0xCD. A zero return from
// the second call is recorded as a failure but the block is still returned.
Built buildPreproc3(const HbcColorBalance* balance, const HbcUserCurves* curves, int saturation,
                    int contrast, int brightness, int temperature, uint32_t flags) {
  const uint32_t size =
      hbc_create_preproc3(balance, curves, saturation, contrast, brightness, temperature, flags, nullptr);
  Built b{size, ObjectBlock(size)};
  EXPECT_NE(hbc_create_preproc3(balance, curves, saturation, contrast, brightness, temperature, flags,
                                b.block.get()),
            0u);
  return b;
}

// Copies a table view into a vector so that EXPECT_EQ can compare two tables whole and print them
// on mismatch.
std::vector<uint16_t> copyOf(std::span<const uint16_t> t) { return {t.begin(), t.end()}; }

}  // namespace

// Sizes round up to the next multiple of step, e.g. 241 by 8 gives 248. Exact multiples and 0 stay
// put, a step of 0 leaves the size unchanged, and a step that is not a power of two still works (7
// by 3 gives 9).
TEST(Routines, RoundUpTo) {
  struct Case {
    uint64_t size, step, want;
  };
  for (const Case c : {Case{241, 8, 248}, Case{240, 8, 240}, Case{0, 8, 0}, Case{1, 32, 32}, Case{310, 32, 320},
                       Case{5, 0, 5}, Case{7, 3, 9}}) {
    EXPECT_EQ(roundUpTo(c.size, c.step), c.want) << c.size << " " << c.step;
  }
}

// The first table is 512 bytes unless HBC_IN16 makes it 131072. The internal tables are 512 bytes
// with no flags and 32768 once any one of PREC14, FOLD, OUT16 or IN16 is set.
TEST(Routines, Preproc3TableBytesByFlags) {
  struct Case {
    uint32_t flags, first, internal;
  };
  for (const Case c : {Case{0, 512, 512}, Case{HBC_PREC14, 512, 32768}, Case{HBC_FOLD, 512, 32768},
                       Case{HBC_OUT16, 512, 32768}, Case{HBC_IN16, 131072, 32768},
                       Case{HBC_IN16 | HBC_OUT16, 131072, 32768}}) {
    uint32_t first = 0, internal = 0;
    hbc_preproc3_table_bytes(c.flags, &first, &internal);
    EXPECT_EQ(first, c.first) << c.flags;
    EXPECT_EQ(internal, c.internal) << c.flags;
  }
  // A null pointer for the first size is accepted, and the internal size is still written.
  uint32_t only = 0;
  hbc_preproc3_table_bytes(HBC_IN16, nullptr, &only);
  EXPECT_EQ(only, 32768u);
}

TEST(Routines, Preproc3StageAreasAddUpToTheSizeQuery) {
  // Saturation alone in row 0: the head and the two coefficients with their
  // alignment room, 216 + 15.
  uint32_t size = 216;
  uint8_t first = 0, last = 0;
  ASSERT_EQ(hbc_preproc3_add_stage(1, 0, &size, &first, &last), 0);
  EXPECT_EQ(size, 231u);
  // The size query with saturation 10 and nothing else reaches the same 231 bytes.
  EXPECT_EQ(hbc_create_preproc3(nullptr, nullptr, 10, 0, 0, 0, 0, nullptr), 231u);
  // Brightness, then temperature at 14-bit precision: the first stage's
  // table has 256 entries, the later stage three of 16384.
  size = 216, first = 0, last = 0;
  // As the first stage, code 2 adds one 512-byte table plus 7 bytes of alignment room, giving 735.
  ASSERT_EQ(hbc_preproc3_add_stage(2, HBC_PREC14, &size, &first, &last), 0);
  EXPECT_EQ(size, 216u + 512 + 7);
  // Code 4 adds three 32768-byte tables and 7 bytes of room: 735 + 98304 + 7 = 99046. The first
  // stage stays 2 and the last moves to 4.
  ASSERT_EQ(hbc_preproc3_add_stage(4, HBC_PREC14, &size, &first, &last), 0);
  EXPECT_EQ(size, 216u + 519 + 3 * 32768 + 7);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  // Brightness 5 with temperature 5 at 14-bit precision asks for the same 99046 bytes.
  EXPECT_EQ(hbc_create_preproc3(nullptr, nullptr, 0, 0, 5, 5, HBC_PREC14, nullptr), size);
  // Refusals leave everything as it was.
  const uint32_t before = size;
  // Codes 0 and 8 and a null size pointer are each refused with -1.
  EXPECT_EQ(hbc_preproc3_add_stage(0, 0, &size, &first, &last), -1);
  EXPECT_EQ(hbc_preproc3_add_stage(8, 0, &size, &first, &last), -1);
  EXPECT_EQ(hbc_preproc3_add_stage(2, 0, nullptr, &first, &last), -1);
  EXPECT_EQ(size, before);
  // A size this close to the 32-bit limit would overflow with three 32768-byte tables, so the call
  // is refused. Neither the size nor the last stage (still 4) is touched.
  size = UINT32_MAX - 10;
  EXPECT_EQ(hbc_preproc3_add_stage(4, HBC_IN16, &size, &first, &last), -1);
  EXPECT_EQ(size, UINT32_MAX - 10);
  EXPECT_EQ(last, 4);
}

// Each parameter sets its own bit: saturation 1, brightness 2, contrast 4, temperature 8, balance
// 16, master curve 32, and 64 for a channel curve (red alone, or blue in the last case). All of
// them together give 127.
TEST(Routines, Preproc3StageFlags) {
  // The curve is all zeros, yet a master pointer still sets 32, so the pointer decides the bit and
  // not what the curve holds. Zero values, an all-zero balance and empty curves set nothing, and
  // saturation 256 sets nothing either.
  const uint16_t curve[4096] = {};
  const HbcColorBalance zero{0, 0, 0}, green{0, 1, 0};
  const HbcUserCurves none{}, master{curve, nullptr, nullptr, nullptr}, red{nullptr, curve, nullptr, nullptr},
      masterBlue{curve, nullptr, nullptr, curve};
  struct Case {
    const HbcColorBalance* balance;
    const HbcUserCurves* curves;
    int saturation, contrast, brightness, temperature;
    uint32_t want;
  };
  for (const Case c : {Case{nullptr, nullptr, 0, 0, 0, 0, 0}, Case{&zero, &none, 0, 0, 0, 0, 0},
                       Case{nullptr, nullptr, 241, 0, 0, 0, 1}, Case{nullptr, nullptr, 256, 0, 0, 0, 0},
                       Case{nullptr, nullptr, 0, 0, 1, 0, 2}, Case{nullptr, nullptr, 0, -3, 0, 0, 4},
                       Case{nullptr, nullptr, 0, 0, 0, 30, 8}, Case{&green, nullptr, 0, 0, 0, 0, 16},
                       Case{nullptr, &master, 0, 0, 0, 0, 32}, Case{nullptr, &red, 0, 0, 0, 0, 64},
                       Case{&green, &masterBlue, 1, 1, 1, 1, 127}}) {
    EXPECT_EQ(hbc_preproc3_stage_flags(c.balance, c.curves, c.saturation, c.contrast, c.brightness,
                                       c.temperature),
              c.want);
  }
}

// With no stages the choice is width-only, even with HBC_IN16, unless HBC_FOLD asks for combined
// tables. Stages of 1 keep the chain even when folded, while 3 and 64 folded go combined, and
// HBC_PREC14 alone does not fold.
TEST(Routines, Preproc3PixelFunctionChoice) {
  struct Case {
    uint32_t stages, flags, want;
  };
  for (const Case c : {Case{0, 0, HBC_PREPROC3_WIDTH_ONLY}, Case{0, HBC_IN16, HBC_PREPROC3_WIDTH_ONLY},
                       Case{0, HBC_FOLD, HBC_PREPROC3_COMBINED}, Case{1, HBC_FOLD, HBC_PREPROC3_CHAIN},
                       Case{1, 0, HBC_PREPROC3_CHAIN}, Case{3, HBC_FOLD, HBC_PREPROC3_COMBINED},
                       Case{2, HBC_PREC14, HBC_PREPROC3_CHAIN}, Case{64, HBC_FOLD, HBC_PREPROC3_COMBINED}}) {
    EXPECT_EQ(hbc_preproc3_pixel_function(c.stages, c.flags), c.want) << c.stages << " " << c.flags;
  }
  // A mix folded alone keeps the chain, and the object says so.
  const Built mixOnly = buildPreproc3(nullptr, nullptr, 10, 0, 0, 0, HBC_FOLD);
  // The object built with HBC_FOLD reports flags with that bit cleared.
  EXPECT_EQ(hbc_preproc3_get_flags(mixOnly.block.get()) & HBC_FOLD, 0u);
}

// The amplitude scales with the value here: 30 gives 0.1786 and -10 gives exactly minus a third of
// that.
TEST(Routines, BalanceAmplitudeBumpAndPoints) {
  EXPECT_EQ(balanceAmplitude(0), 0.0);
  EXPECT_NEAR(balanceAmplitude(30), 0.17863375677732984, kClose);
  EXPECT_NEAR(balanceAmplitude(-10), -0.05954458559244328, kClose);
  struct Case {
    double s, bump, x, y;
  };
  // Amplitude 1: almost nothing at both ends, most in the lower middle; y
  // held to 0..1 (s below 0 counts as 0 inside the bump).
  for (const Case c : {Case{0, -0.0006447979214975833, 0.0006447979214975833, 0},
                       Case{0.25, 0.580519491545792, -0.33051949154579197, 0.830519491545792},
                       Case{0.5, 0.6644012320151643, -0.16440123201516432, 1},
                       Case{0.9, 0.3546694818846451, 0.5453305181153549, 1},
                       Case{1, -0.0006447979214975526, 1.0006447979214976, 0.9993552020785025},
                       Case{-0.2, -0.0006447979214975833, -0.19935520207850244, 0}}) {
    EXPECT_NEAR(balanceBump(c.s, 1.0), c.bump, kClose) << c.s;
    const CurvePoint p = balancePoint(c.s, 1.0);
    EXPECT_NEAR(p.x, c.x, kClose) << c.s;
    EXPECT_NEAR(p.y, c.y, kClose) << c.s;
  }
}

// Red and blue must match the single-channel tables built for 12 and -7. Green, at 0, is the
// identity, and the signs push the midpoint up for red and down for blue.
TEST(Routines, BalanceTablesAreTheThreeChannelCurves) {
  const HbcColorBalance balance{12, 0, -7};
  std::vector<uint16_t> r(256), g(256), b(256), one(256);
  ASSERT_EQ(balanceTables(balance, r, g, b, 255), HBC_OK);
  ASSERT_EQ(balanceTable(12, one, 255), HBC_OK);
  EXPECT_EQ(r, one);
  ASSERT_EQ(balanceTable(-7, one, 255), HBC_OK);
  EXPECT_EQ(b, one);
  for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i], i);  // value 0: the diagonal
  EXPECT_GT(r[128], 128);
  EXPECT_LT(b[128], 128);
}

TEST(Routines, MatrixAndXyzToSrgb) {
  // Row by row: 1-2+6 = 5, 4-5+12 = 11, 7-8+20 = 19.
  const Vector3 v = multiply3x3({{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}}, {1, -1, 2});
  EXPECT_EQ(v, (Vector3{5, 11, 19}));
  // The D65 white gives white to four places; a dark grey stays on the
  // linear stretch of the encoding (12.92 v).
  const Vector3 white = xyzToEncodedSrgb({0.9505, 1.0, 1.089});
  EXPECT_NEAR(white[0], 1.000006549763203, kClose);
  EXPECT_NEAR(white[1], 1.000023759104619, kClose);
  EXPECT_NEAR(white[2], 1.0000069673636238, kClose);
  const Vector3 dark = xyzToEncodedSrgb({0.001, 0.001, 0.001});
  EXPECT_NEAR(dark[0], 0.015566016, kClose);
  EXPECT_NEAR(dark[1], 0.012253328, kClose);
  EXPECT_NEAR(dark[2], 0.011740404, kClose);
}

TEST(Routines, GreyOf8BitTriple) {
  struct Case {
    uint32_t bits;
    uint32_t white, red, green, blue, mid, dark;  // (1, 2, 3) for dark
  };
  // The weights act as about 0.3, 0.6 and 0.1 scaled to the top level. At 10 bits, red 255 gives
  // 307 and blue gives 102. Mid grey 128 gives 514, since 128 × 1023 / 255 = 513.5 rounds up. The
  // dark triple weighs 1.8 at 8 bits, which gives 2.
  for (const Case c : {Case{8, 255, 76, 153, 25, 128, 2}, Case{10, 1023, 307, 614, 102, 514, 7},
                       Case{12, 4095, 1228, 2457, 410, 2056, 29}, Case{14, 16383, 4915, 9830, 1638, 8224, 116}}) {
    EXPECT_EQ(greyOf8Bit(255, 255, 255, c.bits), c.white) << c.bits;
    EXPECT_EQ(greyOf8Bit(255, 0, 0, c.bits), c.red) << c.bits;
    EXPECT_EQ(greyOf8Bit(0, 255, 0, c.bits), c.green) << c.bits;
    EXPECT_EQ(greyOf8Bit(0, 0, 255, c.bits), c.blue) << c.bits;
    EXPECT_EQ(greyOf8Bit(128, 128, 128, c.bits), c.mid) << c.bits;
    EXPECT_EQ(greyOf8Bit(1, 2, 3, c.bits), c.dark) << c.bits;
  }
  // Depths of 9 and 16 bits give 0.
  EXPECT_EQ(greyOf8Bit(255, 255, 255, 9), 0u);
  EXPECT_EQ(greyOf8Bit(255, 255, 255, 16), 0u);
}

// Tables hold two bytes a level: 1024 levels give 2048 bytes, and HBC_PREC14 gives 16384 levels
// and 32768 bytes.
TEST(Routines, GreyTableSizes) {
  EXPECT_EQ(greyTableLevels(0), 1024u);
  EXPECT_EQ(greyTableBytes(0), 2048u);
  EXPECT_EQ(greyTableLevels(HBC_PREC14 | HBC_IN16), 16384u);
  EXPECT_EQ(greyTableBytes(HBC_PREC14), 32768u);
  // Brightness alone: head, alignment room and one table with its own.
  EXPECT_EQ(roundUpTo(240, 8) + 7 + greyTableBytes(0) + 7, 2302u);
}

TEST(Routines, UserCurveSampling) {
  std::vector<uint16_t> curve(4096);
  // Point k holds 16k, so the last point is 65520, and results are divided by 65535.
  for (size_t k = 0; k < curve.size(); ++k) curve[k] = static_cast<uint16_t>(16 * k);
  struct Case {
    double x, want;
  };
  // x = 0.5 falls halfway between points 2047 and 2048 (x * 4095 = 2047.5).
  for (const Case c : {Case{0, 0}, Case{0.5, 32760.0 / 65535}, Case{1, 65520.0 / 65535},
                       Case{1.5, 65520.0 / 65535}, Case{-1, 0}}) {
    EXPECT_NEAR(sampleUserCurve(curve.data(), c.x), c.want, kClose) << c.x;
  }
}

TEST(Routines, ToneLabXyzAndRgbSteps) {
  struct LabCase {
    int warmth, tint;
    double a, b;
  };
  // Warmth acts on b symmetrically (±100 gives ±5.5), but tint acts on a with different scales by
  // sign: 40 gives -3.3 while -40 gives 2.5.
  for (const LabCase c : {LabCase{0, 0, 0, 0}, LabCase{100, 0, 0, 5.5}, LabCase{-100, 40, -3.3, -5.5},
                          LabCase{0, -40, 2.5, 0}}) {
    const ToneLab lab = toneLab(c.warmth, c.tint);
    EXPECT_NEAR(lab.a, c.a, kClose) << c.warmth << " " << c.tint;
    EXPECT_NEAR(lab.b, c.b, kClose) << c.warmth << " " << c.tint;
  }
  struct XyzCase {
    ToneLab lab;
    Vector3 xyz, rgb;
  };
  // A nonzero b moves only Z (0.2312 to 0.2007), and a nonzero a moves only X, while Y stays
  // 0.2123. The neutral case lands near 0.498 in every channel.
  for (const XyzCase c :
       {XyzCase{{0, 0}, {0.20176728184017384, 0.21229722415843205, 0.23117044738611667},
                {0.49801784115522535, 0.4981506822736696, 0.4980674800115295}},
        XyzCase{{0, 5.5}, {0.20176728184017384, 0.21229722415843205, 0.20065187777616758},
                {0.5142168602403747, 0.49677020124577215, 0.4613545301692083}},
        XyzCase{{2.5, 0}, {0.20688326201472795, 0.21229722415843205, 0.23117044738611667},
                {0.5156276064748508, 0.492731412136266, 0.4983761818878118}}}) {
    const Vector3 xyz = toneLabToXyz(c.lab);
    const Vector3 rgb = xyzToToneRgb(xyz);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(xyz[i], c.xyz[i], 1e-9) << c.lab.a << " " << c.lab.b;
      EXPECT_NEAR(rgb[i], c.rgb[i], 1e-9) << c.lab.a << " " << c.lab.b;
    }
  }
  // toneLab(100, 0) is (0, 5.5), so these values must equal the second case's red and blue.
  const ToneValues warm = toneValues(100, 0);
  EXPECT_NEAR(warm.r, 0.5142168602403747, 1e-9);
  EXPECT_NEAR(warm.b, 0.4613545301692083, 1e-9);
}

TEST(Routines, ObjectRebuildsItsContrastTemperatureAndMasterTables) {
  std::vector<uint16_t> flat(4096, 1000), full(4096, 65535);
  const HbcUserCurves curves{flat.data(), nullptr, nullptr, nullptr};
  // Contrast -5, temperature 5 and a flat master curve give the object the three stages rebuilt
  // below.
  Built b = buildPreproc3(nullptr, &curves, 0, -5, 0, 5, 0);
  void* obj = b.block.get();
  // Contrast 10 in row 0: entries 127 and 128 are 126 and 128.
  ASSERT_EQ(hbc_preproc3_build_contrast(obj, 10), 1);
  // Reads a stage's table for one channel straight out of the object.
  const auto contrast = preproc3Table(obj, kStageContrast, 0);
  EXPECT_EQ(contrast[0], 0);
  EXPECT_EQ(contrast[127], 126);
  EXPECT_EQ(contrast[128], 128);
  EXPECT_EQ(contrast[255], 255);
  // Temperature 30 gives the tables a fresh build with 30 gives.
  ASSERT_EQ(hbc_preproc3_build_temperature(obj, 30), 1);
  // A separately built object with temperature 30 is the reference, and each of the three channels
  // must match it.
  const Built fresh = buildPreproc3(nullptr, &curves, 0, -5, 0, 30, 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(copyOf(preproc3Table(obj, kStageTemperature, c)),
              copyOf(preproc3Table(fresh.block.get(), kStageTemperature, c)));
  }
  // A curve of all 65535 gives the last stage a table of all 255.
  ASSERT_EQ(hbc_preproc3_build_master(obj, full.data()), 1);
  for (const uint16_t v : preproc3Table(obj, kStageMaster, 0)) ASSERT_EQ(v, 255);

  // Refused: values out of range or 0, a null curve, a stage the object
  // lacks, and stages folded into combined tables.
  EXPECT_EQ(hbc_preproc3_build_contrast(obj, 31), 0);
  EXPECT_EQ(hbc_preproc3_build_contrast(obj, 256), 0);
  EXPECT_EQ(hbc_preproc3_build_temperature(obj, -31), 0);
  EXPECT_EQ(hbc_preproc3_build_master(obj, nullptr), 0);
  // Built from brightness alone, this object has no contrast table to rebuild.
  Built noContrast = buildPreproc3(nullptr, nullptr, 0, 0, 3, 0, 0);
  EXPECT_EQ(hbc_preproc3_build_contrast(noContrast.block.get(), 10), 0);
  // With HBC_FOLD these stages live in combined tables, so rebuilding one alone is refused, as is
  // a null object.
  Built folded = buildPreproc3(nullptr, &curves, 0, -5, 0, 5, HBC_FOLD);
  EXPECT_EQ(hbc_preproc3_build_contrast(folded.block.get(), 10), 0);
  EXPECT_EQ(hbc_preproc3_build_contrast(nullptr, 10), 0);
}
