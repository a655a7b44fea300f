// The host's standard routines breaking primitives down, checked against a
// renderer whose actions record the pieces they get back.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vector_fixture.h"

namespace vectest {
namespace {

struct Piece {
  int action;
  std::vector<double> x, y;
  int pattern, width;
  bool clipped;
  HT_RGB32 line_color;
};
std::vector<Piece> g_pieces;
// When set, the polyline action refuses everything back to the host.
bool g_refuse = false;

template <class P>
void Take(int action, const HT_Rendition* r, int count, const P* pts) {
  Piece p{action, {}, {}, r->line_pattern(), r->line_width(), r->values().clip.get() != nullptr,
          r->line_color()};
  for (int i = 0; i < count; ++i) {
    p.x.push_back(pts[i].x);
    p.y.push_back(pts[i].y);
  }
  g_pieces.push_back(std::move(p));
}

void Polyline(HT_Renderer_Data* rd, const HT_Rendition* r, int n, const HT_DCI_Point* p) {
  if (g_refuse) {
    HD_Standard_Draw_DCI_Polyline(rd, r, n, p);
    return;
  }
  Take(HT_ACTION_DCI_POLYLINE, r, n, p);
}
void DcPolygon(HT_Renderer_Data*, const HT_Rendition* r, int n, const HT_Point* p,
               const HT_RGB32*) {
  Take(HT_ACTION_DC_POLYGON, r, n, p);
}
void DciPolygon(HT_Renderer_Data*, const HT_Rendition* r, int n, const HT_DCI_Point* p,
                const HT_RGB32*) {
  Take(HT_ACTION_DCI_POLYGON, r, n, p);
}
void Strip(HT_Renderer_Data*, const HT_Rendition* r, int n, const HT_DCI_Point* p) {
  Take(HT_ACTION_DCI_POLYTRIANGLE, r, n, p);
}

class RoutinesTest : public VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    htctl::SetDrawMode(htctl::DrawMode::Decomposing);
    g_pieces.clear();
    g_refuse = false;
    renderer->set_action<HT_ACTION_DCI_POLYLINE>(renderer.get(), &Polyline, nullptr);
    renderer->set_action<HT_ACTION_DC_POLYGON>(renderer.get(), &DcPolygon, nullptr);
    renderer->set_action<HT_ACTION_DCI_POLYGON>(renderer.get(), &DciPolygon, nullptr);
    renderer->set_action<HT_ACTION_DCI_POLYTRIANGLE>(renderer.get(), &Strip, nullptr);
    renderer->current_options().set_window_size({4000, 4000});
    renderer->current_options().set_pattern_scale(300.0f);  // 600 units an inch
  }
  HT_Smart_Pointer<HT_Renderer_Data> renderer{new HT_Renderer_Data};
};

// Inside a piece (a simple polygon, either orientation), by the even-odd
// rule written plainly.
bool InPiece(const Piece& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.x.size() - 1; i < p.x.size(); j = i++) {
    if ((p.y[i] > y) != (p.y[j] > y) &&
        x < p.x[i] + (y - p.y[i]) * (p.x[j] - p.x[i]) / (p.y[j] - p.y[i]))
      in = !in;
  }
  return in;
}

// Twice the signed area of a piece.
double Area(const Piece& p) {
  double a = 0;
  for (std::size_t i = 0, j = p.x.size() - 1; i < p.x.size(); j = i++)
    a += p.x[j] * p.y[i] - p.x[i] * p.y[j];
  return a;
}

// Even-odd inside, written plainly for the check.
bool InPolygon(const std::vector<HT_DCI_Point>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i].y > y) != (poly[j].y > y) &&
        x < poly[i].x + (y - poly[i].y) * (poly[j].x - poly[i].x) / double(poly[j].y - poly[i].y))
      in = !in;
  }
  return in;
}

TEST_F(RoutinesTest, ClippedPolygonPiecesCoverPolygonAndClipOnAGrid) {
  // A self-crossing star (even-odd leaves its centre empty) and a clip of
  // two boxes, one inside the other (a frame).
  const std::vector<HT_DCI_Point> star = {{500, 0, 0}, {800, 1000, 0}, {0, 350, 0}, {1000, 350, 0}, {200, 1000, 0}};
  HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
  const HT_Point outer[] = {{100, 100, 0}, {900, 100, 0}, {900, 900, 0}, {100, 900, 0}};
  const HT_Point inner[] = {{400, 400, 0}, {600, 400, 0}, {600, 600, 0}, {400, 600, 0}};
  ASSERT_TRUE(clip->add_contour(outer));
  ASSERT_TRUE(clip->add_contour(inner));
  EXPECT_EQ(clip->count(), 2);
  rendition.modify().clip = clip;
  rendition.modify().line_pattern = 3;
  HD_Standard_Draw_DCI_Polygon(renderer.get(), &rendition, 5, star.data(), nullptr);
  ASSERT_FALSE(g_pieces.empty());
  for (const Piece& p : g_pieces) {
    EXPECT_EQ(p.action, HT_ACTION_DC_POLYGON);
    EXPECT_GE(p.x.size(), 3u);
    EXPECT_FALSE(p.clipped);
    EXPECT_EQ(p.pattern, 0);
  }
  int checked = 0;
  for (double y = 5; y < 1000; y += 10) {
    for (double x = 5; x < 1000; x += 10) {
      const bool want = InPolygon(star, x, y) && clip->point_inside({float(x), float(y), 0}) &&
                        !(x > 400 && x < 600 && y > 400 && y < 600);
      const bool got = std::any_of(g_pieces.begin(), g_pieces.end(),
                                   [&](const Piece& p) { return InPiece(p, x, y); });
      // Cells within a unit of an edge may go either way.
      bool boundary = false;
      for (double dx : {-1.0, 1.0})
        for (double dy : {-1.0, 1.0})
          boundary |= InPolygon(star, x + dx, y + dy) != InPolygon(star, x, y);
      if (boundary) continue;
      ++checked;
      EXPECT_EQ(got, want) << x << "," << y;
    }
  }
  EXPECT_GT(checked, 9000);
}

TEST_F(RoutinesTest, UnclippedPolygonGoesBackWholeUpTo1024VerticesThenSwept) {
  std::vector<HT_DCI_Point> p;
  for (int i = 0; i < 1025; ++i) {
    const double t = 2 * std::numbers::pi * i / 1025;
    p.push_back({2000 + int(std::lround(1000 * std::cos(t))), 2000 + int(std::lround(1000 * std::sin(t))), 0});
  }
  rendition.modify().line_pattern = 5;
  HD_Standard_Draw_DCI_Polygon(renderer.get(), &rendition, 1024, p.data(), nullptr);
  ASSERT_EQ(g_pieces.size(), 1u);
  EXPECT_EQ(g_pieces[0].action, HT_ACTION_DCI_POLYGON);
  EXPECT_EQ(g_pieces[0].pattern, 0);
  g_pieces.clear();
  HD_Standard_Draw_DCI_Polygon(renderer.get(), &rendition, 1025, p.data(), nullptr);
  // Pieces the device takes whole (at most 512 points), filling the polygon
  // and nothing more: their areas add up to its area.
  EXPECT_GT(g_pieces.size(), 1u);
  double pieces = 0;
  for (const Piece& q : g_pieces) {
    EXPECT_EQ(q.action, HT_ACTION_DC_POLYGON);
    EXPECT_LE(q.x.size(), 512u);
    EXPECT_GT(Area(q), 0);  // counter-clockwise
    pieces += Area(q);
  }
  double whole = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    whole += double(p[j].x) * p[i].y - double(p[i].x) * p[j].y;
  EXPECT_NEAR(pieces, whole, whole * 1e-6);
}

TEST_F(RoutinesTest, SelfCrossingPolygonsAreCoveredOnceWhereEvenOddIsInside) {
  // Random polygons past the device's point limit (1025 points) and small
  // ones the host gets under a clip: every cell of a grid lies in one piece
  // where the polygon and the clip hold it under the even-odd rule, in none
  // elsewhere. The random clip reaches far left of the polygon, where its
  // edges count for the parity only.
  enum class Clip { None, Box, Random };
  struct Case {
    int points;
    Clip clip;
    double step;  // of the grid
  } cases[] = {{1025, Clip::None, 24.7}, {12, Clip::Box, 4.3}, {60, Clip::Box, 4.3},
               {40, Clip::Random, 4.3}};
  std::uint64_t state = 12345;
  auto below = [&state](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return int((state >> 33) % std::uint64_t(n));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    g_pieces.clear();
    std::vector<HT_DCI_Point> poly;
    for (int i = 0; i < c.points; ++i) poly.push_back({below(1000), below(1000), 0});
    HT_Smart_Pointer<HT_Contour_Set_Data> clip;
    if (c.clip == Clip::Box) clip = Box(0, 0, 4000, 4000);
    if (c.clip == Clip::Random) {
      clip = HT_Smart_Pointer<HT_Contour_Set_Data>(new HT_Contour_Set_Data);
      std::vector<HT_Point> contour;
      for (int i = 0; i < 80; ++i)
        contour.push_back({float(below(4000) - 3000), float(below(1200) - 100), 0});
      ASSERT_TRUE(clip->add_contour(contour));
    }
    rendition.modify().clip = clip;
    HD_Standard_Draw_DCI_Polygon(renderer.get(), &rendition, c.points, poly.data(), nullptr);
    ASSERT_FALSE(g_pieces.empty());
    // Cells away from every edge; the grid is offset so that no cell lies
    // on an integer line.
    struct Bounds {
      double x0, y0, x1, y1;
    };
    std::vector<Bounds> bounds;
    for (const Piece& p : g_pieces) {
      bounds.push_back({*std::min_element(p.x.begin(), p.x.end()), *std::min_element(p.y.begin(), p.y.end()),
                        *std::max_element(p.x.begin(), p.x.end()), *std::max_element(p.y.begin(), p.y.end())});
    }
    int checked = 0;
    for (double y = 2.37; y < 1000; y += c.step) {
      for (double x = 3.71; x < 1000; x += c.step) {
        bool near = false;
        for (std::size_t i = 0, j = poly.size() - 1; i < poly.size() && !near; j = i++) {
          const double ex = poly[i].x - poly[j].x, ey = poly[i].y - poly[j].y;
          const double len = std::hypot(ex, ey);
          const double t = len == 0 ? 0 : std::clamp(((x - poly[j].x) * ex + (y - poly[j].y) * ey) / (len * len), 0.0, 1.0);
          near = std::hypot(x - (poly[j].x + t * ex), y - (poly[j].y + t * ey)) < 0.05;
        }
        if (near) continue;
        ++checked;
        int covering = 0;
        for (std::size_t k = 0; k < g_pieces.size(); ++k) {
          const Bounds& b = bounds[k];
          if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && InPiece(g_pieces[k], x, y)) ++covering;
        }
        const bool inClip = !clip || clip->point_inside({float(x), float(y), 0});
        if (clip && clip->point_inside({float(x + 0.05), float(y)}) !=
                        clip->point_inside({float(x - 0.05), float(y)}))
          continue;  // on a clip edge
        ASSERT_EQ(covering, InPolygon(poly, x, y) && inClip ? 1 : 0) << x << "," << y;
      }
    }
    EXPECT_GT(checked, 1000);
    rendition.modify().clip = HT_Smart_Pointer<HT_Contour_Set_Data>();
  }
}

TEST_F(RoutinesTest, FlattenedArcStaysOnTheEllipse) {
  const HT_DCI_Point c{2000, 2000, 0};
  const double rx = 900, ry = 300, rot = 0.4, a0 = -0.3, a1 = 4.0;
  HD_Standard_Draw_DCI_Elliptical_Arc(renderer.get(), &rendition, &c, rx, ry, a0, a1, rot, nullptr);
  ASSERT_EQ(g_pieces.size(), 1u);
  const Piece& p = g_pieces[0];
  EXPECT_EQ(p.action, HT_ACTION_DCI_POLYLINE);
  auto at = [&](double t) {
    return std::pair{c.x + rx * std::cos(t) * std::cos(rot) - ry * std::sin(t) * std::sin(rot),
                     c.y + rx * std::cos(t) * std::sin(rot) + ry * std::sin(t) * std::cos(rot)};
  };
  // Distance of a point to the ellipse, by a fine walk of it.
  auto distance = [&](double x, double y) {
    double best = 1e9;
    for (int i = 0; i <= 20000; ++i) {
      const auto [ex, ey] = at(a0 + (a1 - a0) * i / 20000);
      best = std::min(best, std::hypot(ex - x, ey - y));
    }
    return best;
  };
  // Integer points: the chord error and the rounding (half a diagonal).
  for (std::size_t i = 0; i + 1 < p.x.size(); ++i) {
    EXPECT_LE(distance(p.x[i], p.y[i]), 0.71);
    EXPECT_LE(distance((p.x[i] + p.x[i + 1]) / 2, (p.y[i] + p.y[i + 1]) / 2), 0.5 + 0.71);
  }
  const auto [sx, sy] = at(a0);
  const auto [ex, ey] = at(a1);
  EXPECT_EQ(p.x.front(), std::lround(sx));
  EXPECT_EQ(p.y.front(), std::lround(sy));
  EXPECT_EQ(p.x.back(), std::lround(ex));
  EXPECT_EQ(p.y.back(), std::lround(ey));
}

TEST_F(RoutinesTest, ArcsOfEnormousRadiusAndNoSweepDrawNothing) {
  // The chord step rounds to nothing at these radii: with no sweep the
  // number of chords would be 0 / 0. Such arcs lie far off every page.
  const HT_DCI_Point c{2000, 2000, 0};
  for (const double r : {4.6e15, 1e17, 1e300}) {
    SCOPED_TRACE(r);
    for (const bool clipped : {false, true}) {
      if (clipped) rendition.modify().clip = Box(0, 0, 4000, 4000);
      HD_Standard_Draw_DCI_Elliptical_Arc(renderer.get(), &rendition, &c, r, r, 1.0, 1.0, 0.0,
                                          nullptr);
      EXPECT_TRUE(g_pieces.empty());
      EXPECT_TRUE(htctl::TakeDrawLoops().empty());
    }
  }
}

TEST_F(RoutinesTest, StrokeFillLinesUpOnMultiplesOfTheSpacing) {
  // A square from 0 to 100: lines 0, 10, ... 90 (the top edge holds no span).
  const HT_DCI_Point sq[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
  rendition.modify().line_pattern = 4;
  HD_Fill_2DI_Polygon(renderer.get(), &rendition, 4, sq, 7, 10, true, false);
  ASSERT_EQ(g_pieces.size(), 10u);
  for (std::size_t i = 0; i < g_pieces.size(); ++i) {
    const Piece& p = g_pieces[i];
    EXPECT_EQ(p.action, HT_ACTION_DCI_POLYLINE);
    EXPECT_EQ(p.width, 7);
    EXPECT_EQ(p.pattern, 0);
    EXPECT_EQ(p.y, (std::vector<double>{10.0 * double(i), 10.0 * double(i)}));
    EXPECT_EQ(p.x, (std::vector<double>{0, 100}));
  }
  g_pieces.clear();
  // Vertical, a triangle: strokes on x = 0, 25, 50, 75 (x = 100 holds its tip only as an upper end).
  const HT_DCI_Point tri[] = {{0, 0, 0}, {100, 50, 0}, {0, 100, 0}};
  HD_Fill_2DI_Polygon(renderer.get(), &rendition, 3, tri, 1, 25, false, false);
  ASSERT_EQ(g_pieces.size(), 4u);
  EXPECT_EQ(g_pieces[2].x, (std::vector<double>{50, 50}));
  EXPECT_EQ(g_pieces[2].y, (std::vector<double>{25, 75}));
}

TEST_F(RoutinesTest, RefusedPatternIsDashedAndTheDashesGoBackSolid) {
  // Kind 1: 30 on, 20 off, in hundredths of an inch: 180 and 120 units at
  // 600 units an inch.
  rendition.modify().line_pattern = 1;
  const HT_DCI_Point line[] = {{0, 100, 0}, {1000, 100, 0}};
  HD_Standard_Draw_DCI_Polyline(renderer.get(), &rendition, 2, line);
  ASSERT_EQ(g_pieces.size(), 4u);
  EXPECT_EQ(g_pieces[0].x, (std::vector<double>{0, 180}));
  EXPECT_EQ(g_pieces[1].x, (std::vector<double>{300, 480}));
  EXPECT_EQ(g_pieces[3].x, (std::vector<double>{900, 1000}));
  for (const Piece& p : g_pieces) EXPECT_EQ(p.pattern, 0);
  // Adaptive: stretched to a whole number of periods (1000 / 300 -> 3).
  g_pieces.clear();
  rendition.modify().adaptive = 1;
  HD_Standard_Draw_DCI_Polyline(renderer.get(), &rendition, 2, line);
  ASSERT_EQ(g_pieces.size(), 3u);
  EXPECT_NEAR(g_pieces[2].x[1], 2 * 1000.0 / 3 + 200, 1);
}

TEST_F(RoutinesTest, ClippedThinLineKeepsTheInsidePiecesWithTheirPattern) {
  rendition.modify().clip = Box(100, 0, 200, 300);
  rendition.modify().line_pattern = 2;
  const HT_DCI_Point line[] = {{0, 50, 0}, {300, 50, 0}, {300, 60, 0}, {0, 60, 0}};
  HD_Standard_Draw_DCI_Polyline(renderer.get(), &rendition, 4, line);
  ASSERT_EQ(g_pieces.size(), 2u);
  EXPECT_EQ(g_pieces[0].x, (std::vector<double>{100, 200}));
  EXPECT_EQ(g_pieces[1].x, (std::vector<double>{200, 100}));
  EXPECT_EQ(g_pieces[0].pattern, 2);
  EXPECT_FALSE(g_pieces[0].clipped);
}

TEST_F(RoutinesTest, ClippedThinLinesKeepWhatLiesInsideTheClip) {
  // Random polylines under random self-crossing clips of integer points, so
  // that lines pass through clip corners and along clip edges too: a point
  // of a line away from every clip edge is drawn exactly when the clip
  // holds it (even-odd).
  std::uint64_t state = 777;
  auto below = [&state](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return int((state >> 33) % std::uint64_t(n));
  };
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    g_pieces.clear();
    std::vector<HT_Point> contour;
    for (int i = 0; i < 30; ++i) contour.push_back({float(below(50) * 20), float(below(50) * 20), 0});
    HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
    ASSERT_TRUE(clip->add_contour(contour));
    rendition.modify().clip = clip;
    std::vector<HT_DCI_Point> line;
    for (int i = 0; i < 20; ++i) line.push_back({below(50) * 20, below(50) * 20, 0});
    HD_Standard_Draw_DCI_Polyline(renderer.get(), &rendition, int(line.size()), line.data());
    auto distance = [](double x, double y, double ax, double ay, double bx, double by) {
      const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
      const double t = len2 == 0 ? 0 : std::clamp(((x - ax) * ex + (y - ay) * ey) / len2, 0.0, 1.0);
      return std::hypot(x - (ax + t * ex), y - (ay + t * ey));
    };
    int checked = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      for (int step = 1; step < 200; ++step) {
        const double f = step / 200.0;
        const double x = line[i].x + (line[i + 1].x - line[i].x) * f;
        const double y = line[i].y + (line[i + 1].y - line[i].y) * f;
        bool nearEdge = false;
        for (std::size_t j = 0, k = contour.size() - 1; j < contour.size(); k = j++)
          nearEdge |= distance(x, y, contour[k].x, contour[k].y, contour[j].x, contour[j].y) < 2;
        if (nearEdge) continue;
        bool drawn = false;
        for (const Piece& p : g_pieces)
          for (std::size_t j = 0; j + 1 < p.x.size() && !drawn; ++j)
            drawn = distance(x, y, p.x[j], p.y[j], p.x[j + 1], p.y[j + 1]) < 0.75;
        ++checked;
        ASSERT_EQ(drawn, clip->point_inside({float(x), float(y), 0})) << x << "," << y;
      }
    }
    EXPECT_GT(checked, 1000);
  }
}

TEST_F(RoutinesTest, ClippedWideLineIsOutlinedAndFilledInItsColour) {
  rendition.modify().clip = Box(0, 0, 1000, 1000);
  rendition.modify().line_width = 20;
  rendition.modify().line_color = HT_RGB32{0, 0, 250, 255};
  const HT_DCI_Point line[] = {{100, 100, 0}, {500, 100, 0}, {500, 500, 0}};
  HD_Standard_Draw_DCI_Polyline(renderer.get(), &rendition, 3, line);
  ASSERT_FALSE(g_pieces.empty());
  for (const Piece& p : g_pieces) {
    EXPECT_EQ(p.action, HT_ACTION_DC_POLYGON);
    EXPECT_EQ(p.line_color.r, 250);
  }
  // The band covers the line and its 10 units either side, not beyond.
  auto covered = [&](double x, double y) {
    return std::any_of(g_pieces.begin(), g_pieces.end(), [&](const Piece& p) { return InPiece(p, x, y); });
  };
  EXPECT_TRUE(covered(300, 108));
  EXPECT_TRUE(covered(492, 300));
  EXPECT_FALSE(covered(300, 115));
  EXPECT_TRUE(covered(504, 96));  // the bevel of the join
}

TEST_F(RoutinesTest, EmptyContourSetHasNothingInside) {
  HT_Smart_Pointer<HT_Contour_Set_Data> none(new HT_Contour_Set_Data);
  EXPECT_FALSE(none->point_inside({0, 0, 0}));
  const HT_Point two[] = {{0, 0, 0}, {1, 1, 0}};
  EXPECT_FALSE(none->add_contour(two));
  const HT_Point bad[] = {{0, 0, 0}, {NAN, 1, 0}, {1, 0, 0}};
  EXPECT_FALSE(none->add_contour(bad));
  rendition.modify().clip = none;
  const HT_DCI_Point tri[] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  HD_Standard_Draw_DCI_Polygon(renderer.get(), &rendition, 3, tri, nullptr);
  HD_Standard_Draw_DCI_Polyline(renderer.get(), &rendition, 3, tri);
  EXPECT_TRUE(g_pieces.empty());
}

TEST_F(RoutinesTest, ARefusalLoopIsStoppedAndRecorded) {
  g_refuse = true;
  rendition.modify().clip = Box(0, 0, 1000, 1000);
  const HT_DCI_Point line[] = {{0, 50, 0}, {300, 50, 0}};
  HD_Standard_Draw_DCI_Polyline(renderer.get(), &rendition, 2, line);
  const auto loops = htctl::TakeDrawLoops();
  ASSERT_FALSE(loops.empty());
  EXPECT_EQ(loops[0], "HD_Standard_Draw_DCI_Polyline");
}

TEST_F(RoutinesTest, FarPrimitiveIsCutToThePageWindow) {
  const HT_DCI_Point tri[] = {{0, 0, 0}, {(1 << 30) + 100, 0, 0}, {0, 2000, 0}};
  HD_Standard_Draw_DCI_Polygon(renderer.get(), &rendition, 3, tri, nullptr);
  ASSERT_FALSE(g_pieces.empty());
  for (const Piece& p : g_pieces) {
    for (double x : p.x) EXPECT_LE(x, 4000);
  }
}

}  // namespace
}  // namespace vectest
