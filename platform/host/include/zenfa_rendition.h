#pragma once
// Renditions and the graphics library's fixed tables (line patterns and
// fill bitmaps by kind), and the host's standard image routines. Included
// from zenfa.h.
//
// A rendition is a small value: copies share one counted block of values,
// and a setter first gives its rendition a private block (copy on write), as
// the host's inline accessors do.

#include <cstdint>
#include <span>
#include <vector>

#include "ht_api.h"

class HT_Renderer_Data;
struct HT_DCI_Point;
struct HT_Point;

// Everything a rendition carries for a device. The defaults are the
// renderer's: black lines on a white fill, pen 1, solid thin lines.
struct HT_Rendition_Values {
  HT_RGB32 line_color{0, 0, 0, 255};
  HT_RGB32 fill_color{255, 255, 255, 255};
  HT_RGB32 third_color{0, 0, 0, 255};
  int line_pen = 1;
  int fill_pen = 1;
  int line_pattern = 0;         // kind; 0 = solid
  float pattern_scale = 1.0f;   // applied when above 0
  std::uint8_t adaptive = 0;    // the pattern adapts to the line's length
  int start_cap = 0;
  int end_cap = 0;
  int join = 0;
  int line_width = 0;           // device units
  int fill_kind = 64;           // 64 = solid
  int fill_flags = 0;           // bits 0 and 1
  // The clip: only what lies inside these contours is drawn; none when null.
  HT_Smart_Pointer<HT_Contour_Set_Data> clip;
};

class HT_API HT_Rendition {
 public:
  // The renderer's defaults.
  HT_Rendition();
  // The defaults of `renderer` (the same for every renderer of this host).
  explicit HT_Rendition(const HT_Renderer_Data& renderer);
  HT_Rendition(const HT_Rendition& other) noexcept;
  HT_Rendition& operator=(const HT_Rendition& other) noexcept;
  ~HT_Rendition();

  // ---- reads ----
  [[nodiscard]] const HT_Rendition_Values& values() const noexcept;
  [[nodiscard]] HT_RGB32 line_color() const noexcept { return values().line_color; }
  [[nodiscard]] HT_RGB32 fill_color() const noexcept { return values().fill_color; }
  [[nodiscard]] HT_RGB32 third_color() const noexcept { return values().third_color; }
  [[nodiscard]] int line_pen() const noexcept { return values().line_pen; }
  [[nodiscard]] int fill_pen() const noexcept { return values().fill_pen; }
  [[nodiscard]] int line_pattern() const noexcept { return values().line_pattern; }
  [[nodiscard]] float pattern_scale() const noexcept { return values().pattern_scale; }
  [[nodiscard]] std::uint8_t adaptive() const noexcept { return values().adaptive; }
  [[nodiscard]] int start_cap() const noexcept { return values().start_cap; }
  [[nodiscard]] int end_cap() const noexcept { return values().end_cap; }
  [[nodiscard]] int join() const noexcept { return values().join; }
  [[nodiscard]] int line_width() const noexcept { return values().line_width; }
  [[nodiscard]] int fill_kind() const noexcept { return values().fill_kind; }
  [[nodiscard]] int fill_flags() const noexcept { return values().fill_flags; }

  // ---- writes (copy on write) ----
  // The rendition's colour: the line and the fill colour, or with
  // `fill_only` the fill colour alone.
  void set_color(HT_RGB32 color, bool fill_only);
  // Any other value: the private block, to change in place.
  HT_Rendition_Values& modify();

  // True when the two share one block of values (a test of the copy on write).
  [[nodiscard]] bool shares_values_with(const HT_Rendition& other) const noexcept {
    return m_block == other.m_block;
  }

 private:
  struct Block;
  Block* m_block;
};

// ---- fixed tables ------------------------------------------------------------------
// The library's line patterns and fill bitmaps, by kind. A line pattern is
// a run of int16 values: its length in 1/100 inch, then the lengths of its
// dashes and gaps; the table has kinds beyond those a device can express.
// A fill bitmap is 8 rows of 8 pixels, one byte a row, the first pixel in
// the high bit.
class HT_API HT_Zenfa_Tables {
 public:
  // Empty for a kind the table does not have.
  [[nodiscard]] std::span<const std::int16_t> line_pattern(int kind) const noexcept;
  [[nodiscard]] std::span<const std::uint8_t, 8> fill_bitmap(int kind) const noexcept;
  [[nodiscard]] int line_pattern_count() const noexcept {
    return static_cast<int>(m_patterns.size());
  }

  // What tests set: a kind's pattern (the table grows as needed) and the
  // host's own tables back.
  void set_line_pattern(int kind, std::vector<std::int16_t> values);
  void reset();

  HT_Zenfa_Tables();

 private:
  std::vector<std::vector<std::int16_t>> m_patterns;
};
HT_API extern HT_Zenfa_Tables ZENFA;

// ---- standard image routines ------------------------------------------------------
// The host's own drawing of the images a device leaves to it. This host only
// records each call (htctl::TakeImageCalls).
HT_API void HD_Standard_Draw_DC_Index8_Image(HT_Renderer_Data* renderer,
                                             const HT_Rendition* rendition,
                                             const HT_Point* start, const HT_Point* end,
                                             int row_bytes, const void* rows);
HT_API void HD_Standard_Draw_DCI_Index8_Image(HT_Renderer_Data* renderer,
                                              const HT_Rendition* rendition,
                                              const HT_DCI_Point* start, const HT_DCI_Point* end,
                                              int row_bytes, const void* rows);
HT_API void HD_Standard_Draw_DC_RGB32_Image(HT_Renderer_Data* renderer,
                                            const HT_Rendition* rendition, const HT_Point* start,
                                            const HT_Point* end, int row_bytes, const void* rows);
HT_API void HD_Standard_Draw_DCI_RGB32_Image(HT_Renderer_Data* renderer,
                                             const HT_Rendition* rendition,
                                             const HT_DCI_Point* start, const HT_DCI_Point* end,
                                             int row_bytes, const void* rows);
HT_API void HD_Standard_Draw_DCI_Bitonal_Image(HT_Renderer_Data* renderer,
                                               const HT_Rendition* rendition,
                                               const HT_DCI_Point* start,
                                               const HT_DCI_Point* end, int row_bytes,
                                               const void* rows, int format);

// Image action numbers of the renderer's action table.
inline constexpr int HT_ACTION_DC_RGB32_IMAGE = 96;
inline constexpr int HT_ACTION_DCI_RGB32_IMAGE = 97;
inline constexpr int HT_ACTION_DC_INDEX8_IMAGE = 100;
inline constexpr int HT_ACTION_DCI_INDEX8_IMAGE = 101;
inline constexpr int HT_ACTION_DCI_BITONAL_IMAGE = 105;
