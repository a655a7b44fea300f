// The image actions: three that take a block of pixels directly and two
// that place a host shared image, whose rows come band by band from the
// image's own row source. Each image becomes one RTL raster block.
//
// Everything an image needs (row buffers, the row block, the clip's point
// array, the expansion rows) is allocated before its block starts: an image
// without them draws nothing, and each is released on every way out.
#include <zenfa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zv/hpgl2.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_draw.h"
#include "zv/hpgl2_image.h"

namespace {

// Output bytes per band, and for a transparent RGB image without clip.
constexpr std::int64_t kBandBudget = 5'120'000;
constexpr std::int64_t kTransparentRgbBudget = 512'000;
constexpr std::int64_t kTransparentBandRows = 32'000;
// Columns of one sent row: 2^22 is some 4,400 inches at 960 dots an inch.
constexpr std::int64_t kMaxSentColumns = std::int64_t{1} << 22;

constexpr HT_RGB32 kWhite{255, 255, 255, 255};
constexpr HT_RGB32 kNearWhite{254, 255, 255, 255};
constexpr HT_RGB32 kBlack{0, 0, 0, 255};

HPGL2_Driver* deviceOf(HT_Renderer_Data* renderer) {
  return dynamic_cast<HPGL2_Driver*>(renderer);
}

// Destination size in decipoints, single precision as the printer's set-up
// takes it.
int decipoints(std::int64_t pixels, int resolution) {
  if (resolution <= 0) return 0;
  const float v = static_cast<float>(pixels) / static_cast<float>(resolution) * 720.0f;
  return v >= 2147483520.0f ? INT32_MAX : static_cast<int>(v);
}

std::uint8_t negativeMotion(const HPGL2_Driver& d) { return d.m_banding != 1 ? 1 : 0; }

constexpr std::array<std::uint8_t, 256> kBitReversed = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
  }
  return t;
}();

// Frees the row buffers when the image ends, whichever way it ends.
struct RowBuffers {
  HPGL2_Driver& device;
  ~RowBuffers() { device.free_row_buffers(); }
};

struct HostBlockFree {
  void operator()(std::uint8_t* p) const noexcept { HD_ReleaseMemory(p); }
};
using HostBlock = std::unique_ptr<std::uint8_t[], HostBlockFree>;

// The palette of an indexed image: the device's (colour system 0) or the
// dynamic one, with entry 0 white.
HT_Palette indexedPalette(HPGL2_Driver& d) {
  HT_Palette palette;
  const HT_Palette* own = d.current_options().color_system() == 0
                              ? d.renderer_options().palette()
                              : d.m_palette.get();
  if (own) palette = *own;
  zv::set_palette_entry(palette, 0, kWhite);
  return palette;
}

HT_RGB32 entryColour(const HT_Palette& palette, int index) {
  const HT_Palette_Entry& e = palette.entry(index);
  return e.count == 0 ? kBlack : e.color;
}

// ---- direct images ----------------------------------------------------------------

enum class Direct { Bitonal, Index8, Rgb32 };

void drawDirect(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                const HT_DCI_Point* start, const HT_DCI_Point* end, int row_bytes,
                const void* rows, Direct kind, int format) {
  HPGL2_Driver* d = deviceOf(renderer);
  if (!d || !start || !end || !rows || row_bytes <= 0) return;
  if (zv::farOffPage(start->x) || zv::farOffPage(start->y) || zv::farOffPage(end->x) ||
      zv::farOffPage(end->y))
    return;
  const std::int64_t w = std::llabs(std::int64_t{start->x} - end->x) + 1;
  const std::int64_t h = std::int64_t{start->y} - end->y + 1;
  if (w <= 0 || h <= 0 || w > kMaxSentColumns) return;
  const std::int64_t need = kind == Direct::Bitonal ? (w + 7) / 8 : kind == Direct::Index8 ? w : 4 * w;
  if (row_bytes < need) return;
  if (!d->supports_raster()) return;
  if (kind == Direct::Bitonal && d->current_options().bitonal_format() != format) {
    HD_Standard_Draw_DCI_Bitonal_Image(renderer, rendition, start, end, row_bytes, rows, format);
    return;
  }

  const int width = static_cast<int>(w), height = static_cast<int>(h);
  HostBlock block;
  if (kind == Direct::Rgb32) {
    block.reset(static_cast<std::uint8_t*>(
        HD_AllocateMemory(static_cast<std::size_t>(need), nullptr)));
    if (!block) return;
  }
  // Sized from the row sent, not the caller's row size, which may carry
  // any padding.
  if (d->allocate_row_buffers(static_cast<int>(need)) != 0) return;
  RowBuffers release{*d};

  // A block grows from the pen toward larger x' and y (see the page
  // set-up's notes in CONTRIBUTING): it starts at the corner of the
  // smallest x' and y, and the rows below, last first and each reversed,
  // fill the image's rectangle from there.
  d->begin_raster_image(static_cast<int>(std::min(start->x, end->x)), end->y, 0);
  HT_Palette palette;
  if (kind == Direct::Index8) palette = indexedPalette(*d);
  const int encoding = kind == Direct::Bitonal ? 0 : kind == Direct::Index8 ? 1 : 8;
  const int black[3] = {0, 0, 0};
  d->begin_raster_graphics(width, height, decipoints(w, d->m_x_res), decipoints(h, d->m_y_res),
                           encoding, black, 0, negativeMotion(*d), &palette, 0);

  const auto* pixels = static_cast<const std::uint8_t*>(rows);
  std::uint8_t* work = d->m_row_buffers[0].get();
  bool cancelled = false;
  for (std::int64_t y = h - 1; y >= 0 && !cancelled; --y) {
    const std::uint8_t* row = pixels + y * row_bytes;
    switch (kind) {
      case Direct::Bitonal: {
        const std::size_t n = static_cast<std::size_t>(need);
        std::memcpy(work, row, n);
        zv::mirrorBitonalRow({work, n}, width, format);
        d->send_bitonal_row({work, n});
        break;
      }
      case Direct::Index8:
        std::memcpy(work, row, static_cast<std::size_t>(w));
        (void)zv::reverseBytes({work, static_cast<std::size_t>(w)});
        d->send_index8_row({work, static_cast<std::size_t>(w)});
        break;
      case Direct::Rgb32:
        std::memcpy(block.get(), row, static_cast<std::size_t>(4 * w));
        (void)zv::reverseInts({block.get(), static_cast<std::size_t>(4 * w)});
        d->transform_rgb32_row({block.get(), static_cast<std::size_t>(4 * w)}, width);
        break;
    }
    cancelled = d->is_job_cancelled();
  }
  block.reset();
  d->free_row_buffers();
  d->end_raster_image();
  if (cancelled) d->abort_job();
}

// ---- shared images -----------------------------------------------------------------

enum class Path { Bitonal, Indexed, Rgb };

struct SharedFrame {
  HPGL2_Driver& d;
  const HT_Rendition& rendition;
  const HT_Shared_Image& image;
  HT_Image_Source& source;
  int sx, sy;                // start corner (mirrored)
  std::int64_t w = 0, h = 0;  // source pixels
  std::int64_t wr = 0, hr = 0;  // reduced
  int step = 1;               // trunc(P)
  bool transparent = false;
  bool clipped = false;
};

// Bytes of one delivered row of `columns` pixels in the request's format.
std::int64_t deliveredBytes(const ImageDescriptor& r, std::int64_t columns) {
  switch (r.format) {
    case 0: return (columns + 7) / 8;
    case 1: return columns;
    default: return 4 * columns;
  }
}

void runShared(SharedFrame& f, Path path) {
  HPGL2_Driver& d = f.d;
  const RasterParams& p = d.m_raster_params;
  const HT_Image_Source& src = f.source;
  const bool monochrome = d.m_color_output == 0;

  // What the block carries, and the palettes and colour table the paths
  // build.
  int encoding = p.encoding;
  HT_Palette palette;
  bool deferBlock = false;
  HT_RGB32 table[256] = {};
  bool rowsAsIndices = false;  // bitonal path: rows through send_index8_row
  const bool clippedOpaqueTwo = f.clipped && !src.transparent && src.format == 0;
  switch (path) {
    case Path::Bitonal:
      if (src.format != 0 || clippedOpaqueTwo) {
        // A two-colour picture prints its ink in the source's colour on
        // every path, as an unclipped one does through colour index 1.
        const bool twoColour =
            src.format == 0 || ((src.format == 1 || src.format == 2) && src.palette_size == 2);
        const HT_RGB32 ink = twoColour
                                 ? HT_RGB32{static_cast<std::uint8_t>(src.color[2]),
                                            static_cast<std::uint8_t>(src.color[1]),
                                            static_cast<std::uint8_t>(src.color[0]), 255}
                                 : kBlack;
        zv::set_palette_entry(palette, 0, kWhite);
        zv::set_palette_entry(palette, 1, kNearWhite);
        zv::set_palette_entry(palette, 2, ink);
        zv::set_palette_entry(palette, 3, ink);
        rowsAsIndices = true;
      }
      encoding = clippedOpaqueTwo ? 1 : p.encoding;
      table[0] = zv::kImageKeyColour;
      table[1] = kWhite;
      break;
    case Path::Indexed:
      if (!p.pen_pair) {
        palette = indexedPalette(d);
        table[0] = f.transparent ? zv::kImageKeyColour : kWhite;
        for (int i = 1; i < 256; ++i) {
          HT_RGB32 c = entryColour(palette, i);
          if (monochrome) {
            std::uint8_t rgb[3] = {c.r, c.g, c.b};
            zv::applyGreyRule(rgb);
            c = HT_RGB32{rgb[2], rgb[1], rgb[0], c.a};
          }
          table[i] = c;
        }
      } else {
        deferBlock = true;
      }
      if (p.expand) encoding = 8;
      break;
    case Path::Rgb:
      break;
  }

  ImageDescriptor request;
  request.color_table = table;
  int rows = 0, rowBytes = 0;
  int* pointsRaw = nullptr;
  d.prepare_image_descriptor(f.image, f.rendition.third_color(), static_cast<int>(f.w),
                             static_cast<int>(f.h), table, &palette, f.rendition, request, rows,
                             rowBytes, pointsRaw);
  std::unique_ptr<int[]> points(pointsRaw);
  if (path == Path::Rgb && f.transparent) request.scale = 1.0;

  // The delivered columns: every trunc(P)-th one when the source scales,
  // all of them when it was asked not to; the block takes every step-th.
  const std::int64_t requestColumns = std::int64_t{src.rect[2]} - src.rect[0];
  const int sourceStep = request.scale > 1.0 ? static_cast<int>(request.scale) : 1;
  const std::int64_t delivered =
      requestColumns > 0 ? (requestColumns + sourceStep - 1) / sourceStep : 0;
  const int pickStep = sourceStep == 1 ? f.step : 1;
  const std::int64_t need = deliveredBytes(request, delivered);
  const std::int64_t sendColumns = std::min<std::int64_t>(f.wr, (delivered + pickStep - 1) / pickStep);
  // A row past this is wider than any paper at any resolution: the caller's
  // sizes, not a picture.
  if (sendColumns > kMaxSentColumns) return;

  // Row buffers and the rows the paths build, before the block starts,
  // sized from the columns sent: the placed width may be far wider than
  // the source rectangle that is all the block ever carries.
  const std::int64_t columns = std::max<std::int64_t>(sendColumns, 1);
  const std::int64_t w4 = columns - columns % 4 + 4;
  const std::int64_t bufferBytes = path == Path::Bitonal ? columns
                                   : path == Path::Indexed ? (p.expand ? 3 * w4 : w4)
                                                           : 3 * w4;
  // Colour system 2 blocks are always two-colour, and a printer without the
  // image-data configuration keeps one bit a pixel: two-bit rows of a
  // two-colour source go out as bits, ink set, so that the rows are what
  // the block declares.
  const bool packPens = path == Path::Bitonal && request.format == 1 &&
                        (d.current_options().color_system() == 2 || d.m_old_hpgl2);
  std::vector<std::uint8_t> expanded;
  try {
    if ((path == Path::Indexed && p.expand) || path == Path::Rgb)
      expanded.resize(static_cast<std::size_t>(3 * columns));
    if (packPens) expanded.resize(static_cast<std::size_t>((columns + 7) / 8));
  } catch (const std::bad_alloc&) {
    return;
  }
  if (d.allocate_row_buffers(static_cast<int>(bufferBytes)) != 0) return;
  RowBuffers release{d};

  const int colour[3] = {src.color[0], src.color[1], src.color[2]};
  const int dw = decipoints(f.w, d.m_x_res), dh = decipoints(f.h, d.m_y_res);
  auto beginBlock = [&] {
    d.begin_raster_graphics(static_cast<int>(f.wr), static_cast<int>(f.hr), dw, dh, encoding,
                            colour, f.transparent ? 1 : 0, negativeMotion(d),
                            path == Path::Rgb ? nullptr : &palette, p.scaled);
  };
  // The block grows toward larger x' and y: it starts at the end corner,
  // and the host's rows fill the rectangle from there.
  d.begin_raster_image(static_cast<int>(f.sx - f.w + 1), static_cast<int>(f.sy - f.h + 1),
                       f.transparent ? 1 : 0);
  if (!deferBlock) beginBlock();

  // Band height from the output bytes of one reduced row.
  std::int64_t rowOut = 0;
  if (path == Path::Rgb)
    rowOut = ((f.w * 32 + f.step - 1) / f.step + 31) / 32 * 4;
  else
    rowOut = ((f.wr + 31) / 32 * 32) / 8;
  const std::int64_t budget = path == Path::Rgb && f.transparent && !f.clipped
                                  ? kTransparentRgbBudget
                                  : kBandBudget;
  std::int64_t band = rowOut > 0 ? budget / rowOut : 1;
  if (f.transparent) band = std::min(band, kTransparentBandRows);
  band = std::max<std::int64_t>(band, 1);

  const std::int64_t R = rows;
  const std::int64_t first = src.rect[1];
  std::int64_t nextRow = 0;  // the next row of the rectangle to send
  std::int64_t sent = 0;
  bool cancelled = false;
  bool stop = false;
  // Band boundaries: from the top, or with a rotated page aligned on the
  // bottom (the first band takes what is left over).
  std::int64_t at = 0;
  int bandIndex = 0;
  while (at < R && !stop && !cancelled && sent < f.hr) {
    std::int64_t count = band;
    if (d.m_rotated == 1 && bandIndex == 0 && R % band != 0) count = R % band;
    count = std::min(count, R - at);
    request.left = src.rect[0];
    request.right = src.rect[2];
    request.bottom = static_cast<int>(first + at);
    request.top = static_cast<int>(first + at + count - 1);
    if (!src.color_flag) {
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) request.transform[i][j] = src.transform[i][j];
      zv::snapTransformScale(request);
    }
    if (p.pen_pair && bandIndex > 0) request.pen_pair = 0;

    f.source.busy = 1;
    HT_Image_Answer* answer =
        src.row_source ? src.row_source(&request, src.user, &f.source.extra) : nullptr;
    const bool good = answer && answer->error_mark == 0 && answer->error_mark_2 == 0 &&
                      (answer->rows == nullptr ? path == Path::Rgb
                                               : answer->row_bytes >= need && need > 0);
    if (good && deferBlock && bandIndex == 0) {
      // Pen pairs: the palette comes with the first band's colour table.
      for (int i = 1; i < 256; ++i) {
        HT_RGB32 c = table[i];
        if (monochrome) {
          std::uint8_t rgb[3] = {c.r, c.g, c.b};
          zv::applyGreyRule(rgb);
          if (!d.m_output_failed && !d.m_output_suppressed) {
            zv::transformPenColour(false, rgb);
          }
          c = HT_RGB32{rgb[2], rgb[1], rgb[0], 255};
        }
        c.a = 255;
        zv::set_palette_entry(palette, i, c);
      }
      zv::set_palette_entry(palette, 0, f.transparent ? kWhite : HT_RGB32{table[0].b, table[0].g, table[0].r, 255});
      beginBlock();
    }
    if (!good) {
      // The source keeps its error code; the image ends here.
      stop = true;
    } else {
      for (std::int64_t g = at; g < at + count && sent < f.hr; ++g) {
        if (g != nextRow) continue;
        nextRow += f.step;
        ++sent;
        const std::uint8_t* row =
            answer->rows ? answer->rows + (g - at) * answer->row_bytes : nullptr;
        const std::size_t n = static_cast<std::size_t>(sendColumns);
        switch (path) {
          case Path::Bitonal: {
            std::size_t bytes = request.format == 0 ? (n + 7) / 8 : n;
            if (packPens) {
              std::fill(expanded.begin(), expanded.end(), std::uint8_t{0});
              // Two bits a pixel: 0 unprinted, 1 paper, 2 and 3 ink.
              for (std::size_t k = 0; k < n; ++k)
                if (row[k] >= 2) expanded[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
              bytes = (n + 7) / 8;
              row = expanded.data();
            }
            if (rowsAsIndices && !packPens)
              d.send_index8_row({row, bytes});
            else
              d.send_bitonal_row({row, bytes});
            break;
          }
          case Path::Indexed:
            if (p.expand) {
              for (std::size_t k = 0; k < n; ++k) {
                const HT_RGB32 c = entryColour(palette, row[k]);
                expanded[3 * k] = c.r;
                expanded[3 * k + 1] = c.g;
                expanded[3 * k + 2] = c.b;
              }
              d.transform_rgb24_row({expanded.data(), 3 * n}, static_cast<int>(3 * n));
            } else {
              d.send_index8_row({row, n});
            }
            break;
          case Path::Rgb:
            if (!row) {
              // Every missing row is white again: the previous row's
              // transform left its own colours in the buffer.
              std::fill(expanded.begin(), expanded.end(), std::uint8_t{255});
            } else {
              for (std::size_t k = 0; k < n; ++k) {
                const std::uint8_t* px = row + 4 * k * static_cast<std::size_t>(pickStep);
                std::uint8_t r = px[0], gg = px[1], b = px[2];
                if (f.transparent) {
                  if (px[3] == 0) {
                    r = gg = b = 255;
                  } else if (r == 255 && gg == 255 && b == 255) {
                    b = 254;
                  }
                }
                expanded[3 * k] = r;
                expanded[3 * k + 1] = gg;
                expanded[3 * k + 2] = b;
              }
            }
            d.transform_rgb24_row({expanded.data(), 3 * n}, static_cast<int>(3 * n));
            break;
        }
        if (d.is_job_cancelled()) {
          cancelled = true;
          break;
        }
      }
    }
    if (answer && src.release) src.release(answer, src.user, &f.source.extra);
    f.source.busy = 0;
    at += count;
    ++bandIndex;
  }

  d.free_row_buffers();
  points.reset();
  d.end_raster_image();
  if (cancelled) d.abort_job();
}

void drawSharedImage(HPGL2_Driver& d, const HT_Rendition& rendition, int sx, int sy, int ex,
                     int ey, const HT_Shared_Image& image) {
  HT_Image_Source& src = *image.source;
  const int kind = src.color_flag ? d.m_rcm_values[1] : d.m_rcm_values[0];
  if (kind == 0) return;
  d.choose_raster_parameters(kind, image);
  RasterParams& p = d.m_raster_params;
  if (src.color_flag) p.pen_pair = 0;
  const bool clipped = rendition.values().clip.get() != nullptr;
  if (clipped) {
    p.scale = 1.0;
    p.scaled = 0;
    p.pen_pair = 0;
    p.expand = 0;
  }
  // The scale comes from our own tables, but a caller may have left any
  // value behind; below 1 it is no scale at all.
  const double P = std::isfinite(p.scale) && p.scale >= 1.0 ? p.scale : 1.0;

  SharedFrame f{d, rendition, image, src, sx, sy};
  f.w = std::int64_t{sx} - ex + 1;
  f.h = std::int64_t{sy} - ey + 1;
  if (f.w <= 0 || f.h <= 0) return;
  f.step = static_cast<int>(P);
  f.wr = static_cast<std::int64_t>((static_cast<double>(f.w) + P - 1) / P);
  f.hr = static_cast<std::int64_t>((static_cast<double>(f.h) + P - 1) / P);
  f.transparent = src.transparent || clipped;
  f.clipped = clipped;

  const int system = d.current_options().color_system();
  const bool twoColour = src.format == 0 || ((src.format == 1 || src.format == 2) &&
                                             src.palette_size == 2 && src.transparent);
  Path path = Path::Indexed;
  if (system == 2 || twoColour)
    path = Path::Bitonal;
  else if (system == 1 && p.encoding == 3)
    path = Path::Rgb;
  runShared(f, path);
}

void placeSharedImage(HT_Renderer_Data* renderer, const HT_Rendition* rendition, std::int64_t x,
                      std::int64_t y, const HT_DCI_Point& given, const HT_Shared_Image* image) {
  HPGL2_Driver* d = deviceOf(renderer);
  if (!d || !rendition || !image) return;
  int sx = 0;
  if (zv::farOffPage(x) || zv::farOffPage(y) || !zv::mirrorX(zv::mirrorAxis(*d), x, sx) ||
      zv::farOffPage(sx))
    return;
  const int sy = static_cast<int>(y);
  const std::int64_t ex = std::int64_t{sx} - image->width + 1;
  const std::int64_t ey = y - image->height + 1;
  if (zv::farOffPage(ex) || zv::farOffPage(ey)) return;
  if (d->supports_raster()) {
    if (image->format == 8 && image->source)
      drawSharedImage(*d, *rendition, sx, sy, static_cast<int>(ex), static_cast<int>(ey), *image);
    else if (image->format != 8)
      HD_Standard_Draw_DCI_Image(renderer, rendition, &given, image);
    d->m_cmd_state.pen = -1;
    d->m_cmd_state.line_color = 0;
  }
}

}  // namespace

namespace zv {

int reverseBytes(std::span<std::uint8_t> row) noexcept {
  std::reverse(row.begin(), row.end());
  return static_cast<int>(row.size() / 2);
}

int reverseInts(std::span<std::uint8_t> row) noexcept {
  const std::size_t n = row.size() / 4;
  std::uint8_t* p = row.data();
  // Whole words a pixel: a row of an A0 image is some twenty thousand.
  for (std::size_t i = 0, j = n; i + 1 < j; ++i) {
    --j;
    std::uint32_t a, b;
    std::memcpy(&a, p + 4 * i, 4);
    std::memcpy(&b, p + 4 * j, 4);
    std::memcpy(p + 4 * i, &b, 4);
    std::memcpy(p + 4 * j, &a, 4);
  }
  return static_cast<int>(n / 2);
}

void mirrorBitonalRow(std::span<std::uint8_t> row, int width, int format) noexcept {
  if (width <= 0) return;
  const std::size_t n = std::min(row.size(), (static_cast<std::size_t>(width) + 7) / 8);
  if (n == 0) return;
  std::span<std::uint8_t> bytes = row.first(n);
  // Reversed bytes of a row whose first pixel is the low bit read, high bit
  // first, as the mirrored row; a high-bit-first row also needs its bits
  // turned within each byte.
  (void)reverseBytes(bytes);
  const bool lsb = HT_Bitonal_Format::lsb_first(format);
  const bool invert = HT_Bitonal_Format::one_is_paper(format);
  for (std::uint8_t& b : bytes) {
    if (!lsb) b = kBitReversed[b];
    if (invert) b = static_cast<std::uint8_t>(~b);
  }
  // The padding past the width is now in front: shift it out.
  const unsigned pad = static_cast<unsigned>(8 * n - std::min<std::size_t>(8 * n, static_cast<std::size_t>(width)));
  const unsigned whole = pad / 8, bits = pad % 8;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t a = i + whole, b = a + 1;
    const unsigned hi = a < n ? bytes[a] : 0u;
    const unsigned lo = b < n ? bytes[b] : 0u;
    bytes[i] = static_cast<std::uint8_t>(bits ? (hi << bits | lo >> (8 - bits)) : hi);
  }
  const unsigned tail = static_cast<unsigned>(width % 8);
  if (tail) bytes[n - 1] &= static_cast<std::uint8_t>(0xFF << (8 - tail));
}

void snapTransformScale(ImageDescriptor& r) noexcept {
  auto& t = r.transform;
  const bool kept = std::fabs(t[0][1]) < 1e-5 && std::fabs(t[1][0]) < 1e-5;
  const bool swapped = !kept && std::fabs(t[0][0]) < 1e-5 && std::fabs(t[1][1]) < 1e-5;
  if (!kept && !swapped) return;
  const double P = r.scale;
  for (int axis = 0; axis < 2; ++axis) {
    double& s = kept ? (axis == 0 ? t[0][0] : t[1][1]) : (axis == 0 ? t[0][1] : t[1][0]);
    const double a = std::fabs(s);
    if (!(P > a) || a == 0.0) continue;
    const double b = axis == 0 ? static_cast<double>(r.right) - r.left
                               : static_cast<double>(r.top) - r.bottom;
    if (std::floor(b / a * P + 0.5) == b) s = s <= 0 ? -(P + 1e-12) : P + 1e-12;
  }
}

}  // namespace zv

// ---- the actions ------------------------------------------------------------------

void HPGL2_Draw_DCI_Bitonal_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                  const HT_DCI_Point* start, const HT_DCI_Point* end,
                                  int row_bytes, const void* rows, int format) {
  drawDirect(renderer, rendition, start, end, row_bytes, rows, Direct::Bitonal, format);
}

void HPGL2_Draw_DCI_Index8_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                 const HT_DCI_Point* start, const HT_DCI_Point* end,
                                 int row_bytes, const void* rows) {
  drawDirect(renderer, rendition, start, end, row_bytes, rows, Direct::Index8, 0);
}

void HPGL2_Draw_DCI_RGB32_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                const HT_DCI_Point* start, const HT_DCI_Point* end,
                                int row_bytes, const void* rows) {
  drawDirect(renderer, rendition, start, end, row_bytes, rows, Direct::Rgb32, 0);
}

void HPGL2_Draw_DCI_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                          const HT_DCI_Point* point, const HT_Shared_Image* image) {
  if (!point) return;
  placeSharedImage(renderer, rendition, point->x, point->y, *point, image);
}

void HPGL2_Draw_DC_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                         const HT_Point* point, const HT_Shared_Image* image) {
  if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) return;
  // Truncated, as the host's float points reach integer devices.
  const double x = std::trunc(static_cast<double>(point->x));
  const double y = std::trunc(static_cast<double>(point->y));
  const auto farLimit = static_cast<double>(zv::kFarOffPage);
  if (std::fabs(x) > farLimit || std::fabs(y) > farLimit) return;
  const HT_DCI_Point given{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                           static_cast<std::int32_t>(std::isfinite(point->z) && std::fabs(point->z) < 1e9 ? point->z : 0)};
  placeSharedImage(renderer, rendition, given.x, given.y, given, image);
}
