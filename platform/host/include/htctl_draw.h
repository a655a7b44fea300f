#pragma once
// What tests and the test host control in the standard drawing routines
// (zenfa_draw.h). Process-wide, like the rest of htctl.

#include <string>
#include <vector>

#include "ht_api.h"
#include "zenfa.h"

namespace htctl {

enum class DrawMode {
  // Each standard routine records its call and arguments and draws nothing;
  // nothing re-enters the device.
  Recording,
  // Each routine breaks its primitive down and hands the pieces back through
  // the renderer's action table. Past kMaxDrawDepth nested routines the
  // call is recorded as a loop and its piece dropped.
  Decomposing,
};
inline constexpr int kMaxDrawDepth = 8;

// Recording is the default, and what ResetDrawing restores.
HT_API void SetDrawMode(DrawMode mode);
[[nodiscard]] HT_API DrawMode GetDrawMode();

struct DrawCall {
  std::string routine;  // "HD_Standard_Draw_DCI_Polyline", ...
  const HT_Rendition* rendition = nullptr;
  int count = 0;
  // The points as given (integers exactly; floats widened).
  std::vector<double> x, y;
  // Further arguments in order: radii, start, end, rotation for an arc;
  // width, spacing, horizontal, reserved for the stroke fill.
  std::vector<double> values;
  bool has_color = false;
  HT_RGB32 color{};
};

// The calls recorded in recording mode, oldest first; taking clears them.
[[nodiscard]] HT_API std::vector<DrawCall> TakeDrawCalls();
// Routines refused by the depth guard (their names), oldest first.
[[nodiscard]] HT_API std::vector<std::string> TakeDrawLoops();
// Recording mode, no calls, no loops.
HT_API void ResetDrawing();

}  // namespace htctl
