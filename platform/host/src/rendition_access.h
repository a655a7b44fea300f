#pragma once
// What the standard drawing routines read from a rendition and from a
// renderer's action table, and how they make the renditions their pieces go
// back with.

#include <vector>

#include "zenfa.h"

namespace htdraw {

struct LineStyle {
  int width = 0;
  int kind = 0;  // line pattern kind, 0 solid
  float scale = 0.0f;
  bool adaptive = false;
  int cap = 0;  // the start cap
  int join = 0;
};

// The renderer's enabled entry N with the entry's own function type
// (zenfa_actions.h), as the device installed it through set_action<N>; null
// for no renderer or no enabled entry.
template <int N>
[[nodiscard]] HT_Action_Of<N> enabledAction(const HT_Renderer_Data* renderer) noexcept {
  const HT_Action_Entry* e = renderer ? renderer->action(N) : nullptr;
  if (!e || !e->enabled || !e->action) return nullptr;
  // The entry keeps the function under the table's common type.
  return reinterpret_cast<HT_Action_Of<N>>(e->action);
}

[[nodiscard]] const HT_Contour_Set_Data* clipOf(const HT_Rendition* rendition) noexcept;
[[nodiscard]] LineStyle lineStyleOf(const HT_Rendition* rendition) noexcept;

// How a piece's rendition differs from the primitive's; it never has a clip.
struct PieceStyle {
  int kind = -1;   // line pattern kind, -1 keeps it
  int width = -1;  // line width, -1 keeps it
  // Fill solid in the line colour (outlines of wide lines).
  bool fill_in_line_color = false;
  // The primitive's colour argument, given to the piece's rendition.
  const HT_RGB32* color = nullptr;
};

// A copy of `rendition` (the renderer's defaults for none) changed as
// `style` says.
[[nodiscard]] HT_Rendition pieceRendition(const HT_Rendition* rendition,
                                          const PieceStyle& style);

// The dash and gap lengths of a line pattern kind, in hundredths of an inch,
// the first a dash; false for a kind without a pattern.
[[nodiscard]] bool patternOf(int kind, std::vector<double>& lengths);

}  // namespace htdraw
