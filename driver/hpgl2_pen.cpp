// Pen moves: every vector point goes out through move_pen, as an encoded
// polyline point when the printer takes them, else as PU/PD and PA.
#include <algorithm>
#include <array>

#include "zv/hpgl2.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_output.h"
#include "zv/pe_number.h"
#include "zvwin/format.h"

using zv::hpgl2::Frag;
using zv::hpgl2::Fragment;

namespace {

// A command prefix built in place: the longest is a plain move, "PUPA" and two
// ints ("PUPA-2147483648,-2147483648").
class Prefix {
 public:
  void append(std::u16string_view text) noexcept {
    const std::size_t n = std::min(text.size(), m_text.size() - m_size);
    std::copy_n(text.begin(), n, m_text.begin() + static_cast<std::ptrdiff_t>(m_size));
    m_size += n;
  }
  void appendPoint(int x, int y) noexcept {
    std::array<char16_t, 32> number{};
    const int n = swprintf_s(number.data(), number.size(), u"%s%d,%d",
                             Fragment(Frag::PA).data(), x, y);
    if (n > 0) append({number.data(), static_cast<std::size_t>(n)});
  }
  [[nodiscard]] std::u16string_view view() const noexcept { return {m_text.data(), m_size}; }

 private:
  std::array<char16_t, 48> m_text{};
  std::size_t m_size = 0;
};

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
  return encodeInto<zv::hpgl2::EncodePe7>(value, out);
}

int HPGL2_Driver::encode_pe8_number(int value, std::span<char> out) {
  return encodeInto<zv::hpgl2::EncodePe8>(value, out);
}

void HPGL2_Driver::move_pen(int x, int y, std::uint8_t pen_up) {
  if (m_force_move == 0 && x == m_last_x && y == m_last_y && pen_up == m_pen_up) return;
  Prefix prefix;
  if (m_hpgl2_cmds & 1) {
    // Every point is its own absolute pair, so a polyline never depends on
    // where the previous one ended.
    std::array<char, 2 * zv::hpgl2::kPeNumberBytes> numbers{};
    int count = 0;
    if (m_pe_open == 0) {
      if (emulation_enabled()) prefix.append(Fragment(m_pe7 == 1 ? Frag::PE7 : Frag::PE));
      m_pe_open = 1;
    }
    if (pen_up == 1) {
      if (emulation_enabled()) prefix.append(Fragment(Frag::PenUpFlag));
      m_pen_up = 1;
    } else if (m_pen_up == 1) {
      m_pen_up = 0;
    }
    if (emulation_enabled()) {
      prefix.append(Fragment(Frag::AbsoluteFlag));
      const std::span<char> all(numbers);
      if (m_pe7 == 1) {
        count = encode_pe7_number(x, all);
        count += encode_pe7_number(y, all.subspan(static_cast<std::size_t>(count)));
      } else {
        count = encode_pe8_number(x, all);
        count += encode_pe8_number(y, all.subspan(static_cast<std::size_t>(count)));
      }
    }
    m_last_x = x;
    m_last_y = y;
    zv::SpoolCommand(*this, prefix.view());
    (void)write_spool(numbers.data(), count);
    return;
  }
  if (pen_up == 1 && m_pen_up == 0) {
    if (emulation_enabled()) prefix.append(Fragment(Frag::PU));
    m_pen_up = 1;
  } else if (pen_up != 1 && m_pen_up == 1) {
    if (emulation_enabled()) prefix.append(Fragment(Frag::PD));
    m_pen_up = 0;
  }
  // A forced move to the point already reached changes only the pen.
  if (x != m_last_x || y != m_last_y) {
    if (emulation_enabled()) prefix.appendPoint(x, y);
    m_last_x = x;
    m_last_y = y;
  }
  m_pe_open = 0;
  if (emulation_enabled()) zv::SpoolCommand(*this, prefix.view());
}

void HPGL2_Driver::end_encoded_polyline() {
  if (m_pe_open == 1 && emulation_enabled()) {
    zv::SpoolCommand(*this, Fragment(Frag::Semicolon));
    m_pe_open = 0;
  }
}

void HPGL2_Driver::emit_pen_down() {
  if (emulation_enabled()) zv::SpoolCommand(*this, Fragment(Frag::PD));
}

void HPGL2_Driver::emit_pen_up() {
  if (emulation_enabled()) zv::SpoolCommand(*this, Fragment(Frag::PU));
}

void HPGL2_Driver::begin_polygon_mode() {
  if (emulation_enabled())
    zv::SpoolCommandF(*this, u"%s%s", Fragment(Frag::PM).data(), Fragment(Frag::Zero).data());
  m_force_move = 1;
}

void HPGL2_Driver::polygon_move(int x, int y, std::uint8_t pen_up) {
  if (emulation_enabled()) move_pen(x, y, pen_up);
  m_force_move = 0;
}

void HPGL2_Driver::close_polygon_and_fill() {
  if (emulation_enabled())
    zv::SpoolCommandF(*this, u"%s%s%s", Fragment(Frag::PM).data(), Fragment(Frag::Two).data(),
                      Fragment(Frag::FP).data());
  m_force_move = 0;
}
