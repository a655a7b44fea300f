// The renditions of the standard drawing routines' pieces.
#include "rendition_access.h"

namespace htdraw {

const HT_Contour_Set_Data* clipOf(const HT_Rendition* rendition) noexcept {
  return rendition ? rendition->values().clip.get() : nullptr;
}

LineStyle lineStyleOf(const HT_Rendition* rendition) noexcept {
  if (!rendition) return {};
  const HT_Rendition_Values& v = rendition->values();
  return LineStyle{.width = v.line_width,
                   .kind = v.line_pattern,
                   .scale = v.pattern_scale,
                   .adaptive = v.adaptive != 0,
                   .cap = v.start_cap,
                   .join = v.join};
}

// Copying shares the source's value block, and modify() then gives the piece its own values, so
// the primitive's rendition is left unchanged.
HT_Rendition pieceRendition(const HT_Rendition* rendition, const PieceStyle& style) {
  HT_Rendition piece = rendition ? *rendition : HT_Rendition();
  HT_Rendition_Values& v = piece.modify();
  v.clip.reset();
  if (style.kind >= 0) v.line_pattern = style.kind;
  if (style.width >= 0) v.line_width = style.width;
  if (style.color) piece.set_color(*style.color, false);
  // Kind 64 is the all-set solid bitmap in the fill table, so the outline fills solid in the line
  // colour and pen.
  if (style.fill_in_line_color) {
    v.fill_color = v.line_color;
    v.fill_pen = v.line_pen;
    v.fill_kind = 64;
    v.fill_flags = 0;
  }
  return piece;
}

// The first table entry is the pattern's length and is skipped, so kind 1 ({50, 30, 20}) gives
// {30, 20}, while solid kind 0 ({0}) has fewer than two entries and returns false.
bool patternOf(int kind, std::vector<double>& lengths) {
  const std::span<const std::int16_t> p = ZENFA.line_pattern(kind);
  lengths.clear();
  if (p.size() < 2) return false;
  for (std::size_t i = 1; i < p.size(); ++i) lengths.push_back(p[i]);
  return true;
}

}  // namespace htdraw
