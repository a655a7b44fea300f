#pragma once
// Helpers of the vector drawing actions that the image actions and tests
// share.

#include <cstdint>

class HPGL2_Driver;
class HT_Rendition;
struct HT_DCI_Point;

namespace zv {

// Beyond this a coordinate is far off any page: the actions hand such a
// primitive to the host, which cuts it to the page first, or drop what has
// no host routine.
inline constexpr std::int64_t kFarOffPage = std::int64_t{1} << 30;
[[nodiscard]] constexpr bool farOffPage(std::int64_t v) noexcept {
  return v > kFarOffPage || v < -kFarOffPage;
}

// The axis about which device x is mirrored: the right edge of the current
// renderer options' window (its last pixel), so that the window's pixels map
// onto the page's user units from 0.
[[nodiscard]] int mirrorAxis(HPGL2_Driver& device);
// x' = axis - x, in 64 bits; false when it does not fit an int.
[[nodiscard]] bool mirrorX(int axis, std::int64_t x, int& out);

// Fills a polygon (or one triangle) the printer cannot fill with strokes of
// the current width, through the host's stroke fill; the strokes come back
// through the polyline action with `rendition`.
void fillPolygonByStrokes(HPGL2_Driver& device, const HT_Rendition& rendition, int count,
                          const HT_DCI_Point* points);

}  // namespace zv
