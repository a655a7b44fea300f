// The vector drawing actions: each primitive goes out as HP-GL/2 through the
// device's writers, or back to the host's standard routine, which breaks it
// into pieces that come back through these same actions.
#include <zenfa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>

#include "zv/hpgl2.h"
#include "zv/hpgl2_draw.h"

namespace {

// The single-precision 2 pi and pi that tell a full circle and turn a sweep
// into degrees.
constexpr double kTwoPiF = 6.2831854820251465;
// Float-rounded constants: a sweep of exactly 2 pi in double differs from kTwoPiF by about 1.7e-7,
// so it is not treated as a full circle.
constexpr double kPiF = 3.1415927410125732;

// Null when the renderer is not this driver; each action then returns without drawing.
HPGL2_Driver* deviceOf(HT_Renderer_Data* renderer) {
  return dynamic_cast<HPGL2_Driver*>(renderer);
}

bool hasClip(const HT_Rendition& rendition) { return rendition.values().clip.get() != nullptr; }

// A point is far when either of its x or y is, by zv::farOffPage; z is not checked.
bool far(const HT_DCI_Point& p) { return zv::farOffPage(p.x) || zv::farOffPage(p.y); }

bool anyFar(std::span<const HT_DCI_Point> points) {
  return std::any_of(points.begin(), points.end(), [](const HT_DCI_Point& p) { return far(p); });
}

// Chooses the pen: from the rendition, or, for a primitive that came with
// its own colour, from a rendition of the renderer's defaults in that
// colour. `chosen` keeps the rendition that chose the pen for the caller.
const HT_Rendition& selectPen(HPGL2_Driver& d, const HT_Rendition& rendition,
                              const HT_RGB32* color, HT_Rendition& chosen) {
  if (!color) {
    d.select_pen_for_rendition(rendition);
    return rendition;
  }
  // Built from the renderer's defaults, so apart from the colour the pen choice does not depend on
  // the caller's rendition.
  chosen = HT_Rendition(static_cast<const HT_Renderer_Data&>(d));
  chosen.set_color(*color, false);
  d.select_pen_for_rendition(chosen);
  return chosen;
}

// Width, then pattern (false: the host draws it), then pen.
bool gate(HPGL2_Driver& d, const HT_Rendition& rendition) {
  // The width always goes out first; only the pattern's answer decides whether the caller draws
  // the primitive itself.
  d.apply_line_width(rendition);
  return d.apply_line_pattern(rendition);
}

// A solid, one unit wide rendition of the renderer's defaults, so that the
// strokes that fill a refused fill start from known line attributes.
void strokeAttributes(HPGL2_Driver& d) {
  // A solid pattern and width 1 are put into the command cache for the strokes; the pattern call's
  // answer is ignored because pattern 0 is always accepted.
  HT_Rendition solid(static_cast<const HT_Renderer_Data&>(d));
  HT_Rendition_Values& v = solid.modify();
  v.line_pattern = 0;
  v.line_width = 1;
  d.apply_line_width(solid);
  (void)d.apply_line_pattern(solid);
}

}  // namespace

namespace zv {

// Mirroring is about the window's right edge: x becomes right - x.
int mirrorAxis(HPGL2_Driver& device) { return device.current_options().window_extent().right; }

// Computed in 64 bits so right - x cannot wrap, e.g. right 1000 and x 250 give 750; false when the
// result leaves the int range, and callers then skip the point or stop.
bool mirrorX(int axis, std::int64_t x, int& out) {
  const std::int64_t m = static_cast<std::int64_t>(axis) - x;
  if (m < std::numeric_limits<int>::min() || m > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(m);
  return true;
}

// Hands the fill to the host as strokes, spaced from the current line width in inches and the
// pattern scale, and running across the longer side of the bounding box.
void fillPolygonByStrokes(HPGL2_Driver& d, const HT_Rendition& rendition, int count,
                          const HT_DCI_Point* points) {
  if (count < 3 || !points) return;
  std::int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (int i = 1; i < count; ++i) {
    minX = std::min<std::int64_t>(minX, points[i].x);
    maxX = std::max<std::int64_t>(maxX, points[i].x);
    minY = std::min<std::int64_t>(minY, points[i].y);
    maxY = std::max<std::int64_t>(maxY, points[i].y);
  }
  // A zero or negative cached width counts as one unit.
  const int w = d.m_cmd_state.line_width > 0 ? d.m_cmd_state.line_width : 1;
  const float f = d.m_x_res != 0 ? static_cast<float>(w) / static_cast<float>(d.m_x_res) : 0.0f;
  double s = 1.0;
  // E.g. width 1 at 1016 dpi: f is about 0.000984, and 0.1 / f is about 101.6, truncated to 101.
  if (f != 0.0f && std::isfinite(f)) s = std::trunc(0.1 / static_cast<double>(f));
  const float scale = rendition.pattern_scale();
  if (scale > 0.0f) {
    // A pattern scale from the drawing may be anything; strokes further apart
    // than any page leave nothing to see.
    s *= std::min(std::trunc(static_cast<double>(scale)), 1e6);
  }
  // Keeps s at least 1 when the width exceeds a tenth of an inch (the quotient truncates to 0),
  // and caps it so the int cast below holds.
  s = std::clamp(s, 1.0, 1e6);
  // On a tie, as with a square box, horizontal is false.
  const bool horizontal = maxX - minX > maxY - minY;
  HD_Fill_2DI_Polygon(&d, &rendition, count, points, w, static_cast<int>(s), horizontal, false);
}

}  // namespace zv

// Accepts the primitive and draws nothing.
void HPGL2_Draw_None(HT_Renderer_Data*, const HT_Rendition*) {}

void HPGL2_Draw_DCI_Polyline(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                             const HT_DCI_Point* points) {
  HPGL2_Driver* d = deviceOf(renderer);
  if (!d || !rendition || !points || count <= 0) return;
  // A single point is drawn as a dot.
  if (count == 1) {
    HPGL2_Draw_Dot(renderer, rendition, points, nullptr);
    return;
  }
  const std::span<const HT_DCI_Point> pts(points, static_cast<std::size_t>(count));
  // gate runs only when the line is neither clipped nor far off, and it writes the width even when
  // its pattern answer sends the line to the host.
  if (hasClip(*rendition) || anyFar(pts) || !gate(*d, *rendition)) {
    HD_Standard_Draw_DCI_Polyline(renderer, rendition, count, points);
    return;
  }
  HT_Rendition chosen;
  selectPen(*d, *rendition, nullptr, chosen);
  const int axis = zv::mirrorAxis(*d);
  for (int i = 0; i < count; ++i) {
    int x = 0;
    // A point whose mirrored x leaves the int range is skipped, and the line goes on with the next
    // point.
    if (!zv::mirrorX(axis, pts[static_cast<std::size_t>(i)].x, x)) continue;
    d->move_pen(x, pts[static_cast<std::size_t>(i)].y, i == 0 ? 1 : 0);
    // Cancellation is checked every tenth point, starting at the tenth.
    if (i > 0 && i % 10 == 0 && d->is_job_cancelled()) {
      d->abort_job();
      return;
    }
  }
}

void HPGL2_Draw_DCI_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                            const HT_DCI_Point* points, const HT_RGB32* color) {
  HPGL2_Driver* d = deviceOf(renderer);
  if (!d || !rendition || !points || count < 3) return;
  const std::span<const HT_DCI_Point> pts(points, static_cast<std::size_t>(count));
  if (hasClip(*rendition)) {
    // A clipped polygon goes to the host's float routine on a float copy of its points.
    void* block = HD_AllocateMemory(sizeof(HT_Point) * pts.size(), nullptr);
    if (!block) {
      // Without room for the float copy the integer routine cuts it.
      HD_Standard_Draw_DCI_Polygon(renderer, rendition, count, points, color);
      return;
    }
    auto* copy = static_cast<HT_Point*>(block);
    for (std::size_t i = 0; i < pts.size(); ++i) {
      copy[i] = HT_Point{static_cast<float>(pts[i].x), static_cast<float>(pts[i].y),
                         static_cast<float>(pts[i].z)};
    }
    HD_Standard_Draw_DC_Polygon(renderer, rendition, count, copy, color);
    HD_ReleaseMemory(block);
    return;
  }
  // Polygons of more than 1024 points also go to the host.
  if (count > 1024 || anyFar(pts) || !gate(*d, *rendition)) {
    HD_Standard_Draw_DCI_Polygon(renderer, rendition, count, points, color);
    return;
  }
  HT_Rendition chosen;
  const HT_Rendition& pen = selectPen(*d, *rendition, color, chosen);
  const int axis = zv::mirrorAxis(*d);
  int x0 = 0;
  // The first point is both the fill anchor and the start of the polygon; if it cannot be
  // mirrored, nothing is drawn.
  if (!zv::mirrorX(axis, pts[0].x, x0)) return;
  if (!d->apply_fill_pattern(*rendition, HT_Int_XY{x0, pts[0].y})) {
    // The printer cannot fill it this way: strokes in the colour that chose
    // the pen fill it instead.
    strokeAttributes(*d);
    // pen is the rendition that chose the pen, so the strokes take the primitive's own colour when
    // one was given.
    zv::fillPolygonByStrokes(*d, pen, count, points);
    return;
  }
  // A pen-up move to the start, then polygon mode, in which the remaining points become polygon
  // moves.
  d->move_pen(x0, pts[0].y, 1);
  d->end_encoded_polyline();
  d->begin_polygon_mode();
  bool cancelled = false;
  for (int i = 1; i < count; ++i) {
    int x = 0;
    if (!zv::mirrorX(axis, pts[static_cast<std::size_t>(i)].x, x)) continue;
    d->polygon_move(x, pts[static_cast<std::size_t>(i)].y, 0);
    if (i % 10 == 0 && d->is_job_cancelled()) {
      cancelled = true;
      break;
    }
  }
  // Closed and filled also on a cancel, so the job ends on a whole command.
  d->end_encoded_polyline();
  d->close_polygon_and_fill();
  // The cached position is set back to the polygon's start, with the pen down.
  d->m_last_x = x0;
  d->m_last_y = pts[0].y;
  d->m_pen_up = 0;
  if (cancelled) d->abort_job();
}

void HPGL2_Draw_DC_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                           const HT_Point* points, const HT_RGB32* color) {
  if (!deviceOf(renderer) || !rendition || !points || count < 3) return;
  const std::span<const HT_Point> pts(points, static_cast<std::size_t>(count));
  for (const HT_Point& p : pts) {
    // Any non-finite coordinate drops the polygon entirely.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  }
  if (count > 1024 || hasClip(*rendition)) {
    HD_Standard_Draw_DC_Polygon(renderer, rendition, count, points, color);
    return;
  }
  void* block = HD_AllocateMemory(sizeof(HT_DCI_Point) * pts.size(), nullptr);
  if (!block) {
    HD_Standard_Draw_DC_Polygon(renderer, rendition, count, points, color);
    return;
  }
  auto* ints = static_cast<HT_DCI_Point*>(block);
  bool fits = true;
  for (std::size_t i = 0; i < pts.size() && fits; ++i) {
    // Stops at the first coordinate that does not round into an int, and the host's float routine
    // then draws the polygon instead.
    fits = zv::roundToDeviceInt(pts[i].x, ints[i].x) && zv::roundToDeviceInt(pts[i].y, ints[i].y) &&
           zv::roundToDeviceInt(pts[i].z, ints[i].z);
  }
  if (fits) {
    // The integer path repeats its own checks, including points far off the page and the gate.
    HPGL2_Draw_DCI_Polygon(renderer, rendition, count, ints, color);
  } else {
    HD_Standard_Draw_DC_Polygon(renderer, rendition, count, points, color);
  }
  HD_ReleaseMemory(block);
}

void HPGL2_Draw_DCI_Polytriangle(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                 int count, const HT_DCI_Point* points) {
  HPGL2_Driver* d = deviceOf(renderer);
  // Fewer than three points make no triangle.
  if (!d || !rendition || !points || count < 3) return;
  const std::span<const HT_DCI_Point> pts(points, static_cast<std::size_t>(count));
  if (hasClip(*rendition) || anyFar(pts) || !gate(*d, *rendition)) {
    HD_Standard_Draw_DCI_Polytriangle(renderer, rendition, count, points);
    return;
  }
  HT_Rendition chosen;
  const HT_Rendition& pen = selectPen(*d, *rendition, nullptr, chosen);
  const int axis = zv::mirrorAxis(*d);
  int mx[3] = {};
  if (!zv::mirrorX(axis, pts[0].x, mx[0])) return;
  // Triangle strip: triangle i uses points i, i+1 and i+2, so 5 points give the triangles 0-1-2,
  // 1-2-3 and 2-3-4.
  const int n = count - 2;
  if (!d->apply_fill_pattern(*rendition, HT_Int_XY{mx[0], pts[0].y})) {
    strokeAttributes(*d);
    // Each fill call takes the three consecutive points that start at i.
    for (int i = 0; i < n; ++i) zv::fillPolygonByStrokes(*d, pen, 3, points + i);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // A triangle with any point whose mirrored x leaves the int range is skipped.
    if (!zv::mirrorX(axis, pts[at].x, mx[0]) || !zv::mirrorX(axis, pts[at + 1].x, mx[1]) ||
        !zv::mirrorX(axis, pts[at + 2].x, mx[2]))
      continue;
    d->move_pen(mx[0], pts[at].y, 1);
    d->end_encoded_polyline();
    d->begin_polygon_mode();
    d->polygon_move(mx[1], pts[at + 1].y, 0);
    d->polygon_move(mx[2], pts[at + 2].y, 0);
    d->end_encoded_polyline();
    d->close_polygon_and_fill();
    d->m_last_x = mx[0];
    d->m_last_y = pts[at].y;
    d->m_pen_up = 0;
    // Cancellation is checked every fifth triangle, starting with the first.
    if (i % 5 == 0 && d->is_job_cancelled()) {
      d->abort_job();
      return;
    }
  }
}

void HPGL2_Draw_Dot(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                    const HT_DCI_Point* point, const HT_RGB32* color) {
  HPGL2_Driver* d = deviceOf(renderer);
  // A dot has no host routine: one far off the page is dropped.
  if (!d || !rendition || !point || far(*point)) return;
  // A clipped dot is tested against the clip here and dropped when it lies outside.
  if (const HT_Contour_Set_Data* clip = rendition->values().clip.get()) {
    const HT_Point p{static_cast<float>(point->x), static_cast<float>(point->y),
                     static_cast<float>(point->z)};
    if (!clip->point_inside(p)) return;
  }
  int x = 0;
  if (!zv::mirrorX(zv::mirrorAxis(*d), point->x, x)) return;
  d->apply_line_width(*rendition);
  (void)d->apply_line_pattern(*rendition);
  HT_Rendition chosen;
  selectPen(*d, *rendition, color, chosen);
  d->move_pen(x, point->y, 1);
  d->end_encoded_polyline();
  // Below 600 dpi a pen-down marks the dot; at 1016 dpi k is 3, and a rectangle of 3 by m_y_res /
  // 300 units is drawn instead.
  const int k = d->m_x_res / 300;
  if (k < 2) {
    d->emit_pen_down();
    d->m_pen_up = 0;
  } else {
    d->emit_relative_rectangle(k, d->m_y_res / 300);
  }
}

void HPGL2_Draw_DCI_Elliptical_Arc(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                   const HT_DCI_Point* centre, double radius_x, double radius_y,
                                   double start, double end, double rotation,
                                   const HT_RGB32* color) {
  HPGL2_Driver* d = deviceOf(renderer);
  if (!d || !rendition || !centre) return;
  // Any non-finite value drops the arc.
  if (!std::isfinite(radius_x) || !std::isfinite(radius_y) || !std::isfinite(start) ||
      !std::isfinite(end) || !std::isfinite(rotation))
    return;
  radius_x = std::fabs(radius_x);
  radius_y = std::fabs(radius_y);
  // A clipped arc goes to the host's float routine, with its radii packed into a point.
  if (hasClip(*rendition)) {
    const HT_Point c{static_cast<float>(centre->x), static_cast<float>(centre->y),
                     static_cast<float>(centre->z)};
    const HT_Point r{static_cast<float>(radius_x), static_cast<float>(radius_y), 0.0f};
    HD_Standard_Draw_DC_Elliptical_Arc(renderer, rendition, &c, &r, start, end, rotation, color);
    return;
  }
  // Both the larger radius alone and either coordinate of the centre plus that radius must stay
  // within kFarOffPage.
  const double reach = std::max(radius_x, radius_y);
  const auto limit = static_cast<double>(zv::kFarOffPage);
  const bool beyond = far(*centre) || reach > limit ||
                      std::fabs(static_cast<double>(centre->x)) + reach > limit ||
                      std::fabs(static_cast<double>(centre->y)) + reach > limit;
  // A patterned line with the adaptive flag set is always drawn by the host.
  if (beyond || (rendition->line_pattern() != 0 && rendition->adaptive() != 0) ||
      !gate(*d, *rendition)) {
    HD_Standard_Draw_DCI_Elliptical_Arc(renderer, rendition, centre, radius_x, radius_y, start,
                                        end, rotation, color);
    return;
  }
  HT_Rendition chosen;
  selectPen(*d, *rendition, color, chosen);
  // Only circles are drawn natively; an ellipse goes to the host after the pen has been chosen.
  if (radius_x != radius_y) {
    HD_Standard_Draw_DCI_Elliptical_Arc(renderer, rendition, centre, radius_x, radius_y, start,
                                        end, rotation, color);
    return;
  }
  const int axis = zv::mirrorAxis(*d);
  int cx = 0;
  int r = 0;
  if (!zv::mirrorX(axis, centre->x, cx) || !zv::roundToDeviceInt(radius_x, r)) return;
  // A radius that rounds to zero is drawn as a dot.
  if (r == 0) {
    HPGL2_Draw_Dot(renderer, rendition, centre, color);
    return;
  }
  // Only a sweep within 1e-10 of kTwoPiF counts as a full circle, drawn as a circle command around
  // the centre.
  if (std::fabs(end - start - kTwoPiF) < 1e-10) {
    d->move_pen(cx, centre->y, 1);
    d->end_encoded_polyline();
    d->emit_circle(cx, centre->y, r);
    return;
  }
  const double a = start + rotation;
  const double b = end + rotation;
  // Uses the cosine and sine of the angle in single precision, and radius_x alone since the radii
  // are equal here; x is rounded before mirroring, and y is not mirrored.
  const auto pointAt = [&](double angle, int& x, int& y) {
    const float af = static_cast<float>(angle);
    const double px = static_cast<double>(centre->x) +
                      static_cast<double>(std::cos(af)) * radius_x;
    const double py = static_cast<double>(centre->y) +
                      static_cast<double>(std::sin(af)) * radius_x;
    int rx = 0;
    return zv::roundToDeviceInt(px, rx) && zv::roundToDeviceInt(py, y) && zv::mirrorX(axis, rx, x);
  };
  int sx = 0, sy = 0, ex = 0, ey = 0;
  if (!pointAt(a, sx, sy) || !pointAt(b, ex, ey)) return;
  d->move_pen(sx, sy, 1);
  d->end_encoded_polyline();
  if (b - a == 0.0) return;  // no sweep: only the move
  // Radians to degrees, negated to follow the mirrored x axis, e.g. a sweep of pi / 2 gives -90.
  const auto sweep = static_cast<float>(-((b - a) * 180.0 / kPiF));
  d->emit_arc_absolute(cx, centre->y, sweep);
  // The arc is drawn with the pen down and ends at its end point.
  d->m_last_x = ex;
  d->m_last_y = ey;
  d->m_pen_up = 0;
}
