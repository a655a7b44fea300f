// Plane geometry of the standard drawing routines.
#include "draw_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace htdraw {
namespace {

// An edge of a sweep, oriented upwards, with the set it belongs to (bit).
struct Edge {
  double x0, y0, x1, y1;
  std::uint32_t set;
  // Exact at both ends, so that an edge ending at a line and its neighbours
  // starting there agree on the point.
  [[nodiscard]] double xAt(double y) const noexcept {
    if (y == y0) return x0;
    if (y == y1) return x1;
    return x0 + (y - y0) * (x1 - x0) / (y1 - y0);
  }
};

struct Box {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

Box boxOf(const Region& region) {
  Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const Contour& c : region) {
    if (c.size() < 3) continue;
    for (const Pt& p : c) {
      b.x0 = std::min(b.x0, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x);
      b.y1 = std::max(b.y1, p.y);
    }
  }
  return b;
}

// Edges of `region` that can matter inside `box`: those above or below it
// cross none of its lines, and those wholly to its right change no parity
// taken from the left. Those wholly to its left only flip the parity at
// its left side while they pass (`left`): they never enter the sweep, so a
// clip of many points costs the sweep only its edges near the shape.
void addEdges(const Region& region, std::uint32_t set, const Box& box, std::vector<Edge>& edges,
              std::vector<Edge>& left) {
  for (const Contour& c : region) {
    const std::size_t n = c.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      Pt a = c[i];
      Pt b = c[(i + 1) % n];
      if (a.y == b.y) continue;  // a horizontal edge crosses no sweep line
      if (a.y > b.y) std::swap(a, b);
      if (b.y <= box.y0 || a.y >= box.y1 || std::min(a.x, b.x) > box.x1) continue;
      (std::max(a.x, b.x) < box.x0 ? left : edges).push_back(Edge{a.x, a.y, b.x, b.y, set});
    }
  }
}

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr double kNever = std::numeric_limits<double>::infinity();

// The smallest value over positions, kept as a tree of minima so that a
// change of one position costs log n.
class MinTree {
 public:
  void reset(std::size_t n) {
    m_size = 1;
    while (m_size < n) m_size *= 2;
    m_node.assign(2 * m_size, kNever);
  }
  // Every position at once (value(i) for i below n, none past it), bottom
  // up: a band sets all its gaps, and n times log n would cost more than
  // the band's own pass.
  template <class Value>
  void build(std::size_t n, const Value& value) {
    reset(n);
    for (std::size_t i = 0; i < n; ++i) m_node[m_size + i] = value(i);
    for (std::size_t k = m_size; k-- > 1;) m_node[k] = std::min(m_node[2 * k], m_node[2 * k + 1]);
  }
  void set(std::size_t i, double v) {
    std::size_t k = i + m_size;
    m_node[k] = v;
    for (k /= 2; k >= 1; k /= 2) m_node[k] = std::min(m_node[2 * k], m_node[2 * k + 1]);
  }
  [[nodiscard]] double least() const { return m_node[1]; }
  [[nodiscard]] std::size_t leastAt() const {
    std::size_t k = 1;
    while (k < m_size) k = m_node[2 * k] == m_node[k] ? 2 * k : 2 * k + 1;
    return k - m_size;
  }

 private:
  std::size_t m_size = 1;
  std::vector<double> m_node;
};

// The sweep: edges in left-to-right order between horizontal event lines
// (the ends of edges), the gaps between neighbours with the sets they lie
// inside, and for each gap inside all of them the piece being built there:
// a polygon monotone in y, its left and right chains growing upwards. A
// piece goes on while its gap does: a neighbour crossing one of its edges
// or an edge ending where another starts only adds a point to a chain; it
// ends where its two edges cross, where it meets nothing above, or when it
// holds as many points as the device takes in one polygon.
// Crossings inside a band are found as neighbours out of order at the
// band's top, earliest first; each swap mends one such pair, so a band ends
// after as many swaps as its crossings.
class Sweeper {
 public:
  Sweeper(std::vector<Edge> edges, std::vector<Edge> left, std::uint32_t all,
          const PieceSink& sink)
      : m_edges(std::move(edges)), m_left(std::move(left)), m_all(all), m_sink(sink) {}

  void run(double from, double to) {
    std::sort(m_edges.begin(), m_edges.end(),
              [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::vector<double> ys{from, to};
    for (const std::vector<Edge>* list : {&m_edges, &m_left}) {
      for (const Edge& e : *list) {
        if (e.y0 > from && e.y0 < to) ys.push_back(e.y0);
        if (e.y1 > from && e.y1 < to) ys.push_back(e.y1);
      }
    }
    // Where the edges on the left start and end passing, with their set.
    std::vector<std::pair<double, std::uint32_t>> flips;
    for (const Edge& e : m_left) {
      flips.emplace_back(std::max(e.y0, from), e.set);
      flips.emplace_back(e.y1, e.set);
    }
    std::sort(flips.begin(), flips.end());
    std::size_t flipped = 0;
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const std::size_t n = m_edges.size();
    m_xa.assign(n, 0.0);
    m_xb.assign(n, 0.0);
    std::size_t next = 0;
    std::vector<std::uint32_t> incoming;
    for (std::size_t k = 0; k < ys.size(); ++k) {
      const double y = ys[k];
      // Edges that end here leave, those that start here (or below the
      // first line) come in.
      incoming.clear();
      while (next < n && m_edges[next].y0 <= y) {
        if (m_edges[next].y1 > y) incoming.push_back(static_cast<std::uint32_t>(next));
        ++next;
      }
      while (flipped < flips.size() && flips[flipped].first <= y) m_base ^= flips[flipped++].second;
      const bool last = k + 1 == ys.size();
      if (last) incoming.clear();
      regroup(y, last ? y : ys[k + 1], incoming, last);
      if (last) break;
      band(y, ys[k + 1]);
    }
  }

 private:
  struct Piece {
    std::uint32_t left = kNone, right = kNone;  // its current edges
    std::vector<Pt> leftChain, rightChain;       // bottom to top
  };

  [[nodiscard]] bool inside(std::uint32_t parity) const { return parity == m_all; }
  [[nodiscard]] Pt at(std::uint32_t edge, double y) const { return {m_edges[edge].xAt(y), y}; }

  static void append(std::vector<Pt>& chain, Pt p) {
    if (!chain.empty() && chain.back().x == p.x && chain.back().y == p.y) return;
    chain.push_back(p);
  }

  std::uint32_t open(std::uint32_t left, std::uint32_t right, double y) {
    std::uint32_t id;
    if (!m_free.empty()) {
      id = m_free.back();
      m_free.pop_back();
    } else {
      id = static_cast<std::uint32_t>(m_pieces.size());
      m_pieces.emplace_back();
    }
    Piece& p = m_pieces[id];
    p.left = left;
    p.right = right;
    p.leftChain.assign(1, at(left, y));
    p.rightChain.assign(1, at(right, y));
    return id;
  }

  void close(std::uint32_t id, double y) {
    Piece& p = m_pieces[id];
    append(p.leftChain, at(p.left, y));
    append(p.rightChain, at(p.right, y));
    // Left bottom, the right chain upwards, the left chain downwards.
    m_polygon.clear();
    auto put = [this](Pt q) {
      if (!m_polygon.empty() && m_polygon.back().x == q.x && m_polygon.back().y == q.y) return;
      m_polygon.push_back(q);
    };
    put(p.leftChain.front());
    for (const Pt& q : p.rightChain) put(q);
    for (std::size_t i = p.leftChain.size(); i-- > 1;) put(p.leftChain[i]);
    while (m_polygon.size() > 1 && m_polygon.back().x == m_polygon.front().x &&
           m_polygon.back().y == m_polygon.front().y)
      m_polygon.pop_back();
    if (m_polygon.size() >= 3 && p.leftChain.back().y > p.leftChain.front().y) m_sink(m_polygon);
    m_free.push_back(id);
  }

  // A piece that has grown to the device's size is ended here and a new one
  // goes on from the same line.
  std::uint32_t bounded(std::uint32_t id, double y) {
    const Piece& p = m_pieces[id];
    if (p.leftChain.size() + p.rightChain.size() < kMaxPiecePoints - 4) return id;
    const std::uint32_t left = p.left, right = p.right;
    close(id, y);
    return open(left, right, y);
  }

  // A piece's side goes on along another edge from the line y: its chain
  // takes where the old edge leaves the line and where the new one starts.
  void moveSide(std::uint32_t id, bool left, std::uint32_t edge, double y) {
    Piece& p = m_pieces[id];
    std::uint32_t& side = left ? p.left : p.right;
    std::vector<Pt>& chain = left ? p.leftChain : p.rightChain;
    if (side == edge) return;
    append(chain, at(side, y));
    append(chain, at(edge, y));
    side = edge;
  }

  // The edges on the line y in the order band() keeps between y and the
  // next line: by x on y, then by x on the next line, then by index. Edges
  // that are equal on y (coincident ones above all, as a clip of many
  // equal contours gives) thus start the band in order and cost it no swap.
  // Those going on from below are already in order by x on y (the band
  // below left them so); only where some meet exactly on y does a run of
  // them need sorting. The new ones are merged in, so a line costs the
  // edges on it and not each new edge all the others.
  void order(double y, double yNext, const std::vector<std::uint32_t>& incoming) {
    std::erase_if(m_order, [&](std::uint32_t e) { return m_edges[e].y1 <= y; });
    const auto going = static_cast<std::ptrdiff_t>(m_order.size());
    m_order.insert(m_order.end(), incoming.begin(), incoming.end());
    for (std::uint32_t e : m_order) {
      m_xa[e] = m_edges[e].xAt(y);
      m_xb[e] = m_edges[e].xAt(yNext);
    }
    const auto before = [this](std::uint32_t l, std::uint32_t r) {
      if (m_xa[l] != m_xa[r]) return m_xa[l] < m_xa[r];
      if (m_xb[l] != m_xb[r]) return m_xb[l] < m_xb[r];
      return l < r;
    };
    const auto goingEnd = m_order.begin() + going;
    for (auto from = m_order.begin(); from != goingEnd;) {
      const double x = m_xa[*from];
      const auto to = std::find_if(from, goingEnd, [&](std::uint32_t e) { return m_xa[e] != x; });
      if (!std::is_sorted(from, to, before)) std::sort(from, to, before);
      from = to;
    }
    std::sort(goingEnd, m_order.end(), before);
    std::inplace_merge(m_order.begin(), goingEnd, m_order.end(), before);
  }

  void regroup(double y, double yNext, const std::vector<std::uint32_t>& incoming, bool last) {
    // The pieces below the line, left to right, with what they span on it.
    struct Below {
      std::uint32_t id;
      double x0, x1;
      bool taken;
    };
    std::vector<Below> below;
    for (std::uint32_t id : m_piece) {
      if (id != kNone)
        below.push_back({id, at(m_pieces[id].left, y).x, at(m_pieces[id].right, y).x, false});
    }
    if (last) {
      m_order.clear();
    } else {
      order(y, yNext, incoming);
    }
    const std::size_t gaps = m_order.empty() ? 0 : m_order.size() - 1;
    m_parity.assign(gaps, 0);
    m_piece.assign(gaps, kNone);
    std::uint32_t parity = m_base;
    std::size_t j = 0;
    for (std::size_t i = 0; i < gaps; ++i) {
      parity ^= m_edges[m_order[i]].set;
      m_parity[i] = parity;
      if (!inside(parity)) continue;
      const std::uint32_t l = m_order[i];
      const std::uint32_t r = m_order[i + 1];
      const double x0 = at(l, y).x;
      const double x1 = at(r, y).x;
      // A piece below that meets this gap along a stretch of the line goes
      // on here; both lists run left to right.
      while (j < below.size() && below[j].x1 <= x0) ++j;
      if (j < below.size() && std::min(below[j].x1, x1) > std::max(below[j].x0, x0)) {
        const std::uint32_t id = below[j].id;
        below[j].taken = true;
        ++j;
        moveSide(id, true, l, y);
        moveSide(id, false, r, y);
        m_piece[i] = bounded(id, y);
      } else {
        m_piece[i] = open(l, r, y);
      }
    }
    for (const Below& b : below) {
      if (!b.taken) close(b.id, y);
    }
  }

  // Out of order at the band's top: by x there, then by x at the bottom,
  // then by index, so that every pair has one order and the swaps end. The
  // band starts with its edges by x at the bottom, then at the top, then by
  // index (order()): a pair is out of order only where the two cross.
  [[nodiscard]] bool outOfOrder(std::uint32_t l, std::uint32_t r) const {
    if (m_xb[l] != m_xb[r]) return m_xb[l] > m_xb[r];
    if (m_xa[l] != m_xa[r]) return m_xa[l] > m_xa[r];
    return l > r;
  }

  [[nodiscard]] double crossing(std::size_t i, double ya, double yb) const {
    const std::uint32_t l = m_order[i];
    const std::uint32_t r = m_order[i + 1];
    if (!outOfOrder(l, r)) return kNever;
    const double da = m_xa[r] - m_xa[l];
    const double db = m_xb[r] - m_xb[l];
    double t = 0.0;
    if (da > 0.0) t = da - db > 0.0 ? std::min(1.0, da / (da - db)) : 1.0;
    return ya + (yb - ya) * t;
  }

  void band(double ya, double yb) {
    const std::size_t m = m_order.size();
    if (m < 2) return;
    // m_xa and m_xb hold each edge's x on ya and yb (order()).
    m_tree.build(m - 1, [&](std::size_t i) { return crossing(i, ya, yb); });
    double y = ya;
    while (m_tree.least() != kNever) {
      const std::size_t i = m_tree.leastAt();
      y = std::clamp(m_tree.least(), y, yb);
      const std::uint32_t a = m_order[i];
      const std::uint32_t b = m_order[i + 1];
      // The gap between the two closes where they cross; its neighbours
      // trade one edge for the other there.
      if (m_piece[i] != kNone) {
        close(m_piece[i], y);
        m_piece[i] = kNone;
      }
      std::swap(m_order[i], m_order[i + 1]);
      if (i > 0 && m_piece[i - 1] != kNone) {
        moveSide(m_piece[i - 1], false, b, y);
        m_piece[i - 1] = bounded(m_piece[i - 1], y);
      }
      if (i + 2 < m && m_piece[i + 1] != kNone) {
        moveSide(m_piece[i + 1], true, a, y);
        m_piece[i + 1] = bounded(m_piece[i + 1], y);
      }
      m_parity[i] = (i > 0 ? m_parity[i - 1] : m_base) ^ m_edges[b].set;
      if (inside(m_parity[i])) m_piece[i] = open(b, a, y);
      if (i > 0) m_tree.set(i - 1, crossing(i - 1, ya, yb));
      m_tree.set(i, crossing(i, ya, yb));
      if (i + 2 < m) m_tree.set(i + 1, crossing(i + 1, ya, yb));
    }
  }

  std::vector<Edge> m_edges;
  std::vector<Edge> m_left;  // wholly left of the shape: parity only
  std::uint32_t m_base = 0;  // the sets the left side of the sweep lies inside
  std::uint32_t m_all;
  const PieceSink& m_sink;
  std::vector<std::uint32_t> m_order;   // edge indices, left to right
  std::vector<std::uint32_t> m_parity;  // per gap: the sets it lies inside
  std::vector<std::uint32_t> m_piece;   // per gap: its piece, or none
  std::vector<Piece> m_pieces;          // open pieces and spare ones
  std::vector<std::uint32_t> m_free;
  std::vector<double> m_xa, m_xb;  // per edge: x at the band's bottom and top
  std::vector<Pt> m_polygon;
  MinTree m_tree;
};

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

void sweep(const Region& shape, std::span<const Region* const> clips, const PieceSink& sink) {
  if (clips.size() > 30) return;
  const Box box = boxOf(shape);
  if (!(box.y1 > box.y0)) return;
  std::vector<Edge> edges, left;
  addEdges(shape, 1u, box, edges, left);
  std::uint32_t all = 1u;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const std::uint32_t bit = 2u << i;
    addEdges(*clips[i], bit, box, edges, left);
    all |= bit;
  }
  for (const std::vector<Edge>* list : {&edges, &left}) {
    for (const Edge& e : *list) {
      if (!std::isfinite(e.x0) || !std::isfinite(e.x1) || !std::isfinite(e.y0) ||
          !std::isfinite(e.y1))
        return;
    }
  }
  if (edges.size() < 2) return;
  Sweeper(std::move(edges), std::move(left), all, sink).run(box.y0, box.y1);
}

void splitPolyline(std::span<const Pt> line, std::span<const Region* const> clips,
                   const PolylineSink& sink) {
  if (clips.size() > 30) return;  // as the sweep: no drawing has so many
  std::vector<Pt> run;
  auto flush = [&] {
    if (run.size() >= 2) sink(run);
    run.clear();
  };
  // A crossing of the segment with a clip edge: where along the segment,
  // the clip's bit, and whether it lies well inside the edge (a clean
  // crossing flips that clip's side; one at or near an edge's end, where
  // two edges meet, is settled by a test of the next stretch instead).
  struct Crossing {
    double t;
    std::uint32_t bit;
    bool clean;
  };
  constexpr double kEnd = 1e-9;
  const std::uint32_t all = (1u << clips.size()) - 1u;
  std::vector<Crossing> crossings;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Pt a = line[i];
    const Pt b = line[i + 1];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    crossings.clear();
    bool along = false;  // the segment runs along a clip edge somewhere
    for (std::size_t r = 0; r < clips.size(); ++r) {
      const std::uint32_t bit = 1u << r;
      for (const Contour& c : *clips[r]) {
        const std::size_t n = c.size();
        if (n < 3) continue;
        for (std::size_t j = 0; j < n; ++j) {
          const Pt p = c[j];
          const Pt q = c[(j + 1) % n];
          const double ex = q.x - p.x;
          const double ey = q.y - p.y;
          const double den = dx * ey - dy * ex;
          if (den == 0.0) {
            along = along || (p.x - a.x) * dy - (p.y - a.y) * dx == 0.0;
            continue;
          }
          const double t = ((p.x - a.x) * ey - (p.y - a.y) * ex) / den;
          const double u = ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
          if (t > 0.0 && t < 1.0 && u >= 0.0 && u <= 1.0)
            crossings.push_back({t, bit, u > kEnd && u < 1.0 - kEnd});
        }
      }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.t < r.t; });
    auto pointAt = [&](double t) { return Pt{a.x + dx * t, a.y + dy * t}; };
    // The clips each stretch lies inside, as bits: tested at the first
    // stretch and after any crossing that is not clean, flipped otherwise.
    std::uint32_t inside = 0;
    bool known = false;
    double from = 0.0;
    std::size_t k = 0;
    while (true) {
      const double to = k < crossings.size() ? crossings[k].t : 1.0;
      if (to > from) {
        if (!known || along) {
          inside = 0;
          const Pt mid = pointAt((from + to) / 2.0);
          for (std::size_t r = 0; r < clips.size(); ++r)
            if (insideRegion(*clips[r], mid)) inside |= 1u << r;
          known = true;
        }
        if (inside == all) {
          if (run.empty()) run.push_back(pointAt(from));
          run.push_back(pointAt(to));
        } else {
          flush();
        }
        from = to;
      }
      if (k == crossings.size()) break;
      // Every crossing at this point along the segment.
      for (; k < crossings.size() && crossings[k].t == to; ++k) {
        if (crossings[k].clean) {
          inside ^= crossings[k].bit;
        } else {
          known = false;
        }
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
  // A radius so large that the step rounds to nothing over no sweep gives
  // 0 / 0: one piece, as for any arc of no sweep.
  double pieces = std::ceil(std::fabs(sweepAngle) / step);
  if (!(pieces >= 1.0)) pieces = 1.0;
  // Enough pieces for any arc within a page's reach; larger ones are cut to
  // the page afterwards and only lose smoothness far off it.
  const long n = static_cast<long>(std::min(pieces, 2e5));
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
