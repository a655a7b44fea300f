// Whole jobs with drawings: the page's corners and an arrow land inside the
// page that the job's set-up defines and keep the host's orientation (read
// back with the job checker, and drawn by hp2xx); one small drawing of each
// action against its golden token stream.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "htctl_draw.h"
#include "picture_fixture.h"
#include "zenfa.h"

namespace picture_test {
namespace {

struct Transform {
  double sc[4] = {};  // x min, x max, y min, y max (user units)
  double ip[4] = {};  // P1 x, y, P2 x, y (plotter units)
  double ps[2] = {};
  [[nodiscard]] std::array<double, 2> plotter(double x, double y) const {
    return {ip[0] + (x - sc[0]) * (ip[2] - ip[0]) / (sc[1] - sc[0]),
            ip[1] + (y - sc[2]) * (ip[3] - ip[1]) / (sc[3] - sc[2])};
  }
};

double Num(const std::string& s) {
  double v = 0;
  (void)std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

struct Drawn {
  Transform t;
  std::vector<std::array<double, 2>> points;  // user units, after the set-up
};

Drawn Read(const jobcheck::Result& r) {
  Drawn d;
  bool setUp = false;
  for (const jobcheck::Token& k : r.tokens) {
    if (k.kind == jobcheck::TokenKind::Hpgl && k.name == "SC" && k.params.size() == 4) {
      for (int i = 0; i < 4; ++i) d.t.sc[i] = Num(k.params[static_cast<std::size_t>(i)]);
    }
    if (k.kind == jobcheck::TokenKind::Hpgl && k.name == "IP" && k.params.size() == 4) {
      for (int i = 0; i < 4; ++i) d.t.ip[i] = Num(k.params[static_cast<std::size_t>(i)]);
    }
    if (k.kind == jobcheck::TokenKind::Hpgl && k.name == "PS" && k.params.size() == 2) {
      d.t.ps[0] = Num(k.params[0]);
      d.t.ps[1] = Num(k.params[1]);
    }
    if (k.kind == jobcheck::TokenKind::Hpgl && k.name == "RO") setUp = true;
    if (setUp && k.kind == jobcheck::TokenKind::PePoint) d.points.push_back({k.x, k.y});
  }
  return d;
}

double Turn(const std::array<double, 2>& a, const std::array<double, 2>& b,
            const std::array<double, 2>& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

class PageTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    htctl::ResetDrawing();
    htctl::SetDrawMode(htctl::DrawMode::Decomposing);
  }
  void TearDown() override {
    EXPECT_TRUE(htctl::TakeDrawLoops().empty());
    htctl::ResetDrawing();
    PictureTest::TearDown();
  }
};

TEST_F(PageTest, CornersLandOnThePageAndTheArrowKeepsItsTurn) {
  struct Case {
    const char16_t* media;
    const char16_t* resolution;
    long clip;
  };
  const Case cases[] = {{u"ISO_A4", u"600 x 600 dpi, colour", 0x100},
                        {u"ISO_A4", u"300 x 300 dpi, colour", 0x100},
                        {u"ISO_A0", u"600 x 600 dpi, colour", 0x300},
                        {u"ISO_A0", u"300 x 300 dpi, colour", 0x300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(zvwin::ToUtf8(c.media) + " " + zvwin::ToUtf8(c.resolution));
    int w = 0, h = 0;
    // The arrow: tail, tip, and a barb to the tip's left as the host sees it.
    std::array<std::array<double, 2>, 3> arrow{};
    const std::string sent = Job(SamplePlot(c.media, c.resolution, c.clip), [&](HPGL2_Driver& d) {
      w = d.current_options().window_size().x;
      h = d.current_options().window_size().y;
      HT_Rendition r(d);
      // The window's pixels run from 0 to its size less one.
      const HT_DCI_Point corners[] = {{0, 0, 0}, {w - 1, 0, 0}, {w - 1, h - 1, 0}, {0, h - 1, 0}, {0, 0, 0}};
      HPGL2_Draw_DCI_Polyline(&d, &r, 5, corners);
      const HT_DCI_Point a[] = {{w / 8, h / 8, 0}, {w / 2, h / 8, 0}, {w / 2 - w / 16, h / 8 + h / 16, 0}};
      for (int i = 0; i < 3; ++i) arrow[static_cast<std::size_t>(i)] = {double(a[i].x), double(a[i].y)};
      HPGL2_Draw_DCI_Polyline(&d, &r, 3, a);
    });
    ASSERT_NE(w, h) << "the window should not be square";
    const auto job = jobcheck::unwrapJob(Bytes(sent));
    ASSERT_TRUE(job.has_value());
    const jobcheck::Result r = jobcheck::check(*job);
    ASSERT_TRUE(r.ok) << jobcheck::render(r.tokens);
    const Drawn d = Read(r);
    ASSERT_EQ(d.points.size(), 8u) << jobcheck::render(r.tokens);
    for (const auto& p : d.points) {
      EXPECT_GE(p[0], d.t.sc[0]);
      EXPECT_LE(p[0], d.t.sc[1]);
      EXPECT_GE(p[1], d.t.sc[2]);
      EXPECT_LE(p[1], d.t.sc[3]);
    }
    // The corners span the whole page, user range and plotter range alike.
    EXPECT_NEAR(d.points[1][0] - d.points[0][0], d.t.sc[0] - d.t.sc[1], 1.0);
    const auto p0 = d.t.plotter(d.points[0][0], d.points[0][1]);
    const auto p2 = d.t.plotter(d.points[2][0], d.points[2][1]);
    EXPECT_NEAR(std::fabs(p2[0] - p0[0]), std::fabs(d.t.ip[2] - d.t.ip[0]), 4.0);
    EXPECT_NEAR(std::fabs(p2[1] - p0[1]), std::fabs(d.t.ip[3] - d.t.ip[1]), 4.0);
    // The arrow turns the same way on paper as in the host's window.
    const auto a = d.t.plotter(d.points[5][0], d.points[5][1]);
    const auto b = d.t.plotter(d.points[6][0], d.points[6][1]);
    const auto e = d.t.plotter(d.points[7][0], d.points[7][1]);
    EXPECT_GT(Turn(arrow[0], arrow[1], arrow[2]) * Turn(a, b, e), 0.0);

    const std::string hp2xx = ZV_HP2XX;
    if (hp2xx.empty()) continue;
    const fs::path part = temp / "page.hpgl";
    const fs::path log = temp / "page.log";
    {
      std::ofstream out(part, std::ios::binary);
      out.write(reinterpret_cast<const char*>(r.hpgl.data()), static_cast<std::streamsize>(r.hpgl.size()));
    }
    const std::string cmd = hp2xx + " -N -m pbm -f " + (temp / "page.pbm").string() + " -l " +
                            log.string() + " " + part.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = ReadFile(log);
    const auto at = text.find("Coordinate range:");
    ASSERT_NE(at, std::string::npos) << text;
    std::vector<double> range;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    for (const char* p = line.data(); p < line.data() + line.size();) {
      double v = 0;
      const auto res = std::from_chars(p, line.data() + line.size(), v);
      if (res.ec == std::errc()) {
        range.push_back(v);
        p = res.ptr;
      } else {
        ++p;
      }
    }
    ASSERT_EQ(range.size(), 4u) << text;
    // hp2xx turns the page with RO90 to x from -length to 0, y from 0 to
    // the width: the corners span exactly that page.
    ASSERT_NE(Tokens(sent).find("HPGL RO 90"), std::string::npos);
    EXPECT_NEAR(range[2] - range[0], d.t.ps[0], 4.0) << line;
    EXPECT_NEAR(range[3] - range[1], d.t.ps[1], 4.0) << line;
    EXPECT_GE(range[0], -d.t.ps[0] - 2) << line;
    EXPECT_LE(range[2], 2) << line;
    EXPECT_GE(range[1], -2) << line;
    EXPECT_LE(range[3], d.t.ps[1] + 2) << line;
  }
}

// A cancel seen inside a polygon: the polygon is closed and filled, the job
// ends once, and nothing drawn afterwards reaches it.
TEST_F(PageTest, CancelEndsTheJobAfterTheClosedPolygon) {
  const std::string tokens = Tokens(Job(SamplePlot(), [](HPGL2_Driver& d) {
    ASSERT_TRUE(d.m_job);
    d.m_job->cancel_at_query(1);
    HT_Rendition r(d);
    std::vector<HT_DCI_Point> p;
    for (int i = 0; i < 25; ++i) p.push_back({100 + 10 * i, 100 + 50 * (i % 2), 0});
    HPGL2_Draw_DCI_Polygon(&d, &r, 25, p.data(), nullptr);
    const HT_DCI_Point after[] = {{3000, 3000, 0}, {3100, 3000, 0}};
    HPGL2_Draw_DCI_Polyline(&d, &r, 2, after);
  }));
  const auto fill = tokens.find("HPGL PM 2\nHPGL FP\n");
  ASSERT_NE(fill, std::string::npos) << tokens;
  const std::string rest = tokens.substr(fill);
  EXPECT_EQ(rest.find("PE down"), std::string::npos) << rest;
  EXPECT_NE(rest.find("HPGL PG\n"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("HPGL PG\n"), rest.rfind("HPGL PG\n")) << rest;
  EXPECT_NE(rest.find("PJL @PJL EOJ"), std::string::npos) << rest;
  // Ten vertices after the first went out before the poll saw the cancel.
  const std::size_t points = [&] {
    std::size_t n = 0;
    for (std::size_t at = tokens.find("PE down"); at < fill; at = tokens.find("PE down", at + 1)) ++n;
    return n;
  }();
  EXPECT_EQ(points, 10u) << tokens;
}

TEST_F(PageTest, EachActionsDrawingMatchesItsGoldenTokens) {
  struct Case {
    const char* name;
    void (*draw)(HPGL2_Driver&);
  };
  const Case cases[] = {
      {"polyline", [](HPGL2_Driver& d) {
         HT_Rendition r(d);
         const HT_DCI_Point p[] = {{100, 100, 0}, {400, 100, 0}, {400, 300, 0}};
         HPGL2_Draw_DCI_Polyline(&d, &r, 3, p);
       }},
      {"polygon", [](HPGL2_Driver& d) {
         HT_Rendition r(d);
         const HT_RGB32 blue{255, 0, 0, 255};
         const HT_DCI_Point p[] = {{100, 100, 0}, {400, 100, 0}, {250, 300, 0}};
         HPGL2_Draw_DCI_Polygon(&d, &r, 3, p, &blue);
       }},
      {"float_polygon", [](HPGL2_Driver& d) {
         HT_Rendition r(d);
         const HT_Point p[] = {{100.4f, 100.6f, 0}, {400.5f, 100, 0}, {250, 300, 0}};
         HPGL2_Draw_DC_Polygon(&d, &r, 3, p, nullptr);
       }},
      {"strip", [](HPGL2_Driver& d) {
         HT_Rendition r(d);
         const HT_DCI_Point p[] = {{100, 100, 0}, {200, 300, 0}, {300, 100, 0}, {400, 300, 0}};
         HPGL2_Draw_DCI_Polytriangle(&d, &r, 4, p);
       }},
      {"dot", [](HPGL2_Driver& d) {
         HT_Rendition r(d);
         const HT_DCI_Point p{150, 250, 0};
         HPGL2_Draw_Dot(&d, &r, &p, nullptr);
       }},
      {"arc", [](HPGL2_Driver& d) {
         HT_Rendition r(d);
         const HT_DCI_Point c{500, 500, 0};
         HPGL2_Draw_DCI_Elliptical_Arc(&d, &r, &c, 200, 200, 0, std::numbers::pi / 2, 0, nullptr);
         HPGL2_Draw_DCI_Elliptical_Arc(&d, &r, &c, 100, 100, 0, 6.2831854820251465, 0, nullptr);
       }},
      {"refused_pattern", [](HPGL2_Driver& d) {
         // A line type the printer has none for: the width goes out first,
         // then the host's dashes, solid.
         HT_Rendition r(d);
         r.modify().line_width = 8;
         r.modify().line_pattern = 18;
         const HT_DCI_Point p[] = {{100, 100, 0}, {1100, 100, 0}};
         HPGL2_Draw_DCI_Polyline(&d, &r, 2, p);
       }},
      {"decomposed", [](HPGL2_Driver& d) {
         // An ellipse and a dashed, clipped wide line: the host breaks both.
         HT_Rendition r(d);
         const HT_DCI_Point c{500, 500, 0};
         HPGL2_Draw_DCI_Elliptical_Arc(&d, &r, &c, 200, 100, 0, std::numbers::pi, 0.3, nullptr);
         HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
         const HT_Point box[] = {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {0, 300, 0}};
         (void)clip->add_contour(box);
         r.modify().clip = clip;
         r.modify().line_width = 12;
         r.modify().line_pattern = 1;
         const HT_DCI_Point p[] = {{100, 100, 0}, {500, 100, 0}};
         HPGL2_Draw_DCI_Polyline(&d, &r, 2, p);
       }},
  };
  // Only what follows the start of an empty job is the drawing's.
  const std::string empty = Tokens(Job(SamplePlot()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tokens = Tokens(Job(SamplePlot(), c.draw));
    std::size_t at = 0;
    while (at < tokens.size() && at < empty.size()) {
      const std::size_t end = tokens.find('\n', at);
      if (end == std::string::npos || tokens.compare(at, end - at + 1, empty, at, end - at + 1) != 0) break;
      at = end + 1;
    }
    const fs::path golden = fs::path(ZV_VECTOR_GOLDEN_DIR) / (std::string(c.name) + ".tokens");
    EXPECT_EQ(jobcheck::checkGolden(golden, tokens.substr(at)), "") << golden;
  }
}

}  // namespace
}  // namespace picture_test
