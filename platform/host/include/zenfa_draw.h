#pragma once
// Drawing side of the graphics library stand-in: device points, clip contour
// sets, the standard drawing routines that break a primitive down when a
// device's action refuses it, and the dispatch through a renderer's action
// table. Included from zenfa.h.
//
// The standard routines hand their pieces back through the renderer's action
// table (an enabled entry, else the routine itself), always with a rendition
// that has no clip, so a device action sees only pieces it can accept. What
// they do is set with htctl_draw.h: record the call and do nothing (the
// default for tests of a device's actions), or break the primitive down.

#include <cstdint>
#include <span>
#include <vector>

#include "ht_api.h"

class HT_Renderer_Data;
class HT_Rendition;
struct HT_RGB32;

// A point in device units, integers (only x and y are drawn).
struct HT_DCI_Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
};

// A point in device units, single precision.
struct HT_Point {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A set of closed contours (each closes from its last point back to its
// first) under the even-odd rule. Held by a rendition as its clip.
class HT_API HT_Contour_Set_Data : public HT_Counted {
 public:
  HT_Contour_Set_Data() = default;

  // Adds one contour. A contour of fewer than 3 points, or with a point that
  // is not finite, encloses nothing and is not kept; false then.
  bool add_contour(std::span<const HT_Point> points);

  // The number of contours kept.
  [[nodiscard]] int count() const noexcept { return static_cast<int>(m_contours.size()); }
  [[nodiscard]] std::span<const HT_Point> contour(int index) const noexcept;

  // True inside under the even-odd rule, and on an edge; false for a point
  // that is not finite and everywhere for an empty set.
  [[nodiscard]] bool point_inside(const HT_Point& point) const noexcept;

 private:
  std::vector<std::vector<HT_Point>> m_contours;
};

// ---- standard drawing routines -----------------------------------------------------
// Each breaks its primitive into pieces that a device always accepts. The
// colour, when given, goes back with every piece.

HT_API void HD_Standard_Draw_DCI_Polyline(HT_Renderer_Data* renderer,
                                          const HT_Rendition* rendition, int count,
                                          const HT_DCI_Point* points);
HT_API void HD_Standard_Draw_DCI_Polygon(HT_Renderer_Data* renderer,
                                         const HT_Rendition* rendition, int count,
                                         const HT_DCI_Point* points, const HT_RGB32* color);
HT_API void HD_Standard_Draw_DC_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                        int count, const HT_Point* points,
                                        const HT_RGB32* color);
HT_API void HD_Standard_Draw_DCI_Polytriangle(HT_Renderer_Data* renderer,
                                              const HT_Rendition* rendition, int count,
                                              const HT_DCI_Point* points);
// Angles in radians; the rotation turns the ellipse's axes.
HT_API void HD_Standard_Draw_DCI_Elliptical_Arc(HT_Renderer_Data* renderer,
                                                const HT_Rendition* rendition,
                                                const HT_DCI_Point* centre, double radius_x,
                                                double radius_y, double start, double end,
                                                double rotation, const HT_RGB32* color);
// The radii are the x and y of `radii`.
HT_API void HD_Standard_Draw_DC_Elliptical_Arc(HT_Renderer_Data* renderer,
                                               const HT_Rendition* rendition,
                                               const HT_Point* centre, const HT_Point* radii,
                                               double start, double end, double rotation,
                                               const HT_RGB32* color);
// Fills an even-odd polygon with strokes of width `width` on the lines
// y = k * spacing (horizontal) or x = k * spacing, for every integer k, so
// that the strokes of neighbouring polygons line up. Each span goes back as
// a solid two-point polyline without clip. `reserved` is false.
HT_API void HD_Fill_2DI_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                int count, const HT_DCI_Point* points, int width, int spacing,
                                bool horizontal, bool reserved);

// ---- dispatch through a renderer's action table ------------------------------------
// The renderer's enabled entry for the primitive (38, 73, 75, 13, 87, 83),
// else the standard routine (a dot has none and is dropped).

HT_API void HD_Dispatch_DCI_Polyline(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                     int count, const HT_DCI_Point* points);
HT_API void HD_Dispatch_DCI_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                    int count, const HT_DCI_Point* points,
                                    const HT_RGB32* color);
HT_API void HD_Dispatch_DC_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                   int count, const HT_Point* points, const HT_RGB32* color);
HT_API void HD_Dispatch_DCI_Polytriangle(HT_Renderer_Data* renderer,
                                         const HT_Rendition* rendition, int count,
                                         const HT_DCI_Point* points);
HT_API void HD_Dispatch_DCI_Dot(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                const HT_DCI_Point* point, const HT_RGB32* color);
HT_API void HD_Dispatch_DCI_Elliptical_Arc(HT_Renderer_Data* renderer,
                                           const HT_Rendition* rendition,
                                           const HT_DCI_Point* centre, double radius_x,
                                           double radius_y, double start, double end,
                                           double rotation, const HT_RGB32* color);
