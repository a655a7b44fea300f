#pragma once
// The texts from which the device assembles its printer-language commands and
// the names of the configuration items it reads. Indexes are fixed: the
// settings loader, the command writers and the raster output share them.
// Entries nothing reads are left empty; the configuration item names and the
// error context are the ones the settings loader and the error table use.

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "hterrors.h"
#include "zv/hpgl2_settings.h"

namespace zv::hpgl2 {

enum class Frag : int {
  OptionalHpgl2Cmds = 0,
  OptionalRtlCmds = 1,
  OldHpgl2Printer = 2,
  GammaCorrection = 5,
  FillMode = 8,
  LineMode = 9,
  Emulation = 11,
  VirtualPens = 16,
  BeginPictureContext = 22,
  PlotterIoItem = 23,
  Esc = 26,
  Semicolon = 28,
  One = 30,
  Two = 31,
  Three = 32,
  Seven = 36,
  Zero = 39,
  EnterHpgl2 = 43,
  RP = 49,
  RO = 50,
  PE = 55,
  PE7 = 56,
  PenUpFlag = 57,
  AbsoluteFlag = 58,
  PU = 59,
  PD = 60,
  PA = 61,
  PW = 63,
  WU0 = 65,
  WU1 = 66,
  CI = 67,
  AA = 68,
  PM = 69,
  FP = 70,
  EA = 71,
  RR = 73,
  NP = 74,
  CR = 75,
  PC = 76,
  SP = 77,
  TR = 79,
  MC = 80,
  LA = 81,
  LT = 82,
  UL = 83,
  UserLineType1 = 84,  // 84..90: the patterns of user line types 1-4 and 6-8
  AC = 91,
  FT = 92,
  RF = 93,
  Rtl3A = 94,
  Rtl1A = 95,
  ConfigureImageData = 96,  // "*v6W", the short form with its six bytes
  StarV = 100,
};

inline constexpr int kFragmentCount = 101;

namespace detail {
consteval std::array<const char16_t*, kFragmentCount> makeFragmentTable() {
  std::array<const char16_t*, kFragmentCount> t{};
  auto set = [&t](Frag f, const char16_t* text) { t[static_cast<int>(f)] = text; };
  set(Frag::OptionalHpgl2Cmds, zv::kItemOptionalHpgl2Cmds);
  set(Frag::OptionalRtlCmds, zv::kItemOptionalRtlCmds);
  set(Frag::OldHpgl2Printer, zv::kItemOldHpgl2Printer);
  set(Frag::GammaCorrection, zv::kItemGammaCorrection);
  set(Frag::FillMode, zv::kItemFillMode);
  set(Frag::LineMode, zv::kItemLineMode);
  set(Frag::Emulation, zv::kItemEmulation);
  set(Frag::VirtualPens, u"255_Virtual_Pens");
  set(Frag::BeginPictureContext, zv::kOriginBeginPicture);
  set(Frag::PlotterIoItem, u"m_plotter_io");
  set(Frag::Esc, u"\x1b");
  set(Frag::Semicolon, u";");
  set(Frag::One, u"1");
  set(Frag::Two, u"2");
  set(Frag::Three, u"3");
  set(Frag::Seven, u"7");
  set(Frag::Zero, u"0");
  set(Frag::EnterHpgl2, u"%0B");
  set(Frag::RP, u"RP");
  set(Frag::RO, u"RO");
  set(Frag::PE, u"PE");
  set(Frag::PE7, u"PE7");
  set(Frag::PenUpFlag, u"<");
  set(Frag::AbsoluteFlag, u"=");
  set(Frag::PU, u"PU");
  set(Frag::PD, u"PD");
  set(Frag::PA, u"PA");
  set(Frag::PW, u"PW");
  set(Frag::WU0, u"WU0");
  set(Frag::WU1, u"WU1");
  set(Frag::CI, u"CI");
  set(Frag::AA, u"AA");
  set(Frag::PM, u"PM");
  set(Frag::FP, u"FP");
  set(Frag::EA, u"EA");
  set(Frag::RR, u"RR");
  set(Frag::NP, u"NP");
  set(Frag::CR, u"CR");
  set(Frag::PC, u"PC");
  set(Frag::SP, u"SP");
  set(Frag::TR, u"TR");
  set(Frag::MC, u"MC");
  set(Frag::LA, u"LA");
  set(Frag::LT, u"LT");
  set(Frag::UL, u"UL");
  // User line types: the type UL defines (3 or 6), then dash and gap lengths
  // in percent of the pattern length.
  t[84] = u"3,30,20";
  t[85] = u"3,0,20";
  t[86] = u"3,26,12,0,12";
  t[87] = u"3,25,75";
  t[88] = u"3,75,25";
  t[89] = u"3,60,40";
  t[90] = u"6,40,12,12,12,12,12";
  set(Frag::AC, u"AC");
  set(Frag::FT, u"FT");
  set(Frag::RF, u"RF");
  set(Frag::Rtl3A, u"%3A");
  set(Frag::Rtl1A, u"%1A");
  set(Frag::ConfigureImageData, u"*v6W");
  set(Frag::StarV, u"*v");
  return t;
}
}  // namespace detail

// Index -> text; null for the entries nothing reads.
inline constexpr std::array<const char16_t*, kFragmentCount> HpglFragmentTable =
    detail::makeFragmentTable();

// The text of an entry; empty for an unused entry or an index outside the
// table.
[[nodiscard]] constexpr std::u16string_view fragmentText(int index) noexcept {
  if (index < 0 || index >= kFragmentCount) return {};
  const char16_t* text = HpglFragmentTable[static_cast<std::size_t>(index)];
  return text ? std::u16string_view(text) : std::u16string_view();
}
[[nodiscard]] constexpr std::u16string_view fragmentText(Frag f) noexcept {
  return fragmentText(static_cast<int>(f));
}

// The fragment holding the pattern of a user line type (1-4, 6-8); -1 for
// any other index, which has no pattern.
[[nodiscard]] constexpr int userLineTypeFragment(int index) noexcept {
  constexpr int kByIndex[] = {-1, 84, 85, 86, 87, -1, 88, 89, 90};
  return index >= 0 && index < static_cast<int>(std::size(kByIndex)) ? kByIndex[index] : -1;
}

}  // namespace zv::hpgl2
