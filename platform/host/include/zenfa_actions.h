#pragma once
// The renderer's action table by number: each primitive's entry number and
// the function type the renderer calls it with. A device stores its actions
// through HT_Renderer_Data::set_action<N>, which takes only a function of
// entry N's own type. Included from zenfa.h, after the drawing, rendition
// and image headers (which name the image entries' numbers).

// Vector primitives (the image entries' numbers are in zenfa_rendition.h
// and zenfa_image.h).
inline constexpr int HT_ACTION_DCI_POLYTRIANGLE = 13;
inline constexpr int HT_ACTION_DCI_POLYLINE = 38;
inline constexpr int HT_ACTION_DC_POLYGON = 73;
inline constexpr int HT_ACTION_DCI_POLYGON = 75;
inline constexpr int HT_ACTION_DCI_ELLIPTICAL_ARC = 83;
inline constexpr int HT_ACTION_DCI_DOT = 87;
// An entry the renderer calls with the rendition alone.
inline constexpr int HT_ACTION_NONE = 114;

template <>
struct HT_Action_Signature<HT_ACTION_NONE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_POLYLINE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, int count,
                        const HT_DCI_Point* points);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_POLYTRIANGLE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, int count,
                        const HT_DCI_Point* points);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_POLYGON> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, int count,
                        const HT_DCI_Point* points, const HT_RGB32* color);
};
template <>
struct HT_Action_Signature<HT_ACTION_DC_POLYGON> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, int count,
                        const HT_Point* points, const HT_RGB32* color);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_DOT> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point* point,
                        const HT_RGB32* color);
};
// Angles in radians; the rotation turns the ellipse's axes.
template <>
struct HT_Action_Signature<HT_ACTION_DCI_ELLIPTICAL_ARC> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point* centre,
                        double radius_x, double radius_y, double start, double end,
                        double rotation, const HT_RGB32* color);
};
template <>
struct HT_Action_Signature<HT_ACTION_DC_IMAGE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_Point* point,
                        const HT_Shared_Image* image);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_IMAGE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point* point,
                        const HT_Shared_Image* image);
};
// Image rows: the start and end corner, the bytes of one row and the rows,
// first row first; a bitonal image also carries its bitonal format.
template <>
struct HT_Action_Signature<HT_ACTION_DC_RGB32_IMAGE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_Point* start,
                        const HT_Point* end, int row_bytes, const void* rows);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_RGB32_IMAGE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point* start,
                        const HT_DCI_Point* end, int row_bytes, const void* rows);
};
template <>
struct HT_Action_Signature<HT_ACTION_DC_INDEX8_IMAGE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_Point* start,
                        const HT_Point* end, int row_bytes, const void* rows);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_INDEX8_IMAGE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point* start,
                        const HT_DCI_Point* end, int row_bytes, const void* rows);
};
template <>
struct HT_Action_Signature<HT_ACTION_DCI_BITONAL_IMAGE> {
  using type = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point* start,
                        const HT_DCI_Point* end, int row_bytes, const void* rows, int format);
};
