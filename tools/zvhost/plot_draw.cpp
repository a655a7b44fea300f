// The test host drawing a drawing's lines through the device's actions.
#include "plot_draw.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>
#include <variant>
#include <vector>

#include "htctl_draw.h"
#include "htctl_image.h"
#include "htctl_shared.h"
#include "progress.h"
#include "zenfa.h"

namespace zvhost {
namespace {

HT_RGB32 host(const Rgb& c) { return HT_RGB32{c.b, c.g, c.r, 255}; }

// Applies a rendition line's attributes to the current rendition.
void apply(HT_Rendition& current, const Rendition& r) {
  HT_Rendition_Values& v = current.modify();
  if (r.line_colour) v.line_color = host(*r.line_colour);
  if (r.fill_colour) v.fill_color = host(*r.fill_colour);
  if (r.pen) v.line_pen = v.fill_pen = *r.pen;
  if (r.width) v.line_width = *r.width;
  if (r.cap) v.start_cap = v.end_cap = *r.cap;
  if (r.join) v.join = *r.join;
  if (r.pattern) v.line_pattern = *r.pattern;
  if (r.fill_kind) v.fill_kind = *r.fill_kind;
  if (r.scale) v.pattern_scale = static_cast<float>(*r.scale);
  if (r.adaptive) v.adaptive = *r.adaptive ? 1 : 0;
}

// A clip line: a contour more for the current clip, or none. A set that
// another holder still sees (a rendition drawn before, a device keeping
// one) is copied first so that it keeps its contours; one that only the
// current rendition holds grows in place, so that a run of clip lines costs
// each line its own points only.
void apply(HT_Rendition& current, const Clip& c) {
  HT_Rendition_Values& v = current.modify();
  if (c.contour.empty()) {
    v.clip.reset();
    return;
  }
  if (!v.clip || v.clip->ref_count() != 1) {
    HT_Smart_Pointer<HT_Contour_Set_Data> set(new HT_Contour_Set_Data);
    if (!set) return;
    if (const HT_Contour_Set_Data* old = v.clip.get()) {
      for (int i = 0; i < old->count(); ++i) (void)set->add_contour(old->contour(i));
    }
    v.clip = std::move(set);
  }
  std::vector<HT_Point> pts;
  pts.reserve(c.contour.size());
  for (const RealPoint& p : c.contour)
    pts.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0.0f});
  (void)v.clip->add_contour(pts);
}

void draw(HT_Renderer_Data* r, const HT_Rendition& rendition, const PointList& list) {
  if (!list.dc.empty()) {
    std::vector<HT_Point> pts;
    for (const RealPoint& p : list.dc)
      pts.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0.0f});
    const int n = static_cast<int>(pts.size());
    if (list.shape == Shape::Polygon) {
      HD_Dispatch_DC_Polygon(r, &rendition, n, pts.data(), nullptr);
    } else {
      // The host has no float polyline or strip: it rounds them first.
      std::vector<HT_DCI_Point> ints;
      for (const HT_Point& p : pts)
        ints.push_back({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), 0});
      if (list.shape == Shape::Polyline) {
        HD_Dispatch_DCI_Polyline(r, &rendition, n, ints.data());
      } else {
        HD_Dispatch_DCI_Polytriangle(r, &rendition, n, ints.data());
      }
    }
    return;
  }
  std::vector<HT_DCI_Point> pts;
  for (const IntPoint& p : list.dci) pts.push_back({p.x, p.y, 0});
  const int n = static_cast<int>(pts.size());
  switch (list.shape) {
    case Shape::Polyline: HD_Dispatch_DCI_Polyline(r, &rendition, n, pts.data()); break;
    case Shape::Polygon: HD_Dispatch_DCI_Polygon(r, &rendition, n, pts.data(), nullptr); break;
    case Shape::Polytriangle: HD_Dispatch_DCI_Polytriangle(r, &rendition, n, pts.data()); break;
  }
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The most dots an image may be placed over: the host scales it to its
// placed size before the device sees it.
constexpr std::int64_t kMaxPlacedDots = std::int64_t{16} << 20;

// The PNG's bitonal rows: first pixel in the high bit, a set bit white.
constexpr int kPngBitonalFormat = HT_Bitonal_Format::kOnePaper;

using ImageFn = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point*,
                         const HT_DCI_Point*, int, const void*);
using BitonalFn = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point*,
                           const HT_DCI_Point*, int, const void*, int);

template <class F>
F enabledAction(HT_Renderer_Data* r, int number) {
  const HT_Action_Entry* e = r->action(number);
  return e && e->enabled && e->action ? reinterpret_cast<F>(e->action) : nullptr;
}

// A direct image through the action the colour system installed, else the
// host's routine, handed over in the device's frame as this host hands
// every direct image (htctl::PlaceDirectImage).
void draw(HT_Renderer_Data* r, const HT_Rendition& rendition, const Image& image,
          std::vector<std::uint8_t>& storage) {
  PlacedImage placed = placeImage(image, std::move(storage));
  // The rows go back for the next picture however this one ends.
  struct GiveBack {
    std::vector<std::uint8_t>& to;
    std::vector<std::uint8_t>& from;
    ~GiveBack() { to = std::move(from); }
  } giveBack{storage, placed.rows};
  HT_DCI_Point start, end;
  if (!htctl::PlaceDirectImage(*r, HT_DCI_Point{image.at.x, image.at.y, 0}, placed.width,
                               placed.height, start, end))
    return;
  const int bytes = static_cast<int>(placed.row_bytes);
  const void* rows = placed.pixels;
  switch (image.kind) {
    case ImageKind::Rgb32:
      if (auto f = enabledAction<ImageFn>(r, HT_ACTION_DCI_RGB32_IMAGE))
        f(r, &rendition, &start, &end, bytes, rows);
      else
        HD_Standard_Draw_DCI_RGB32_Image(r, &rendition, &start, &end, bytes, rows);
      break;
    case ImageKind::Index8: {
      // The image's palette is the current one while it is drawn.
      HT_Smart_Pointer<HT_Palette> before(r->current_options().palette());
      HT_Smart_Pointer<HT_Palette> own(new HT_Palette);
      for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        if (HT_Palette_Entry* e = own->entry_helper(static_cast<int>(i))) {
          e->color = host(image.palette[i]);
          ++e->count;
        }
      }
      r->current_options().set_palette(own.get());
      if (auto f = enabledAction<ImageFn>(r, HT_ACTION_DCI_INDEX8_IMAGE))
        f(r, &rendition, &start, &end, bytes, rows);
      else
        HD_Standard_Draw_DCI_Index8_Image(r, &rendition, &start, &end, bytes, rows);
      r->current_options().set_palette(before.get());
      break;
    }
    case ImageKind::Bitonal:
      if (auto f = enabledAction<BitonalFn>(r, HT_ACTION_DCI_BITONAL_IMAGE))
        f(r, &rendition, &start, &end, bytes, rows, kPngBitonalFormat);
      else
        HD_Standard_Draw_DCI_Bitonal_Image(r, &rendition, &start, &end, bytes, rows,
                                           kPngBitonalFormat);
      break;
  }
}

using SharedFn = void (*)(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point*,
                          const HT_Shared_Image*);

// A shared image over the placed pixels, whose rows the device asks for
// through this host's row source: a direct-colour, palette or two-colour
// source (drawn in the rendition's line colour), clipped by the rendition's
// clip about its first pixel.
void drawShared(HT_Renderer_Data* r, const HT_Rendition& rendition, const Image& image) {
  const int width = image.size.x, height = image.size.y;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  std::vector<HT_RGB32> colours(w * h), palette;
  std::vector<std::uint8_t> indices;
  int sourceFormat = 3;
  const HT_RGB32 ink = rendition.line_color();
  // The source holds its own pixels: they are placed straight into them,
  // with no placed picture between.
  switch (image.kind) {
    case ImageKind::Rgb32:
      placeImageInto(image, width, height, reinterpret_cast<std::uint8_t*>(colours.data()), 4 * w);
      break;
    case ImageKind::Index8:
      sourceFormat = 1;
      for (const Rgb& c : image.palette) palette.push_back(host(c));
      indices.resize(w * h);
      placeImageInto(image, width, height, indices.data(), w);
      break;
    case ImageKind::Bitonal: {
      sourceFormat = 0;
      palette = {host(Rgb{255, 255, 255}), HT_RGB32{ink.b, ink.g, ink.r, 255}};
      indices.resize(w * h);
      const PlacedImage placed = placeImage(image);
      for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = placed.pixels + y * placed.row_bytes;
        // A set bit is white in the PNG: paper, entry 0.
        for (std::size_t x = 0; x < w; ++x)
          indices[y * w + x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 1;
      }
      break;
    }
  }
  for (std::size_t at = 0; at < indices.size(); ++at)
    colours[at] = indices[at] < palette.size() ? palette[indices[at]] : host(Rgb{});
  htctl::PixelImage pixels(width, height, sourceFormat, std::move(colours),
                           std::move(indices), std::move(palette));
  pixels.image().format = image.format_code;
  pixels.source().transparent = image.transparent ? 1 : 0;
  if (image.kind == ImageKind::Index8 && image.palette.size() == 2) {
    // A two-colour palette source carries its ink (entry 1) as its colour,
    // the colour its block prints it in.
    pixels.source().color[0] = image.palette[1].r;
    pixels.source().color[1] = image.palette[1].g;
    pixels.source().color[2] = image.palette[1].b;
  }
  if (image.kind == ImageKind::Bitonal) {
    pixels.source().color_flag = 1;
    pixels.source().color[0] = ink.r;
    pixels.source().color[1] = ink.g;
    pixels.source().color[2] = ink.b;
  }
  pixels.set_clip_origin(image.at.x, image.at.y);
  const HT_DCI_Point at{image.at.x, image.at.y, 0};
  if (auto f = enabledAction<SharedFn>(r, HT_ACTION_DCI_IMAGE))
    f(r, &rendition, &at, &pixels.image());
  else
    HD_Standard_Draw_DCI_Image(r, &rendition, &at, &pixels.image());
}

}  // namespace

std::string undrawableLine(const Drawing& drawing, int& line) {
  for (const DrawingItem& item : drawing.items) {
    if (const auto* image = std::get_if<Image>(&item.what)) {
      if (std::int64_t{image->size.x} * image->size.y > kMaxPlacedDots) {
        line = item.line;
        return "an image is placed over more than 16777216 dots; nothing was sent";
      }
    }
  }
  return {};
}

std::vector<int> undrawnSharedLines(const Drawing& drawing) {
  std::vector<int> lines;
  for (const DrawingItem& item : drawing.items) {
    const auto* image = std::get_if<Image>(&item.what);
    if (!image || !image->shared || image->format_code != 8) continue;
    // Two-colour sources are the colour-flagged ones (drawShared).
    const int kind = drawing.image_values[image->kind == ImageKind::Bitonal ? 1 : 0];
    if (kind == 0) lines.push_back(item.line);
  }
  return lines;
}

int drawItems(HT_Plotter_Device_Data& device, const Drawing& drawing, PictureFeed& pictures,
              DrawingError& failure) {
  failure = {};
  const htctl::DrawMode mode = htctl::GetDrawMode();
  htctl::SetDrawMode(htctl::DrawMode::Decomposing);
  (void)htctl::TakeDrawLoops();
  HT_Renderer_Data* r = &device;
  HT_Rendition current(device);
  std::vector<std::uint8_t> placedRows;  // one picture's storage for every direct image
  for (const DrawingItem& item : drawing.items) {
    if (const auto* rendition = std::get_if<Rendition>(&item.what)) {
      apply(current, *rendition);
    } else if (const auto* clip = std::get_if<Clip>(&item.what)) {
      apply(current, *clip);
    } else if (const auto* list = std::get_if<PointList>(&item.what)) {
      draw(r, current, *list);
    } else if (const auto* dot = std::get_if<Dot>(&item.what)) {
      const HT_DCI_Point p{dot->at.x, dot->at.y, 0};
      HD_Dispatch_DCI_Dot(r, &current, &p, nullptr);
    } else if (const auto* arc = std::get_if<Arc>(&item.what)) {
      const HT_DCI_Point c{arc->centre.x, arc->centre.y, 0};
      // A whole turn is the host's single-precision 2 pi, which the device
      // draws as a circle.
      double sweep = radians(arc->end_degrees - arc->start_degrees);
      if (std::fabs(std::fabs(arc->end_degrees - arc->start_degrees) - 360.0) < 1e-9)
        sweep = std::copysign(static_cast<double>(static_cast<float>(2 * std::numbers::pi)), sweep);
      const double start = radians(arc->start_degrees);
      HD_Dispatch_DCI_Elliptical_Arc(r, &current, &c, arc->axes.x, arc->axes.y, start,
                                     start + sweep, radians(arc->rotation_degrees), nullptr);
    } else if (const auto* line = std::get_if<Image>(&item.what)) {
      const Image* image = line;
      if (line->picture >= 0) {
        std::string why;
        image = pictures.acquire(*line, why);
        if (!image) {
          failure = {item.line, std::move(why)};
          break;
        }
      }
      if (image->shared)
        drawShared(r, current, *image);
      else
        draw(r, current, *image, placedRows);
      if (line->picture >= 0) pictures.release(*line);
      currentPlotCounts().image_rows += static_cast<std::uint64_t>(image->size.y);
    }
    if (!std::holds_alternative<Rendition>(item.what) && !std::holds_alternative<Clip>(item.what))
      ++currentPlotCounts().primitives;
  }
  const int loops = static_cast<int>(htctl::TakeDrawLoops().size());
  htctl::SetDrawMode(mode);
  return loops;
}

}  // namespace zvhost
