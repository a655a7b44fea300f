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
  const HT_Palette* own = d.current_options().color_system() == HT_COLOR_SYSTEM_INDEXED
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
                const HT_DCI_Point* start, const HT_DCI_Point* end, int row_bytes, const void* rows,
                Direct kind, int format) {
  HPGL2_Driver* device = deviceOf(renderer);
  if (!device || !start || !end || !rows || row_bytes <= 0) return;
  if (zv::farOffPage(start->x) || zv::farOffPage(start->y) || zv::farOffPage(end->x) ||
      zv::farOffPage(end->y))
    return;
  const std::int64_t columns = std::llabs(std::int64_t{start->x} - end->x) + 1;
  const std::int64_t lines = std::int64_t{start->y} - end->y + 1;
  if (columns <= 0 || lines <= 0 || columns > kMaxSentColumns) return;
  const std::int64_t need = kind == Direct::Bitonal  ? (columns + 7) / 8
                            : kind == Direct::Index8 ? columns
                                                     : 4 * columns;
  if (row_bytes < need) return;
  if (!device->supports_raster()) return;
  if (kind == Direct::Bitonal && device->current_options().bitonal_format() != format) {
    HD_Standard_Draw_DCI_Bitonal_Image(renderer, rendition, start, end, row_bytes, rows, format);
    return;
  }

  const int width = static_cast<int>(columns), height = static_cast<int>(lines);
  HostBlock block;
  if (kind == Direct::Rgb32) {
    block.reset(
        static_cast<std::uint8_t*>(HD_AllocateMemory(static_cast<std::size_t>(need), nullptr)));
    if (!block) return;
  }
  // Sized from the row sent, not the caller's row size, which may carry
  // any padding.
  if (device->allocate_row_buffers(static_cast<int>(need)) != 0) return;
  RowBuffers release{*device};

  // A block grows from the pen toward larger x' and y (see the page
  // set-up's notes in CONTRIBUTING): it starts at the corner of the
  // smallest x' and y, and the rows below, last first and each reversed,
  // fill the image's rectangle from there.
  device->begin_raster_image(static_cast<int>(std::min(start->x, end->x)), end->y, 0);
  HT_Palette palette;
  if (kind == Direct::Index8) palette = indexedPalette(*device);
  const int encoding = kind == Direct::Bitonal  ? zv::kEncodingTwoColour
                       : kind == Direct::Index8 ? zv::kEncodingIndexed
                                                : zv::kEncodingRgbRows;
  const int black[3] = {0, 0, 0};
  device->begin_raster_graphics(width, height, decipoints(columns, device->m_x_res),
                                decipoints(lines, device->m_y_res), encoding, black, 0,
                                negativeMotion(*device), &palette, 0);

  const auto* pixels = static_cast<const std::uint8_t*>(rows);
  std::uint8_t* work = device->m_row_buffers[0].get();
  bool cancelled = false;
  for (std::int64_t y = lines - 1; y >= 0 && !cancelled; --y) {
    const std::uint8_t* row = pixels + y * row_bytes;
    switch (kind) {
      case Direct::Bitonal: {
        const std::size_t bytes = static_cast<std::size_t>(need);
        std::memcpy(work, row, bytes);
        zv::mirrorBitonalRow({work, bytes}, width, format);
        device->send_bitonal_row({work, bytes});
        break;
      }
      case Direct::Index8:
        std::memcpy(work, row, static_cast<std::size_t>(columns));
        (void)zv::reverseBytes({work, static_cast<std::size_t>(columns)});
        device->send_index8_row({work, static_cast<std::size_t>(columns)});
        break;
      case Direct::Rgb32:
        std::memcpy(block.get(), row, static_cast<std::size_t>(4 * columns));
        (void)zv::reverseInts({block.get(), static_cast<std::size_t>(4 * columns)});
        device->transform_rgb32_row({block.get(), static_cast<std::size_t>(4 * columns)}, width);
        break;
    }
    cancelled = device->is_job_cancelled();
  }
  block.reset();
  device->free_row_buffers();
  device->end_raster_image();
  if (cancelled) device->abort_job();
}

// ---- shared images -----------------------------------------------------------------

enum class Path { Bitonal, Indexed, Rgb };

// One shared image as the block carries it: where it starts, its size in
// placed pixels and in sent ones (every step-th row and column of a scaled
// image).
struct SharedFrame {
  HPGL2_Driver& device;
  const HT_Rendition& rendition;
  const HT_Shared_Image& image;
  HT_Image_Source& source;
  int startX, startY;  // start corner (mirrored)
  std::int64_t width = 0, height = 0;
  std::int64_t sentWidth = 0, sentHeight = 0;
  int step = 1;  // the whole part of the scale
  bool transparent = false;
  bool clipped = false;
};

// What a path's block carries: its encoding and palette, and the colour
// table handed to the row source. A pen-pair block takes its palette from
// the table the first band comes back with, so it starts only then.
struct BlockPlan {
  Path path = Path::Indexed;
  int encoding = zv::kEncodingRgb;
  HT_Palette palette;
  HT_RGB32 table[HT_Palette::kEntries] = {};
  bool startsWithFirstBand = false;
  bool rowsAsIndices = false;  // bitonal path: rows go out as palette indices
};

// Which columns come back and which go out: the source delivers every
// step-th column of a scaled request itself; when asked not to scale it
// delivers all of them and the device picks every step-th.
struct ColumnPlan {
  std::int64_t rowBytes = 0;  // bytes of one delivered row
  std::int64_t sentColumns = 0;
  int pickStep = 1;
};

bool isPaletteSource(int format) {
  return format == HT_SOURCE_PALETTE || format == HT_SOURCE_PALETTE_2;
}

// The grey a monochrome block prints a colour as, its alpha kept.
HT_RGB32 greyed(HT_RGB32 c) {
  std::uint8_t rgb[3] = {c.r, c.g, c.b};
  zv::applyGreyRule(rgb);
  return HT_RGB32{rgb[2], rgb[1], rgb[0], c.a};
}

// A grey through the device's pen colour objects, its alpha kept.
HT_RGB32 penTransformed(HT_RGB32 c) {
  std::uint8_t rgb[3] = {c.r, c.g, c.b};
  zv::transformPenColour(false, rgb);
  return HT_RGB32{rgb[2], rgb[1], rgb[0], c.a};
}

// Bytes of one delivered row of `columns` pixels in the request's format.
std::int64_t deliveredBytes(const ImageDescriptor& r, std::int64_t columns) {
  switch (r.format) {
    case HT_ROWS_BITS: return (columns + 7) / 8;
    case HT_ROWS_INDICES: return columns;
    default: return 4 * columns;
  }
}

ColumnPlan planColumns(const SharedFrame& frame, const ImageDescriptor& request) {
  const HT_Image_Source& src = frame.source;
  const std::int64_t requestColumns = std::int64_t{src.rect[2]} - src.rect[0];
  const int sourceStep = request.scale > 1.0 ? static_cast<int>(request.scale) : 1;
  const std::int64_t delivered =
      requestColumns > 0 ? (requestColumns + sourceStep - 1) / sourceStep : 0;
  ColumnPlan plan;
  plan.pickStep = sourceStep == 1 ? frame.step : 1;
  plan.rowBytes = deliveredBytes(request, delivered);
  plan.sentColumns =
      std::min<std::int64_t>(frame.sentWidth, (delivered + plan.pickStep - 1) / plan.pickStep);
  return plan;
}

// Rows a band asks for: the output bytes of one sent row into the band
// budget, fewer for a transparent image.
std::int64_t planBandRows(const SharedFrame& frame, Path path) {
  std::int64_t rowOut = 0;
  if (path == Path::Rgb)
    rowOut = ((frame.width * 32 + frame.step - 1) / frame.step + 31) / 32 * 4;
  else
    rowOut = ((frame.sentWidth + 31) / 32 * 32) / 8;
  const std::int64_t budget = path == Path::Rgb && frame.transparent && !frame.clipped
                                  ? kTransparentRgbBudget
                                  : kBandBudget;
  std::int64_t band = rowOut > 0 ? budget / rowOut : 1;
  if (frame.transparent) band = std::min(band, kTransparentBandRows);
  return std::max<std::int64_t>(band, 1);
}

// Asks the source for `count` rows from row `at` of its rectangle; the
// source is busy until releaseBand.
HT_Image_Answer* fetchBand(SharedFrame& frame, ImageDescriptor& request, std::int64_t at,
                           std::int64_t count, int bandIndex) {
  const HT_Image_Source& src = frame.source;
  const std::int64_t first = src.rect[1];
  request.left = src.rect[0];
  request.right = src.rect[2];
  request.bottom = static_cast<int>(first + at);
  request.top = static_cast<int>(first + at + count - 1);
  if (!src.color_flag) {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) request.transform[i][j] = src.transform[i][j];
    zv::snapTransformScale(request);
  }
  if (frame.device.m_raster_params.pen_pair && bandIndex > 0) request.pen_pair = 0;
  frame.source.busy = 1;
  return src.row_source ? src.row_source(&request, src.user, &frame.source.extra) : nullptr;
}

void releaseBand(SharedFrame& frame, HT_Image_Answer* answer) {
  const HT_Image_Source& src = frame.source;
  if (answer && src.release) src.release(answer, src.user, &frame.source.extra);
  frame.source.busy = 0;
}

// An answer without an error mark whose rows hold what the plan reads (an
// RGB source may leave out its rows: they are white).
bool bandUsable(const HT_Image_Answer* answer, Path path, std::int64_t rowBytes) {
  return answer && answer->error_mark == 0 && answer->error_mark_2 == 0 &&
         (answer->rows == nullptr ? path == Path::Rgb
                                  : answer->row_bytes >= rowBytes && rowBytes > 0);
}

// Pen pairs: the palette is the colour table the first band came back with.
void takePenPairPalette(const HPGL2_Driver& device, BlockPlan& plan, bool transparent) {
  const bool monochrome = device.m_color_output == 0;
  for (int i = 1; i < HT_Palette::kEntries; ++i) {
    HT_RGB32 c = plan.table[i];
    if (monochrome) {
      c = greyed(c);
      if (!device.m_output_failed && !device.m_output_suppressed) c = penTransformed(c);
    }
    c.a = 255;
    zv::set_palette_entry(plan.palette, i, c);
  }
  HT_RGB32 entry0 = plan.table[0];
  entry0.a = 255;
  zv::set_palette_entry(plan.palette, 0, transparent ? kWhite : entry0);
}

// Builds the rows each path sends from the rows the source delivers, in
// buffers sized before the block starts.
class SharedRowWriter {
 public:
  SharedRowWriter(HPGL2_Driver& device, const SharedFrame& frame, const BlockPlan& plan,
                  const ImageDescriptor& request, const ColumnPlan& columns)
      : m_device(device),
        m_frame(frame),
        m_plan(plan),
        m_request(request),
        m_columns(columns),
        // Colour system 2 blocks are always two-colour, and a printer
        // without the image-data configuration keeps one bit a pixel:
        // two-bit rows of a two-colour source go out as bits, ink set, so
        // that the rows are what the block declares.
        m_packPens(plan.path == Path::Bitonal && request.format == HT_ROWS_INDICES &&
                   (device.current_options().color_system() == HT_COLOR_SYSTEM_BITONAL || device.m_old_hpgl2)) {}

  // The row buffers and the rows the paths build; false when they cannot
  // be had.
  [[nodiscard]] bool allocate() {
    // Sized from the columns sent: the placed width may be far wider than
    // the source rectangle that is all the block ever carries.
    const std::int64_t columns = std::max<std::int64_t>(m_columns.sentColumns, 1);
    const std::int64_t w4 = columns - columns % 4 + 4;
    const bool rgbRows = (m_plan.path == Path::Indexed && m_device.m_raster_params.expand) ||
                         m_plan.path == Path::Rgb;
    const std::int64_t bufferBytes = m_plan.path == Path::Bitonal ? columns
                                     : rgbRows                    ? 3 * w4
                                                                  : w4;
    try {
      if (rgbRows) m_built.resize(static_cast<std::size_t>(3 * columns));
      if (m_packPens) m_built.resize(static_cast<std::size_t>((columns + 7) / 8));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return m_device.allocate_row_buffers(static_cast<int>(bufferBytes)) == 0;
  }

  // One delivered row (null: an RGB source left it out).
  void write(const std::uint8_t* row) {
    const std::size_t n = static_cast<std::size_t>(m_columns.sentColumns);
    switch (m_plan.path) {
      case Path::Bitonal: writeBitonal(row, n); break;
      case Path::Indexed: writeIndexed(row, n); break;
      case Path::Rgb: writeRgb(row, n); break;
    }
  }

 private:
  void writeBitonal(const std::uint8_t* row, std::size_t n) {
    std::size_t bytes = m_request.format == HT_ROWS_BITS ? (n + 7) / 8 : n;
    if (m_packPens) {
      std::fill(m_built.begin(), m_built.end(), std::uint8_t{0});
      // Two bits a pixel: 0 unprinted, 1 paper, 2 and 3 ink.
      for (std::size_t k = 0; k < n; ++k)
        if (row[k] >= 2) m_built[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
      bytes = (n + 7) / 8;
      row = m_built.data();
    }
    if (m_plan.rowsAsIndices && !m_packPens)
      m_device.send_index8_row({row, bytes});
    else
      m_device.send_bitonal_row({row, bytes});
  }

  void writeIndexed(const std::uint8_t* row, std::size_t n) {
    if (!m_device.m_raster_params.expand) {
      m_device.send_index8_row({row, n});
      return;
    }
    for (std::size_t k = 0; k < n; ++k) {
      const HT_RGB32 c = entryColour(m_plan.palette, row[k]);
      m_built[3 * k] = c.r;
      m_built[3 * k + 1] = c.g;
      m_built[3 * k + 2] = c.b;
    }
    m_device.transform_rgb24_row({m_built.data(), 3 * n}, static_cast<int>(3 * n));
  }

  void writeRgb(const std::uint8_t* row, std::size_t n) {
    if (!row) {
      // Every missing row is white again: the previous row's transform
      // left its own colours in the buffer.
      std::fill(m_built.begin(), m_built.end(), std::uint8_t{255});
    } else {
      const std::size_t pick = static_cast<std::size_t>(m_columns.pickStep);
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* px = row + 4 * k * pick;
        std::uint8_t red = px[0], green = px[1], blue = px[2];
        if (m_frame.transparent) {
          // White stays the transparent colour: a hidden pixel is white, a
          // white one shown is nearly so.
          if (px[3] == 0) {
            red = green = blue = 255;
          } else if (red == 255 && green == 255 && blue == 255) {
            blue = 254;
          }
        }
        m_built[3 * k] = red;
        m_built[3 * k + 1] = green;
        m_built[3 * k + 2] = blue;
      }
    }
    m_device.transform_rgb24_row({m_built.data(), 3 * n}, static_cast<int>(3 * n));
  }

  HPGL2_Driver& m_device;
  const SharedFrame& m_frame;
  const BlockPlan& m_plan;
  const ImageDescriptor& m_request;
  const ColumnPlan& m_columns;
  const bool m_packPens;
  std::vector<std::uint8_t> m_built;  // the rows the paths build
};

// Where the rows sent so far have got to, across bands.
struct SentRows {
  std::int64_t nextRow = 0;  // the next row of the rectangle to send
  std::int64_t sent = 0;
};

// Writes every step-th row of a band of `count` rows from row `at`; false
// when the job was cancelled on the way.
bool writeBand(const SharedFrame& frame, SharedRowWriter& writer, const HT_Image_Answer& answer,
               std::int64_t at, std::int64_t count, SentRows& progress) {
  for (std::int64_t row = at; row < at + count && progress.sent < frame.sentHeight; ++row) {
    if (row != progress.nextRow) continue;
    progress.nextRow += frame.step;
    ++progress.sent;
    writer.write(answer.rows ? answer.rows + (row - at) * answer.row_bytes : nullptr);
    if (frame.device.is_job_cancelled()) return false;
  }
  return true;
}

// The device's request for the picture's rows, the number of rows it asks
// for, and the points array it allocates for them.
struct RowRequest {
  ImageDescriptor descriptor;
  std::int64_t rows = 0;
  std::unique_ptr<int[]> points;
};

// Prepares the request of a path's rows. An RGB path of a transparent
// picture asks for its rows unscaled.
void prepareRowRequest(const SharedFrame& frame, BlockPlan& plan, RowRequest& out) {
  out.descriptor.color_table = plan.table;
  int rowCount = 0, rowBytes = 0;
  int* pointsRaw = nullptr;
  frame.device.prepare_image_descriptor(
      frame.image, frame.rendition.third_color(), static_cast<int>(frame.width),
      static_cast<int>(frame.height), plan.table, &plan.palette, frame.rendition, out.descriptor,
      rowCount, rowBytes, pointsRaw);
  out.points.reset(pointsRaw);
  out.rows = rowCount;
  if (plan.path == Path::Rgb && frame.transparent) out.descriptor.scale = 1.0;
}

// Opens the raster block of the sent rectangle, placed at the picture's
// size on the page.
void beginBlock(const SharedFrame& frame, const BlockPlan& plan) {
  HPGL2_Driver& device = frame.device;
  const HT_Image_Source& src = frame.source;
  const int colour[3] = {src.color[0], src.color[1], src.color[2]};
  const int destWidth = decipoints(frame.width, device.m_x_res);
  const int destHeight = decipoints(frame.height, device.m_y_res);
  device.begin_raster_graphics(static_cast<int>(frame.sentWidth),
                               static_cast<int>(frame.sentHeight), destWidth, destHeight,
                               plan.encoding, colour, frame.transparent ? 1 : 0,
                               negativeMotion(device),
                               plan.path == Path::Rgb ? nullptr : &plan.palette,
                               device.m_raster_params.scaled);
}

// Bands from the top, or on a turned page aligned on the bottom (the first
// band takes what is left over); within a band every step-th row goes out.
// A band the source cannot give ends the image there (the source keeps its
// error code). False when the job was cancelled on the way.
[[nodiscard]] bool sendBands(SharedFrame& frame, BlockPlan& plan, RowRequest& request,
                             const ColumnPlan& columns, SharedRowWriter& writer) {
  HPGL2_Driver& device = frame.device;
  const std::int64_t bandRows = planBandRows(frame, plan.path);
  const std::int64_t rows = request.rows;
  SentRows progress;
  std::int64_t at = 0;
  for (int bandIndex = 0; at < rows && progress.sent < frame.sentHeight; ++bandIndex) {
    std::int64_t count = bandRows;
    if (device.m_rotated == 1 && bandIndex == 0 && rows % bandRows != 0) count = rows % bandRows;
    count = std::min(count, rows - at);
    HT_Image_Answer* answer = fetchBand(frame, request.descriptor, at, count, bandIndex);
    const bool good = bandUsable(answer, plan.path, columns.rowBytes);
    if (good && plan.startsWithFirstBand && bandIndex == 0) {
      takePenPairPalette(device, plan, frame.transparent);
      beginBlock(frame, plan);
    }
    const bool cancelled = good && !writeBand(frame, writer, *answer, at, count, progress);
    releaseBand(frame, answer);
    if (!good) return true;
    if (cancelled) return false;
    at += count;
  }
  return true;
}

// The frame every path shares: the request, the buffers, the block and the
// bands, each band's rows handed to the path's writer.
void sendSharedRows(SharedFrame& frame, BlockPlan& plan) {
  HPGL2_Driver& device = frame.device;
  RowRequest request;
  prepareRowRequest(frame, plan, request);
  const ColumnPlan columns = planColumns(frame, request.descriptor);
  // A row past this is wider than any paper at any resolution: the caller's
  // sizes, not a picture.
  if (columns.sentColumns > kMaxSentColumns) return;
  SharedRowWriter writer(device, frame, plan, request.descriptor, columns);
  if (!writer.allocate()) return;
  RowBuffers release{device};

  // The block grows toward larger x' and y: it starts at the end corner,
  // and the host's rows fill the rectangle from there.
  device.begin_raster_image(static_cast<int>(frame.startX - frame.width + 1),
                            static_cast<int>(frame.startY - frame.height + 1),
                            frame.transparent ? 1 : 0);
  if (!plan.startsWithFirstBand) beginBlock(frame, plan);
  const bool cancelled = !sendBands(frame, plan, request, columns, writer);

  device.free_row_buffers();
  request.points.reset();
  device.end_raster_image();
  if (cancelled) device.abort_job();
}

// Two-colour rows: the source's bits, or under a clip or for a palette
// source a four-entry palette (unprinted, paper, ink twice) the rows index.
void sendSharedImageBitonal(SharedFrame& frame) {
  const HT_Image_Source& src = frame.source;
  const RasterParams& params = frame.device.m_raster_params;
  BlockPlan plan;
  plan.path = Path::Bitonal;
  const bool clippedOpaqueTwo =
      frame.clipped && !src.transparent && src.format == HT_SOURCE_TWO_COLOUR;
  if (src.format != HT_SOURCE_TWO_COLOUR || clippedOpaqueTwo) {
    // A two-colour picture prints its ink in the source's colour on every
    // path, as an unclipped one does through colour index 1.
    const bool twoColour = src.format == HT_SOURCE_TWO_COLOUR ||
                           (isPaletteSource(src.format) && src.palette_size == 2);
    const HT_RGB32 ink = twoColour ? HT_RGB32{static_cast<std::uint8_t>(src.color[2]),
                                              static_cast<std::uint8_t>(src.color[1]),
                                              static_cast<std::uint8_t>(src.color[0]), 255}
                                   : kBlack;
    zv::set_palette_entry(plan.palette, 0, kWhite);
    zv::set_palette_entry(plan.palette, 1, kNearWhite);
    zv::set_palette_entry(plan.palette, 2, ink);
    zv::set_palette_entry(plan.palette, 3, ink);
    plan.rowsAsIndices = true;
  }
  plan.encoding = clippedOpaqueTwo ? zv::kEncodingIndexed : params.encoding;
  plan.table[0] = zv::kImageKeyColour;
  plan.table[1] = kWhite;
  sendSharedRows(frame, plan);
}

// Palette rows: indices into the device's palette (its grey in
// monochrome), or with pen pairs the source's own indices and colours; with
// the expand flag the rows go out as their colours.
void sendSharedImageIndexed(SharedFrame& frame) {
  HPGL2_Driver& device = frame.device;
  const RasterParams& params = device.m_raster_params;
  BlockPlan plan;
  plan.path = Path::Indexed;
  plan.encoding = params.expand ? zv::kEncodingRgbRows : params.encoding;
  if (params.pen_pair) {
    plan.startsWithFirstBand = true;
  } else {
    const bool monochrome = device.m_color_output == 0;
    plan.palette = indexedPalette(device);
    plan.table[0] = frame.transparent ? zv::kImageKeyColour : kWhite;
    for (int i = 1; i < HT_Palette::kEntries; ++i) {
      const HT_RGB32 c = entryColour(plan.palette, i);
      plan.table[i] = monochrome ? greyed(c) : c;
    }
  }
  sendSharedRows(frame, plan);
}

// Direct-colour rows: the source's red, green and blue.
void sendSharedImageRgb(SharedFrame& frame) {
  BlockPlan plan;
  plan.path = Path::Rgb;
  plan.encoding = frame.device.m_raster_params.encoding;
  sendSharedRows(frame, plan);
}

void drawSharedImage(HPGL2_Driver& device, const HT_Rendition& rendition, int sx, int sy, int ex,
                     int ey, const HT_Shared_Image& image) {
  HT_Image_Source& src = *image.source;
  const int kind = src.color_flag ? device.m_rcm_values[1] : device.m_rcm_values[0];
  if (kind == 0) return;
  device.choose_raster_parameters(kind, image);
  RasterParams& params = device.m_raster_params;
  if (src.color_flag) params.pen_pair = 0;
  const bool clipped = rendition.values().clip.get() != nullptr;
  if (clipped) {
    params.scale = 1.0;
    params.scaled = 0;
    params.pen_pair = 0;
    params.expand = 0;
  }
  // The scale comes from our own tables, but a caller may have left any
  // value behind; below 1 it is no scale at all.
  const double scale = std::isfinite(params.scale) && params.scale >= 1.0 ? params.scale : 1.0;

  SharedFrame frame{device, rendition, image, src, sx, sy};
  frame.width = std::int64_t{sx} - ex + 1;
  frame.height = std::int64_t{sy} - ey + 1;
  if (frame.width <= 0 || frame.height <= 0) return;
  frame.step = static_cast<int>(scale);
  frame.sentWidth = static_cast<std::int64_t>((static_cast<double>(frame.width) + scale - 1) / scale);
  frame.sentHeight =
      static_cast<std::int64_t>((static_cast<double>(frame.height) + scale - 1) / scale);
  frame.transparent = src.transparent || clipped;
  frame.clipped = clipped;

  const int system = device.current_options().color_system();
  const bool twoColour = src.format == HT_SOURCE_TWO_COLOUR ||
                         (isPaletteSource(src.format) && src.palette_size == 2 && src.transparent);
  if (system == HT_COLOR_SYSTEM_BITONAL || twoColour)
    sendSharedImageBitonal(frame);
  else if (system == HT_COLOR_SYSTEM_RGB && params.encoding == zv::kEncodingRgb)
    sendSharedImageRgb(frame);
  else
    sendSharedImageIndexed(frame);
}

void placeSharedImage(HT_Renderer_Data* renderer, const HT_Rendition* rendition, std::int64_t x,
                      std::int64_t y, const HT_DCI_Point& given, const HT_Shared_Image* image) {
  HPGL2_Driver* device = deviceOf(renderer);
  if (!device || !rendition || !image) return;
  int startX = 0;
  if (zv::farOffPage(x) || zv::farOffPage(y) || !zv::mirrorX(zv::mirrorAxis(*device), x, startX) ||
      zv::farOffPage(startX))
    return;
  const int startY = static_cast<int>(y);
  const std::int64_t endX = std::int64_t{startX} - image->width + 1;
  const std::int64_t endY = y - image->height + 1;
  if (zv::farOffPage(endX) || zv::farOffPage(endY)) return;
  if (device->supports_raster()) {
    if (image->format == HT_SHARED_IMAGE_SOURCED && image->source)
      drawSharedImage(*device, *rendition, startX, startY, static_cast<int>(endX),
                      static_cast<int>(endY), *image);
    else if (image->format != HT_SHARED_IMAGE_SOURCED)
      HD_Standard_Draw_DCI_Image(renderer, rendition, &given, image);
    device->m_cmd_state.pen = -1;
    device->m_cmd_state.line_color = 0;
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
