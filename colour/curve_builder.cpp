// Tables of the three-channel preprocessor: saturation mix, brightness,
// contrast, colour temperature, colour balance and user curves.
//
// All arithmetic is double precision with truncation toward zero where an
// integer results; the evaluation order is kept exactly as written so that
// the same arguments always give the same tables.
#include <algorithm>
#include <cmath>

#include "zv/colour/curve_builder.h"

namespace zv::colour {
namespace {

[[nodiscard]] uint16_t toU16(double v) noexcept {
  return static_cast<uint16_t>(static_cast<int64_t>(std::trunc(v)));
}

// A table must have room for at least two entries (every curve divides by
// N - 1) and a maximum that fits its u16 entries.
[[nodiscard]] bool usableTable(std::span<const uint16_t> table, uint32_t maxOut) noexcept {
  return table.size() >= 2 && table.size() <= 65536 && maxOut >= 1 && maxOut <= 65535;
}

// Every entry feeds the next stage as an index, so one past maxOut would
// read outside that table: refuse rather than clip silently.
[[nodiscard]] int checkMax(std::span<const uint16_t> table, uint32_t maxOut) noexcept {
  for (const uint16_t v : table) {
    if (v > maxOut) return HBC_ERR_RANGE;
  }
  return HBC_OK;
}

// Encoded sRGB component of a linear value.
[[nodiscard]] double encodeSrgb(double v) noexcept {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
}

// Encoded sRGB of the daylight-locus white at K kelvin, with Y = 1.
ChannelGains daylightSrgb(double k) noexcept {
  double x;
  if (k <= 7000) {
    x = std::pow(10.0, 6.0) / std::pow(k, 2.0) * 2.9678 -
        std::pow(10.0, 9.0) / std::pow(k, 3.0) * 4.607 +
        std::pow(10.0, 3.0) / std::pow(k, 1.0) * 0.09911 + 0.244063;
  } else {
    // The published locus has 1.9018 for the square term above 7000 K; the
    // tables have always been built with 1.9081, and printed colours (and
    // any profile tuned against them) depend on it, so it stays.
    x = std::pow(10.0, 6.0) / std::pow(k, 2.0) * 1.9081 -
        std::pow(10.0, 9.0) / std::pow(k, 3.0) * 2.0064 +
        std::pow(10.0, 3.0) / std::pow(k, 1.0) * 0.24748 + 0.23704;
  }
  const double y = x * 2.87 - x * x * 3 - 0.275;
  const Vector3 rgb = xyzToEncodedSrgb({x / y, 1.0, (1 - x - y) / y});
  return {rgb[0], rgb[1], rgb[2]};
}

}  // namespace

// Each row's products are summed left to right; a row written with its
// terms in another order (Y first, say) gives the same double, as one
// addition does not depend on the order of its two terms.
Vector3 multiply3x3(const Matrix3& m, const Vector3& v) noexcept {
  Vector3 out{};
  for (size_t i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return out;
}

Vector3 xyzToEncodedSrgb(const Vector3& xyz) noexcept {
  static constexpr Matrix3 kXyzToSrgb = {{
      {3.2406, -1.5372, -0.4986},
      {-0.9689, 1.8758, 0.0415},
      {0.0557, -0.2040, 1.0570},
  }};
  const Vector3 lin = multiply3x3(kXyzToSrgb, xyz);
  return {encodeSrgb(lin[0]), encodeSrgb(lin[1]), encodeSrgb(lin[2])};
}

bool mixCoefficients(int saturation, uint32_t inputLevels, uint32_t outMax,
                     MixCoefficients& out) noexcept {
  if (inputLevels < 2 || outMax < 1) return false;
  const double s = saturation;
  const double factor = s >= 0 ? 1 + s * 0.01 : 1 / (1 - s * 0.01);
  const double a = static_cast<double>(inputLevels - 1);
  const double b = static_cast<double>(outMax);
  const double scale = ((1073741824.0 / (b + 1)) / a) * b;
  const auto o = static_cast<int32_t>(std::trunc(((1 - factor) * 0.5) * scale + 0.5));
  const auto d = static_cast<int32_t>(std::trunc(scale + 1)) - 2 * o;
  out = {d, o};
  return true;
}

int brightnessTable(int value, std::span<uint16_t> table, uint32_t maxOut) noexcept {
  if (!usableTable(table, maxOut)) return HBC_ERR_RANGE;
  const double p = curveExponent(value, value < 0);
  const size_t n = table.size();
  const double r = 1.0 / static_cast<double>(n - 1);
  const double m = maxOut;
  for (size_t i = 0; i < n; ++i) {
    const double base = static_cast<double>(n - 1 - i) * r;
    const uint16_t lowered = toU16(std::pow(base, p) * m);
    table[i] = static_cast<uint16_t>(static_cast<uint16_t>(maxOut) - lowered);
  }
  return checkMax(table, maxOut);
}

int contrastTable(int value, std::span<uint16_t> table, uint32_t maxOut) noexcept {
  if (!usableTable(table, maxOut)) return HBC_ERR_RANGE;
  const double p = curveExponent(value, value < 0);
  const size_t n = table.size();
  const double r = 1.0 / static_cast<double>(n - 1);
  const double m = maxOut;
  const size_t half = n / 2;
  for (size_t i = 0; i < half; ++i) {
    table[i] = toU16(std::pow((static_cast<double>(i) * r) * 2, p) * 0.5 * m);
  }
  for (size_t i = half; i < n; ++i) {
    table[i] = toU16((1 - std::pow((1 - static_cast<double>(i) * r) * 2, p) * 0.5) * m);
  }
  return checkMax(table, maxOut);
}

uint32_t temperatureKelvin(int value) noexcept {
  const double target = value < 0 ? 8000 : 5000;
  const double t = 6500 + std::abs(value) * (target - 6500) / 30 + 0.5;
  return static_cast<uint32_t>(std::trunc(t));
}

ChannelGains temperatureGains(int value) noexcept {
  const ChannelGains at = daylightSrgb(temperatureKelvin(value));
  const ChannelGains ref = daylightSrgb(6500);
  return {at.r / ref.r, at.g / ref.g, at.b / ref.b};
}

int temperatureTables(int value, std::span<uint16_t> red, std::span<uint16_t> green,
                      std::span<uint16_t> blue, uint32_t maxOut) noexcept {
  if (!usableTable(red, maxOut) || green.size() != red.size() || blue.size() != red.size()) {
    return HBC_ERR_RANGE;
  }
  const size_t n = red.size();
  const uint32_t q = static_cast<uint32_t>((3 * n) / 4);
  const uint32_t u0 = (3 * maxOut + 3) / 4;
  // The fade over the top quarter divides by M - U.
  if (maxOut <= u0) return HBC_ERR_RANGE;
  const ChannelGains gain = temperatureGains(value);
  const double m = maxOut;
  const double h = m / static_cast<double>(n - 1);
  const double span = static_cast<double>(maxOut - u0);
  const double gains[3] = {gain.r, gain.g, gain.b};
  std::span<uint16_t> tables[3] = {red, green, blue};
  for (size_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) * h;
    for (int c = 0; c < 3; ++c) {
      const double gc = gains[c];
      if (i < q) {
        tables[c][i] = toU16(u * gc);
      } else {
        const double v = (u - u0) / span;
        const int64_t faded = static_cast<int64_t>(std::trunc((gc - (gc - 1) * v) * u));
        tables[c][i] = static_cast<uint16_t>(std::clamp<int64_t>(faded, 0, maxOut));
      }
    }
  }
  for (const auto& t : tables) {
    if (const int rc = checkMax(t, maxOut); rc != HBC_OK) return rc;
  }
  return HBC_OK;
}

double balanceAmplitude(int value) noexcept {
  if (value == 0) return 0;
  const double f = value * 0.00277296777;
  const double g = (1 - std::exp(-0.63)) - std::exp(-6.37);
  return (f / (g * f)) * f;
}

double balanceBump(double s, double amplitude) noexcept {
  const double z = std::clamp(s, 0.0, 1.0);
  return ((1 - std::exp(-7 * z)) - std::exp(-7 * (1 - z))) * amplitude * 0.7071067812;
}

CurvePoint balancePoint(double s, double amplitude) noexcept {
  const double h = balanceBump(s, amplitude);
  return {s - h, std::clamp(s + h, 0.0, 1.0)};
}

int balanceTables(const HbcColorBalance& balance, std::span<uint16_t> red,
                  std::span<uint16_t> green, std::span<uint16_t> blue, uint32_t maxOut) noexcept {
  int rc = balanceTable(balance.red, red, maxOut);
  if (rc == HBC_OK) rc = balanceTable(balance.green, green, maxOut);
  if (rc == HBC_OK) rc = balanceTable(balance.blue, blue, maxOut);
  return rc;
}

int balanceTable(int value, std::span<uint16_t> table, uint32_t maxOut) noexcept {
  if (!usableTable(table, maxOut)) return HBC_ERR_RANGE;
  const size_t bigN = table.size();
  std::fill(table.begin(), table.end(), uint16_t{0});
  const double a = balanceAmplitude(value);
  const size_t n = bigN == 256 ? 256 : 1024;
  const double e = static_cast<double>(n - 1);
  const double d = static_cast<double>(bigN - 1);
  const double step = (1 / e) / 30;
  const double m = maxOut;
  double s = 0;
  double xPos = 0;
  size_t i = 0;
  // The walk along the diagonal always ends (s - h grows with s); the cap
  // only guards against a value that was not checked by the caller.
  const size_t maxSteps = 64 * n + 4096;
  for (size_t steps = 0; i < n; ++steps) {
    if (steps > maxSteps) return HBC_ERR_RANGE;
    const CurvePoint point = balancePoint(s, a);
    if (point.x >= xPos) {
      const double y = point.y;
      const auto idx = static_cast<size_t>(std::trunc(d * static_cast<double>(i) / e + 0.5));
      if (idx >= bigN) return HBC_ERR_RANGE;
      table[idx] = toU16(m * y + 0.5);
      ++i;
      xPos = xPos + 1 / e;
    }
    s = s + step;
  }
  table[0] = 0;
  table[bigN - 1] = static_cast<uint16_t>(maxOut);
  if (bigN != n) {
    for (size_t j = 1; j < n; ++j) {
      const auto p = static_cast<size_t>(std::trunc(static_cast<double>(j) * d / e + 0.5));
      const auto q = static_cast<size_t>(std::trunc(static_cast<double>(j - 1) * d / e + 0.5));
      if (p >= bigN || q >= p) continue;
      const double tp = table[p], tq = table[q];
      for (size_t k = q + 1; k < p; ++k) {
        const double v = (tp - tq) / static_cast<double>(p - q) * static_cast<double>(k - q) + tq + 0.5;
        table[k] = toU16(v);
      }
    }
  }
  return checkMax(table, maxOut);
}

int userCurveTable(const uint16_t* curve, std::span<uint16_t> table, uint32_t maxOut) noexcept {
  if (!usableTable(table, maxOut)) return HBC_ERR_RANGE;
  const size_t n = table.size();
  const double last = static_cast<double>(n - 1);
  const double m = maxOut;
  if (curve == nullptr) {
    for (size_t k = 0; k < n; ++k) table[k] = toU16(static_cast<double>(k) * m / last + 0.5);
    return checkMax(table, maxOut);
  }
  if (n < 8192) {
    for (size_t k = 0; k < n; ++k) {
      const auto at = static_cast<size_t>(std::trunc(static_cast<double>(k) * 4095 / last + 0.5));
      table[k] = toU16(m * curve[std::min<size_t>(at, 4095)] / 65535 + 0.5);
    }
    return checkMax(table, maxOut);
  }
  for (size_t j = 0; j < kUserCurvePoints - 1; ++j) {
    const auto s = static_cast<size_t>(std::trunc(static_cast<double>(j) * last / 4095 + 0.5));
    const auto f =
        static_cast<size_t>(std::trunc(static_cast<double>(j + 1) * last / 4095 + 0.5));
    const double c0 = curve[j], c1 = curve[j + 1];
    for (size_t i = s; i < f && i < n; ++i) {
      const double along = std::trunc(static_cast<double>(i - s) * (c1 - c0) /
                                          static_cast<double>(f - s) + c0);
      table[i] = toU16(m * along / 65535 + 0.5);
    }
  }
  table[n - 1] = toU16(m * curve[4095] / 65535 + 0.5);
  return checkMax(table, maxOut);
}

}  // namespace zv::colour
