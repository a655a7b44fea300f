// Tone curves of the grey preprocessor: power curve, S-curve, highlight and
// shadow splines, the user curve and the three tone tables that colour a
// grey towards a hue given in Lab.
#include <algorithm>
#include <cmath>

#include "zv/colour/curve_builder.h"

namespace zv::colour {
namespace {

// Lightness 53.2 as f(Y) of the Lab conversion: (53.2 + 16) / 116.
constexpr double kMidFy = 0.596551724137931;
constexpr double kLabLinearOffset = 0.45862068965517244;

[[nodiscard]] bool usableGreyTable(std::span<const uint16_t> table) noexcept {
  return table.size() >= 2 && table.size() <= 65536;
}

// Stores y (0..1) as a level of the table. Every entry is used as an index
// of the next table or as an output level, so a value outside 0..1 is held
// at 0 or L - 1; the curves of valid arguments stay inside, this only keeps
// the table bounds whatever the curve does.
[[nodiscard]] uint16_t toLevel(double y, size_t levels) noexcept {
  const double top = static_cast<double>(levels - 1);
  const double v = std::trunc(top * y + 0.5);
  return static_cast<uint16_t>(std::clamp(v, 0.0, top));
}

template <typename Fn>
void fillTable(std::span<uint16_t> table, Fn&& curve) noexcept {
  const size_t levels = table.size();
  const double top = static_cast<double>(levels - 1);
  for (size_t i = 0; i < levels; ++i) table[i] = toLevel(curve(static_cast<double>(i) / top), levels);
}

[[nodiscard]] double encodeTone(double v) noexcept {
  return v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
}

}  // namespace

bool NaturalSpline::build(std::span<const double> xs, std::span<const double> ys) noexcept {
  const size_t n = xs.size();
  if (n < 2 || n > kMaxKnots || ys.size() != n) return false;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!(xs[i + 1] > xs[i])) return false;
  }
  n_ = n;
  std::copy(xs.begin(), xs.end(), x_);
  std::copy(ys.begin(), ys.end(), y_);
  // Tridiagonal system for M = y'' / 6 with M = 0 at both ends:
  // h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = sl[i] - sl[i-1].
  double diag[kMaxKnots]{}, upper[kMaxKnots]{}, rhs[kMaxKnots]{};
  std::fill(m_, m_ + kMaxKnots, 0.0);
  for (size_t i = 1; i + 1 < n; ++i) {
    const double h0 = x_[i] - x_[i - 1], h1 = x_[i + 1] - x_[i];
    const double s0 = (y_[i] - y_[i - 1]) / h0, s1 = (y_[i + 1] - y_[i]) / h1;
    double d = 2 * (h0 + h1);
    double r = s1 - s0;
    if (i > 1) {  // eliminate the sub-diagonal h0 against the previous row
      const double w = h0 / diag[i - 1];
      d -= w * upper[i - 1];
      r -= w * rhs[i - 1];
    }
    diag[i] = d;
    upper[i] = h1;
    rhs[i] = r;
  }
  for (size_t i = n - 2; i >= 1; --i) {
    const double next = (i + 2 < n) ? m_[i + 1] : 0.0;
    m_[i] = (rhs[i] - upper[i] * next) / diag[i];
  }
  return true;
}

double NaturalSpline::operator()(double x) const noexcept {
  if (n_ < 2) return x;
  // First interval whose right knot is not below x (x at the first knot
  // falls into the first interval).
  size_t lo = 0, hi = n_ - 1;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (x > x_[mid]) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double h = x_[lo + 1] - x_[lo];
  const double u = x - x_[lo];
  const double sl = (y_[lo + 1] - y_[lo]) / h;
  const double mi = m_[lo], mj = m_[lo + 1];
  return y_[lo] + u * (sl - h * (2 * mi + mj) + u * (3 * mi + u * (mj - mi) / h));
}

int greyCurveTable(GreyCurve curve, int value, std::span<uint16_t> table) noexcept {
  if (!usableGreyTable(table)) return HBC_ERR_RANGE;
  const double v = value;
  switch (curve) {
    case GreyCurve::Power: {
      const double p = curveExponent(v, v > 0);
      fillTable(table, [p](double x) { return std::pow(x, p); });
      return HBC_OK;
    }
    case GreyCurve::SCurve: {
      const double p = curveExponent(v, v < 0);
      fillTable(table, [p](double x) {
        return x <= 0.5 ? std::pow(2 * x, p) * 0.5 : (1 - std::pow((1 - x) * 2, p)) * 0.5 + 0.5;
      });
      return HBC_OK;
    }
    case GreyCurve::Highlight: {
      const double xs[] = {0, 0.5, 0.75, 0.875, 1};
      const double ys[] = {0, 0.5, 0.75, 0.875 + v / 30 * 0.0625, 1};
      NaturalSpline s;
      if (!s.build(xs, ys)) return HBC_ERR_FORMAT;
      fillTable(table, [&s](double x) { return x <= 0.75 ? x : s(x); });
      return HBC_OK;
    }
    case GreyCurve::Shadow: {
      const double xs[] = {0, 0.125, 0.25, 0.5, 1};
      const double ys[] = {0, 0.125 + v / 30 * 0.0625, 0.25, 0.5, 1};
      NaturalSpline s;
      if (!s.build(xs, ys)) return HBC_ERR_FORMAT;
      fillTable(table, [&s](double x) { return x < 0.25 ? s(x) : x; });
      return HBC_OK;
    }
  }
  return HBC_ERR_UNSUPPORTED;
}

double sampleUserCurve(const uint16_t* curve, double x) noexcept {
  // Held to 0..1 so that any x indexes inside the curve.
  x = std::clamp(x, 0.0, 1.0);
  const auto k = std::min<size_t>(static_cast<size_t>(std::trunc(x * 4095)), 4095);
  const double c0 = curve[k] / 65535.0;
  const double c1 = curve[std::min<size_t>(k + 1, 4095)] / 65535.0;
  return (c1 - c0) * (x * 4095 - static_cast<double>(k)) + c0;
}

int greyUserCurveTable(const uint16_t* curve, std::span<uint16_t> table) noexcept {
  if (curve == nullptr || !usableGreyTable(table)) return HBC_ERR_RANGE;
  fillTable(table, [curve](double x) { return sampleUserCurve(curve, x); });
  return HBC_OK;
}

ToneLab toneLab(int warmth, int tint) noexcept {
  const double w = warmth, t = tint;
  const double d = w * 0.055 - 1.5;
  return {(w <= 0 ? (d + 4.9375) / 6.875 : 0.5) - t * 0.0625 - 0.5, d + 1.5};
}

Vector3 toneLabToXyz(const ToneLab& lab) noexcept {
  const double fx = lab.a / 500 + kMidFy;
  return {0.9504 * (lab.a > -194.82696 ? std::pow(fx, 3) : (lab.a / 500 + kLabLinearOffset) / 7.787),
          std::pow(kMidFy, 3),
          1.0889 * (lab.b < 77.92977 ? std::pow(kMidFy - lab.b / 200, 3)
                                     : (kLabLinearOffset - lab.b / 200) / 7.787)};
}

Vector3 xyzToToneRgb(const Vector3& xyz) noexcept {
  static constexpr Matrix3 kXyzToRgb = {{
      {3.241, -1.5374, -0.4989},
      {-0.9692, 1.876, 0.0416},
      {0.0556, -0.204, 1.057},
  }};
  const Vector3 lin = multiply3x3(kXyzToRgb, xyz);
  return {encodeTone(lin[0]), encodeTone(lin[1]), encodeTone(lin[2])};
}

ToneValues toneValues(int warmth, int tint) noexcept {
  const Vector3 rgb = xyzToToneRgb(toneLabToXyz(toneLab(warmth, tint)));
  return {rgb[0], rgb[1], rgb[2]};
}

int toneTables(int warmth, int tint, std::span<uint16_t> red, std::span<uint16_t> green,
               std::span<uint16_t> blue) noexcept {
  if (!usableGreyTable(red) || green.size() != red.size() || blue.size() != red.size()) {
    return HBC_ERR_RANGE;
  }
  const ToneValues tone = toneValues(warmth, tint);
  const double mids[3] = {tone.r, tone.g, tone.b};
  std::span<uint16_t> tables[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    const double xs[] = {0, 0.5, 1};
    const double ys[] = {0, mids[c], 1};
    NaturalSpline s;
    if (!s.build(xs, ys)) return HBC_ERR_FORMAT;
    fillTable(tables[c], [&s](double x) { return s(x); });
  }
  return HBC_OK;
}

}  // namespace zv::colour
