#pragma once
// Plane geometry of the standard drawing routines, in doubles: even-odd
// regions, the sweep that cuts a polygon and its clips into trapezoids,
// polyline splitting at clip edges, dashing, wide-line outlines and curve
// flattening. Nothing here knows renditions or renderers.

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace htdraw {

struct Pt {
  double x = 0.0;
  double y = 0.0;
};
using Contour = std::vector<Pt>;
// Closed contours under the even-odd rule.
using Region = std::vector<Contour>;

// A piece of a sweep: a polygon monotone in y, at most kMaxPiecePoints
// vertices, counter-clockwise with y upwards. Pieces meet along their edges
// and do not overlap.
inline constexpr std::size_t kMaxPiecePoints = 512;
using PieceSink = std::function<void(std::span<const Pt>)>;

// True when `p` lies on the segment from `a` to `b` (within rounding).
[[nodiscard]] bool onSegment(Pt p, Pt a, Pt b) noexcept;

// One contour's share of the even-odd test at `p`, over any points with x
// and y: flips `inside` for each edge crossed to the right of `p`; true
// when `p` lies on an edge (inside, whatever the rest says). Contours of
// fewer than 3 points enclose nothing.
template <class Point>
[[nodiscard]] bool crossContour(std::span<const Point> c, Pt p, bool& inside) noexcept {
  const std::size_t n = c.size();
  if (n < 3) return false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Pt a{c[i].x, c[i].y};
    const Pt b{c[j].x, c[j].y};
    if (onSegment(p, a, b)) return true;
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return false;
}

// True inside `region` (even-odd) or on one of its edges.
[[nodiscard]] bool insideRegion(const Region& region, Pt p) noexcept;
// Inside every region of `regions` (true for none).
[[nodiscard]] bool insideAll(std::span<const Region* const> regions, Pt p) noexcept;

// The part of the even-odd polygon `shape` that lies inside every region of
// `clips`, handed to `sink` piece by piece as the sweep makes them: none is
// kept once handed over. Time grows with (n + k) log n for n edges and k
// crossings between them, memory with n.
void sweep(const Region& shape, std::span<const Region* const> clips, const PieceSink& sink);

// Cuts the polyline at every crossing with an edge of the clips and keeps
// the stretches that lie inside every clip; each run of kept stretches is
// one polyline handed to `sink`. A segment costs one pass over the clips'
// edges: its first stretch is tested, the others follow from the edges
// crossed (tested again only after a crossing at an edge's end).
using PolylineSink = std::function<void(std::span<const Pt>)>;
void splitPolyline(std::span<const Pt> line, std::span<const Region* const> clips,
                   const PolylineSink& sink);

// Dashes a polyline: `pattern` alternates dash and gap lengths (units, the
// first a dash). With `adaptive` the pattern is stretched so that the line
// holds a whole number of periods. A pattern whose period is not above 0 gives
// the line back whole.
void dash(std::span<const Pt> line, std::span<const double> pattern, bool adaptive,
          std::vector<std::vector<Pt>>& out);

// Outline pieces of a polyline of width `width`: one quadrilateral a segment,
// caps at the two ends (0 butt, 1 square, 3 triangular, other round) and a
// join at each inner point (round: a disc; other: the bevel). Each piece is a
// convex polygon.
void outline(std::span<const Pt> line, double width, int cap, int join,
             std::vector<Contour>& out);

// Points of an elliptical arc whose chords stay within `tolerance` of it,
// with the exact end points:
// (cx + rx cos t cos r - ry sin t sin r, cy + rx cos t sin r + ry sin t cos r).
void flattenArc(Pt centre, double rx, double ry, double start, double end, double rotation,
                double tolerance, std::vector<Pt>& out);

// Spans of an even-odd polygon on the lines v = k * spacing (v = y when
// horizontal, else x) for k from kFirst to kLast; an edge holds its lower
// end, not its upper.
struct Span {
  double line = 0.0;  // the value of v
  double from = 0.0;
  double to = 0.0;
};
void strokeSpans(const Region& shape, bool horizontal, long long kFirst, long long kLast,
                 double spacing, std::vector<Span>& out);

}  // namespace htdraw
