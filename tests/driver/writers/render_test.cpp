// A square and a circle drawn through move_pen inside the job header and
// page set-up, in the 8-bit, 7-bit and plain forms: hp2xx, given the HP-GL/2
// part the job checker takes out, draws the same non-empty bitmap for each,
// and the drawing lies within the page the set-up describes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "jobcheck.h"
#include "writer_fixture.h"

namespace writers_test {
namespace {

struct Point {
  int x, y;
};

// In device pixels (600 dpi): both fit an A4 page either way round.
std::vector<std::vector<Point>> Figures() {
  std::vector<Point> square = {{500, 500}, {1500, 500}, {1500, 1500}, {500, 1500}, {500, 500}};
  std::vector<Point> circle;
  for (int i = 0; i <= 72; ++i) {
    const double a = 2 * std::numbers::pi * (i % 72) / 72;
    circle.push_back({static_cast<int>(std::lround(2500 + 600 * std::cos(a))),
                      static_cast<int>(std::lround(1000 + 600 * std::sin(a)))});
  }
  return {square, circle};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixel bytes of a binary PBM file; nothing when it is not one.
std::optional<std::string> PbmPixels(const std::string& file) {
  int width = 0, height = 0, used = 0;
  if (std::sscanf(file.c_str(), "P4 %d %d%n", &width, &height, &used) != 2 || width <= 0 ||
      height <= 0 || static_cast<std::size_t>(used) >= file.size())
    return std::nullopt;
  return file.substr(static_cast<std::size_t>(used) + 1);
}

class RenderTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    if (std::string(ZV_HP2XX).empty())
      GTEST_SKIP() << "hp2xx is not installed (scripts/setup.sh installs it)";
    dir = ::testing::TempDir() + "zv_render_" + std::to_string(getpid()) + "_";
  }

  // The job of the figures in one form, as spooled.
  std::string job(const PlotConfig& config, int commands, std::uint8_t seven) {
    use(config);
    device->m_x_res = device->m_y_res = 600;
    device->m_emulation = 1;
    device->m_hpgl2_cmds = commands;
    device->m_pe7 = seven;
    device->m_pe_open = 0;
    device->m_pen_up = 1;
    device->m_current_pen = -1;
    device->write_job_header();
    device->write_plot_setup();
    device->emit_select_pen(1);
    for (const auto& figure : Figures()) {
      bool first = true;
      for (const Point& p : figure) {
        device->move_pen(p.x, p.y, first ? 1 : 0);
        first = false;
      }
    }
    device->end_encoded_polyline();
    device->emit_end_of_page();
    return spool.take();
  }

  // Runs hp2xx on the HP-GL/2 part of a job: the bitmap file's bytes, and
  // the coordinate range it reports when it sizes the picture by its data.
  struct Drawn {
    std::string bitmap;
    double range[4] = {};
  };
  Drawn draw(const std::string& name, const std::string& spooled) {
    const jobcheck::Result read = jobcheck::check(
        {reinterpret_cast<const std::uint8_t*>(spooled.data()), spooled.size()});
    EXPECT_TRUE(read.ok) << jobcheck::render(read.tokens);
    const std::string part = dir + name + ".hpgl", pbm = dir + name + ".pbm",
                      log = dir + name + ".log";
    std::ofstream(part, std::ios::binary)
        .write(reinterpret_cast<const char*>(read.hpgl.data()),
               static_cast<std::streamsize>(read.hpgl.size()));
    const std::string hp2xx = ZV_HP2XX;
    Drawn drawn;
    EXPECT_EQ(std::system((hp2xx + " -q -m pbm -f " + pbm + " " + part + " >/dev/null 2>&1").c_str()), 0);
    drawn.bitmap = ReadFile(pbm);
    EXPECT_EQ(std::system((hp2xx + " -N -m pbm -f " + pbm + " -l " + log + " " + part +
                           " >/dev/null 2>&1").c_str()), 0);
    const std::string text = ReadFile(log);
    const auto at = text.find("Coordinate range:");
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos) {
      double* r = drawn.range;
      EXPECT_EQ(std::sscanf(text.c_str() + at, "Coordinate range: (%lf, %lf) ... (%lf, %lf)", &r[0],
                            &r[1], &r[2], &r[3]), 4) << text;
    }
    for (const char* suffix : {".hpgl", ".pbm", ".log"}) std::remove((dir + name + suffix).c_str());
    return drawn;
  }

  std::string dir;
};

struct Form {
  const char* name;
  int commands;
  std::uint8_t seven;
};
constexpr Form kForms[] = {{"plain", 0, 0}, {"pe8", 1, 0}, {"pe7", 1, 1}};

TEST_F(RenderTest, EveryFormDrawsTheSameFiguresWithinThePage) {
  // A4 across on a source that takes it so: no rotation, so the page
  // the set-up describes is x 0..W, y 0..H in plotter units.
  PlotConfig across;
  across.area[0] = 5, across.area[1] = 292, across.area[2] = 5, across.area[3] = 205;
  std::optional<std::string> reference;
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const Drawn drawn = draw(form.name, job(across, form.commands, form.seven));
    ASSERT_EQ(device->m_rotated, 0);
    const auto pixels = PbmPixels(drawn.bitmap);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_NE(pixels->find_first_not_of('\0'), std::string::npos) << "nothing drawn";
    if (!reference) reference = drawn.bitmap;
    EXPECT_TRUE(drawn.bitmap == *reference) << "differs from the plain form";
    const double W = static_cast<double>(zv::gPageSetup.PlotWidth);
    const double H = static_cast<double>(zv::gPageSetup.PlotHeight);
    EXPECT_GE(drawn.range[0], 0);
    EXPECT_GE(drawn.range[1], 0);
    EXPECT_LE(drawn.range[2], W);
    EXPECT_LE(drawn.range[3], H);
    EXPECT_LT(drawn.range[0], drawn.range[2]);
    EXPECT_LT(drawn.range[1], drawn.range[3]);
  }
}

// hp2xx turns a rotated page about the origin without moving it back onto
// the paper, so only the drawings are compared there.
TEST_F(RenderTest, ARotatedPageDrawsAlikeInEveryForm) {
  std::optional<std::string> reference;
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const Drawn drawn = draw(form.name, job(PlotConfig{}, form.commands, form.seven));
    ASSERT_EQ(device->m_rotated, 1);
    const auto pixels = PbmPixels(drawn.bitmap);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_NE(pixels->find_first_not_of('\0'), std::string::npos) << "nothing drawn";
    if (!reference) reference = drawn.bitmap;
    EXPECT_TRUE(drawn.bitmap == *reference) << "differs from the plain form";
  }
}

}  // namespace
}  // namespace writers_test
