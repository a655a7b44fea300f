// Shared images over pixels, with the row source this host gives them, and
// the host's standard image routines.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <cstdint>
#include <cstring>
#include <utility>

#include "htctl_draw.h"
#include "htctl_image.h"
#include "htctl_shared.h"
#include "rendition_access.h"
#include "zenfa.h"

namespace htctl {

bool InsideEvenOdd(const int* pairs, int count, double x, double y) noexcept {
  if (!pairs) return false;
  bool in = false;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    const double xi = pairs[2 * i], yi = pairs[2 * i + 1];
    const double xj = pairs[2 * j], yj = pairs[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

ClipSpans::ClipSpans(const int* pairs, int count, double low, double high) {
  if (!pairs || count < 1) return;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    Side s{pairs[2 * i], pairs[2 * i + 1], pairs[2 * j], pairs[2 * j + 1], 0, 0};
    s.low = std::min(s.yi, s.yj);
    s.high = std::max(s.yi, s.yj);
    // A flat side crosses no row; one wholly above or below the rows asked
    // never enters the sweep.
    if (s.low == s.high || s.high < low || s.low > high) continue;
    m_sides.push_back(s);
  }
  std::sort(m_sides.begin(), m_sides.end(),
            [](const Side& a, const Side& b) { return a.low < b.low; });
}

ClipSpans::Row ClipSpans::row(double y, std::int64_t first, int step, int columns,
                              std::uint8_t* mask) {
  if (columns <= 0) return kOutside;
  if (m_started && y < m_last_y) {
    // Asked out of order: sweep again from the bottom.
    m_active.clear();
    m_next = 0;
  }
  m_started = true;
  m_last_y = y;
  while (m_next < m_sides.size() && m_sides[m_next].low <= y) m_active.push_back(m_next++);
  m_edges.clear();
  std::size_t keep = 0;
  for (std::size_t a : m_active) {
    const Side& s = m_sides[a];
    if (s.high < y) continue;  // passed for good
    m_active[keep++] = a;
    const double yi = s.yi, yj = s.yj, xi = s.xi, xj = s.xj;
    if ((yi > y) == (yj > y)) continue;
    // Written as the point test writes it, so that both round alike.
    const double xc = (xj - xi) * (y - yi) / (yj - yi) + xi;
    // The first column whose centre is not left of the crossing: columns
    // before it count the crossing.
    std::int64_t t = static_cast<std::int64_t>(std::floor(xc));
    while (static_cast<double>(t) + 0.5 < xc) ++t;
    while (static_cast<double>(t - 1) + 0.5 >= xc) --t;
    m_edges.push_back(t);
  }
  m_active.resize(keep);
  // Columns run right to left: walk the crossings from the right.
  std::sort(m_edges.begin(), m_edges.end(), std::greater<>());
  const std::int64_t last = first - std::int64_t{step} * (columns - 1);
  std::size_t e = 0;
  while (e < m_edges.size() && m_edges[e] > first) ++e;
  std::size_t f = e;
  while (f < m_edges.size() && m_edges[f] > last) ++f;
  if (e == f) return e % 2 ? kInside : kOutside;
  std::int64_t x = first;
  for (int k = 0; k < columns; ++k, x -= step) {
    while (e < m_edges.size() && m_edges[e] > x) ++e;
    mask[k] = static_cast<std::uint8_t>(e % 2);
  }
  return kMixed;
}

namespace {

// Pixels held as blue, green, red, alpha, read leftward from `from` every
// `step`, written as red, green, blue, alpha: a word each, its first and
// third bytes traded.
void turnDirectRow(const HT_RGB32* from, int step, int columns, std::uint8_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    if (step == 1) {
      for (int k = 0; k < columns; ++k) {
        std::uint32_t v;
        std::memcpy(&v, from - k, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(out + 4 * k, &v, 4);
      }
      return;
    }
  }
  for (int k = 0; k < columns; ++k) {
    const HT_RGB32 c = *(from - static_cast<std::ptrdiff_t>(k) * step);
    out[4 * k] = c.r;
    out[4 * k + 1] = c.g;
    out[4 * k + 2] = c.b;
    out[4 * k + 3] = c.a;
  }
}

}  // namespace

PixelImage::PixelImage(int width, int height, int format_code, std::vector<HT_RGB32> colours,
                       std::vector<std::uint8_t> indices, std::vector<HT_RGB32> palette)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_colours(std::move(colours)),
      m_indices(std::move(indices)),
      m_palette(std::move(palette)) {
  const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  m_colours.resize(n, HT_RGB32{255, 255, 255, 255});
  if (!m_indices.empty()) m_indices.resize(n, 0);
  m_image.width = m_width;
  m_image.height = m_height;
  m_image.format = HT_SHARED_IMAGE_SOURCED;
  m_image.source = &m_source;
  m_source.format = format_code;
  m_source.palette_size = static_cast<int>(m_palette.size());
  m_source.rect[0] = 0;
  m_source.rect[1] = 0;
  m_source.rect[2] = m_width;
  m_source.rect[3] = m_height - 1;
  m_source.row_source = &PixelImage::rowSource;
  m_source.release = &PixelImage::release;
  m_source.user = this;
}

HT_Image_Answer* PixelImage::rowSource(ImageDescriptor* request, void* user, void** extra) {
  auto* self = static_cast<PixelImage*>(user);
  if (!self || !request || !extra || *extra != self->m_source.extra) return nullptr;
  return self->answer(*request);
}

void PixelImage::release(HT_Image_Answer* answer, void* user, void**) {
  auto* self = static_cast<PixelImage*>(user);
  if (!self || answer != &self->m_answer) return;
  self->m_out = false;
  ++self->released;
}

HT_Image_Answer* PixelImage::answer(ImageDescriptor& request) {
  requests.push_back(request);
  const int band = m_band++;
  if (m_out) outside = true;
  if (request.left < 0 || request.right > m_width || request.left >= request.right ||
      request.bottom < 0 || request.top >= m_height || request.bottom > request.top) {
    outside = true;
    return nullptr;
  }
  const Answer mode = band == m_fail_band ? m_fail : Answer::Normal;
  if (mode == Answer::None) return nullptr;

  const int step = request.scale > 1.0 ? static_cast<int>(request.scale) : 1;
  const int columns = (request.right - request.left + step - 1) / step;
  const int rows = request.top - request.bottom + 1;
  int bytes = 0;
  switch (request.format) {
    case 0: bytes = (columns + 7) / 8; break;
    case 1: bytes = columns; break;
    default: bytes = columns * 4; break;
  }
  // Rows of the host start on 4-byte boundaries.
  const int stride = (bytes + 3) & ~3;
  m_rows.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows), 0);
  // Pen pairs: the indices answered below are the colour table's, whatever
  // the source: a palette source's own entries, or for direct colour this
  // host's cube.
  const bool cube = request.pen_pair && m_indices.empty();
  if (request.pen_pair && request.color_table) {
    if (cube) {
      request.color_table[0] = HT_RGB32{255, 255, 255, 255};
      for (int i = 1; i <= kPenPairCubeEntries; ++i) request.color_table[i] = PenPairCubeColour(i);
    } else {
      for (std::size_t i = 0; i < m_palette.size() && i < 256; ++i)
        request.color_table[i] = m_palette[i];
    }
  }

  // The rectangle is in the device's frame: its first row is the picture's
  // last, and each row runs from the picture's right edge (see the header).
  // Under a clip, each row is tested against the clip's sides crossing
  // it; pixel (c, r) as held has its centre at (origin x + c + 0.5,
  // origin y - r - 0.5). Rows go upward in the host's frame.
  const bool clipped = request.clip_points && request.clip_count >= 3;
  std::vector<std::uint8_t> mask;
  std::optional<ClipSpans> spans;
  if (clipped) {
    mask.resize(static_cast<std::size_t>(columns));
    spans.emplace(request.clip_points, request.clip_count,
                  static_cast<double>(m_origin_y) - (m_height - 1 - request.bottom) - 1.0,
                  static_cast<double>(m_origin_y) - (m_height - 1 - request.top) + 1.0);
  }
  const std::int64_t firstX = std::int64_t{m_origin_x} + (m_width - 1 - request.left);
  for (int r = 0; r < rows; ++r) {
    std::uint8_t* out = m_rows.data() + static_cast<std::size_t>(r) * stride;
    const int y = m_height - 1 - (request.bottom + r);
    const HT_RGB32* colours = m_colours.data() + static_cast<std::size_t>(y) * m_width;
    const ClipSpans::Row inside =
        clipped ? spans->row(static_cast<double>(m_origin_y) - y - 0.5, firstX, step, columns,
                             mask.data())
                : ClipSpans::kInside;
    if (request.format == 3 && m_indices.empty()) {
      // Direct colour, the common case: only alpha 0 is transparent, and
      // the alpha says so itself; outside the clip the alpha is 0.
      turnDirectRow(colours + (m_width - 1 - request.left), step, columns, out);
      if (inside == ClipSpans::kOutside) {
        for (int k = 0; k < columns; ++k) out[4 * k + 3] = 0;
      } else if (inside == ClipSpans::kMixed) {
        for (int k = 0; k < columns; ++k)
          if (!mask[static_cast<std::size_t>(k)]) out[4 * k + 3] = 0;
      }
      continue;
    }
    for (int k = 0; k < columns; ++k) {
      const int x = m_width - 1 - (request.left + k * step);
      const std::size_t at = static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x);
      const HT_RGB32 c = colours[x];
      const int index = m_indices.empty() ? -1 : m_indices[at];
      const bool outOfClip =
          inside == ClipSpans::kOutside || (inside == ClipSpans::kMixed && !mask[k]);
      const bool clear = c.a == 0 || outOfClip ||
                         (index == 0 && m_source.transparent);
      const bool ink = index >= 0 ? index != 0 : !(c.r == 255 && c.g == 255 && c.b == 255);
      switch (request.format) {
        case 0:
          if (!clear && ink) out[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
          break;
        case 1:
          if (request.bits_per_pixel == 2) {
            // The two-colour palette a device builds: 0 unprinted, 1 paper,
            // 2 and 3 ink.
            out[k] = static_cast<std::uint8_t>(clear ? 0 : ink ? 2 : 1);
          } else if (request.pen_pair && index >= 0) {
            out[k] = static_cast<std::uint8_t>(index);
          } else if (cube) {
            out[k] = static_cast<std::uint8_t>(clear ? 0 : PenPairCubeIndex(c));
          } else if (!clear && request.palette) {
            const int m = request.palette->closest_match(HT_RGB32{c.b, c.g, c.r, 255}, false);
            out[k] = static_cast<std::uint8_t>(m < 0 ? 0 : m);
          }
          break;
        default:
          out[4 * k] = c.r;
          out[4 * k + 1] = c.g;
          out[4 * k + 2] = c.b;
          out[4 * k + 3] = clear ? 0 : c.a;
          break;
      }
    }
  }
  m_answer = HT_Image_Answer{};
  m_answer.rows = mode == Answer::NullRows ? nullptr : m_rows.data();
  m_answer.row_bytes = mode == Answer::Short ? bytes / 2 : stride;
  if (mode == Answer::Marked) {
    m_answer.error_mark = 1;
    m_answer.error = 5;
  }
  m_out = true;
  return &m_answer;
}

HT_RGB32 PenPairCubeColour(int index) noexcept {
  if (index < 1 || index > kPenPairCubeEntries) return HT_RGB32{255, 255, 255, 255};
  const int i = index - 1;
  const auto level = [](int l) { return static_cast<std::uint8_t>(l * 51); };
  return HT_RGB32{level(i % 6), level(i / 6 % 6), level(i / 36), 255};
}

int PenPairCubeIndex(HT_RGB32 colour) noexcept {
  // The nearest level of each channel is the nearest entry of the cube.
  const auto level = [](int v) { return (v * 5 + 127) / 255; };
  return 1 + 36 * level(colour.r) + 6 * level(colour.g) + level(colour.b);
}

}  // namespace htctl

// ---- standard image routines ----------------------------------------------------------
// Every call is recorded (htctl::TakeImageCalls). In decomposing mode
// (htctl::SetDrawMode) each routine also turns its image into a format the
// colour system takes and hands it back through the renderer's action
// table:
// - index-8 rows expand through the current palette (else the device's,
//   else a grey ramp of 256 levels) into RGB32 and go to 97;
// - RGB32 rows go to 101 as the device palette's closest entries in colour
//   system 0, and in colour system 2 to 105 as bits of the current bitonal
//   format, dithered 8 x 8 (ordered) on the grey (30 R + 59 G + 11 B) / 100;
// - bitonal rows go to 105 in the current format when colour system 2
//   enables that entry, else to 97 as black ink on white;
// - a shared image of another format is read through its row source as RGBA
//   and goes to 97.
// The direct routines hand corners and rows on as they received them (the
// DC forms round their points first); a shared image's rows, which its
// source delivers turned half a turn, are turned back and handed on as this
// host hands any direct image (htctl::PlaceDirectImage). Rows are RGB32 as
// the framework stores a colour (blue, green, red, fourth byte).


namespace {

using htdraw::enabledAction;

std::mutex gImageLock;
std::vector<htctl::ImageCall> gImageCalls;
// Image routines hand back to actions that may be image routines again;
// past this many nested ones the image is dropped.
constexpr int kMaxImageDepth = 4;
thread_local int gImageDepth = 0;

void recordImage(const char* routine, HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                 int row_bytes, int format) {
  std::lock_guard<std::mutex> hold(gImageLock);
  gImageCalls.push_back({routine, renderer, rendition, row_bytes, format});
}

// Enters a routine that hands back: only in decomposing mode and within the
// depth guard.
class Handing {
 public:
  Handing() : m_on(htctl::GetDrawMode() == htctl::DrawMode::Decomposing &&
                   gImageDepth < kMaxImageDepth) {
    if (m_on) ++gImageDepth;
  }
  ~Handing() {
    if (m_on) --gImageDepth;
  }
  Handing(const Handing&) = delete;
  Handing& operator=(const Handing&) = delete;
  [[nodiscard]] bool on() const noexcept { return m_on; }

 private:
  bool m_on;
};

// The image's size from its corners; false for one of no pixels, rows that
// do not hold the width, or a size past what this host hands on.
bool imageSize(const HT_DCI_Point* start, const HT_DCI_Point* end, int row_bytes,
               const void* rows, int bits, std::int64_t& w, std::int64_t& h) {
  if (!start || !end || !rows || row_bytes <= 0) return false;
  w = std::llabs(std::int64_t{start->x} - end->x) + 1;
  h = std::llabs(std::int64_t{start->y} - end->y) + 1;
  if (w > (1 << 20) || h > (1 << 20) || w * h > (std::int64_t{1} << 28)) return false;
  return (w * bits + 7) / 8 <= row_bytes;
}

const HT_Palette* currentPalette(HT_Renderer_Data& r) {
  if (const HT_Palette* p = r.current_options().palette()) return p;
  return r.renderer_options().palette();
}

int greyOf(const HT_RGB32& c) { return (30 * c.r + 59 * c.g + 11 * c.b) / 100; }

constexpr int kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                               {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                               {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                               {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// One pixel into a bitonal row of `format`.
void setBit(std::uint8_t* row, std::int64_t x, bool ink, int format) {
  const bool one = ink != HT_Bitonal_Format::one_is_paper(format);
  if (!one) return;
  const int shift = HT_Bitonal_Format::lsb_first(format) ? static_cast<int>(x % 8)
                                                         : 7 - static_cast<int>(x % 8);
  row[x / 8] |= static_cast<std::uint8_t>(1 << shift);
}

bool bitInk(const std::uint8_t* row, std::int64_t x, int format) {
  const int shift = HT_Bitonal_Format::lsb_first(format) ? static_cast<int>(x % 8)
                                                         : 7 - static_cast<int>(x % 8);
  const bool one = (row[x / 8] >> shift) & 1;
  return one != HT_Bitonal_Format::one_is_paper(format);
}

void toRgb32(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
             const HT_DCI_Point* start, const HT_DCI_Point* end, std::int64_t w,
             const std::vector<HT_RGB32>& pixels) {
  if (auto f = enabledAction<HT_ACTION_DCI_RGB32_IMAGE>(renderer))
    f(renderer, rendition, start, end, static_cast<int>(4 * w), pixels.data());
}

bool roundPoint(const HT_Point* p, HT_DCI_Point& out) {
  if (!p) return false;
  const double v[3] = {p->x, p->y, p->z};
  std::int32_t r[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > 2.0e9) return false;
    r[i] = static_cast<std::int32_t>(v[i] >= 0 ? std::trunc(v[i] + 0.5) : std::trunc(v[i] - 0.499999));
  }
  out = HT_DCI_Point{r[0], r[1], r[2]};
  return true;
}

}  // namespace

void HD_Standard_Draw_DCI_Index8_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                       const HT_DCI_Point* start, const HT_DCI_Point* end,
                                       int row_bytes, const void* rows) {
  recordImage("HD_Standard_Draw_DCI_Index8_Image", renderer, rendition, row_bytes, 0);
  Handing hand;
  std::int64_t w = 0, h = 0;
  if (!hand.on() || !imageSize(start, end, row_bytes, rows, 8, w, h)) return;
  const HT_Palette* palette = currentPalette(*renderer);
  std::vector<HT_RGB32> out(static_cast<std::size_t>(w * h));
  const auto* in = static_cast<const std::uint8_t*>(rows);
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      const std::uint8_t i = in[y * row_bytes + x];
      out[static_cast<std::size_t>(y * w + x)] =
          palette ? palette->entry(i).color : HT_RGB32{i, i, i, 255};
      out[static_cast<std::size_t>(y * w + x)].a = 255;
    }
  toRgb32(renderer, rendition, start, end, w, out);
}

void HD_Standard_Draw_DC_Index8_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                      const HT_Point* start, const HT_Point* end, int row_bytes,
                                      const void* rows) {
  recordImage("HD_Standard_Draw_DC_Index8_Image", renderer, rendition, row_bytes, 0);
  HT_DCI_Point s, e;
  if (roundPoint(start, s) && roundPoint(end, e))
    HD_Standard_Draw_DCI_Index8_Image(renderer, rendition, &s, &e, row_bytes, rows);
}

void HD_Standard_Draw_DCI_RGB32_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                      const HT_DCI_Point* start, const HT_DCI_Point* end,
                                      int row_bytes, const void* rows) {
  recordImage("HD_Standard_Draw_DCI_RGB32_Image", renderer, rendition, row_bytes, 0);
  Handing hand;
  std::int64_t w = 0, h = 0;
  if (!hand.on() || !imageSize(start, end, row_bytes, rows, 32, w, h)) return;
  const auto* in = static_cast<const std::uint8_t*>(rows);
  auto pixel = [&](std::int64_t x, std::int64_t y) {
    HT_RGB32 c;
    std::memcpy(&c, in + y * row_bytes + 4 * x, 4);
    return c;
  };
  const int system = renderer->current_options().color_system();
  if (system == 0) {
    const HT_Palette* palette = renderer->renderer_options().palette();
    auto f = enabledAction<HT_ACTION_DCI_INDEX8_IMAGE>(renderer);
    if (!palette || !f) return;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h));
    for (std::int64_t y = 0; y < h; ++y)
      for (std::int64_t x = 0; x < w; ++x) {
        HT_RGB32 c = pixel(x, y);
        c.a = 255;
        const int m = palette->closest_match(c, false);
        out[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(m < 0 ? 0 : m);
      }
    f(renderer, rendition, start, end, static_cast<int>(w), out.data());
  } else if (system == 2) {
    auto f = enabledAction<HT_ACTION_DCI_BITONAL_IMAGE>(renderer);
    if (!f) return;
    const int format = renderer->current_options().bitonal_format();
    const std::int64_t bytes = (w + 7) / 8;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes * h), 0);
    for (std::int64_t y = 0; y < h; ++y)
      for (std::int64_t x = 0; x < w; ++x) {
        // Grey below the threshold of its cell is ink.
        const int threshold = kBayer8[y % 8][x % 8] * 4 + 2;
        setBit(out.data() + y * bytes, x, greyOf(pixel(x, y)) < threshold, format);
      }
    f(renderer, rendition, start, end, static_cast<int>(bytes), out.data(), format);
  }
}

void HD_Standard_Draw_DC_RGB32_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                     const HT_Point* start, const HT_Point* end, int row_bytes,
                                     const void* rows) {
  recordImage("HD_Standard_Draw_DC_RGB32_Image", renderer, rendition, row_bytes, 0);
  HT_DCI_Point s, e;
  if (roundPoint(start, s) && roundPoint(end, e))
    HD_Standard_Draw_DCI_RGB32_Image(renderer, rendition, &s, &e, row_bytes, rows);
}

void HD_Standard_Draw_DCI_Bitonal_Image(HT_Renderer_Data* renderer,
                                        const HT_Rendition* rendition, const HT_DCI_Point* start,
                                        const HT_DCI_Point* end, int row_bytes, const void* rows,
                                        int format) {
  recordImage("HD_Standard_Draw_DCI_Bitonal_Image", renderer, rendition, row_bytes, format);
  Handing hand;
  std::int64_t w = 0, h = 0;
  if (!hand.on() || !imageSize(start, end, row_bytes, rows, 1, w, h)) return;
  const auto* in = static_cast<const std::uint8_t*>(rows);
  const int current = renderer->current_options().bitonal_format();
  auto bitonal = enabledAction<HT_ACTION_DCI_BITONAL_IMAGE>(renderer);
  if (renderer->current_options().color_system() == 2 && bitonal) {
    const std::int64_t bytes = (w + 7) / 8;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes * h), 0);
    for (std::int64_t y = 0; y < h; ++y)
      for (std::int64_t x = 0; x < w; ++x)
        setBit(out.data() + y * bytes, x, bitInk(in + y * row_bytes, x, format), current);
    bitonal(renderer, rendition, start, end, static_cast<int>(bytes), out.data(), current);
    return;
  }
  std::vector<HT_RGB32> out(static_cast<std::size_t>(w * h));
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x)
      out[static_cast<std::size_t>(y * w + x)] = bitInk(in + y * row_bytes, x, format)
                                                     ? HT_RGB32{0, 0, 0, 255}
                                                     : HT_RGB32{255, 255, 255, 255};
  toRgb32(renderer, rendition, start, end, w, out);
}

void HD_Standard_Draw_DCI_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                const HT_DCI_Point* point, const HT_Shared_Image* image) {
  recordImage("HD_Standard_Draw_DCI_Image", renderer, rendition, 0, image ? image->format : 0);
  Handing hand;
  if (!hand.on() || !point || !image || !image->source || !image->source->row_source) return;
  HT_Image_Source& src = *image->source;
  const std::int64_t w = std::int64_t{src.rect[2]} - src.rect[0];
  const std::int64_t h = std::int64_t{src.rect[3]} - src.rect[1] + 1;
  if (w <= 0 || h <= 0 || w > (1 << 20) || h > (1 << 20) || w * h > (std::int64_t{1} << 28))
    return;
  ImageDescriptor request;
  request.version = 3;
  request.left = src.rect[0];
  request.right = src.rect[2];
  request.bottom = src.rect[1];
  request.top = src.rect[3];
  request.format = HT_ROWS_RGBA;
  request.bits_per_pixel = 32;
  src.busy = 1;
  HT_Image_Answer* answer = src.row_source(&request, src.user, &src.extra);
  std::vector<HT_RGB32> out;
  if (answer && answer->rows && !answer->error_mark && !answer->error_mark_2 &&
      answer->row_bytes >= 4 * w) {
    out.resize(static_cast<std::size_t>(w * h));
    for (std::int64_t y = 0; y < h; ++y)
      for (std::int64_t x = 0; x < w; ++x) {
        const std::uint8_t* p = answer->rows + y * answer->row_bytes + 4 * x;
        out[static_cast<std::size_t>(y * w + x)] = HT_RGB32{p[2], p[1], p[0], p[3]};
      }
  }
  if (answer && src.release) src.release(answer, src.user, &src.extra);
  src.busy = 0;
  HT_DCI_Point start, end;
  if (out.empty() ||
      !htctl::PlaceDirectImage(*renderer, *point, static_cast<int>(w), static_cast<int>(h), start, end) ||
      !htctl::TurnRowsHalf(out.data(), static_cast<int>(4 * w), static_cast<int>(w),
                           static_cast<int>(h), 32))
    return;
  toRgb32(renderer, rendition, &start, &end, w, out);
}

namespace htctl {

std::vector<ImageCall> TakeImageCalls() {
  std::lock_guard<std::mutex> hold(gImageLock);
  return std::exchange(gImageCalls, {});
}

bool PlaceDirectImage(HT_Renderer_Data& device, HT_DCI_Point first, int width, int height,
                      HT_DCI_Point& start, HT_DCI_Point& end) {
  if (width <= 0 || height <= 0) return false;
  const std::int64_t right = device.current_options().window_extent().right;
  const std::int64_t x = right - first.x;
  const std::int64_t corner[4] = {x, first.y, x - (width - 1), std::int64_t{first.y} - (height - 1)};
  for (std::int64_t v : corner)
    if (v < INT32_MIN || v > INT32_MAX) return false;
  start = HT_DCI_Point{static_cast<std::int32_t>(corner[0]), static_cast<std::int32_t>(corner[1]), first.z};
  end = HT_DCI_Point{static_cast<std::int32_t>(corner[2]), static_cast<std::int32_t>(corner[3]), first.z};
  return true;
}

namespace {

// A byte's bits end for end: nibbles, pairs, then single bits traded.
constexpr unsigned turnedBits(unsigned b) noexcept {
  b = (b >> 4 | b << 4) & 0xFFu;
  b = (b & 0xCCu) >> 2 | (b & 0x33u) << 2;
  return (b & 0xAAu) >> 1 | (b & 0x55u) << 1;
}

// Pixels of one row turned end for end into `to` (which may not be
// `from`): whole words or bytes; bits through reversed bytes, each turned
// end for end and the row shifted left by the padding the turn put in
// front. The bits past the width in the last byte are `to`'s own.
void turnPixels(const std::uint8_t* from, std::uint8_t* to, std::size_t w, int bits) {
  switch (bits) {
    case 32:
      for (std::size_t a = 0, b = w - 1; a < w; ++a, --b) std::memcpy(to + 4 * a, from + 4 * b, 4);
      break;
    case 8: std::reverse_copy(from, from + w, to); break;
    default: {
      const std::size_t n = (w + 7) / 8;
      const unsigned pad = static_cast<unsigned>(8 * n - w);
      const std::uint8_t keep = static_cast<std::uint8_t>(pad ? (1u << pad) - 1 : 0);
      const std::uint8_t tail = to[n - 1] & keep;
      for (std::size_t i = 0; i < n; ++i) {
        // Byte i of the turned row: the pad bits shifted out of the turned
        // bytes n - 1 - i and n - 2 - i.
        const unsigned hi = turnedBits(from[n - 1 - i]);
        const unsigned lo = i + 1 < n ? turnedBits(from[n - 2 - i]) : 0u;
        to[i] = static_cast<std::uint8_t>(pad ? (hi << pad | lo >> (8 - pad)) : hi);
      }
      to[n - 1] = static_cast<std::uint8_t>((to[n - 1] & ~keep) | tail);
      break;
    }
  }
}

}  // namespace

bool TurnRowsHalf(void* rows, int row_bytes, int width, int height, int bits) {
  if (!rows || width <= 0 || height <= 0 || row_bytes <= 0 || (bits != 1 && bits != 8 && bits != 32))
    return false;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t stride = static_cast<std::size_t>(row_bytes);
  const std::size_t used = (w * static_cast<std::size_t>(bits) + 7) / 8;
  if (used > stride) return false;
  auto* base = static_cast<std::uint8_t*>(rows);
  const std::size_t h = static_cast<std::size_t>(height);
  // Row y and row h - 1 - y trade places, each turned on the way through
  // one row of scratch; the padding past the pixels travels with its row.
  std::vector<std::uint8_t> scratch(stride);
  for (std::size_t y = 0; y < (h + 1) / 2; ++y) {
    std::uint8_t* top = base + y * stride;
    std::uint8_t* bottom = base + (h - 1 - y) * stride;
    std::memcpy(scratch.data(), top, stride);
    if (top != bottom) {
      std::memcpy(top + used, bottom + used, stride - used);
      if (bits == 1) top[used - 1] = bottom[used - 1];  // its padding bits
      turnPixels(bottom, top, w, bits);
      std::memcpy(bottom + used, scratch.data() + used, stride - used);
      if (bits == 1) bottom[used - 1] = scratch[used - 1];
    }
    turnPixels(scratch.data(), bottom, w, bits);
  }
  return true;
}

}  // namespace htctl
