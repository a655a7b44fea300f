#pragma once
// The texts from which the raster output builds its RTL sequences. ESC, the
// mode switches ("%1A", "%3A", "%0B"), "*v" and "*v6W" come from the HP-GL/2
// fragment table.

#include <array>
#include <cstddef>
#include <string_view>

namespace zv::rtl {

enum class RtlFrag : int {
  StarR = 0,
  StarB = 1,
  StarT = 2,
  A = 3,
  B = 4,
  C = 5,
  LowerA = 6,
  LowerB = 7,
  LowerC = 8,
  I = 9,
  PushPalette = 10,  // "*p0P"
  PopPalette = 11,   // "*p1P"
  N0 = 12,           // source transparency on ("0N") and off ("1N")
  N1 = 13,
  NegativeMotionOn = 14,   // "&a0N"
  NegativeMotionOff = 15,  // "&a1N"
  S = 16,
  T = 17,
  LowerS = 18,
  LowerT = 19,
  H = 20,
  V = 21,
  LowerH = 22,
  LowerV = 23,
  StartAtCursor = 24,  // "1A"
  StartScaled = 25,    // "3A"
  W = 26,
  Method1 = 27,  // "1M" .. "8M", then "0M"
  Method2 = 28,
  Method3 = 29,
  Method6 = 30,
  Method7 = 31,
  Method8 = 32,
  Method0 = 33,
  RowData = 34,  // "W" after a row's byte count
  EndRaster = 35,  // "*rC"
  J = 36,
  R = 37,
};

inline constexpr int kRtlFragmentCount = 38;

inline constexpr std::array<const char16_t*, kRtlFragmentCount> RtlFragmentTable = {
    u"*r", u"*b", u"*t", u"A",    u"B",    u"C",    u"a",    u"b",    u"c",  u"I",
    u"*p0P", u"*p1P", u"0N", u"1N", u"&a0N", u"&a1N", u"S",  u"T",    u"s",  u"t",
    u"H",  u"V",  u"h",  u"v",    u"1A",   u"3A",   u"W",    u"1M",   u"2M", u"3M",
    u"6M", u"7M", u"8M", u"0M",   u"W",    u"*rC",  u"J",    u"R"};

[[nodiscard]] constexpr std::u16string_view fragmentText(RtlFrag f) noexcept {
  return RtlFragmentTable[static_cast<std::size_t>(f)];
}

// The method text of a row: internal codes 2, 3, 4 are RTL methods 1, 2, 3;
// 6, 7 and 8 go out as they are and every other code as "0M".
[[nodiscard]] constexpr RtlFrag methodFragment(int code) noexcept {
  switch (code) {
    case 2: return RtlFrag::Method1;
    case 3: return RtlFrag::Method2;
    case 4: return RtlFrag::Method3;
    case 6: return RtlFrag::Method6;
    case 7: return RtlFrag::Method7;
    case 8: return RtlFrag::Method8;
    default: return RtlFrag::Method0;
  }
}

}  // namespace zv::rtl
