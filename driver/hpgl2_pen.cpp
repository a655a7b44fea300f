// Pen moves: every vector point goes out through move_pen, as an encoded
// polyline point when the printer takes them, else as PU/PD and PA.
#include <algorithm>
#include <array>

#include "zv/hpgl2.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_output.h"
#include "zv/pe_number.h"

using zv::hpgl2::Frag;

namespace {

// The command fragments of a pen move, as ASCII.
constexpr zv::AsciiFragment kPe = zv::makeAsciiFragment(Frag::PE);
constexpr zv::AsciiFragment kPe7 = zv::makeAsciiFragment(Frag::PE7);
constexpr zv::AsciiFragment kPenUpFlag = zv::makeAsciiFragment(Frag::PenUpFlag);
constexpr zv::AsciiFragment kAbsoluteFlag = zv::makeAsciiFragment(Frag::AbsoluteFlag);
constexpr zv::AsciiFragment kPu = zv::makeAsciiFragment(Frag::PU);
constexpr zv::AsciiFragment kPd = zv::makeAsciiFragment(Frag::PD);
constexpr zv::AsciiFragment kPa = zv::makeAsciiFragment(Frag::PA);
constexpr zv::AsciiFragment kSemicolon = zv::makeAsciiFragment(Frag::Semicolon);
constexpr zv::AsciiFragment kPm = zv::makeAsciiFragment(Frag::PM);
constexpr zv::AsciiFragment kZero = zv::makeAsciiFragment(Frag::Zero);
constexpr zv::AsciiFragment kTwo = zv::makeAsciiFragment(Frag::Two);
constexpr zv::AsciiFragment kFp = zv::makeAsciiFragment(Frag::FP);

// Copies an encoded number into a caller buffer that may be shorter than
// the encoder needs; a number that does not fit leaves an empty text.
template <int (*Encode)(int, std::span<char, zv::hpgl2::kPeNumberBytes>)>
int encodeInto(int value, std::span<char> out) {
  if (out.empty()) return 0;
  if (out.size() >= zv::hpgl2::kPeNumberBytes)
    return Encode(value, out.first<zv::hpgl2::kPeNumberBytes>());
  std::array<char, zv::hpgl2::kPeNumberBytes> number{};
  const int n = Encode(value, number);
  if (static_cast<std::size_t>(n) >= out.size()) {
    out[0] = '\0';
    return 0;
  }
  std::copy_n(number.begin(), n + 1, out.begin());
  return n;
}

}  // namespace

int HPGL2_Driver::encode_pe7_number(int value, std::span<char> out) {
  return encodeInto<zv::hpgl2::encodePe7>(value, out);
}

int HPGL2_Driver::encode_pe8_number(int value, std::span<char> out) {
  return encodeInto<zv::hpgl2::encodePe8>(value, out);
}

void HPGL2_Driver::move_pen(int x, int y, std::uint8_t pen_up) {
  if (m_force_move == 0 && x == m_last_x && y == m_last_y && pen_up == m_pen_up) return;
  zv::AsciiCommand prefix;
  if (m_hpgl2_cmds & zv::kHpglEncodedPolylines) {
    // Every point is its own absolute pair, so a polyline never depends on
    // where the previous one ended. The point's bytes (command, flags and
    // both numbers) are put together here and go to the spool in one write.
    const bool emulating = emulation_enabled() != 0;
    const bool open = m_pe_open == 0;
    m_pe_open = 1;
    const bool up = pen_up == 1;
    if (up)
      m_pen_up = 1;
    else if (m_pen_up == 1)
      m_pen_up = 0;
    m_last_x = x;
    m_last_y = y;
    if (!emulating) return;
    constexpr std::size_t kCommandRoom = 8;  // PE or PE7, the pen-up and absolute flags
    std::array<char, kCommandRoom + 2 * zv::hpgl2::kPeNumberBytes> point;
    std::size_t n = 0;
    auto put = [&](std::string_view text) {
      std::copy(text.begin(), text.end(), point.begin() + static_cast<std::ptrdiff_t>(n));
      n += text.size();
    };
    if (open) put((m_pe7 == 1 ? kPe7 : kPe).view());
    if (up) put(kPenUpFlag.view());
    put(kAbsoluteFlag.view());
    auto number = [&](int value) {
      const std::span<char, zv::hpgl2::kPeNumberBytes> at(point.data() + n, zv::hpgl2::kPeNumberBytes);
      n += static_cast<std::size_t>(m_pe7 == 1 ? zv::hpgl2::encodePe7(value, at)
                                               : zv::hpgl2::encodePe8(value, at));
    };
    number(x);
    number(y);
    (void)write_spool(point.data(), static_cast<int>(n));
    return;
  }
  if (pen_up == 1 && m_pen_up == 0) {
    if (emulation_enabled()) prefix.append(kPu.view());
    m_pen_up = 1;
  } else if (pen_up != 1 && m_pen_up == 1) {
    if (emulation_enabled()) prefix.append(kPd.view());
    m_pen_up = 0;
  }
  // A forced move to the point already reached changes only the pen.
  if (x != m_last_x || y != m_last_y) {
    if (emulation_enabled()) {
      prefix.append(kPa.view());
      prefix.appendInt(x);
      prefix.append(",");
      prefix.appendInt(y);
    }
    m_last_x = x;
    m_last_y = y;
  }
  m_pe_open = 0;
  if (emulation_enabled()) zv::spoolAsciiCommand(*this, prefix.view());
}

void HPGL2_Driver::end_encoded_polyline() {
  if (m_pe_open == 1 && emulation_enabled()) {
    zv::spoolAsciiCommand(*this, kSemicolon.view());
    m_pe_open = 0;
  }
}

void HPGL2_Driver::emit_pen_down() {
  if (emulation_enabled()) zv::spoolAsciiCommand(*this, kPd.view());
}

void HPGL2_Driver::emit_pen_up() {
  if (emulation_enabled()) zv::spoolAsciiCommand(*this, kPu.view());
}

void HPGL2_Driver::begin_polygon_mode() {
  if (emulation_enabled()) {
    zv::AsciiCommand command;
    command.append(kPm.view());
    command.append(kZero.view());
    zv::spoolAsciiCommand(*this, command.view());
  }
  m_force_move = 1;
}

void HPGL2_Driver::polygon_move(int x, int y, std::uint8_t pen_up) {
  if (emulation_enabled()) move_pen(x, y, pen_up);
  m_force_move = 0;
}

void HPGL2_Driver::close_polygon_and_fill() {
  if (emulation_enabled()) {
    zv::AsciiCommand command;
    command.append(kPm.view());
    command.append(kTwo.view());
    command.append(kFp.view());
    zv::spoolAsciiCommand(*this, command.view());
  }
  m_force_move = 0;
}
