// Curve and table builders of the two preprocessors.
//
// The three-channel preprocessor turns its adjustments into two mix
// coefficients and lookup tables once, at build time; the grey
// preprocessor does the same for its tone curves. The formulas are fixed:
// the same arguments must give the same tables on every build, so the order
// of evaluation below is deliberate and must not be "simplified".
//
// Every builder writes only into the span it is given and refuses (returns
// a negative HBC_ERR_* code) sizes or maxima that would divide by zero or
// produce entries beyond the table's stated maximum.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include <array>

#include "zv/colour/hbc_common.h"
#include "zv/colour/preproc3.h"

namespace zv::colour {

// Exponent of the power curves behind brightness and contrast in both
// preprocessors: 1 + |value| / 50, or its reciprocal where the curve bends
// the other way (`reciprocal`).
[[nodiscard]] inline double curveExponent(double value, bool reciprocal) noexcept {
  const double p = 1 + std::abs(value) * 0.02;
  return reciprocal ? 1 / p : p;
}

// ---- Three-channel preprocessor -------------------------------------------

// Reads an adjustment argument: only the low byte counts, as a signed value.
[[nodiscard]] constexpr int adjustmentByte(int arg) noexcept {
  return static_cast<int8_t>(static_cast<uint8_t>(arg & 0xFF));
}

// True when the low byte of arg, read as signed, lies in -limit..limit.
[[nodiscard]] constexpr bool adjustmentInRange(int arg, int limit) noexcept {
  const int v = adjustmentByte(arg);
  return v >= -limit && v <= limit;
}

struct MixCoefficients {
  int32_t diagonal;
  int32_t offDiagonal;
};

// Saturation mix for saturation s (-30..30), inputLevels levels in and a
// largest output value outMax. Refused (false) for fewer than 2 input levels.
[[nodiscard]] bool mixCoefficients(int saturation, uint32_t inputLevels, uint32_t outMax,
                                   MixCoefficients& out) noexcept;

// Shift that brings a mix sum back to the stage's output levels (22, 14 or
// 16 for 256, 65536 or 16384 levels).
[[nodiscard]] constexpr int mixShift(uint32_t outputLevels) noexcept {
  return outputLevels == 256 ? 22 : outputLevels == 65536 ? 14 : 16;
}

// Applies the saturation mix to one pixel: negative sums become 0, positive
// ones are shifted and capped at outMax.
[[gnu::always_inline]] inline void applyMix(const MixCoefficients& m, int shift, int32_t outMax, uint32_t& r,
                     uint32_t& g, uint32_t& b) noexcept {
  const int32_t ri = static_cast<int32_t>(r), gi = static_cast<int32_t>(g),
                bi = static_cast<int32_t>(b);
  const int32_t d = m.diagonal, o = m.offDiagonal;
  // A negative sum stays negative through the arithmetic shift and ends at
  // 0; a positive one is capped at outMax.
  auto finish = [&](int32_t sum) -> uint32_t {
    int32_t v = sum >> shift;
    v = v < 0 ? 0 : v;
    return static_cast<uint32_t>(v > outMax ? outMax : v);
  };
  const int32_t nr = d * ri + o * gi + o * bi;
  const int32_t ng = o * ri + d * gi + o * bi;
  const int32_t nb = o * ri + o * gi + d * bi;
  r = finish(nr);
  g = finish(ng);
  b = finish(nb);
}

// Table builders. The table's entry count N is the span's size; maxOut is
// the largest value the stage may produce (M). Value 0 is not refused here
// (the creator never builds a table for it), it just gives the plain curve.
[[nodiscard]] int brightnessTable(int value, std::span<uint16_t> table, uint32_t maxOut) noexcept;
[[nodiscard]] int contrastTable(int value, std::span<uint16_t> table, uint32_t maxOut) noexcept;

struct ChannelGains {
  double r, g, b;
};

// A 3x3 matrix (rows) times a column vector, each row summed left to right.
using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;
[[nodiscard]] Vector3 multiply3x3(const Matrix3& m, const Vector3& v) noexcept;

// The temperature stage's step from CIE XYZ to encoded sRGB (the sRGB
// matrix to four places, then the sRGB encoding of each component).
[[nodiscard]] Vector3 xyzToEncodedSrgb(const Vector3& xyz) noexcept;

// Colour temperature in kelvin for a temperature value (6500 - 50 t).
[[nodiscard]] uint32_t temperatureKelvin(int value) noexcept;
// Red, green and blue gains of the temperature value against 6500 K.
[[nodiscard]] ChannelGains temperatureGains(int value) noexcept;
[[nodiscard]] int temperatureTables(int value, std::span<uint16_t> red, std::span<uint16_t> green,
                                    std::span<uint16_t> blue, uint32_t maxOut) noexcept;

// One colour-balance curve for a channel's balance value (-30..30).
[[nodiscard]] int balanceTable(int value, std::span<uint16_t> table, uint32_t maxOut) noexcept;
// The three curves of a balance: red, green and blue from their values.
[[nodiscard]] int balanceTables(const HbcColorBalance& balance, std::span<uint16_t> red,
                                std::span<uint16_t> green, std::span<uint16_t> blue,
                                uint32_t maxOut) noexcept;

// The steps of a balance curve. The curve is the diagonal pushed sideways
// at 45 degrees by a bump: the bump's amplitude for a balance value (0 for
// 0), the bump at a position s along the diagonal (s held to 0..1 inside),
// and the curve's point for s: x = s - bump, y = s + bump held to 0..1.
[[nodiscard]] double balanceAmplitude(int value) noexcept;
[[nodiscard]] double balanceBump(double s, double amplitude) noexcept;
struct CurvePoint {
  double x, y;
};
[[nodiscard]] CurvePoint balancePoint(double s, double amplitude) noexcept;

// A table from a 4096-point user curve (0..65535 over 0..1), or the
// identity when curve is null.
inline constexpr size_t kUserCurvePoints = 4096;
[[nodiscard]] int userCurveTable(const uint16_t* curve, std::span<uint16_t> table,
                                 uint32_t maxOut) noexcept;

// ---- Grey preprocessor -----------------------------------------------------

// Natural cubic spline (second derivative 0 at both ends) through up to
// kMaxKnots knots with strictly increasing x.
class NaturalSpline {
 public:
  static constexpr size_t kMaxKnots = 8;
  // Refused (false) for fewer than 2 or more than kMaxKnots knots, or x not
  // strictly increasing.
  [[nodiscard]] bool build(std::span<const double> xs, std::span<const double> ys) noexcept;
  [[nodiscard]] double operator()(double x) const noexcept;

 private:
  size_t n_ = 0;
  double x_[kMaxKnots]{};
  double y_[kMaxKnots]{};
  double m_[kMaxKnots]{};  // second derivative / 6
};

// The grey preprocessor's tone curves as functions of x in 0..1.
enum class GreyCurve : uint8_t { Power, SCurve, Highlight, Shadow };

// Levels of the grey preprocessor's tables for a flag word: 16384 with
// HBC_PREC14, else 1024; and the bytes of one such table.
[[nodiscard]] constexpr uint32_t greyTableLevels(uint32_t flags) noexcept {
  return (flags & HBC_PREC14) != 0 ? 16384 : 1024;
}
[[nodiscard]] constexpr uint32_t greyTableBytes(uint32_t flags) noexcept {
  return 2 * greyTableLevels(flags);
}

// Fills a table (L = table size entries, mapping 0..L-1 to 0..L-1) with one
// of the curves for the value v. Results outside 0..L-1 are held at the
// ends, so that every entry is a valid index of the next table.
[[nodiscard]] int greyCurveTable(GreyCurve curve, int value, std::span<uint16_t> table) noexcept;
// Table from a 4096-point user curve, sampled linearly.
[[nodiscard]] int greyUserCurveTable(const uint16_t* curve, std::span<uint16_t> table) noexcept;
// The curve (4096 points, non-null) at x in 0..1, between its two nearest
// points, as 0..1.
[[nodiscard]] double sampleUserCurve(const uint16_t* curve, double x) noexcept;

// Encoded red, green and blue of the tone (warmth -100..100, tint -40..40)
// at the middle grey; each is the value of the channel's tone curve at 0.5.
struct ToneValues {
  double r, g, b;
};
[[nodiscard]] ToneValues toneValues(int warmth, int tint) noexcept;
// Its three steps: the tone's a* and b* (at lightness 53.2), the XYZ of
// that Lab colour, and the encoded RGB of an XYZ colour (a matrix and a
// threshold of their own, not those of the temperature stage).
struct ToneLab {
  double a, b;
};
[[nodiscard]] ToneLab toneLab(int warmth, int tint) noexcept;
[[nodiscard]] Vector3 toneLabToXyz(const ToneLab& lab) noexcept;
[[nodiscard]] Vector3 xyzToToneRgb(const Vector3& xyz) noexcept;
// The three tone tables: a natural spline through (0, 0), (0.5, v), (1, 1).
[[nodiscard]] int toneTables(int warmth, int tint, std::span<uint16_t> red,
                             std::span<uint16_t> green, std::span<uint16_t> blue) noexcept;

// Grey (weights 0.3, 0.6, 0.1) of an 8-bit triple at 8, 10, 12 or 14 bits,
// white giving the top level: the weighted sum shifted by 14, rounded by
// its bit 13. 0 for any other width.
struct GreyWeights {
  uint32_t bits, r, g, b;
};
inline constexpr std::array<GreyWeights, 4> kGreyWeights8 = {{
    {8, 4915, 9831, 1638},
    {10, 19719, 39437, 6573},
    {12, 78932, 157865, 26311},
    {14, 315787, 631575, 105262},
}};
[[nodiscard]] constexpr uint32_t greyWith(const GreyWeights& w, uint32_t r, uint32_t g,
                                          uint32_t b) noexcept {
  const uint32_t s = w.r * r + w.g * g + w.b * b;
  return (s >> 14) + ((s >> 13) & 1);
}
[[nodiscard]] constexpr uint32_t greyOf8Bit(uint32_t r, uint32_t g, uint32_t b,
                                            uint32_t bits) noexcept {
  for (const GreyWeights& w : kGreyWeights8) {
    if (w.bits == bits) return greyWith(w, r, g, b);
  }
  return 0;
}

// Grey level of one input pixel. in16: samples are 16-bit; prec14: 16384
// levels, else 1024.
[[nodiscard]] constexpr uint32_t greyLevel(uint32_t r, uint32_t g, uint32_t b, bool in16,
                                           bool prec14) noexcept {
  if (in16) {
    const uint32_t s = 4915 * r + 9831 * g + 1638 * b;
    return prec14 ? s >> 16 : s >> 20;
  }
  return greyWith(kGreyWeights8[prec14 ? 3 : 1], r, g, b);
}

}  // namespace zv::colour
