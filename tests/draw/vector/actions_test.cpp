// The vector actions: what each writes, when each hands its primitive to the
// host (recorded), the cancel polls, and the faults of the pen state.
#include <cmath>
#include <numbers>

#include "vector_fixture.h"

namespace vectest {
namespace {

// Lists the routine of each host draw call recorded so far, in the order they were recorded. An
// empty list means the action drew the primitive itself.
std::vector<std::string> Routines() {
  std::vector<std::string> names;
  for (const auto& c : htctl::TakeDrawCalls()) names.push_back(c.routine);
  return names;
}

// The window is mirrored in x and y passes through unchanged: x 10 becomes 1990, 20 becomes 1980
// and -5 becomes 2005, so each written x is 2000 - x. The width, line-type and pen tags come
// before the first move.
TEST_F(VectorTest, PolylineWritesMirroredPointsAboutTheWindowWidth) {
  const HT_DCI_Point p[] = {{10, 20, 0}, {20, 21, 0}, {-5, 7, 0}};
  HPGL2_Draw_DCI_Polyline(d, &rendition, 3, p);
  EXPECT_EQ(d->out, "<W0><L0><P0>PA1990,20PDPA1980,21PA2005,7");
  EXPECT_TRUE(Routines().empty());
}

TEST_F(VectorTest, PolylineOfOnePointIsADotAndOfNoneIsNothing) {
  const HT_DCI_Point p[] = {{10, 20, 0}};
  // Zero and negative counts return before any tag or move is written.
  HPGL2_Draw_DCI_Polyline(d, &rendition, 0, p);
  HPGL2_Draw_DCI_Polyline(d, &rendition, -3, p);
  EXPECT_EQ(d->out, "");
  // At 300 dpi a single point becomes a plain pen-down. From 600 dpi up it would be an RR
  // rectangle instead (see the dot test).
  d->m_x_res = 300;
  HPGL2_Draw_DCI_Polyline(d, &rendition, 1, p);
  EXPECT_EQ(d->out, "<W0><L0><P0>PA1990,20PD");
  EXPECT_EQ(d->m_pen_up, 0);
}

// Which primitives go to the host, and to which routine.
TEST_F(VectorTest, RefusedPrimitivesReachTheirHostRoutine) {
  // The first five fields choose the input, and routine names the one host call expected. far
  // moves the last point past 2^30.
  struct Case {
    const char* what;
    int kind;            // 0 polyline, 1 DCI polygon, 2 DC polygon, 3 strip, 4 arc
    int points;
    bool clip;
    bool pattern_ok;
    bool far;
    double rx, ry;
    int pattern, adaptive;
    const char* routine;  // "" when drawn
  };
  // Any clip sends the primitive to the host. A clipped integer polygon goes to the float DC
  // routine. Integer polygons are drawn up to 1024 vertices and refused at 1025. Arcs are refused
  // for unequal radii or an adaptive pattern.
  const Case cases[] = {
      {"polyline, clip", 0, 5, true, true, false, 0, 0, 0, 0, "HD_Standard_Draw_DCI_Polyline"},
      {"polyline, refused pattern", 0, 5, false, false, false, 0, 0, 3, 0,
       "HD_Standard_Draw_DCI_Polyline"},
      {"polyline, far point", 0, 5, false, true, true, 0, 0, 0, 0, "HD_Standard_Draw_DCI_Polyline"},
      {"polyline", 0, 5, false, true, false, 0, 0, 0, 0, ""},
      {"polygon, clip", 1, 5, true, true, false, 0, 0, 0, 0, "HD_Standard_Draw_DC_Polygon"},
      {"polygon, 1025 vertices", 1, 1025, false, true, false, 0, 0, 0, 0,
       "HD_Standard_Draw_DCI_Polygon"},
      {"polygon, 1024 vertices", 1, 1024, false, true, false, 0, 0, 0, 0, ""},
      {"polygon, refused pattern", 1, 5, false, false, false, 0, 0, 2, 0,
       "HD_Standard_Draw_DCI_Polygon"},
      {"polygon, far point", 1, 5, false, true, true, 0, 0, 0, 0, "HD_Standard_Draw_DCI_Polygon"},
      {"float polygon, clip", 2, 5, true, true, false, 0, 0, 0, 0, "HD_Standard_Draw_DC_Polygon"},
      {"float polygon, 1025", 2, 1025, false, true, false, 0, 0, 0, 0,
       "HD_Standard_Draw_DC_Polygon"},
      {"float polygon", 2, 5, false, true, false, 0, 0, 0, 0, ""},
      {"strip, clip", 3, 5, true, true, false, 0, 0, 0, 0, "HD_Standard_Draw_DCI_Polytriangle"},
      {"strip, refused pattern", 3, 5, false, false, false, 0, 0, 1, 0,
       "HD_Standard_Draw_DCI_Polytriangle"},
      {"arc, clip", 4, 1, true, true, false, 50, 50, 0, 0, "HD_Standard_Draw_DC_Elliptical_Arc"},
      {"arc, unequal radii", 4, 1, false, true, false, 50, 40, 0, 0,
       "HD_Standard_Draw_DCI_Elliptical_Arc"},
      {"arc, adaptive pattern", 4, 1, false, true, false, 50, 50, 3, 1,
       "HD_Standard_Draw_DCI_Elliptical_Arc"},
      {"arc, refused pattern", 4, 1, false, false, false, 50, 50, 3, 0,
       "HD_Standard_Draw_DCI_Elliptical_Arc"},
      {"arc", 4, 1, false, true, false, 50, 50, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    htctl::ResetDrawing();
    d->out.clear();
    d->pattern_ok = c.pattern_ok;
    HT_Rendition r;
    r.modify().line_pattern = c.pattern;
    r.modify().adaptive = static_cast<std::uint8_t>(c.adaptive);
    if (c.clip) r.modify().clip = Box(0, 0, 100, 100);
    std::vector<HT_DCI_Point> p;
    // The vertices lie on a circle of radius 100 about (500, 500): i = 0 gives (600, 500). For any
    // count they stay distinct and near the centre.
    for (int i = 0; i < c.points; ++i) {
      const double t = 2 * std::numbers::pi * i / c.points;
      p.push_back({500 + static_cast<int>(100 * std::cos(t)), 500 + static_cast<int>(100 * std::sin(t)), 0});
    }
    // (1 << 30) + 1 = 1073741825, just past the range the device draws.
    if (c.far) p.back().x = (1 << 30) + 1;
    std::vector<HT_Point> f;
    // The float copy feeds only the DC polygon case.
    for (const auto& q : p) f.push_back({static_cast<float>(q.x), static_cast<float>(q.y), 0});
    switch (c.kind) {
      case 0: HPGL2_Draw_DCI_Polyline(d, &r, c.points, p.data()); break;
      case 1: HPGL2_Draw_DCI_Polygon(d, &r, c.points, p.data(), nullptr); break;
      case 2: HPGL2_Draw_DC_Polygon(d, &r, c.points, f.data(), nullptr); break;
      case 3: HPGL2_Draw_DCI_Polytriangle(d, &r, c.points, p.data()); break;
      // The arc's centre is the first point, (600, 500), and it sweeps from 0 to 1.
      default: HPGL2_Draw_DCI_Elliptical_Arc(d, &r, p.data(), c.rx, c.ry, 0, 1, 0, nullptr); break;
    }
    const auto calls = htctl::TakeDrawCalls();
    // A drawn primitive makes no host call and writes at least one PA move.
    if (*c.routine == 0) {
      EXPECT_TRUE(calls.empty());
      EXPECT_NE(d->out.find("PA"), std::string::npos) << d->out;
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].routine, c.routine);
      EXPECT_EQ(calls[0].rendition, &r);
      // Arcs pass a centre, not a point list, so their count is not compared.
      if (c.kind != 4) {
        EXPECT_EQ(calls[0].count, c.points);
      }
    }
    // A refused pattern comes after the width was written.
    if (!c.pattern_ok) {
      // The width tag is already out when the pattern is refused, so the output still starts with
      // it.
      EXPECT_EQ(d->out.rfind("<W0>", 0), 0u) << d->out;
    }
  }
}

// When the float copy's allocation fails, the clipped polygon falls back to the integer routine
// instead of being lost.
TEST_F(VectorTest, ClippedPolygonWithoutRoomForItsFloatCopyGoesToTheIntegerRoutine) {
  rendition.modify().clip = Box(0, 0, 100, 100);
  const HT_DCI_Point p[] = {{10, 10, 0}, {90, 10, 0}, {50, 90, 0}};
  HPGL2_Draw_DCI_Polygon(d, &rendition, 3, p, nullptr);
  auto calls = htctl::TakeDrawCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].routine, "HD_Standard_Draw_DC_Polygon");
  // The host gets the input coordinates, not the mirrored ones.
  EXPECT_EQ(calls[0].x, (std::vector<double>{10, 90, 50}));
  // The next allocation fails, which is the float copy made for the DC routine.
  htctl::FailAllocation(1);
  HPGL2_Draw_DCI_Polygon(d, &rendition, 3, p, nullptr);
  calls = htctl::TakeDrawCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].routine, "HD_Standard_Draw_DCI_Polygon");
}

// The fill tag carries the first vertex. PM0 opens the polygon, PM2 closes it and FP fills it,
// which leaves the pen down at the first vertex, (1990, 10) after mirroring.
TEST_F(VectorTest, PolygonIsClosedFilledAndLeavesThePenDownAtItsFirstVertex) {
  const HT_DCI_Point p[] = {{10, 10, 0}, {90, 10, 0}, {50, 90, 0}};
  HPGL2_Draw_DCI_Polygon(d, &rendition, 3, p, nullptr);
  EXPECT_EQ(d->out, "<W0><L0><P0><F1990,10>PA1990,10PM0PDPA1910,10PA1950,90PM2FP");
  EXPECT_EQ(d->m_pen_up, 0);
  EXPECT_EQ(d->m_last_x, 1990);
  EXPECT_EQ(d->m_last_y, 10);
  // Polygons of fewer than three vertices draw nothing.
  d->out.clear();
  HPGL2_Draw_DCI_Polygon(d, &rendition, 2, p, nullptr);
  // With two vertices the points are never read, so a null pointer writes nothing.
  HPGL2_Draw_DC_Polygon(d, &rendition, 2, nullptr, nullptr);
  EXPECT_EQ(d->out, "");
}

// Each coordinate is rounded half up before mirroring: 10.5 becomes 11 and then 1989, -2.5 becomes
// -2 and then 2002, -2.6 becomes -3 and then 2003, and 10.4 becomes 10.
TEST_F(VectorTest, FloatPolygonIsRoundedAsTheDeviceRounds) {
  const HT_Point p[] = {{10.5f, 10.4f, 0}, {-2.5f, 10, 0}, {-2.6f, 90, 0}};
  HPGL2_Draw_DC_Polygon(d, &rendition, 3, p, nullptr);
  EXPECT_NE(d->out.find("PA1989,10PM0PDPA2002,10PA2003,90"), std::string::npos) << d->out;
  // A coordinate that is not finite drops the primitive.
  d->out.clear();
  // One NaN vertex drops the whole polygon, both the device output and the host call.
  const HT_Point bad[] = {{10, 10, 0}, {NAN, 10, 0}, {5, 90, 0}};
  HPGL2_Draw_DC_Polygon(d, &rendition, 3, bad, nullptr);
  EXPECT_EQ(d->out, "");
  EXPECT_TRUE(htctl::TakeDrawCalls().empty());
}

// A refused fill is stroked by the host, with the rendition that chose the
// pen: the colour the polygon came with.
TEST_F(VectorTest, RefusedFillIsStrokedInThePolygonsColour) {
  // With fills refused, each polygon is handed to HD_Fill_2DI_Polygon for stroking.
  d->fill_ok = false;
  d->m_x_res = 600;
  d->m_cmd_state.line_width = 6;
  rendition.modify().pattern_scale = 2.5f;
  const HT_RGB32 red{0, 0, 200, 255};
  const HT_DCI_Point wide[] = {{0, 0, 0}, {300, 0, 0}, {300, 100, 0}};
  const HT_DCI_Point tall[] = {{0, 0, 0}, {100, 0, 0}, {100, 300, 0}};
  HPGL2_Draw_DCI_Polygon(d, &rendition, 3, wide, &red);
  HPGL2_Draw_DCI_Polygon(d, &rendition, 3, tall, nullptr);
  // The strokes' attributes: solid, one unit wide.
  EXPECT_NE(d->out.find("<P200><F2000,0><W1><L0>"), std::string::npos) << d->out;
  const auto calls = htctl::TakeDrawCalls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& c : calls) EXPECT_EQ(c.routine, "HD_Fill_2DI_Polygon");
  // w = 6, s = trunc(0.1 / (6 / 600)) x trunc(scale): the colour's rendition
  // has the renderer's scale 1, the polygon's own 2.5.
  EXPECT_EQ(calls[0].values, (std::vector<double>{6, 10, 1, 0}));
  EXPECT_EQ(calls[1].values, (std::vector<double>{6, 20, 0, 0}));
  // The coloured polygon is stroked under a rendition built for its colour. The plain one is
  // stroked under the test's own rendition.
  ASSERT_NE(calls[0].rendition, &rendition);
  EXPECT_EQ(calls[1].rendition, &rendition);
}

// A line width of 0 at 1 dpi makes the spacing quotient divide by zero. Scales of 1e30, -3, NaN
// and 0.5 each push the result out of range, yet the spacing passed on stays within 1 to 1e6.
TEST_F(VectorTest, StrokeSpacingStaysWithinItsRange) {
  d->fill_ok = false;
  d->m_cmd_state.line_width = 0;
  d->m_x_res = 1;
  const HT_DCI_Point p[] = {{0, 0, 0}, {300, 0, 0}, {300, 100, 0}};
  for (float scale : {1e30f, -3.0f, NAN, 0.5f}) {
    rendition.modify().pattern_scale = scale;
    HPGL2_Draw_DCI_Polygon(d, &rendition, 3, p, nullptr);
    const auto calls = htctl::TakeDrawCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0].values[1], 1);
    EXPECT_LE(calls[0].values[1], 1e6);
  }
}

TEST_F(VectorTest, CancelPollsEveryTenthPointAndEveryFifthTriangle) {
  struct Case {
    int kind;  // 0 polyline, 1 polygon, 2 strip
    int points;
    int polls;
  };
  // A polyline or polygon polls at its 11th, 21st and later points, so 10 points give none and 21
  // give two. A strip of n points has n - 2 triangles and polls at the 1st, 6th and later
  // triangles: 7 points (5 triangles) give one poll and 8 points (6 triangles) give two.
  for (const Case c : {Case{0, 10, 0}, Case{0, 11, 1}, Case{0, 21, 2}, Case{1, 11, 1},
                       Case{1, 10, 0}, Case{2, 3, 1}, Case{2, 7, 1}, Case{2, 8, 2}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.points);
    d->polls = 0;
    const auto p = Row(c.points);
    if (c.kind == 0) HPGL2_Draw_DCI_Polyline(d, &rendition, c.points, p.data());
    if (c.kind == 1) HPGL2_Draw_DCI_Polygon(d, &rendition, c.points, p.data(), nullptr);
    if (c.kind == 2) HPGL2_Draw_DCI_Polytriangle(d, &rendition, c.points, p.data());
    EXPECT_EQ(d->polls, c.polls);
  }
}

TEST_F(VectorTest, CancelledPolygonIsClosedAndFilledBeforeTheJobEnds) {
  // The cancel is seen at the first poll, which comes at the 11th vertex.
  d->cancel_at_poll = 1;
  const auto p = Row(25);
  HPGL2_Draw_DCI_Polygon(d, &rendition, 25, p.data(), nullptr);
  // Even after the cancel the polygon is closed (PM2) and filled (FP) before the abort tag.
  const std::string tail = "PA1890,20PM2FP<ABORT>";
  ASSERT_GE(d->out.size(), tail.size());
  EXPECT_EQ(d->out.substr(d->out.size() - tail.size()), tail) << d->out;
  d->cancel_at_poll = 1;
  d->polls = 0;
  d->out.clear();
  HPGL2_Draw_DCI_Polyline(d, &rendition, 25, p.data());
  // 16 is the length of the expected tail. A polyline stops at the polled point with no closing.
  EXPECT_EQ(d->out.substr(d->out.size() - 16), "PA1890,20<ABORT>") << d->out;
}

TEST_F(VectorTest, StripOfFewerThanThreePointsDrawsNothing) {
  const auto p = Row(2);
  HPGL2_Draw_DCI_Polytriangle(d, &rendition, 0, p.data());
  HPGL2_Draw_DCI_Polytriangle(d, &rendition, 2, p.data());
  EXPECT_EQ(d->out, "");
  const auto three = Row(3);
  HPGL2_Draw_DCI_Polytriangle(d, &rendition, 3, three.data());
  // A single triangle is written as a closed, filled polygon.
  EXPECT_EQ(d->out, "<W0><L0><P0><F1990,20>PA1990,20PM0PDPA1980,21PA1970,20PM2FP");
}

TEST_F(VectorTest, DotIsAPenDownOrARectangleByResolution) {
  struct Case {
    int x_res, y_res;
    const char* mark;
  };
  // Below 600 dpi a dot is a pen-down. From 600 dpi up it is a rectangle of res / 300 device units
  // per axis: 600 gives 2 and 1200 gives 4.
  for (const Case c : {Case{300, 300, "PD"}, Case{599, 599, "PD"}, Case{600, 600, "RR2,2"},
                       Case{1200, 600, "RR4,2"}}) {
    d->out.clear();
    // Pen up with last x at 0 means each dot begins with a fresh PA move.
    d->m_pen_up = 1;
    d->m_last_x = 0;
    d->m_x_res = c.x_res;
    d->m_y_res = c.y_res;
    const HT_DCI_Point p{10, 20, 0};
    HPGL2_Draw_Dot(d, &rendition, &p, nullptr);
    EXPECT_EQ(d->out, std::string("<W0><L0><P0>PA1990,20") + c.mark);
  }
  // Outside the clip, or far off the page: nothing.
  d->out.clear();
  rendition.modify().clip = Box(0, 0, 5, 5);
  const HT_DCI_Point outside{10, 20, 0};
  const HT_DCI_Point far{10, (1 << 30) + 1, 0};
  HPGL2_Draw_Dot(d, &rendition, &outside, nullptr);
  HPGL2_Draw_Dot(d, &rendition, &far, nullptr);
  EXPECT_EQ(d->out, "");
  const HT_DCI_Point edge{5, 3, 0};
  // (5, 3) lies on the clip box's edge and is still drawn, so the edge counts as inside.
  HPGL2_Draw_Dot(d, &rendition, &edge, nullptr);
  EXPECT_NE(d->out, "");
}

TEST_F(VectorTest, ArcsAndCircles) {
  const HT_DCI_Point c{100, 200, 0};
  struct Case {
    const char* what;
    double rx, ry, start, end;
    const char* written;
  };
  // 6.2831854820251465 is 2π as a float, and that sweep gives a circle (CI). The half arc starts
  // at (150, 200), mirrored to 1850, and its sweep sign flips under the mirror. With no sweep only
  // the start point is written: (100 + 50 cos 1, 200 + 50 sin 1) is (127, 242), mirrored to 1873.
  // A radius of 0.4 rounds to 0 and becomes a pen-down dot at the centre.
  const Case cases[] = {
      {"circle", 50, 50, 0, 6.2831854820251465, "PA1900,200CI50"},
      {"half", 50, 50, 0, std::numbers::pi, "PA1850,200PDAA1900,200,-180.0"},
      {"negative radii", -50, -50, 0, std::numbers::pi, "PA1850,200PDAA1900,200,-180.0"},
      {"no sweep", 50, 50, 1, 1, "PA1873,242"},
      {"radius rounding to 0", 0.4, 0.4, 0, 1, "PA1900,200PD"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d->out.clear();
    d->m_pen_up = 1;
    // Resetting the pen state keeps a leading PU out of the compared text.
    d->m_last_x = d->m_last_y = 0;
    d->m_x_res = 300;
    HPGL2_Draw_DCI_Elliptical_Arc(d, &rendition, &c, k.rx, k.ry, k.start, k.end, 0, nullptr);
    const std::string prefix = "<W0><L0><P0>";
    ASSERT_EQ(d->out.rfind(prefix, 0), 0u) << d->out;
    const std::string rest = d->out.substr(prefix.size());
    EXPECT_EQ(rest.substr(rest.find("PA")), k.written);
  }
  EXPECT_TRUE(htctl::TakeDrawCalls().empty());
  // Not finite: dropped.
  d->out.clear();
  // A NaN radius or an infinite end angle drops the arc, and no host call is made either.
  HPGL2_Draw_DCI_Elliptical_Arc(d, &rendition, &c, NAN, 50, 0, 1, 0, nullptr);
  HPGL2_Draw_DCI_Elliptical_Arc(d, &rendition, &c, 50, 50, 0, INFINITY, 0, nullptr);
  EXPECT_EQ(d->out, "");
  EXPECT_TRUE(htctl::TakeDrawCalls().empty());
}

// After an arc the pen is down at the arc's end, so the next pen-up move in
// the plain form lifts it instead of drawing a stray line to the next point.
TEST_F(VectorTest, ArcLeavesThePenDownAtItsEndPoint) {
  const HT_DCI_Point c{100, 200, 0};
  // A quarter turn from angle 0 about (100, 200) with radius 50 ends at (100, 250), which is
  // (1900, 250) once mirrored.
  HPGL2_Draw_DCI_Elliptical_Arc(d, &rendition, &c, 50, 50, 0, std::numbers::pi / 2, 0, nullptr);
  EXPECT_EQ(d->m_pen_up, 0);
  EXPECT_EQ(d->m_last_x, 1900);
  EXPECT_EQ(d->m_last_y, 250);
  d->out.clear();
  const HT_DCI_Point p[] = {{500, 500, 0}, {600, 500, 0}};
  HPGL2_Draw_DCI_Polyline(d, &rendition, 2, p);
  // Point 500 mirrors to 1500 and 600 to 1400. The PU comes first because the arc left the pen
  // down.
  EXPECT_EQ(d->out, "<W0><L0><P0>PUPA1500,500PDPA1400,500");
}

TEST_F(VectorTest, NoneActionWritesNothing) {
  HPGL2_Draw_None(d, &rendition);
  // Even a null driver and a null rendition are accepted without writing anything.
  HPGL2_Draw_None(nullptr, nullptr);
  EXPECT_EQ(d->out, "");
}

}  // namespace
}  // namespace vectest
