#pragma once
// Shared images: an image the host keeps and hands to a device, which asks
// its row source for rows band by band with a request block. Included from
// zenfa.h.
//
// This host's layouts (a device reads only the values it needs):
// - the source rectangle is {left, first row, right, last row}: columns are
//   half-open (right is one past the last column), rows closed;
// - a request asks for columns [left, right) and rows [bottom, top], both
//   of the source; the answer holds top - bottom + 1 rows;
// - an answer's rows follow each other at its bytes per row, in the layout
//   the request's format declares:
//     format 0: 1 bit a pixel, most significant bit first, 1 = ink;
//     format 1, 8 bits: one palette index a pixel (the request's palette by
//       its closest match, or with the pen-pair mark the source's own
//       indices, whose colours it writes into the request's colour table);
//     format 1, 2 bits: one byte a pixel, the foreground pen for ink, the
//       background pen for paper, 0 for a transparent pixel;
//     format 3: red, green, blue, alpha;
//   with a scale P above 1 only every trunc(P)-th column is delivered;
// - a pixel outside the request's clip polygon is transparent.

#include <cstdint>

#include "ht_api.h"

class HT_Palette;
class HT_Renderer_Data;
class HT_Rendition;
struct HT_DCI_Point;

// Bitonal row formats: bit 1 set, the first pixel is the least significant
// bit of its byte (else the most significant); bit 0 set, a 1 bit is paper
// (else ink). A device establishes the format it takes; this host's devices
// take 2, in which reversing a row's bytes mirrors its pixels.
struct HT_Bitonal_Format {
  static constexpr int kLsbFirst = 2;
  static constexpr int kOnePaper = 1;
  [[nodiscard]] static constexpr bool lsb_first(int format) noexcept {
    return (format & kLsbFirst) != 0;
  }
  [[nodiscard]] static constexpr bool one_is_paper(int format) noexcept {
    return (format & kOnePaper) != 0;
  }
};

// Row formats of a request and its answer (ImageDescriptor::format).
inline constexpr int HT_ROWS_BITS = 0;
inline constexpr int HT_ROWS_INDICES = 1;
inline constexpr int HT_ROWS_RGBA = 3;

// Format codes of an image source (HT_Image_Source::format): two colours,
// a palette (either code), direct colour (this host's code; any other code
// reads as direct colour too).
inline constexpr int HT_SOURCE_TWO_COLOUR = 0;
inline constexpr int HT_SOURCE_PALETTE = 1;
inline constexpr int HT_SOURCE_PALETTE_2 = 2;
inline constexpr int HT_SOURCE_DIRECT = 3;

// The shared-image format whose rows a device reads from its source
// (HT_Shared_Image::format).
inline constexpr int HT_SHARED_IMAGE_SOURCED = 8;

// The request block a device fills for a row source.
struct ImageDescriptor {
  // Copied from the image.
  std::uint16_t image_id = 0;
  std::uint64_t image_stamp = 0;
  double gamma[3][3] = {};
  int version = 0;  // the device sets 3
  double scale = 1.0;
  int left = 0;    // columns [left, right)
  int right = 0;
  int bottom = 0;  // rows [bottom, top]
  int top = 0;
  double transform[2][3] = {{1, 0, 0}, {0, 1, 0}};
  int format = HT_ROWS_RGBA;
  int pen = -1;
  const HT_RGB32* key_colors = nullptr;  // colour table of 256 entries
  HT_RGB32* color_table = nullptr;       // written by the source under pen pairs
  const HT_Palette* palette = nullptr;   // the device's palette for indices
  int bits_per_pixel = 32;
  int foreground_pen = 0;
  int background_pen = 0;
  std::uint8_t pen_pair = 0;
  HT_RGB32 colors[3] = {};  // format 3: the three colour fields
  HT_RGB32 key_color{};
  HT_RGB32 own_color{};
  // Under a clip: (x, y) pairs in device units, their count and the clip's
  // contour count. The device owns the array.
  const int* clip_points = nullptr;
  int clip_count = 0;
  int clip_contours = 0;
};

// A row source's answer.
struct HT_Image_Answer {
  const std::uint8_t* rows = nullptr;
  int row_bytes = 0;
  std::int16_t error_mark = 0;
  std::int16_t error_mark_2 = 0;
  int error = 0;
};

using HT_Row_Source = HT_Image_Answer* (*)(ImageDescriptor* request, void* user, void** extra);
using HT_Row_Release = void (*)(HT_Image_Answer* answer, void* user, void** extra);

struct HT_Image_Source {
  std::uint8_t transparent = 0;
  int format = HT_SOURCE_DIRECT;
  int palette_size = 0;
  std::uint8_t color_flag = 0;
  int color[3] = {0, 0, 0};  // red, green, blue
  double transform[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int rect[4] = {0, 0, 0, 0};  // left, first row, right (exclusive), last row
  HT_Row_Source row_source = nullptr;
  HT_Row_Release release = nullptr;
  void* user = nullptr;
  void* extra = nullptr;
  // Set by a device while it reads a band.
  std::uint8_t busy = 0;
};

class HT_Shared_Image {
 public:
  int width = 0;
  int height = 0;
  int format = HT_SHARED_IMAGE_SOURCED;  // the only format a device reads
  std::uint16_t id = 0;
  std::uint64_t stamp = 0;
  double gamma[3][3] = {};
  HT_Image_Source* source = nullptr;
};

// Shared-image action numbers of the renderer's action table.
inline constexpr int HT_ACTION_DC_IMAGE = 89;
inline constexpr int HT_ACTION_DCI_IMAGE = 91;

// The host's own drawing of a shared image a device leaves to it (this host
// records the call, htctl::TakeImageCalls).
HT_API void HD_Standard_Draw_DCI_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                       const HT_DCI_Point* point, const HT_Shared_Image* image);
