// HP-GL/2 attribute, fill and shape commands: one writer per command, each
// silent while the configuration turns HP-GL/2 off. No writer ends its
// command with ";": the printer takes the next mnemonic as the end.
#include <cmath>
#include <string>

#include "zv/hpgl2.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_output.h"
#include "zvwin/format.h"

using zv::spoolCommand;
using zv::spoolCommandF;
using zv::hpgl2::Frag;

namespace {

// The NUL-terminated text of a fragment, for "%s".
const char16_t* frag(Frag f) { return zv::hpgl2::fragmentText(f).data(); }

// Four hatch writers differ only in the angle.
void emitHatch(HPGL2_Driver& device, int angle) {
  if (!device.emulation_enabled()) return;
  spoolCommandF(device, u"%s%d,%d,%d", frag(Frag::FT), 3, 15, angle);
}

}  // namespace

void HPGL2_Driver::emit_select_pen(int pen) {
  // The only writer that drops a repeat: selecting the current pen again
  // would only cost bytes.
  if (pen == m_current_pen) return;
  m_previous_pen = m_current_pen;
  m_current_pen = pen;
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d", frag(Frag::SP), pen);
}

void HPGL2_Driver::emit_pen_color(int pen, int r, int g, int b) {
  if (r == 0 && g == 0 && b == 0) m_black_pen = pen;
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d,%d,%d,%d", frag(Frag::PC), pen, r, g, b);
}

void HPGL2_Driver::emit_pen_count_and_range(int count) {
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d%s0,255,0,255,0,255", frag(Frag::NP), count, frag(Frag::CR));
}

void HPGL2_Driver::emit_pen_width(int pen, double width) {
  // A width that is no number would come out as text the printer rejects.
  if (!emulation_enabled() || !std::isfinite(width)) return;
  if (pen == -1)
    spoolCommandF(*this, u"%s%f", frag(Frag::PW), width);
  else
    spoolCommandF(*this, u"%s%f,%d", frag(Frag::PW), width, pen);
}

void HPGL2_Driver::emit_width_units(int mode) {
  if (!emulation_enabled()) return;
  spoolCommand(*this, zv::hpgl2::fragmentText(mode == -1 ? Frag::WU0 : Frag::WU1));
}

void HPGL2_Driver::emit_line_attributes(int cap, int join) {
  if (!emulation_enabled() || (cap == 0 && join == 0)) return;
  std::u16string text(zv::hpgl2::fragmentText(Frag::LA));
  // A zero leaves that attribute as it is; a join alone gives "LA,2,j".
  if (cap != 0) text += zvwin::FormatW(u"1,%d", cap);
  if (join != 0) text += zvwin::FormatW(u",2,%d", join);
  spoolCommand(*this, text);
}

void HPGL2_Driver::emit_line_type(int type, double length) {
  if (!emulation_enabled()) return;
  if (type == -100) {
    spoolCommand(*this, zv::hpgl2::fragmentText(Frag::LT));
    return;
  }
  if (!std::isfinite(length)) return;
  spoolCommandF(*this, u"%s%d,%f,1", frag(Frag::LT), type, length);
}

void HPGL2_Driver::emit_user_line_type(int index) {
  if (!emulation_enabled()) return;
  const int pattern = zv::hpgl2::userLineTypeFragment(index);
  if (pattern < 0) return;  // no pattern: nothing to define
  spoolCommandF(*this, u"%s%s", frag(Frag::UL), zv::hpgl2::fragmentText(pattern).data());
}

void HPGL2_Driver::emit_fill_solid() {
  if (!emulation_enabled()) return;
  spoolCommand(*this, zv::hpgl2::fragmentText(Frag::FT));
}

void HPGL2_Driver::emit_fill_cross_hatch() {
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d,%d", frag(Frag::FT), 4, 15);
}

void HPGL2_Driver::emit_fill_hatch_0() { emitHatch(*this, 0); }
void HPGL2_Driver::emit_fill_hatch_45() { emitHatch(*this, 45); }
void HPGL2_Driver::emit_fill_hatch_135() { emitHatch(*this, 135); }
void HPGL2_Driver::emit_fill_hatch_90() { emitHatch(*this, 90); }

void HPGL2_Driver::emit_anchor_corner(int x, int y) {
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d,%d", frag(Frag::AC), x, y);
}

void HPGL2_Driver::emit_circle(int /*x*/, int /*y*/, int radius) {
  // CI draws about the current pen position; the caller has moved there.
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d", frag(Frag::CI), radius);
}

void HPGL2_Driver::emit_arc_absolute(int x, int y, double sweep) {
  if (!emulation_enabled() || !std::isfinite(sweep)) return;
  spoolCommandF(*this, u"%s%s%d,%d,%.1f", frag(Frag::PD), frag(Frag::AA), x, y, sweep);
}

void HPGL2_Driver::emit_edge_rectangle(int /*x0*/, int /*y0*/, int x1, int y1) {
  // EA takes the opposite corner; the first one is the current pen position.
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d,%d", frag(Frag::EA), x1, y1);
}

void HPGL2_Driver::emit_relative_rectangle(int dx, int dy) {
  if (!emulation_enabled()) return;
  spoolCommandF(*this, u"%s%d,%d", frag(Frag::RR), dx, dy);
}

void HPGL2_Driver::emit_raster_fill(int index, int width, int height,
                                    std::span<const std::uint8_t> pattern, int pen_on,
                                    int pen_off) {
  if (!emulation_enabled()) return;
  std::u16string text = zvwin::FormatW(u"%s%d,%d,%d", frag(Frag::RF), index, width, height);
  const std::u16string on = zvwin::FormatW(u",%d", pen_on);
  const std::u16string off = zvwin::FormatW(u",%d", pen_off);
  // One pattern byte per row, most significant column first; rows past the
  // pattern and columns past the byte's eight bits read as clear.
  for (int r = 0; r < height; ++r) {
    const unsigned row = static_cast<std::size_t>(r) < pattern.size()
                             ? pattern[static_cast<std::size_t>(r)]
                             : 0u;
    for (int c = width - 1; c >= 0; --c) text += c < 8 && ((row >> c) & 1u) ? on : off;
  }
  spoolCommand(*this, text);
}
