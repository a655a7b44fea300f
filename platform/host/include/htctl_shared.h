#pragma once
// A shared image over pixels the test or the test host holds, with the row
// source this host gives every shared image (zenfa_image.h): it delivers the
// rows asked for in the layout the request declares and records every
// request. Process-wide state stays in htctl; each image keeps its own.
//
// The source rectangle is in the device's frame, as a raster block grows
// from its corner (toward larger x' and y): its first row is the picture's
// last (lowest) row and each row runs from the picture's right edge, so the
// image is delivered turned half a turn from the way it is held, first row
// first. The device starts the block at the image's end corner.
//
// What the source answers a request for indices:
// - 2 bits a pixel: 0 unprinted (transparent, or outside the clip), 1 paper,
//   2 ink, the two-colour palette a device builds for such a block;
// - pen pairs: the indices of the colour table it hands back with the first
//   band: a palette source its own entries, a direct-colour source this
//   host's cube (entry 0 white, 1..216 the 6 x 6 x 6 cube of levels 0, 51,
//   ... 255, the nearest entry of each pixel; 0 where it is transparent);
// - otherwise the nearest entry of the request's palette (0 where nothing
//   is printed).

#include <cstdint>
#include <vector>

#include "ht_api.h"
#include "zenfa.h"

namespace htctl {

// The cube of the pen-pair answer for direct colour: the colour of entry
// 1..216 (white outside), and the entry nearest a colour.
inline constexpr int kPenPairCubeEntries = 216;
[[nodiscard]] HT_API HT_RGB32 PenPairCubeColour(int index) noexcept;
[[nodiscard]] HT_API int PenPairCubeIndex(HT_RGB32 colour) noexcept;

// Even-odd test of the point (x, y) against `count` (x, y) pairs taken as
// one closed ring, a point on no side's left outside: the plain reference
// of ClipSpans.
[[nodiscard]] HT_API bool InsideEvenOdd(const int* pairs, int count, double x, double y) noexcept;

// The same clip answered a row at a time: the sides crossing each row are
// found by a sweep over the sides sorted by their lower end, so a row
// costs the sides that cross it, not every point of the clip. A pixel is
// inside exactly where InsideEvenOdd says so at its centre.
class HT_API ClipSpans {
 public:
  // Rows between heights `low` and `high` (host units) will be asked.
  ClipSpans(const int* pairs, int count, double low, double high);

  enum Row { kOutside = 0, kInside = 1, kMixed = 2 };
  // The row at height y (asked in increasing y), `columns` pixels whose
  // centres lie at x = first + 0.5, first - step + 0.5, ...: kInside or
  // kOutside when all of them are, else kMixed with mask[k] 1 for each
  // pixel inside (mask is written only then).
  Row row(double y, std::int64_t first, int step, int columns, std::uint8_t* mask);

 private:
  struct Side {
    int xi, yi, xj, yj;  // as the ring gives them, so that crossings match
    int low, high;
  };
  std::vector<Side> m_sides;       // by lower end
  std::vector<std::size_t> m_active;
  std::size_t m_next = 0;
  double m_last_y = 0;
  bool m_started = false;
  std::vector<std::int64_t> m_edges;  // per row: first column not left of a crossing
};

class HT_API PixelImage {
 public:
  // What the row source does at one band (counted from 0 over the image's
  // life); Normal everywhere else.
  enum class Answer { Normal, None, Marked, Short, NullRows };

  // width x height pixels, first row first. `colours` holds each pixel's
  // red, green, blue and alpha (0 = transparent); `indices`, when not
  // empty, each pixel's index into `palette` (two-colour and palette
  // sources: 0 paper, else ink).
  PixelImage(int width, int height, int format_code, std::vector<HT_RGB32> colours,
             std::vector<std::uint8_t> indices = {}, std::vector<HT_RGB32> palette = {});
  PixelImage(const PixelImage&) = delete;
  PixelImage& operator=(const PixelImage&) = delete;

  [[nodiscard]] HT_Shared_Image& image() noexcept { return m_image; }
  [[nodiscard]] HT_Image_Source& source() noexcept { return m_source; }

  // The host's point of pixel (0, 0) of the picture for the clip test:
  // pixel (c, r) as held lies at (origin x + c, origin y - r).
  void set_clip_origin(int x, int y) noexcept { m_origin_x = x, m_origin_y = y; }
  void fail_at(int band, Answer answer) noexcept { m_fail_band = band, m_fail = answer; }

  // Every request so far, oldest first; true once a request reached outside
  // the source rectangle, or a band was taken while another was out.
  std::vector<ImageDescriptor> requests;
  bool outside = false;
  int released = 0;

 private:
  static HT_Image_Answer* rowSource(ImageDescriptor* request, void* user, void** extra);
  static void release(HT_Image_Answer* answer, void* user, void** extra);
  HT_Image_Answer* answer(ImageDescriptor& request);

  int m_width, m_height;
  std::vector<HT_RGB32> m_colours;  // b, g, r, a as the framework stores them
  std::vector<std::uint8_t> m_indices;
  std::vector<HT_RGB32> m_palette;
  HT_Shared_Image m_image;
  HT_Image_Source m_source;
  int m_origin_x = 0, m_origin_y = 0;
  int m_band = 0;
  int m_fail_band = -1;
  Answer m_fail = Answer::Normal;
  bool m_out = false;
  std::vector<std::uint8_t> m_rows;
  HT_Image_Answer m_answer;
};

}  // namespace htctl
