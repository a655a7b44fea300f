// Clip contour sets, the standard drawing routines, their recording and
// depth guard, and the dispatch through a renderer's action table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "draw_geometry.h"
#include "htctl_draw.h"
#include "rendition_access.h"
#include "zenfa.h"

using htdraw::Contour;
using htdraw::enabledAction;
using htdraw::Pt;
using htdraw::Region;

// ---- HT_Contour_Set_Data --------------------------------------------------------

bool HT_Contour_Set_Data::add_contour(std::span<const HT_Point> points) {
  // Fewer than three points enclose no area, and a point with a non-finite x or y is refused;
  // either way nothing is added and false comes back. Only x and y are checked, so z is kept as
  // given.
  if (points.size() < 3) return false;
  for (const HT_Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  m_contours.emplace_back(points.begin(), points.end());
  return true;
}

// The span views the contour as stored in the set; an index outside [0, count()) gives an empty
// span rather than failing.
std::span<const HT_Point> HT_Contour_Set_Data::contour(int index) const noexcept {
  if (index < 0 || index >= count()) return {};
  return m_contours[static_cast<std::size_t>(index)];
}

namespace {

// Each contour's points become doubles with z dropped, in the set's order, one contour per entry.
// A set with no contours gives an empty region, which clipsOf reads as a clip enclosing nothing.
Region regionOf(const HT_Contour_Set_Data& set) {
  Region region;
  region.reserve(static_cast<std::size_t>(set.count()));
  for (int i = 0; i < set.count(); ++i) {
    Contour c;
    for (const HT_Point& p : set.contour(i)) c.push_back(Pt{p.x, p.y});
    region.push_back(std::move(c));
  }
  return region;
}

}  // namespace

bool HT_Contour_Set_Data::point_inside(const HT_Point& point) const noexcept {
  // Straight over the kept points: a device asks this for every dot.
  const htdraw::Pt p{point.x, point.y};
  // An empty set encloses nothing, the same reading clipsOf gives it; a non-finite point is never
  // inside.
  if (m_contours.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  bool inside = false;
  // `inside` is one flag shared by every contour, so each contour's crossings add to a single
  // result rather than being tested alone; a true return from crossContour ends the walk at once
  // with true.
  for (const std::vector<HT_Point>& c : m_contours)
    if (htdraw::crossContour(std::span<const HT_Point>(c), p, inside)) return true;
  return inside;
}

// ---- recording and the depth guard -------------------------------------------------

namespace {

// Recording is the starting mode; ResetDrawing puts all four of these back to their starting
// values.
htctl::DrawMode g_mode = htctl::DrawMode::Recording;
std::vector<htctl::DrawCall> g_calls;
// Names of routines that Entry refused at the depth guard, in the order refused, until
// TakeDrawLoops empties it.
std::vector<std::string> g_loops;
int g_depth = 0;

// Entry of one routine: records it in recording mode, refuses it past the
// depth guard, and otherwise counts the nesting for the routine's life.
class Entry {
 public:
  // In recording mode the call is stored under its routine name and m_entered stays false, so
  // decompose() is false and the routine draws nothing. In any other mode a routine nested
  // kMaxDrawDepth deep is named in g_loops and likewise draws nothing. Only an entered routine
  // counts toward g_depth.
  Entry(const char* routine, htctl::DrawCall call) {
    if (g_mode == htctl::DrawMode::Recording) {
      call.routine = routine;
      g_calls.push_back(std::move(call));
      return;
    }
    if (g_depth >= htctl::kMaxDrawDepth) {
      g_loops.emplace_back(routine);
      return;
    }
    ++g_depth;
    m_entered = true;
  }
  // Undoing the count only when it was made keeps g_depth balanced through every early return of
  // the routine.
  ~Entry() {
    if (m_entered) --g_depth;
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  [[nodiscard]] bool decompose() const noexcept { return m_entered; }

 private:
  bool m_entered = false;
};

// The call keeps `count` even when `points` is null, with x and y then left empty; for non-null
// points, `count` entries are read, so the caller's count must match the array. A null colour
// leaves has_color false.
template <class P>
htctl::DrawCall callOf(const HT_Rendition* rendition, int count, const P* points,
                       const HT_RGB32* color, std::vector<double> values = {}) {
  htctl::DrawCall call;
  call.rendition = rendition;
  call.count = count;
  if (points) {
    for (int i = 0; i < count; ++i) {
      call.x.push_back(static_cast<double>(points[i].x));
      call.y.push_back(static_cast<double>(points[i].y));
    }
  }
  call.values = std::move(values);
  if (color) {
    call.has_color = true;
    call.color = *color;
  }
  return call;
}

}  // namespace

namespace htctl {

void SetDrawMode(DrawMode mode) { g_mode = mode; }
DrawMode GetDrawMode() { return g_mode; }
// std::exchange hands back what was gathered and leaves the list empty, so each call is taken
// once.
std::vector<DrawCall> TakeDrawCalls() { return std::exchange(g_calls, {}); }
std::vector<std::string> TakeDrawLoops() { return std::exchange(g_loops, {}); }
void ResetDrawing() {
  g_mode = DrawMode::Recording;
  g_calls.clear();
  g_loops.clear();
  g_depth = 0;
}

}  // namespace htctl

// ---- dispatch ------------------------------------------------------------------------

void HD_Dispatch_DCI_Polyline(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                              int count, const HT_DCI_Point* points) {
  // A renderer whose polyline action is enabled takes the line itself; otherwise the standard
  // routine breaks it down, and the pieces it sends come back through these dispatchers.
  if (auto f = enabledAction<HT_ACTION_DCI_POLYLINE>(renderer)) {
    f(renderer, rendition, count, points);
  } else {
    HD_Standard_Draw_DCI_Polyline(renderer, rendition, count, points);
  }
}

void HD_Dispatch_DCI_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                             int count, const HT_DCI_Point* points, const HT_RGB32* color) {
  // When the device refuses the polygon, the standard routine may send its pieces back through
  // here; if the device refuses those too, the nesting ends at Entry's depth guard.
  if (auto f = enabledAction<HT_ACTION_DCI_POLYGON>(renderer)) {
    f(renderer, rendition, count, points, color);
  } else {
    HD_Standard_Draw_DCI_Polygon(renderer, rendition, count, points, color);
  }
}

void HD_Dispatch_DC_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                            const HT_Point* points, const HT_RGB32* color) {
  if (auto f = enabledAction<HT_ACTION_DC_POLYGON>(renderer)) {
    f(renderer, rendition, count, points, color);
  } else {
    HD_Standard_Draw_DC_Polygon(renderer, rendition, count, points, color);
  }
}

void HD_Dispatch_DCI_Polytriangle(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                  int count, const HT_DCI_Point* points) {
  if (auto f = enabledAction<HT_ACTION_DCI_POLYTRIANGLE>(renderer)) {
    f(renderer, rendition, count, points);
  } else {
    HD_Standard_Draw_DCI_Polytriangle(renderer, rendition, count, points);
  }
}

void HD_Dispatch_DCI_Dot(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                         const HT_DCI_Point* point, const HT_RGB32* color) {
  // No standard routine stands behind a dot: without an enabled dot action the dot is dropped.
  if (auto f = enabledAction<HT_ACTION_DCI_DOT>(renderer)) f(renderer, rendition, point, color);
}

void HD_Dispatch_DCI_Elliptical_Arc(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                    const HT_DCI_Point* centre, double radius_x, double radius_y,
                                    double start, double end, double rotation,
                                    const HT_RGB32* color) {
  if (auto f = enabledAction<HT_ACTION_DCI_ELLIPTICAL_ARC>(renderer)) {
    f(renderer, rendition, centre, radius_x, radius_y, start, end, rotation, color);
  } else {
    HD_Standard_Draw_DCI_Elliptical_Arc(renderer, rendition, centre, radius_x, radius_y, start,
                                        end, rotation, color);
  }
}

// ---- breaking primitives down ----------------------------------------------------------

namespace {

// Coordinates beyond this send a primitive's pieces through the page window
// as well, so that nothing far off the page is cut into pieces.
constexpr double kFar = 1073741824.0;  // 2^30
constexpr std::size_t kMaxWideDashes = 4096;

// The clips of one primitive: the rendition's contour set and, for a
// primitive reaching far off the page, the page window.
struct Clips {
  // `list` points at `contours` and `window` of this same object, so a Clips must stay where
  // clipsOf filled it; a copy or move would leave `list` pointing into the old one.
  Region contours;
  Region window;
  std::vector<const Region*> list;
  // A clip set with no contour encloses nothing.
  bool nothing_inside = false;
};

// An axis-aligned rectangle from the window's origin and size; an origin of (10, 20) with size
// (100, 50) gives corners (10, 20), (110, 20), (110, 70) and (10, 70).
Region windowRegion(HT_Renderer_Data* renderer) {
  const HT_Renderer_Options& o = renderer->current_options();
  const double x0 = o.window_origin().x;
  const double y0 = o.window_origin().y;
  const double x1 = x0 + o.window_size().x;
  const double y1 = y0 + o.window_size().y;
  return Region{Contour{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// One point past kFar in x or y in magnitude is enough to bring in the page window.
bool far(std::span<const Pt> points) {
  return std::any_of(points.begin(), points.end(), [](const Pt& p) {
    return std::fabs(p.x) > kFar || std::fabs(p.y) > kFar;
  });
}

// The contour set comes first in the list, the window second. A set that is present but has no
// contours still joins the list, so callers test nothing_inside only after seeing the list is not
// empty.
void clipsOf(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
             std::span<const Pt> points, Clips& clips) {
  if (const HT_Contour_Set_Data* set = htdraw::clipOf(rendition)) {
    clips.contours = regionOf(*set);
    if (clips.contours.empty()) clips.nothing_inside = true;
    clips.list.push_back(&clips.contours);
  }
  if (far(points)) {
    clips.window = windowRegion(renderer);
    clips.list.push_back(&clips.window);
  }
}

bool finite(std::span<const Pt> points) {
  return std::all_of(points.begin(), points.end(),
                     [](const Pt& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Rounds as the devices do: half away from zero; false when it does not fit.
bool toInt(double v, std::int32_t& out) {
  // std::lround rounds half away from zero: 2.5 gives 3 and -2.5 gives -3. Non-finite values and
  // those past the bound in magnitude are refused before the cast.
  if (!std::isfinite(v) || std::fabs(v) > 2147483520.0) return false;
  out = static_cast<std::int32_t>(std::lround(v));
  return true;
}

// One point that does not fit empties the whole result. Neighbours that round to the same point
// collapse: (1.2, 0) then (0.8, 0) both become (1, 0) and are kept once, so callers check the size
// that remains.
std::vector<HT_DCI_Point> toDci(std::span<const Pt> points) {
  std::vector<HT_DCI_Point> out;
  out.reserve(points.size());
  for (const Pt& p : points) {
    HT_DCI_Point d;
    if (!toInt(p.x, d.x) || !toInt(p.y, d.y)) return {};
    if (!out.empty() && out.back().x == d.x && out.back().y == d.y) continue;
    out.push_back(d);
  }
  return out;
}

// Sends the pieces of a polygon region inside the clips through the float
// polygon action.
void sendSwept(HT_Renderer_Data* renderer, const HT_Rendition* piece, const Region& shape,
               const Clips& clips, const HT_RGB32* color) {
  // `v` is reused for each piece the sweep hands over, so its storage lasts only for the one
  // dispatch made inside the callback.
  std::vector<HT_Point> v;
  htdraw::sweep(shape, clips.list, [&](std::span<const Pt> polygon) {
    v.clear();
    for (const Pt& p : polygon)
      v.push_back(HT_Point{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f});
    // Pieces thinner than the float coordinates can hold carry nothing.
    double area = 0.0;
    // The shoelace sum, twice the signed area, taken on the float coordinates actually sent.
    for (std::size_t i = 0; i < v.size(); ++i) {
      const HT_Point& a = v[i];
      const HT_Point& b = v[(i + 1) % v.size()];
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    // Written as a negated comparison so that a NaN area also drops the piece, along with any
    // whose doubled area is at most 1e-6.
    if (!(std::fabs(area) > 1e-6)) return;
    HD_Dispatch_DC_Polygon(renderer, piece, static_cast<int>(v.size()), v.data(), color);
  });
}

void sendPolyline(HT_Renderer_Data* renderer, const HT_Rendition* piece,
                  std::span<const Pt> line) {
  // A line that rounds to fewer than two distinct points is not sent.
  const std::vector<HT_DCI_Point> pts = toDci(line);
  if (pts.size() >= 2) {
    HD_Dispatch_DCI_Polyline(renderer, piece, static_cast<int>(pts.size()), pts.data());
  }
}

// Dash and gap lengths of the rendition's pattern in device units; empty for
// a kind without a pattern.
std::vector<double> dashLengths(HT_Renderer_Data* renderer, const htdraw::LineStyle& style) {
  std::vector<double> lengths;
  // Kind 0 has no pattern, and a kind patternOf does not know gives none either; both return an
  // empty list.
  if (style.kind == 0 || !htdraw::patternOf(style.kind, lengths)) return {};
  // A pattern_scale of 100 gives a unit of 2, and a style scale of 1.5 makes it 3, so lengths 4
  // and 2 become 12 and 6. A style scale that is zero, negative or non-finite leaves the unit as
  // pattern_scale / 50.
  double unit = static_cast<double>(renderer->current_options().pattern_scale()) / 50.0;
  if (style.scale > 0.0f && std::isfinite(style.scale)) unit *= style.scale;
  if (!(unit > 0.0) || !std::isfinite(unit)) return {};
  for (double& l : lengths) l *= unit;
  return lengths;
}

// A polyline (or a flattened arc) that the device could not take.
void decomposeLine(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                   std::span<const Pt> line, const HT_RGB32* color) {
  if (line.size() < 2 || !finite(line)) return;
  Clips clips;
  clipsOf(renderer, rendition, line, clips);
  const htdraw::LineStyle style = htdraw::lineStyleOf(rendition);
  // With no clip at all, clipping was not the reason the device refused the line.
  if (clips.list.empty()) {
    // Its pattern was refused: the dashes go back solid.
    auto piece = htdraw::pieceRendition(rendition, {.kind = 0, .color = color});
    std::vector<std::vector<Pt>> dashes;
    htdraw::dash(line, dashLengths(renderer, style), style.adaptive, dashes);
    for (const auto& d : dashes) sendPolyline(renderer, &piece, d);
    return;
  }
  // Checked only here, after the list is known not to be empty, since an empty contour set does
  // join the list.
  if (clips.nothing_inside) return;
  // A thin line keeps the rendition's pattern and is cut against the clips as a polyline; only
  // wider lines are outlined and filled.
  if (style.width <= 1) {
    auto piece = htdraw::pieceRendition(rendition, {.color = color});
    htdraw::splitPolyline(line, clips.list,
                          [&](std::span<const Pt> part) { sendPolyline(renderer, &piece, part); });
    return;
  }
  // Kind 0 with fill_in_line_color fills each outline piece solid in the line's colour; the dashes
  // already carry the pattern.
  auto piece = htdraw::pieceRendition(rendition,
                                      {.kind = 0, .fill_in_line_color = true, .color = color});
  std::vector<std::vector<Pt>> dashes;
  htdraw::dash(line, dashLengths(renderer, style), style.adaptive, dashes);
  // Each dash of a wide line becomes several filled pieces; dashes so many
  // that they could not be told apart on paper are drawn as one solid line.
  if (dashes.size() > kMaxWideDashes) dashes.assign(1, std::vector<Pt>(line.begin(), line.end()));
  std::vector<Contour> pieces;
  for (const auto& d : dashes) {
    pieces.clear();
    // Each dash is outlined by the style's width, cap and join, and each resulting contour is
    // swept against the clips separately.
    htdraw::outline(d, style.width, style.cap, style.join, pieces);
    for (Contour& c : pieces) sendSwept(renderer, &piece, Region{std::move(c)}, clips, color);
  }
}

// A polygon the device could not take.
void decomposePolygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                      std::span<const Pt> points, const HT_RGB32* color, bool integer) {
  if (points.size() < 3 || !finite(points)) return;
  Clips clips;
  clipsOf(renderer, rendition, points, clips);
  if (clips.nothing_inside) return;
  auto piece = htdraw::pieceRendition(rendition, {.kind = 0});
  // With no clips and at most 1024 points the polygon goes back whole; past that it is swept even
  // without a clip, which cuts it into pieces.
  if (clips.list.empty() && points.size() <= 1024) {
    if (integer) {
      // Rounding can merge neighbours, so fewer than three points may remain, and then nothing is
      // sent.
      const std::vector<HT_DCI_Point> pts = toDci(points);
      if (pts.size() >= 3) {
        HD_Dispatch_DCI_Polygon(renderer, &piece, static_cast<int>(pts.size()), pts.data(),
                                color);
      }
    } else {
      std::vector<HT_Point> pts;
      for (const Pt& p : points) {
        pts.push_back(HT_Point{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f});
      }
      // If the device refuses the float polygon too, its standard routine brings it back here, and
      // Entry's depth guard ends the nesting.
      HD_Dispatch_DC_Polygon(renderer, &piece, static_cast<int>(pts.size()), pts.data(),
                             color);
    }
    return;
  }
  // An empty clip list still sweeps: this is the path for a polygon of more than 1024 points.
  sendSwept(renderer, &piece, Region{Contour(points.begin(), points.end())}, clips, color);
}

template <class P>
std::vector<Pt> ptsOf(int count, const P* points) {
  std::vector<Pt> out;
  // A null array or a count of zero or less gives no points, and every caller's size check then
  // stops it.
  if (count <= 0 || !points) return out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    out.push_back(Pt{static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
  }
  return out;
}

void decomposeArc(HT_Renderer_Data* renderer, const HT_Rendition* rendition, Pt centre,
                  double rx, double ry, double start, double end, double rotation,
                  const HT_RGB32* color) {
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(rx) ||
      !std::isfinite(ry) || !std::isfinite(start) || !std::isfinite(end) ||
      !std::isfinite(rotation))
    return;
  std::vector<Pt> line;
  // The radii are taken as their magnitudes, so a negative radius draws the same arc as a positive
  // one.
  htdraw::flattenArc(centre, std::fabs(rx), std::fabs(ry), start, end, rotation, 0.5, line);
  if (line.size() < 2) return;
  Clips clips;
  clipsOf(renderer, rendition, line, clips);
  // Without clips the flattened line keeps the rendition's pattern and goes out as one polyline,
  // which the polyline routine breaks down further if the device refuses it.
  if (clips.list.empty()) {
    // The device refused the arc, not necessarily its pattern: the flattened
    // line goes back with it, and comes to the polyline routine if refused.
    auto piece = htdraw::pieceRendition(rendition, {.color = color});
    sendPolyline(renderer, &piece, line);
    return;
  }
  // decomposeLine gathers the same clips again from the same line, and there applies width,
  // pattern and clipping.
  decomposeLine(renderer, rendition, line, color);
}

}  // namespace

// ---- the routines -------------------------------------------------------------------------

void HD_Standard_Draw_DCI_Polyline(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                   int count, const HT_DCI_Point* points) {
  // The Entry comes before the null check, so a call is recorded even when the renderer is null.
  Entry entry("HD_Standard_Draw_DCI_Polyline", callOf(rendition, count, points, nullptr));
  if (!entry.decompose() || !renderer) return;
  const std::vector<Pt> line = ptsOf(count, points);
  decomposeLine(renderer, rendition, line, nullptr);
}

void HD_Standard_Draw_DCI_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                  int count, const HT_DCI_Point* points, const HT_RGB32* color) {
  Entry entry("HD_Standard_Draw_DCI_Polygon", callOf(rendition, count, points, color));
  if (!entry.decompose() || !renderer) return;
  decomposePolygon(renderer, rendition, ptsOf(count, points), color, true);
}

void HD_Standard_Draw_DC_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                 int count, const HT_Point* points, const HT_RGB32* color) {
  Entry entry("HD_Standard_Draw_DC_Polygon", callOf(rendition, count, points, color));
  if (!entry.decompose() || !renderer) return;
  decomposePolygon(renderer, rendition, ptsOf(count, points), color, false);
}

void HD_Standard_Draw_DCI_Polytriangle(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                       int count, const HT_DCI_Point* points) {
  Entry entry("HD_Standard_Draw_DCI_Polytriangle", callOf(rendition, count, points, nullptr));
  // Points are read as a strip: each triple i, i + 1, i + 2 is one triangle, so five points make
  // three triangles.
  if (!entry.decompose() || !renderer || count < 3) return;
  const std::vector<Pt> pts = ptsOf(count, points);
  Clips clips;
  clipsOf(renderer, rendition, pts, clips);
  if (clips.nothing_inside) return;
  auto piece = htdraw::pieceRendition(rendition, {.kind = 0});
  if (clips.list.empty()) {
    // Without clips the caller's integer points go back unchanged, with the pattern taken off the
    // piece.
    HD_Dispatch_DCI_Polytriangle(renderer, &piece, count, points);
    return;
  }
  for (std::size_t i = 0; i + 2 < pts.size(); ++i) {
    // Each triangle is swept on its own against the clips, with no colour of its own.
    sendSwept(renderer, &piece, Region{Contour{pts[i], pts[i + 1], pts[i + 2]}}, clips,
              nullptr);
  }
}

void HD_Standard_Draw_DCI_Elliptical_Arc(HT_Renderer_Data* renderer,
                                         const HT_Rendition* rendition,
                                         const HT_DCI_Point* centre, double radius_x,
                                         double radius_y, double start, double end,
                                         double rotation, const HT_RGB32* color) {
  // The centre is recorded as one point, or none when it is null, with the radii, both angles and
  // the rotation as values.
  Entry entry("HD_Standard_Draw_DCI_Elliptical_Arc",
              callOf(rendition, centre ? 1 : 0, centre, color,
                     {radius_x, radius_y, start, end, rotation}));
  if (!entry.decompose() || !renderer || !centre) return;
  decomposeArc(renderer, rendition, Pt{static_cast<double>(centre->x), static_cast<double>(centre->y)},
               radius_x, radius_y, start, end, rotation, color);
}

void HD_Standard_Draw_DC_Elliptical_Arc(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                        const HT_Point* centre, const HT_Point* radii,
                                        double start, double end, double rotation,
                                        const HT_RGB32* color) {
  // A missing radii point is recorded as radii of 0 and the routine then stops.
  Entry entry("HD_Standard_Draw_DC_Elliptical_Arc",
              callOf(rendition, centre ? 1 : 0, centre, color,
                     {radii ? radii->x : 0.0, radii ? radii->y : 0.0, start, end, rotation}));
  if (!entry.decompose() || !renderer || !centre || !radii) return;
  decomposeArc(renderer, rendition, Pt{centre->x, centre->y}, radii->x, radii->y, start, end,
               rotation, color);
}

void HD_Fill_2DI_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                         const HT_DCI_Point* points, int width, int spacing, bool horizontal,
                         bool reserved) {
  // `reserved` is only recorded; nothing below reads it.
  Entry entry("HD_Fill_2DI_Polygon",
              callOf(rendition, count, points, nullptr,
                     {static_cast<double>(width), static_cast<double>(spacing),
                      horizontal ? 1.0 : 0.0, reserved ? 1.0 : 0.0}));
  if (!entry.decompose() || !renderer || count < 3) return;
  const std::vector<Pt> pts = ptsOf(count, points);
  // A spacing below 1 becomes 1, so the stroke count stays bounded by the extent.
  const double s = spacing >= 1 ? spacing : 1;
  // Strokes off the page would print nothing; the lines are those of the
  // polygon's extent that cross the page window, so no extent makes this
  // loop long.
  double lo = horizontal ? pts[0].y : pts[0].x;
  double hi = lo;
  for (const Pt& p : pts) {
    const double v = horizontal ? p.y : p.x;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const HT_Renderer_Options& o = renderer->current_options();
  const double wlo = horizontal ? o.window_origin().y : o.window_origin().x;
  const double whi = wlo + (horizontal ? o.window_size().y : o.window_size().x);
  // The window is widened by the stroke width on each side, so strokes whose centre lies just off
  // the page but whose width reaches onto it are kept.
  lo = std::max(lo, wlo - width);
  hi = std::min(hi, whi + width);
  if (lo > hi) return;
  // The strokes are the indices k from ceil(lo / s) to floor(hi / s): with lo = 3, hi = 25 and s =
  // 10, k runs over 1 and 2; lo = 3, hi = 7 gives none, since ceil is 1 and floor is 0.
  const auto kFirst = static_cast<long long>(std::ceil(lo / s));
  const auto kLast = static_cast<long long>(std::floor(hi / s));
  std::vector<htdraw::Span> spans;
  htdraw::strokeSpans(Region{pts}, horizontal, kFirst, kLast, s, spans);
  // A negative width is sent as 0.
  auto piece = htdraw::pieceRendition(rendition, {.kind = 0, .width = std::max(width, 0)});
  for (const htdraw::Span& sp : spans) {
    // For horizontal strokes `line` is the y each stroke runs along and from, to are its x ends;
    // otherwise `line` is an x and from, to are y values.
    const Pt a = horizontal ? Pt{sp.from, sp.line} : Pt{sp.line, sp.from};
    const Pt b = horizontal ? Pt{sp.to, sp.line} : Pt{sp.line, sp.to};
    HT_DCI_Point line[2];
    // A span with any end that does not fit an integer point is skipped, not cut short.
    if (!toInt(a.x, line[0].x) || !toInt(a.y, line[0].y) || !toInt(b.x, line[1].x) ||
        !toInt(b.y, line[1].y))
      continue;
    HD_Dispatch_DCI_Polyline(renderer, &piece, 2, line);
  }
}
