// Pictures on the rendered page: jobs of zvhost plot rendered by an
// independent HP-GL/2 and PCL/RTL interpreter (../shared/tools/render-job),
// then looked at where the host placed each picture. Corner-marked pictures
// (direct and shared, scaled and not, clipped, transparent, palette,
// two-colour) each inside an outline, on an A4 page that the page set-up
// turns (RO90) and on a wide page it leaves unturned, and with the printer
// scaling the raster; and the whole sample, every picture inside its
// outline. The interpreter lays both pages out the same way: the host's x
// runs down the rendered picture and its y to the right, one dot of 600 dpi
// a pixel at 600 dpi.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "drawing.h"
#include "drawing_images.h"
#include "png_writer.h"

namespace {

namespace fs = std::filesystem;

using Rgb = std::array<int, 3>;

constexpr int kDpi = 100;  // of the rendered page
constexpr int kDots = 600;  // of the device

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
// Marker colours every colour path keeps: levels of the host's pen-pair
// cube, unchanged through the pass-through colour table.
constexpr Rgb kBase{255, 204, 153};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 153, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kInk{153, 0, 153};  // the line colour of the two-colour pictures

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string outDir() { return env("ZV_OUT_DIR"); }

std::string quote(const std::string& s) { return "'" + s + "'"; }

// A rendered page, RGB.
struct Page {
  int dpi = kDpi;
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  [[nodiscard]] bool inside(int u, int v) const { return u >= 0 && v >= 0 && u < width && v < height; }
  [[nodiscard]] Rgb at(int u, int v) const {
    const std::size_t i = (static_cast<std::size_t>(v) * width + u) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // The pixel where the host's dot (x, y) lands.
  [[nodiscard]] Rgb dot(double x, double y) const {
    return at(static_cast<int>(y * dpi / kDots), static_cast<int>(x * dpi / kDots));
  }
};

bool readPng(const std::string& path, Page& page) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  page.width = static_cast<int>(image.width);
  page.height = static_cast<int>(image.height);
  page.rgb.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, page.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool near(const Rgb& a, const Rgb& b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > 12) return false;
  return true;
}

std::string show(const Rgb& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// ---- pictures ---------------------------------------------------------------------

constexpr int kW = 240, kH = 160, kMark = 40;

// The mark at pixel (x, y): 1 red top left, 2 green top right, 3 blue
// bottom left, 0 elsewhere (the base colour).
int markAt(int x, int y) {
  if (y < kMark && x < kMark) return 1;
  if (y < kMark && x >= kW - kMark) return 2;
  if (y >= kH - kMark && x < kMark) return 3;
  return 0;
}
constexpr Rgb kMarkColours[4] = {kBase, kRed, kGreen, kBlue};

// A kW x kH picture of 8-bit samples, `samples` appending those of pixel
// (x, y) to its row.
template <class Samples>
zvtest::PngSpec picture8(int colourType, Samples samples) {
  zvtest::PngSpec s;
  s.width = kW;
  s.height = kH;
  s.colour_type = colourType;
  s.rows.resize(kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) samples(x, y, s.rows[static_cast<std::size_t>(y)]);
  return s;
}

void appendRgb(std::vector<std::uint8_t>& row, const Rgb& c) {
  for (int v : c) row.push_back(static_cast<std::uint8_t>(v));
}

// The marks in colour; with `alpha`, columns 100 to 139 are transparent.
zvtest::PngSpec marked(bool alpha) {
  return picture8(alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                  [&](int x, int y, std::vector<std::uint8_t>& row) {
                    appendRgb(row, kMarkColours[markAt(x, y)]);
                    if (alpha) row.push_back(x >= 100 && x < 140 ? 0 : 255);
                  });
}

// The same marks as palette indices.
zvtest::PngSpec markedIndex() {
  zvtest::PngSpec s = picture8(PNG_COLOR_TYPE_PALETTE, [](int x, int y, std::vector<std::uint8_t>& row) {
    row.push_back(static_cast<std::uint8_t>(markAt(x, y)));
  });
  for (const Rgb& c : kMarkColours) appendRgb(s.palette, c);
  return s;
}

// Two colours: ink in three corners (top-left, top-right, bottom-left),
// paper elsewhere, so that any turn or mirror moves the paper corner. As a
// 1-bit grey PNG (a set bit white) or a palette of two (0 paper, 1 ink).
bool twoInk(int x, int y) {
  return (y < kMark && x < kMark) || (y < kMark && x >= kW - kMark) ||
         (y >= kH - kMark && x < kMark);
}
zvtest::PngSpec twoColour(bool palette) {
  if (palette) {
    zvtest::PngSpec s = picture8(PNG_COLOR_TYPE_PALETTE, [](int x, int y, std::vector<std::uint8_t>& row) {
      row.push_back(twoInk(x, y) ? 1 : 0);
    });
    appendRgb(s.palette, kWhite);
    appendRgb(s.palette, kInk);
    return s;
  }
  return zvtest::bitonalPng(kW, kH, twoInk);
}

// ---- the drawing -------------------------------------------------------------------

// One picture in its outline: where it is, and what the page must show at
// its corner marks' centres (top-left, top-right, bottom-left,
// bottom-right) and at the middle of its transparent band (nullopt: not
// looked at).
struct Picture {
  std::string line;  // the drawing line, without "at"
  int x = 0, y = 0;  // its first pixel's place (top left)
  int w = kW, h = kH;
  std::string clip{};  // a clip line for it, or empty
  Rgb tl{}, tr{}, bl{}, br{};
  bool band = false;  // the middle band is transparent (white)
};

constexpr int kCellW = 960, kCellH = 640;

std::vector<Picture> samplePictures() {
  // Cells of 960 x 640 dots in four columns and four rows.
  auto cell = [](int n, Picture p) {
    p.x = 200 + (n % 4) * 1120;
    p.y = 300 + (n / 4) * 820 + kCellH - 1;
    return p;
  };
  const std::string scaled = " size 960,640";
  std::vector<Picture> out;
  auto scaledPicture = [&](int n, const std::string& what, Rgb tl, Rgb tr, Rgb bl, Rgb br) {
    Picture p = cell(n, {what});
    p.w = kCellW;
    p.h = kCellH;
    p.tl = tl, p.tr = tr, p.bl = bl, p.br = br;
    return p;
  };
  out.push_back(scaledPicture(0, "shared rgb marked.png", kRed, kGreen, kBlue, kBase));
  out.push_back(scaledPicture(1, "image rgb marked.png", kRed, kGreen, kBlue, kBase));
  Picture own = cell(2, {"shared rgb marked.png"});
  own.tl = kRed, own.tr = kGreen, own.bl = kBlue, own.br = kBase;
  out.push_back(own);
  own = cell(3, {"image rgb marked.png"});
  own.tl = kRed, own.tr = kGreen, own.bl = kBlue, own.br = kBase;
  out.push_back(own);
  // Clipped to its left half: the right-hand marks are not printed.
  Picture clipped = scaledPicture(4, "shared rgb marked.png", kRed, kWhite, kBlue, kWhite);
  clipped.clip = "clip " + std::to_string(clipped.x) + "," + std::to_string(clipped.y - 639) +
                 " " + std::to_string(clipped.x + 479) + "," + std::to_string(clipped.y - 639) +
                 " " + std::to_string(clipped.x + 479) + "," + std::to_string(clipped.y) + " " +
                 std::to_string(clipped.x) + "," + std::to_string(clipped.y);
  out.push_back(clipped);
  Picture band = scaledPicture(5, "shared rgb marked-alpha.png", kRed, kGreen, kBlue, kBase);
  band.line += " transparent true";
  band.band = true;
  out.push_back(band);
  out.push_back(scaledPicture(6, "shared index marked-index.png", kRed, kGreen, kBlue, kBase));
  out.push_back(scaledPicture(7, "image index marked-index.png", kRed, kGreen, kBlue, kBase));
  // Two colours: the shared ones in the line colour on every path, the
  // direct one black.
  out.push_back(scaledPicture(8, "shared bitonal two.png", kInk, kInk, kInk, kWhite));
  out.push_back(scaledPicture(9, "image bitonal two.png", kBlack, kBlack, kBlack, kWhite));
  Picture twoClipped = scaledPicture(10, "shared bitonal two.png", kInk, kWhite, kInk, kWhite);
  twoClipped.clip = "clip " + std::to_string(twoClipped.x) + "," +
                    std::to_string(twoClipped.y - 639) + " " +
                    std::to_string(twoClipped.x + 479) + "," +
                    std::to_string(twoClipped.y - 639) + " " +
                    std::to_string(twoClipped.x + 479) + "," + std::to_string(twoClipped.y) +
                    " " + std::to_string(twoClipped.x) + "," + std::to_string(twoClipped.y);
  out.push_back(twoClipped);
  Picture twoClear = scaledPicture(11, "shared bitonal two.png", kInk, kInk, kInk, kWhite);
  twoClear.line += " transparent true";
  out.push_back(twoClear);
  Picture twoPalette = scaledPicture(12, "shared index two-index.png", kInk, kInk, kInk, kWhite);
  twoPalette.line += " transparent true";
  out.push_back(twoPalette);
  out.push_back(scaledPicture(13, "shared index two-index.png", kInk, kInk, kInk, kWhite));
  for (Picture& p : out)
    if (p.w == kCellW) {
      const std::size_t at = p.line.find(".png");
      p.line.insert(at + 4, " at " + std::to_string(p.x) + "," + std::to_string(p.y) + scaled);
    } else {
      p.line += " at " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
  return out;
}

std::string outline(const Picture& p) {
  const int x0 = p.x, x1 = p.x + p.w - 1, y1 = p.y, y0 = p.y - p.h + 1;
  std::ostringstream s;
  s << "polyline dci " << x0 << "," << y0 << " " << x1 << "," << y0 << " " << x1 << "," << y1
    << " " << x0 << "," << y1 << " " << x0 << "," << y0 << "\n";
  return s.str();
}

// Runs a shell command line; its exit status.
int shell(const std::string& command) { return std::system(command.c_str()); }

// ---- the placement pages --------------------------------------------------------

struct PageCase {
  const char* name;
  const char* media;      // the drawing's media line
  const char* images;     // its images values
  const char* drcEdit;    // "from|to" in the plug-in's property file, or ""
  bool wideMedia;         // add the wide sheet to the property file
};

// Why the renderer cannot be used here, or "" when it can: it is there and
// renders a small job that marks the page. Asked once a process.
const std::string& rendererFault() {
  static const std::string fault = [] {
    const std::string renderJob = ZV_RENDER_JOB;
    if (!fs::exists(renderJob)) return "no " + renderJob;
    // A folder of this process's own: the render tests run side by side.
    const fs::path folder = fs::path(ZV_RENDER_SCRATCH) / ("probe-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    const std::string uel = "\x1B%-12345X";
    std::ofstream(folder / "probe.prn", std::ios::binary)
        << uel << "@PJL JOB\r\n@PJL ENTER LANGUAGE=HPGL2\r\nIN;SP1;PU100,100;PD2000,2000;PG;" << uel
        << "@PJL EOJ\r\n";
    const std::string log = (folder / "probe.log").string();
    const int status = shell(quote(renderJob) + " " + quote((folder / "probe.prn").string()) + " " +
                             quote((folder / "probe.png").string()) + " 20 >" + quote(log) + " 2>&1");
    if (status != 0 || !fs::exists(folder / "probe.png")) {
      const std::string how = status == -1 || !WIFEXITED(status)
                                  ? "did not end normally"
                                  : "exit status " + std::to_string(WEXITSTATUS(status));
      return renderJob + " cannot run (" + how + ", see " + log + ")";
    }
    fs::remove_all(folder, ec);
    return std::string();
  }();
  return fault;
}

class RenderFixture : public testing::Test {
 protected:
  void SetUp() override {
    renderJob = ZV_RENDER_JOB;
    if (const std::string& fault = rendererFault(); !fault.empty()) {
      // CI requires the renderer (ZV_REQUIRE_RENDER): a missing one is a
      // failure there, not a skip that reads like a pass.
      if (ZV_REQUIRE_RENDER) FAIL() << fault << " (ZV_REQUIRE_RENDER is on)";
      GTEST_SKIP() << fault;
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    scratch = fs::path(ZV_RENDER_SCRATCH) / name;
    fs::remove_all(scratch);
    fs::create_directories(scratch / "tmp");
  }

  // Plots `drawing` (written into the scratch folder) with the plug-in's
  // property file edited as the case says, and reads the rendered page.
  void plotAndRender(const std::string& drawing, const PageCase& c, Page& page) {
    const std::string plugin = outDir() + "/zvplot_ja10.zfp";
    std::ifstream in(outDir() + "/zvplot_ja10.DRC");
    std::stringstream text;
    text << in.rdbuf();
    std::string drc = text.str();
    ASSERT_FALSE(drc.empty());
    if (*c.drcEdit) {
      const std::string edit = c.drcEdit;
      const std::string from = edit.substr(0, edit.find('|')), to = edit.substr(edit.find('|') + 1);
      const std::size_t at = drc.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      drc.replace(at, from.size(), to);
    }
    if (c.wideMedia) {
      // A sheet wider than high: with the source's boolean true the page
      // set-up leaves it unturned.
      const std::size_t at = drc.find("    node LETTER {");
      ASSERT_NE(at, std::string::npos);
      drc.insert(at,
                 "    node WIDE {\n      text name = \"Wide\"\n      real width = 600.7\n"
                 "      real height = 300.2\n      real x_from = 0.0\n      real x_to = 599.7\n"
                 "      real y_from = 0.0\n      real y_to = 299.2\n    }\n");
    }
    std::ofstream(scratch / "page.DRC") << drc;
    std::ofstream(scratch / "page.zvd") << drawing;
    const std::string log = (scratch / "plot.log").string();
    const int plotted =
        shell("cd " + quote(scratch.string()) + " && " + quote(ZV_ZVHOST) + " plot --plugin " +
            quote(plugin) + " --drc page.DRC --driver-dir " + quote(outDir() + "/driver") +
            " --temp-dir tmp --out page.prn page.zvd >" + quote(log) + " 2>&1");
    ASSERT_EQ(plotted, 0) << "see " << log;
    const std::string png = (scratch / "page.png").string();
    ASSERT_EQ(shell(quote(renderJob) + " " + quote((scratch / "page.prn").string()) + " " +
                  quote(png) + " " + std::to_string(kDpi)),
              0);
    ASSERT_TRUE(readPng(png, page)) << png;
  }

  std::string renderJob;
  fs::path scratch;
};

class PagePlacement : public RenderFixture, public testing::WithParamInterface<PageCase> {};
using SampleRender = RenderFixture;

// Every picture prints upright inside its outline: the rendered pixel at the
// centre of each corner mark has the mark's colour (white where a clip or
// transparency leaves it unprinted), and a ring just outside the outline
// holds nothing but paper.
TEST_P(PagePlacement, PicturesPrintUprightInsideTheirPlace) {
  const PageCase& c = GetParam();
  ASSERT_TRUE(zvtest::writePng((scratch / "marked.png").string(), marked(false)));
  ASSERT_TRUE(zvtest::writePng((scratch / "marked-alpha.png").string(), marked(true)));
  ASSERT_TRUE(zvtest::writePng((scratch / "marked-index.png").string(), markedIndex()));
  ASSERT_TRUE(zvtest::writePng((scratch / "two.png").string(), twoColour(false)));
  ASSERT_TRUE(zvtest::writePng((scratch / "two-index.png").string(), twoColour(true)));
  const std::vector<Picture> pictures = samplePictures();
  std::string drawing = std::string("ZVDRAW 1\n") + c.media + "\nresolution \"600 x 600 dpi, colour\" images " +
                        c.images +
                        "\nport \"USB port\"\nset ClipID 0x100\nset SelectedColor 0\n"
                        "set ColorMatch 3\n"
                        // A filled square of reference: vectors land where the host puts them.
                        "rendition line 0,0,0 fill 0,0,0 width 2\n"
                        "polygon dci 60,60 180,60 180,180 60,180\n";
  for (const Picture& p : pictures) {
    drawing += "rendition line 0,0,0\n" + outline(p);
    drawing += "rendition line " + std::to_string(kInk[0]) + "," + std::to_string(kInk[1]) + "," +
               std::to_string(kInk[2]) + "\n";
    if (!p.clip.empty()) drawing += p.clip + "\n";
    drawing += p.line + "\n";
    if (!p.clip.empty()) drawing += "clip none\n";
  }
  Page page;
  plotAndRender(drawing, c, page);
  if (HasFatalFailure()) return;

  EXPECT_EQ(page.dot(120, 120), kBlack) << "the reference square";
  EXPECT_EQ(page.dot(120, 300), kWhite) << "beside the reference square";
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.line);
    // Mark centres, a mark being 1/6 of the width and 1/4 of the height.
    const double mx = p.w / 12.0, my = p.h / 8.0;
    const struct {
      const char* where;
      double x, y;
      Rgb want;
    } looks[] = {{"top left", p.x + mx, p.y - my, p.tl},
                 {"top right", p.x + p.w - mx, p.y - my, p.tr},
                 {"bottom left", p.x + mx, p.y - p.h + my, p.bl},
                 {"bottom right", p.x + p.w - mx, p.y - p.h + my, p.br}};
    for (const auto& l : looks) {
      const Rgb got = page.dot(l.x, l.y);
      EXPECT_TRUE(near(got, l.want)) << l.where << ": " << show(got) << ", not " << show(l.want);
    }
    if (p.band) {
      const Rgb got = page.dot(p.x + p.w * 120.0 / kW, p.y - p.h / 2.0);
      EXPECT_TRUE(near(got, kWhite)) << "the transparent band: " << show(got);
    }
    // The ring from 3 to 10 rendered pixels outside the outline.
    const int u0 = (p.y - p.h + 1) * kDpi / kDots, u1 = p.y * kDpi / kDots;
    const int v0 = p.x * kDpi / kDots, v1 = (p.x + p.w - 1) * kDpi / kDots;
    int stray = 0;
    Rgb first{};
    for (int u = u0 - 10; u <= u1 + 10; ++u)
      for (int v = v0 - 10; v <= v1 + 10; ++v) {
        const bool ring = u < u0 - 2 || u > u1 + 2 || v < v0 - 2 || v > v1 + 2;
        if (!ring || !page.inside(u, v) || page.at(u, v) == kWhite) continue;
        if (stray++ == 0) first = page.at(u, v);
      }
    EXPECT_EQ(stray, 0) << "pixels around the outline, the first " << show(first);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PagePlacement,
    testing::Values(
        PageCase{"A4_turned", "media \"ISO_A4\" source \"P0\"", "6 6 90", "", false},
        PageCase{"wide_unturned", "media \"Wide\" source \"P0\" settings true 1", "6 6 90", "",
                 true},
        // The printer scales the raster (bit 0x40): kind 3 at quality 50
        // sends every sixth pixel through the palette, pen pairs for RGB.
        PageCase{"A4_printer_scales", "media \"ISO_A4\" source \"P0\"", "3 3 50",
                 "int Optional_RTL_Cmds_Supported = 17|int Optional_RTL_Cmds_Supported = 81",
                 false}),
    [](const testing::TestParamInfo<PageCase>& testCase) { return std::string(testCase.param.name); });

// ---- the whole sample -------------------------------------------------------------

// The sample through the pass-through colour table, rendered at 300 dpi:
// each picture's corner mark (its first row's first 8 x 8 pixels, black, in
// the line colour for a shared two-colour picture) is at the top left of its
// place, no other corner looks like it, a corner outside the clip is paper,
// and a ring just outside each place holds only paper.
TEST_F(SampleRender, EveryPictureInsideItsOutline) {
  const std::string sample = outDir() + "/samples/sample.zvd";
  zvhost::Drawing drawing;
  zvhost::DrawingError error;
  ASSERT_TRUE(zvhost::readDrawing(sample, drawing, error)) << error.what;
  const std::string log = (scratch / "plot.log").string();
  ASSERT_EQ(shell("cd " + quote(scratch.string()) + " && " + quote(ZV_ZVHOST) + " plot --plugin " +
                  quote(outDir() + "/zvplot_ja10.zfp") + " --driver-dir " +
                  quote(outDir() + "/driver") +
                  " --temp-dir tmp --set SelectedColor=0 --set ColorMatch=3 --out page.prn " +
                  quote(sample) + " >" + quote(log) + " 2>&1"),
            0)
      << "see " << log;
  Page page;
  page.dpi = 300;
  const std::string png = (scratch / "page.png").string();
  ASSERT_EQ(shell(quote(renderJob) + " " + quote((scratch / "page.prn").string()) + " " +
                  quote(png) + " 300"),
            0);
  ASSERT_TRUE(readPng(png, page)) << png;

  const std::vector<zvtest::DrawnImage> images = zvtest::imagesOf(drawing);
  for (const zvtest::DrawnImage& drawn : images) {
    const zvhost::Image* image = drawn.image;
    SCOPED_TRACE("sample line " + std::to_string(drawn.line));
    const int w = image->size.x, h = image->size.y;
    const double mark = w / 64.0 * 4;  // the mark's half size in dots
    const Rgb markColour = image->shared && image->kind == zvhost::ImageKind::Bitonal
                               ? Rgb{drawn.colour.r, drawn.colour.g, drawn.colour.b}
                               : kBlack;
    const struct {
      const char* where;
      double x, y;
    } corners[] = {{"top left", image->at.x + mark, image->at.y - mark},
                   {"top right", image->at.x + w - mark, image->at.y - mark},
                   {"bottom left", image->at.x + mark, image->at.y - h + mark},
                   {"bottom right", image->at.x + w - mark, image->at.y - h + mark}};
    for (std::size_t k = 0; k < 4; ++k) {
      const auto& c = corners[k];
      const Rgb got = page.dot(c.x, c.y);
      if (image->shared && !zvtest::insideClip(drawn.clip, c.x, c.y))
        EXPECT_TRUE(near(got, kWhite)) << c.where << " outside the clip: " << show(got);
      else if (k == 0)
        EXPECT_TRUE(near(got, markColour)) << "the mark: " << show(got);
      else
        EXPECT_FALSE(near(got, markColour)) << c.where << " looks like the mark";
    }
    const int u0 = (image->at.y - h + 1) * page.dpi / kDots, u1 = image->at.y * page.dpi / kDots;
    const int v0 = image->at.x * page.dpi / kDots, v1 = (image->at.x + w - 1) * page.dpi / kDots;
    int stray = 0;
    for (int u = u0 - 12; u <= u1 + 12; ++u)
      for (int v = v0 - 12; v <= v1 + 12; ++v) {
        const bool ring = u < u0 - 3 || u > u1 + 3 || v < v0 - 3 || v > v1 + 3;
        if (ring && page.inside(u, v) && page.at(u, v) != kWhite) ++stray;
      }
    EXPECT_EQ(stray, 0) << "pixels around the place";
  }
  EXPECT_EQ(images.size(), 14u);
}

}  // namespace
