// Drawings are outside input: any primitive, rendition and clip must draw or
// be dropped without a crash, and no refusal may loop between the actions
// and the host's routines. The job's output goes to /dev/null.
//
// One input may only make the code do so much: under the fuzzer's
// instrumentation each stroke, dash or piece the device writes costs tens of
// microseconds, and the pieces of a breakdown grow with the square of the
// edges that cross, so a random polygon of a thousand points once took
// seconds and the target explored almost nothing. The bounds below cap that
// work and keep every kind of input; the worst drawings themselves stay
// with the bounds tests.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "draw_fuzz.h"
#include "htctl_draw.h"
#include "vector_layout.h"
#include "zenfa.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"

namespace {

using drawfuzz::kGivenPoints;
using drawfuzz::kLongContour;
// The page window's side, at most: the strokes that fill a refused polygon
// are those of its extent within the window.
constexpr int kWindowMask = 0x3ff;
// A pattern scale below one packs the strokes that fill a refused polygon
// one dot apart: over a window wider than this, such a scale of a filled
// primitive is raised to one.
constexpr int kDenseWindow = 64;
// Points a long polygon lays on its edge back: half as many again as the
// breakdown's 512 a piece, so that a piece along that edge is split even
// when the other edges cut it short.
constexpr std::size_t kLaidPoints = 768;
// A pattern scale that would cut a line into more dashes than this, yet
// fewer than the host's count past which it draws the line solid, is raised
// to give this many.
constexpr double kMaxDashes = 64.0;
constexpr double kSolidDashes = 1e5;     // the host's limit for any line
constexpr double kSolidWideDashes = 4096.0;  // and for a wide line under a clip
// Arcs are flattened at half a dot's error: about pi * sqrt(r) pieces a turn.
// Radii and angles past these are clamped (a value that is not finite stays,
// for the actions to refuse).
constexpr double kMaxRadius = 1e4;
constexpr double kMaxAngle = 8.0;

class Reader : public drawfuzz::Reader {
 public:
  using drawfuzz::Reader::Reader;
  // A coordinate: mostly near the page, sometimes anything.
  std::int32_t coord() {
    const auto tag = get<std::uint8_t>();
    return tag < 200 ? static_cast<std::int32_t>(get<std::uint16_t>()) - 1000 : get<std::int32_t>();
  }
  float fcoord() {
    const auto tag = get<std::uint8_t>();
    return tag < 200 ? static_cast<float>(get<std::int16_t>()) / 3.0f + 2000.0f : get<float>();
  }
  double angle() {
    const auto tag = get<std::uint8_t>();
    return tag < 200 ? static_cast<double>(get<std::int8_t>()) / 16.0 : get<double>();
  }
};

double clampFinite(double v, double limit) {
  return std::isfinite(v) ? std::clamp(v, -limit, limit) : v;
}

// Fills `points` (its whole size): at most `given` from the input, while it
// lasts; the rest repeat the last one read or, with `layBack`, lie evenly on
// the way back to the first (kLaidPoints of them; any more repeat the
// first, as each distinct point costs the breakdown an event).
template <class P, class Read>
void readPoints(Reader& in, std::span<P> points, std::size_t given, bool layBack, Read read) {
  std::size_t i = 0;
  for (; i < std::min(points.size(), given) && in.more(); ++i) points[i] = read();
  if (i == 0) return;
  const P last = points[i - 1];
  const P first = layBack ? points[0] : last;
  const double steps = static_cast<double>(std::min(points.size() - i, kLaidPoints) + 1);
  for (std::size_t k = 1; i < points.size(); ++i, ++k) {
    const double t = std::min(static_cast<double>(k) / steps, 1.0);
    const auto along = [t](auto a, auto b) {
      return static_cast<decltype(a)>(static_cast<double>(a) +
                                      (static_cast<double>(b) - static_cast<double>(a)) * t);
    };
    points[i] = {along(last.x, first.x), along(last.y, first.y), 0};
  }
}

template <class P>
double lengthOf(std::span<const P> points) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    total += std::hypot(static_cast<double>(points[i].x) - static_cast<double>(points[i - 1].x),
                        static_cast<double>(points[i].y) - static_cast<double>(points[i - 1].y));
  }
  return total;
}

// Raises the rendition's pattern scale when a line of this length would be
// cut into more than kMaxDashes dashes but not so many that it goes solid.
void boundDashes(HPGL2_Driver& d, HT_Rendition_Values& v, double length) {
  const std::span<const std::int16_t> pattern = ZENFA.line_pattern(v.line_pattern);
  double period = 0.0;
  for (std::size_t i = 1; i < pattern.size(); ++i) period += std::max<double>(pattern[i], 0.0);
  const bool scaled = v.pattern_scale > 0.0f && std::isfinite(v.pattern_scale);
  const double scale = scaled ? static_cast<double>(v.pattern_scale) : 1.0;
  const double unit = static_cast<double>(d.current_options().pattern_scale()) / 50.0 * scale;
  if (!(period > 0.0) || !(unit > 0.0) || !std::isfinite(length)) return;
  const double dashes = length / (period * unit);
  const bool wideUnderClip = v.clip.get() != nullptr && v.line_width > 1;
  const double solid = wideUnderClip ? kSolidWideDashes : kSolidDashes;
  if (dashes > kMaxDashes && dashes <= solid)
    v.pattern_scale = static_cast<float>(scale * dashes / kMaxDashes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in({data, size});
  HT_Smart_Pointer<HPGL2_Driver> d(new HPGL2_Driver);
  if (!d) return 0;
  d->m_hpgl2_cmds = in.get<std::uint8_t>() & 1;
  d->m_pe7 = in.get<std::uint8_t>() & 1;
  d->m_x_res = 300 * (1 + (in.get<std::uint8_t>() & 3));
  d->m_y_res = d->m_x_res;
  d->update_current_options();
  const HT_Int_XY window{1 + (in.get<std::uint16_t>() & kWindowMask),
                        1 + (in.get<std::uint16_t>() & kWindowMask)};
  d->current_options().set_window_size(window);
  const bool denseFills = std::max(window.x, window.y) <= kDenseWindow;
  d->current_options().set_pattern_scale(static_cast<float>(d->m_x_res) / 2.0f);
  drawfuzz::StartNullJob();

  const auto floatPoint = [&in] { return HT_Point{in.fcoord(), in.fcoord(), 0}; };
  const auto intPoint = [&in] { return HT_DCI_Point{in.coord(), in.coord(), 0}; };
  for (int primitive = 0; primitive < 16 && in.more(); ++primitive) {
    HT_Rendition r(*d);
    HT_Rendition_Values& v = r.modify();
    v.line_pattern = static_cast<int>(in.get<std::int8_t>()) % 24;
    v.line_width = static_cast<int>(in.get<std::int16_t>()) % 400;
    v.start_cap = in.get<std::uint8_t>() % 5;
    v.end_cap = in.get<std::uint8_t>() % 5;
    v.join = in.get<std::uint8_t>() % 5;
    v.pattern_scale = in.get<float>();
    v.adaptive = in.get<std::uint8_t>() & 1;
    v.fill_kind = 60 + in.get<std::uint8_t>() % 16;
    v.line_color = HT_RGB32{in.get<std::uint8_t>(), in.get<std::uint8_t>(), in.get<std::uint8_t>(), 255};
    const auto flags = in.get<std::uint8_t>();
    if (flags & 1) {
      HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
      const int contours = (flags >> 1) & 3;
      for (int c = 0; c < contours; ++c) {
        // Mostly a few points; with flag 64 a long contour (the clips that
        // once made the breakdown explode).
        const std::size_t n = (flags & 64) ? 3 + in.get<std::uint16_t>() % (kLongContour - 2)
                                           : 3 + in.get<std::uint8_t>() % 8u;
        std::vector<HT_Point> pts(n);
        readPoints(in, std::span(pts), kLongContour, false, floatPoint);
        (void)clip->add_contour(pts);
      }
      v.clip = clip;
    }
    const HT_RGB32 color{in.get<std::uint8_t>(), in.get<std::uint8_t>(), 7, 255};
    const HT_RGB32* c = (flags & 8) ? &color : nullptr;
    const int count = drawfuzz::countOf(in.get<std::uint16_t>());
    // Only a polygon without a clip takes a long count, as only there the
    // count decides a path (the device's 1,024 points, the breakdown's
    // pieces of 512); elsewhere the points past those given would only cost
    // time: each takes a pen move or a thin triangle's fill, and under a
    // clip each segment is tested against each edge of the clip.
    const int shortCount = std::min(count, static_cast<int>(kGivenPoints));
    // The points past those given repeat the last, but for the longest
    // counts, which lay them on the edge back to the first: when that edge
    // spans more rows than it has points, the breakdown makes pieces it
    // splits at 512 points, each point an event of its sweep (such a run
    // takes some 10 ms).
    const bool layBack = count > drawfuzz::kLayBackCount;
    const int polygonCount = v.clip.get() != nullptr ? shortCount : count;
    const auto n = static_cast<std::size_t>(count > 0 ? count : 0);
    std::vector<HT_DCI_Point> ip(n + 1);
    std::vector<HT_Point> fp(n + 1);
    if (flags & 16) {
      readPoints(in, std::span(fp).first(n), kGivenPoints, layBack, floatPoint);
    } else {
      readPoints(in, std::span(ip).first(n), kGivenPoints, layBack, intPoint);
    }
    const auto kind = in.get<std::uint8_t>() % 7;
    if (kind >= 1 && kind <= 3 && !denseFills && v.pattern_scale > 0.0f && v.pattern_scale < 1.0f)
      v.pattern_scale = 1.0f;
    switch (kind) {
      case 0:
        boundDashes(*d, v, lengthOf(std::span<const HT_DCI_Point>(ip).first(
                               static_cast<std::size_t>(std::max(shortCount, 0)))));
        HPGL2_Draw_DCI_Polyline(d.get(), &r, shortCount, ip.data());
        break;
      case 1: HPGL2_Draw_DCI_Polygon(d.get(), &r, polygonCount, ip.data(), c); break;
      case 2: HPGL2_Draw_DC_Polygon(d.get(), &r, polygonCount, fp.data(), c); break;
      case 3: HPGL2_Draw_DCI_Polytriangle(d.get(), &r, shortCount, ip.data()); break;
      case 4: HPGL2_Draw_Dot(d.get(), &r, ip.data(), c); break;
      case 5: {
        const double rx = clampFinite(in.angle() * 100, kMaxRadius);
        const double ry = (flags & 32) ? rx : clampFinite(in.angle() * 100, kMaxRadius);
        const double start = clampFinite(in.angle(), kMaxAngle);
        const double end = clampFinite(in.angle(), kMaxAngle);
        const double rotation = in.angle();
        boundDashes(*d, v, std::max(std::fabs(rx), std::fabs(ry)) * std::fabs(end - start));
        HPGL2_Draw_DCI_Elliptical_Arc(d.get(), &r, ip.data(), rx, ry, start, end, rotation, c);
        break;
      }
      default: HPGL2_Draw_None(d.get(), &r); break;
    }
  }
  zv::setSpoolStream(nullptr);
  if (!htctl::TakeDrawLoops().empty()) std::abort();
  htctl::ResetDrawing();
  return 0;
}
