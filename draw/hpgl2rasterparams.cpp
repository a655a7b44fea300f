// The raster parameters of a shared image (scale, encoding, pen pairs,
// expansion) and the request block with which its rows are asked for.
#include <zenfa.h>

#include <array>
#include <cstdint>
#include <new>

#include "zv/hpgl2.h"

namespace {

// Raster quality classes: A up to 32, B up to 65, C above.
int qualityClass(int quality) { return quality <= 32 ? 0 : quality <= 65 ? 1 : 2; }

// Scale factor by image kind (rows 1 to 6) and quality class.
constexpr int kScale[6][3] = {{11, 10, 9}, {9, 8, 7}, {7, 6, 5}, {5, 4, 3}, {3, 2, 1}, {1, 1, 1}};

// Encoding, pen-pair and expand flags of a palette or colour image by kind,
// class and colour system. A negative encoding marks the cells that depend
// on a two-colour transparent palette (kTwoColourOrRgb: indexed when so, else
// RGB; kPaletteOrRgb: indexed when a palette image is so, else RGB).
struct EncodingChoice {
  // The zv encoding for the cell, or kTwoColourOrRgb or kPaletteOrRgb, which
  // choose_raster_parameters resolves against the image's source before storing.
  int encoding;
  std::uint8_t pen_pair;
  std::uint8_t expand;
};
constexpr int kTwoColourOrRgb = -1;
constexpr int kPaletteOrRgb = -2;
using zv::kEncodingIndexed;
// Used for any colour system other than RGB that reaches the table (bitonal returns earlier).
// Every cell is indexed, so only the pen-pair and expand flags vary with kind and class.
constexpr EncodingChoice kSystem0[6][3] = {
    {{kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}},
    {{kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}},
    {{kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}},
    {{kEncodingIndexed, 1, 0}, {kEncodingIndexed, 1, 0}, {kEncodingIndexed, 0, 0}},
    {{kEncodingIndexed, 1, 0}, {kEncodingIndexed, 1, 0}, {kEncodingIndexed, 0, 1}},
    {{kEncodingIndexed, 1, 0}, {kEncodingIndexed, 1, 0}, {kEncodingIndexed, 1, 0}}};
// Used in the RGB colour system. For example, kind 4 in class A gives kTwoColourOrRgb: indexed for
// a two-entry transparent palette, RGB otherwise.
constexpr EncodingChoice kSystem1[6][3] = {
    {{kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}},
    {{kEncodingIndexed, 1, 0}, {kEncodingIndexed, 0, 0}, {kEncodingIndexed, 0, 0}},
    {{kEncodingIndexed, 1, 1}, {kEncodingIndexed, 1, 0}, {kEncodingIndexed, 0, 0}},
    {{kTwoColourOrRgb, 0, 0}, {kEncodingIndexed, 1, 1}, {kEncodingIndexed, 1, 0}},
    {{kTwoColourOrRgb, 0, 0}, {kEncodingIndexed, 1, 1}, {kEncodingIndexed, 1, 1}},
    {{kPaletteOrRgb, 1, 0}, {kPaletteOrRgb, 1, 0}, {kPaletteOrRgb, 1, 0}}};

const HT_Image_Source* sourceOf(const HT_Shared_Image& image) { return image.source; }

}  // namespace

// Fills m_raster_params for a kind from 1 to 6 in three steps: scale from kScale, then encoding,
// then pen pair and expand. The quality class comes from m_rcm_values[2]; for example, quality 50
// is class B, so kind 3 with RTL scaling gets scale 6.
void HPGL2_Driver::choose_raster_parameters(int kind, const HT_Shared_Image& image) {
  RasterParams& p = m_raster_params;
  // expand is reset and set before the range check. A kind outside 1 to 6 therefore clears expand
  // but leaves scale, encoding and pen_pair from the previous image.
  p.expand = 0;
  const int cls = qualityClass(m_rcm_values[2]);
  if (kind == 5 && cls == 2) p.expand = 1;
  if (kind < 1 || kind > 6) return;

  // Kind 5 in class C and kind 6 are sent at scale 1 even when the printer can scale.
  const bool unscaled = (kind == 5 && cls == 2) || kind == 6;
  if ((m_rtl_cmds & zv::kRtlScaling) && !unscaled) {
    p.scale = kScale[kind - 1][cls];
    p.scaled = 1;
  } else {
    p.scale = 1.0;
    p.scaled = 0;
  }

  const HT_Image_Source* source = sourceOf(image);
  // An image without a source is treated as a direct-colour image.
  const int format = source ? source->format : HT_SOURCE_DIRECT;
  const int system = current_options().color_system();
  // A two-colour source, or the bitonal system, always uses two-colour encoding. pen_pair is set
  // only for kind 6 and otherwise keeps its earlier value. expand keeps the value set above, which
  // is 1 for kind 5 in class C.
  if (format == HT_SOURCE_TWO_COLOUR || system == HT_COLOR_SYSTEM_BITONAL) {
    p.encoding = zv::kEncodingTwoColour;
    if (kind == 6) p.pen_pair = 1;
    return;
  }
  const bool palette = format == HT_SOURCE_PALETTE || format == HT_SOURCE_PALETTE_2;
  const bool twoColourTransparent = source && source->palette_size == 2 && source->transparent;
  const EncodingChoice c = (system == HT_COLOR_SYSTEM_RGB ? kSystem1 : kSystem0)[kind - 1][cls];
  int encoding = c.encoding;
  const int indexedOrRgb = twoColourTransparent ? zv::kEncodingIndexed : zv::kEncodingRgb;
  if (encoding == kTwoColourOrRgb) encoding = indexedOrRgb;
  // kPaletteOrRgb differs from kTwoColourOrRgb in one way: a non-palette source gets RGB even when
  // it has a two-entry transparent palette.
  if (encoding == kPaletteOrRgb) encoding = palette ? indexedOrRgb : zv::kEncodingRgb;
  p.encoding = encoding;
  p.pen_pair = c.pen_pair;
  p.expand = c.expand;
}

// Fills the request with which the image's rows are asked for, and returns the row count, the
// bytes per row and any clip points. The width and height arguments are not read.
void HPGL2_Driver::prepare_image_descriptor(const HT_Shared_Image& image, HT_RGB32 color,
                                            int /*width*/, int /*height*/,
                                            const HT_RGB32* key_colors,
                                            const HT_Palette* palette,
                                            const HT_Rendition& rendition,
                                            ImageDescriptor& request, int& rows,
                                            int& row_bytes, int*& points) {
  // Stays null unless a clip point array is built below; every early return leaves it null.
  points = nullptr;
  const HT_Image_Source* source = sourceOf(image);
  request.image_id = image.id;
  request.image_stamp = image.stamp;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) request.gamma[i][j] = image.gamma[i][j];
  request.version = 3;
  request.scale = m_raster_params.scale;
  const int* rect = source ? source->rect : nullptr;
  request.left = rect ? rect[0] : 0;
  request.right = rect ? rect[2] : 0;
  // In 64 bits: a rectangle from outside may span more than an int.
  const std::int64_t bytes = rect ? (std::int64_t{rect[2]} - rect[0]) * 4 : 0;
  const std::int64_t count = rect ? std::int64_t{rect[3]} - rect[1] + 1 : 0;
  row_bytes = bytes > 0 && bytes <= INT32_MAX ? static_cast<int>(bytes) : 0;
  rows = count > 0 && count <= INT32_MAX ? static_cast<int>(count) : 0;

  const bool clipped = rendition.values().clip.get() != nullptr;
  const bool transparent = source && source->transparent;
  const bool twoColourTransparent = transparent && source->palette_size == 2;
  request.palette = palette;
  switch (m_raster_params.encoding) {
    case zv::kEncodingTwoColour:
      // An opaque two-colour image under a clip is asked for as 2-bit indices with pens 1 and 2.
      // Otherwise it comes as plain 1-bit rows with no key colours.
      if (!transparent && clipped) {
        request.format = HT_ROWS_INDICES;
        // image_pen_for_color always answers -1.
        request.pen = image_pen_for_color();
        request.key_colors = key_colors;
        request.bits_per_pixel = 2;
        request.foreground_pen = 1;
        request.background_pen = 2;
      } else {
        request.format = HT_ROWS_BITS;
        request.bits_per_pixel = 1;
        request.key_colors = nullptr;
        request.foreground_pen = 0;
        request.background_pen = 0;
      }
      break;
    case zv::kEncodingIndexed:
    case zv::kEncodingIndexedToo:
      request.format = HT_ROWS_INDICES;
      request.pen = image_pen_for_color();
      request.key_colors = key_colors;
      // A two-entry transparent palette comes as 2-bit indices, like the clipped two-colour case.
      if (twoColourTransparent) {
        request.bits_per_pixel = 2;
        request.foreground_pen = 1;
        request.background_pen = 2;
      } else {
        request.bits_per_pixel = 8;
        if (m_raster_params.pen_pair) {
          request.foreground_pen = 1;
          request.background_pen = 2;
          request.pen_pair = 1;
        } else {
          // The foreground is the palette entry nearest the given colour, and the background is
          // the entry nearest the source's own colour. A miss falls back to entries 0 and 1.
          const int fg = palette ? palette->closest_match(color, false) : -1;
          HT_RGB32 own{};
          if (source) {
            own.r = static_cast<std::uint8_t>(source->color[0]);
            own.g = static_cast<std::uint8_t>(source->color[1]);
            own.b = static_cast<std::uint8_t>(source->color[2]);
          }
          own.a = 255;
          const int bg = palette ? palette->closest_match(own, false) : -1;
          request.foreground_pen = fg < 0 ? 0 : fg;
          request.background_pen = bg < 0 ? 1 : bg;
        }
      }
      break;
    default: {
      request.format = HT_ROWS_RGBA;
      request.bits_per_pixel = 32;
      request.pen = -1;
      request.key_colors = nullptr;
      // Every entry of colors is white for RGBA rows. Here the source's colour is read with
      // color[2] as red, the reverse of the indexed branch above.
      for (HT_RGB32& c : request.colors) c = HT_RGB32{255, 255, 255, 255};
      request.key_color = zv::kImageKeyColour;
      if (source)
        request.own_color = HT_RGB32{static_cast<std::uint8_t>(source->color[2]),
                                     static_cast<std::uint8_t>(source->color[1]),
                                     static_cast<std::uint8_t>(source->color[0]), 255};
      break;
    }
  }

  // Cleared first, so a rendition without a clip, or one whose points cannot be held, sends no
  // clip.
  request.clip_points = nullptr;
  request.clip_count = 0;
  request.clip_contours = 0;
  if (const HT_Contour_Set_Data* clip = rendition.values().clip.get()) {
    std::size_t n = 0;
    for (int i = 0; i < clip->count(); ++i) n += clip->contour(i).size();
    // An empty clip, or one whose 2n coordinates would not fit an int, returns with no points.
    if (n == 0 || n > INT32_MAX / 2) return;
    int* pairs = new (std::nothrow) int[2 * n];
    if (!pairs) return;
    std::size_t k = 0;
    for (int i = 0; i < clip->count(); ++i)
      for (const HT_Point& pt : clip->contour(i)) {
        int x = 0, y = 0;
        // A point that does not fit an int is far off any page.
        if (!zv::roundToDeviceInt(pt.x, x)) x = pt.x < 0 ? INT32_MIN / 2 : INT32_MAX / 2;
        if (!zv::roundToDeviceInt(pt.y, y)) y = pt.y < 0 ? INT32_MIN / 2 : INT32_MAX / 2;
        pairs[2 * k] = x;
        pairs[2 * k + 1] = y;
        ++k;
      }
    // points and request.clip_points name the same new[] array. clip_count fits an int because n
    // was capped at INT32_MAX / 2.
    points = pairs;
    request.clip_points = pairs;
    request.clip_count = static_cast<int>(n);
    request.clip_contours = clip->count();
  }
}
