// Line and fill attributes of a rendition as HP-GL/2 attribute commands:
// pen width (PW), line ends and joins (LA), line type (LT) with user
// patterns (UL), fill type (FT) with its anchor (AC), and the merge and
// transparency modes (MC, TR). Each answers whether the printer can draw
// the attribute; a refusal hands the primitive to the host. A command whose
// value the command-state cache holds is not written again.
#include <cmath>

#include "zv/hpgl2.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_fragments.h"
#include "zv/hpgl2_output.h"

namespace {

constexpr double kMillimetresPerInch = 25.4;
// Lines up to this width (millimetres, single precision) get no line ends
// or joins of their own.
constexpr float kThinLineMm = 0.35f;

// LA codes of the host's cap and join values; any other value is round.
struct LaCodes {
  int host;
  int cap;
  int join;
};
constexpr LaCodes kLaCodes[] = {{0, 1, 1}, {1, 2, 5}, {3, 3, 3}};
constexpr LaCodes kRound{-1, 4, 4};

const LaCodes& laCodesOf(int host) {
  for (const LaCodes& c : kLaCodes)
    if (c.host == host) return c;
  return kRound;
}

// Line pattern kinds 0 to 16: the user line type to define first (-1 none)
// and the LT type.
struct PatternKind {
  int userLineType;
  int ltType;
};
constexpr PatternKind kPatternKinds[17] = {
    {-1, 0},  // 0 solid
    {1, 3},  {2, 3}, {3, 3}, {4, 3}, {-1, 2}, {6, 3}, {4, 3}, {-1, 2},
    {6, 3},  {7, 3},
    {-1, 6},  // 11: user type 6 from the line defaults
    {-1, 5}, {-1, 7}, {-1, 4}, {-1, 8}, {-1, 1},
};
// The user line pattern the line defaults send: pattern 8 is the one that
// defines line type 6, which kind 11 draws with.
constexpr int kDefaultUserLineType = 8;
// The cache's cap and join after the line defaults: a host value that maps
// to round.
constexpr int kDefaultCapJoin = 2;

// Fill kinds a vector device fills with a hatch.
enum : int { kFillSolid = 64, kFillCross = 66, kFillH0 = 68, kFillH45 = 69, kFillH135 = 70,
             kFillH90 = 72 };

}  // namespace

void HPGL2_Driver::apply_line_width(const HT_Rendition& rendition) {
  if (m_virtual_pens) return;
  // A negative width is no width.
  const int w = rendition.line_width() < 0 ? 0 : rendition.line_width();
  const float dpi = m_x_res > 0 ? static_cast<float>(m_x_res) : 1016.0f;
  if (w != m_cmd_state.line_width) {
    end_encoded_polyline();
    if (!m_pen_up) {
      emit_pen_up();
      m_pen_up = 1;
    }
    emit_pen_width(-1, static_cast<float>(w) * static_cast<float>(kMillimetresPerInch) / dpi);
    m_cmd_state.line_width = w;
  }

  const float mm = static_cast<float>(m_cmd_state.line_width) *
                   static_cast<float>(kMillimetresPerInch) / dpi;
  if (!(mm > kThinLineMm)) return;
  const int cap = rendition.start_cap() == rendition.end_cap() ? rendition.start_cap() : -1;
  const int join = rendition.join();
  if (cap == m_cmd_state.cap && join == m_cmd_state.join) return;
  end_encoded_polyline();
  int capCode = 0, joinCode = 0;
  if (cap != m_cmd_state.cap) {
    m_cmd_state.cap = cap;
    capCode = laCodesOf(cap).cap;
  }
  if (join != m_cmd_state.join) {
    m_cmd_state.join = join;
    joinCode = laCodesOf(join).join;
  }
  emit_line_attributes(capCode, joinCode);
}

bool HPGL2_Driver::apply_line_pattern(const HT_Rendition& rendition) {
  if (m_virtual_pens) return true;
  const int k = rendition.line_pattern();
  const std::uint8_t a = rendition.adaptive();
  if (k == m_cmd_state.line_type && (k == 0 || a == m_cmd_state.line_type_flag)) return true;
  end_encoded_polyline();
  if (k < 0 || k > 16) return false;
  const PatternKind& kind = kPatternKinds[k];

  double length = 0.0;
  if (k != 0) {
    // The pattern's length in millimetres, scaled when the scale is a
    // positive number. A pattern without a usable length cannot be told to
    // the printer: the host draws the line, and nothing is cached for it.
    const std::span<const std::int16_t> pattern = ZENFA.line_pattern(k);
    if (pattern.empty()) return false;
    length = pattern[0] / 100.0 * kMillimetresPerInch;
    const float scale = rendition.pattern_scale();
    if (scale > 0.0f) length *= scale;
    if (!std::isfinite(length) || !(length > 0.0)) return false;
  }

  if (kind.userLineType >= 0) emit_user_line_type(kind.userLineType);
  m_cmd_state.line_type = k;
  m_cmd_state.line_type_flag = a;
  if (k == 0) {
    emit_line_type(-100, 0.0);
  } else {
    emit_line_type(a ? -kind.ltType : kind.ltType, length);
  }
  return true;
}

bool HPGL2_Driver::apply_fill_pattern(const HT_Rendition& rendition, HT_Int_XY anchor) {
  if (m_virtual_pens) return true;
  // A missing option counts as not set.
  const int freeze = m_freeze_anchor_option ? m_freeze_anchor_option->value()[0] : 0;
  if (freeze != 1) {
    end_encoded_polyline();
    emit_anchor_corner(anchor.x, anchor.y);
  }
  const int f = rendition.fill_kind();
  const int g = rendition.fill_flags();
  if (f == m_cmd_state.fill_type && g == m_cmd_state.fill_flags) return true;
  end_encoded_polyline();
  if (f == kFillSolid) {
    emit_fill_solid();
  } else if (m_raster_device) {
    return false;
  } else {
    switch (f) {
      case kFillCross: emit_fill_cross_hatch(); break;
      case kFillH0: emit_fill_hatch_0(); break;
      case kFillH45: emit_fill_hatch_45(); break;
      case kFillH135: emit_fill_hatch_135(); break;
      case kFillH90: emit_fill_hatch_90(); break;
      default: return false;
    }
  }
  m_cmd_state.fill_type = f;
  m_cmd_state.fill_flags = g;
  return true;
}

bool HPGL2_Driver::apply_raster_fill(const HT_Rendition& rendition) {
  const int flags = rendition.fill_flags() & 3;
  const int line = map_line_color_to_pen(rendition);
  const int fill = map_fill_color_to_pen(rendition);
  int on = line, off = 0;
  switch (flags) {
    case 3: on = fill, off = line; break;
    case 1: on = line, off = fill; break;
    case 2: on = 0, off = line; break;
    default: break;
  }
  const std::span<const std::uint8_t, 8> bitmap = ZENFA.fill_bitmap(rendition.fill_kind());
  emit_raster_fill(1, 8, 8, bitmap, on, off);
  return true;
}

void HPGL2_Driver::set_default_line_attributes() {
  if (m_virtual_pens) return;
  emit_line_attributes(4, 4);
  m_cmd_state.cap = kDefaultCapJoin;
  m_cmd_state.join = kDefaultCapJoin;
  emit_user_line_type(kDefaultUserLineType);
  m_cmd_state.line_type = 0;
}

void HPGL2_Driver::emit_merge_control() {
  if ((m_hpgl2_cmds & zv::kHpglMergeControl) == 0) return;
  const HT_Plotter_Configuration* config =
      plotter_definition() ? plotter_definition()->get_plotter_configuration() : nullptr;
  const HT_ResColorMem_Configuration* rcm =
      config ? config->get_res_color_mem_configuration() : nullptr;
  const bool merge = rcm && rcm->merge_control();
  // Straight to the spool: the page's modes hold also without emulation.
  const std::uint8_t state = merge ? 0 : 1;
  zv::spoolCommandF(*this, u"%s%d%s%d", zv::hpgl2::fragmentText(zv::hpgl2::Frag::MC).data(), state,
                    zv::hpgl2::fragmentText(zv::hpgl2::Frag::TR).data(), state);
  m_cmd_state.merge_control = state;
  m_cmd_state.transparency = state;
}

void HPGL2_Driver::reset_attribute_cache() {
  m_cmd_state.pen = 0;
  m_cmd_state.line_color = 0;
  m_cmd_state.fill_color = 0;
}

void HPGL2_Driver::apply_physical_pen_widths() {
  if (m_virtual_pens) return;
  const HT_Plotter_Configuration* config =
      plotter_definition() ? plotter_definition()->get_plotter_configuration() : nullptr;
  const HT_Pen_Configuration* pens = config ? config->get_phys_pen_configuration() : nullptr;
  const HT_Physical_Pen* pen = pens ? pens->pen_list() : nullptr;
  if (!pen || !pen->has_data) return;
  emit_width_units(0);
  for (; pen->has_data; ++pen) {
    const long number = zv::penNumberOfName(pen->name.text());
    if (number >= 1) emit_pen_width(static_cast<int>(number), pen->width / 10.0);
  }
}
