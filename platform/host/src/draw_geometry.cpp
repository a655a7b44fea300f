// Plane geometry of the standard drawing routines.
#include "draw_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace htdraw {
namespace {

// An edge of a sweep, oriented upwards, with the set it belongs to (bit).
struct Edge {
  double x0, y0, x1, y1;
  std::uint32_t set;
  [[nodiscard]] double xAt(double y) const noexcept {
    return x0 + (y - y0) * (x1 - x0) / (y1 - y0);
  }
};

void addEdges(const Region& region, std::uint32_t set, std::vector<Edge>& edges) {
  for (const Contour& c : region) {
    const std::size_t n = c.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      Pt a = c[i];
      Pt b = c[(i + 1) % n];
      if (a.y == b.y) continue;  // a horizontal edge crosses no sweep line
      if (a.y > b.y) std::swap(a, b);
      edges.push_back(Edge{a.x, a.y, b.x, b.y, set});
    }
  }
}

struct Active {
  double xa, xb;  // at the slab's bottom and top
  std::uint32_t set;
};

// One slab between ya and yb whose edges do not cross (or that is too thin
// to split further): walks the edges left to right and keeps the stretches
// inside every set.
void emitSlab(std::vector<Active>& act, double ya, double yb, std::uint32_t all,
              std::vector<Trapezoid>& out) {
  std::sort(act.begin(), act.end(), [](const Active& l, const Active& r) {
    return l.xa + l.xb < r.xa + r.xb;
  });
  std::uint32_t parity = 0;
  const Active* left = nullptr;
  for (const Active& e : act) {
    const bool was = parity == all;
    parity ^= e.set;
    const bool now = parity == all;
    if (!was && now) {
      left = &e;
    } else if (was && !now && left) {
      Trapezoid t;
      auto put = [&t](Pt p) {
        if (t.count > 0 && t.v[t.count - 1].x == p.x && t.v[t.count - 1].y == p.y) return;
        t.v[t.count++] = p;
      };
      put({left->xa, ya});
      put({e.xa, ya});
      put({e.xb, yb});
      if (left->xb != e.xb) put({left->xb, yb});
      if (t.count >= 3) out.push_back(t);
      left = nullptr;
    }
  }
}

void slab(const std::vector<const Edge*>& edges, double ya, double yb, std::uint32_t all,
          int depth, std::vector<Trapezoid>& out) {
  std::vector<Active> act;
  act.reserve(edges.size());
  for (const Edge* e : edges) act.push_back(Active{e->xAt(ya), e->xAt(yb), e->set});
  if (depth < 48 && yb - ya > 1e-7) {
    // Edges that cross inside the slab: cut the slab at the crossings of
    // neighbours in bottom order, then look again in each part.
    std::sort(act.begin(), act.end(), [](const Active& l, const Active& r) {
      return l.xa != r.xa ? l.xa < r.xa : l.xb < r.xb;
    });
    std::vector<double> cuts;
    for (std::size_t i = 0; i + 1 < act.size(); ++i) {
      const double da = act[i + 1].xa - act[i].xa;
      const double db = act[i + 1].xb - act[i].xb;
      if (db < -1e-9 && da - db > 0.0) {
        const double y = ya + (yb - ya) * (da / (da - db));
        if (y > ya && y < yb) cuts.push_back(y);
      }
    }
    if (!cuts.empty()) {
      std::sort(cuts.begin(), cuts.end());
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
      double from = ya;
      for (double c : cuts) {
        slab(edges, from, c, all, depth + 1, out);
        from = c;
      }
      slab(edges, from, yb, all, depth + 1, out);
      return;
    }
  }
  emitSlab(act, ya, yb, all, out);
}

}  // namespace

bool onSegment(Pt p, Pt a, Pt b) noexcept {
  const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  const double scale = std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
  if (std::fabs(cross) > 1e-9 * scale * (1.0 + scale)) return false;
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}

bool insideRegion(const Region& region, Pt p) noexcept {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  bool inside = false;
  for (const Contour& c : region)
    if (crossContour(std::span<const Pt>(c), p, inside)) return true;
  return inside;
}

bool insideAll(std::span<const Region* const> regions, Pt p) noexcept {
  for (const Region* r : regions) {
    if (!insideRegion(*r, p)) return false;
  }
  return true;
}

void sweep(const Region& shape, std::span<const Region* const> clips,
           std::vector<Trapezoid>& out) {
  if (clips.size() > 30) return;
  std::vector<Edge> edges;
  addEdges(shape, 1u, edges);
  std::uint32_t all = 1u;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const std::uint32_t bit = 2u << i;
    addEdges(*clips[i], bit, edges);
    all |= bit;
  }
  for (const Edge& e : edges) {
    if (!std::isfinite(e.x0) || !std::isfinite(e.x1) || !std::isfinite(e.y0) ||
        !std::isfinite(e.y1))
      return;
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<double> ys;
  ys.reserve(edges.size() * 2);
  for (const Edge& e : edges) {
    ys.push_back(e.y0);
    ys.push_back(e.y1);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<const Edge*> active;
  std::size_t next = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const double ya = ys[k];
    const double yb = ys[k + 1];
    std::erase_if(active, [ya](const Edge* e) { return e->y1 <= ya; });
    while (next < edges.size() && edges[next].y0 <= ya) {
      if (edges[next].y1 > ya) active.push_back(&edges[next]);
      ++next;
    }
    if (active.size() < 2) continue;
    slab(active, ya, yb, all, 0, out);
  }
}

void splitPolyline(std::span<const Pt> line, std::span<const Region* const> clips,
                   std::vector<std::vector<Pt>>& out) {
  std::vector<Pt> run;
  auto flush = [&] {
    if (run.size() >= 2) out.push_back(std::move(run));
    run.clear();
  };
  std::vector<double> ts;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Pt a = line[i];
    const Pt b = line[i + 1];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    ts.assign({0.0, 1.0});
    for (const Region* r : clips) {
      for (const Contour& c : *r) {
        const std::size_t n = c.size();
        if (n < 3) continue;
        for (std::size_t j = 0; j < n; ++j) {
          const Pt p = c[j];
          const Pt q = c[(j + 1) % n];
          const double ex = q.x - p.x;
          const double ey = q.y - p.y;
          const double den = dx * ey - dy * ex;
          if (den == 0.0) continue;
          const double t = ((p.x - a.x) * ey - (p.y - a.y) * ex) / den;
          const double u = ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
          if (t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0) ts.push_back(t);
        }
      }
    }
    std::sort(ts.begin(), ts.end());
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
      if (ts[k + 1] <= ts[k]) continue;
      const double tm = (ts[k] + ts[k + 1]) / 2.0;
      const Pt from{a.x + dx * ts[k], a.y + dy * ts[k]};
      const Pt to{a.x + dx * ts[k + 1], a.y + dy * ts[k + 1]};
      if (insideAll(clips, Pt{a.x + dx * tm, a.y + dy * tm})) {
        if (run.empty()) run.push_back(from);
        run.push_back(to);
      } else {
        flush();
      }
    }
  }
  flush();
}

void dash(std::span<const Pt> line, std::span<const double> pattern, bool adaptive,
          std::vector<std::vector<Pt>>& out) {
  double period = 0.0;
  for (double d : pattern) {
    if (!(d >= 0.0) || !std::isfinite(d)) {
      period = 0.0;
      break;
    }
    period += d;
  }
  double total = 0.0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i)
    total += std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
  if (!(period > 0.0) || !std::isfinite(total) || line.size() < 2) {
    if (line.size() >= 2) out.emplace_back(line.begin(), line.end());
    return;
  }
  double stretch = 1.0;
  if (adaptive && total > 0.0) {
    const double periods = std::max(1.0, std::round(total / period));
    stretch = total / (periods * period);
  }
  // Dashes finer than any printer shows would only make noise; past this
  // count the line goes solid.
  if (total / (period * stretch) > 1e5) {
    out.emplace_back(line.begin(), line.end());
    return;
  }
  std::size_t index = 0;
  double left = pattern[0] * stretch;  // length left in the current element
  std::vector<Pt> cur;
  bool on = true;
  if (on) cur.push_back(line[0]);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Pt a = line[i];
    const Pt b = line[i + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    double pos = 0.0;
    while (len - pos > left) {
      pos += left;
      const double t = pos / len;
      const Pt p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (on) {
        cur.push_back(p);
        if (cur.size() >= 2) out.push_back(std::move(cur));
        cur.clear();
      } else {
        cur.push_back(p);
      }
      on = !on;
      index = (index + 1) % pattern.size();
      left = pattern[index] * stretch;
    }
    left -= len - pos;
    if (on) cur.push_back(b);
  }
  if (on && cur.size() >= 2) out.push_back(std::move(cur));
}

namespace {

void disc(Pt c, double r, std::vector<Contour>& out) {
  // Half a unit of chord error, but no more than 1024 sides however wide
  // the line: a disc is one piece of a cap or join.
  const double tolerance = std::max(0.5, r * (1.0 - std::cos(std::numbers::pi / 1024.0)));
  std::vector<Pt> ring;
  flattenArc(c, r, r, 0.0, 2.0 * std::numbers::pi, 0.0, tolerance, ring);
  if (ring.size() > 1) ring.pop_back();  // the closing point repeats the first
  if (ring.size() >= 3) out.push_back(std::move(ring));
}

}  // namespace

void outline(std::span<const Pt> line, double width, int cap, int join,
             std::vector<Contour>& out) {
  const double h = width / 2.0;
  if (!(h > 0.0) || !std::isfinite(h)) return;
  std::vector<Pt> pts;
  for (const Pt& p : line) {
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
  }
  if (pts.size() < 2) {
    if (!pts.empty()) disc(pts[0], h, out);
    return;
  }
  auto normal = [h](Pt a, Pt b) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return Pt{-(b.y - a.y) / len * h, (b.x - a.x) / len * h};
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Pt a = pts[i];
    const Pt b = pts[i + 1];
    const Pt n = normal(a, b);
    out.push_back({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y},
                   {a.x - n.x, a.y - n.y}});
  }
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    const Pt p = pts[i];
    if (join != 0 && join != 1 && join != 3) {
      disc(p, h, out);
      continue;
    }
    const Pt n0 = normal(pts[i - 1], p);
    const Pt n1 = normal(p, pts[i + 1]);
    // Both sides: the inner one lies inside the segments' quadrilaterals.
    out.push_back({p, {p.x + n0.x, p.y + n0.y}, {p.x + n1.x, p.y + n1.y}});
    out.push_back({p, {p.x - n0.x, p.y - n0.y}, {p.x - n1.x, p.y - n1.y}});
  }
  auto endCap = [&](Pt p, Pt from) {
    const Pt n = normal(from, p);
    const Pt d{n.y, -n.x};  // along the line, outwards, length h
    switch (cap) {
      case 0:
        break;
      case 1:
        out.push_back({{p.x + n.x, p.y + n.y},
                       {p.x + n.x + d.x, p.y + n.y + d.y},
                       {p.x - n.x + d.x, p.y - n.y + d.y},
                       {p.x - n.x, p.y - n.y}});
        break;
      case 3:
        out.push_back({{p.x + n.x, p.y + n.y}, {p.x + d.x, p.y + d.y}, {p.x - n.x, p.y - n.y}});
        break;
      default:
        disc(p, h, out);
        break;
    }
  };
  endCap(pts.back(), pts[pts.size() - 2]);
  endCap(pts.front(), pts[1]);
}

void flattenArc(Pt centre, double rx, double ry, double start, double end, double rotation,
                double tolerance, std::vector<Pt>& out) {
  const double r = std::max(std::fabs(rx), std::fabs(ry));
  const double sweepAngle = end - start;
  if (!std::isfinite(r) || !std::isfinite(sweepAngle) || !std::isfinite(rotation)) return;
  // A chord of angle step d stays within r (1 - cos(d / 2)) of a circle of
  // radius r, and of an ellipse whose larger radius is r.
  double step = 2.0 * std::numbers::pi;
  if (r > tolerance) step = 2.0 * std::acos(1.0 - tolerance / r);
  const double pieces = std::ceil(std::fabs(sweepAngle) / step);
  // Enough pieces for any arc within a page's reach; larger ones are cut to
  // the page afterwards and only lose smoothness far off it.
  const long n = static_cast<long>(std::clamp(pieces, 1.0, 2e5));
  const double cr = std::cos(rotation);
  const double sr = std::sin(rotation);
  auto at = [&](double t) {
    const double c = std::cos(t);
    const double s = std::sin(t);
    return Pt{centre.x + rx * c * cr - ry * s * sr, centre.y + rx * c * sr + ry * s * cr};
  };
  out.push_back(at(start));
  for (long i = 1; i < n; ++i) out.push_back(at(start + sweepAngle * static_cast<double>(i) /
                                                          static_cast<double>(n)));
  out.push_back(at(end));
}

void strokeSpans(const Region& shape, bool horizontal, long long kFirst, long long kLast,
                 double spacing, std::vector<Span>& out) {
  // Edges as (low, high) along v, with u at both ends.
  struct E {
    double v0, u0, v1, u1;
  };
  std::vector<E> edges;
  for (const Contour& c : shape) {
    const std::size_t n = c.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      Pt a = c[i];
      Pt b = c[(i + 1) % n];
      if (!horizontal) {
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
      }
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      edges.push_back(E{a.y, a.x, b.y, b.x});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const E& a, const E& b) { return a.v0 < b.v0; });
  std::vector<const E*> active;
  std::vector<double> us;
  std::size_t next = 0;
  for (long long k = kFirst; k <= kLast; ++k) {
    const double v = static_cast<double>(k) * spacing;
    std::erase_if(active, [v](const E* e) { return e->v1 <= v; });
    while (next < edges.size() && edges[next].v0 <= v) {
      if (edges[next].v1 > v) active.push_back(&edges[next]);
      ++next;
    }
    if (active.empty()) {
      if (next == edges.size()) break;
      // Jump over the lines before the next edge starts.
      const double jump = std::ceil(edges[next].v0 / spacing);
      if (jump > static_cast<double>(k) + 1.0) {
        if (jump > static_cast<double>(kLast)) break;
        k = static_cast<long long>(jump) - 1;
      }
      continue;
    }
    us.clear();
    for (const E* e : active) us.push_back(e->u0 + (v - e->v0) * (e->u1 - e->u0) / (e->v1 - e->v0));
    std::sort(us.begin(), us.end());
    for (std::size_t i = 0; i + 1 < us.size(); i += 2) out.push_back(Span{v, us[i], us[i + 1]});
  }
}

}  // namespace htdraw
