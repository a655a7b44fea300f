#pragma once
// A drawing's images with what is current where each is drawn (its line
// colour and clip), for the checks that compare a job's raster with them.

#include <cstddef>
#include <variant>
#include <vector>

#include "drawing.h"

namespace zvtest {

struct DrawnImage {
  const zvhost::Image* image = nullptr;
  int line = 0;                                       // of the drawing
  zvhost::Rgb colour{};                               // the rendition's line colour
  std::vector<std::vector<zvhost::RealPoint>> clip;  // contours, even-odd
};

// Even-odd over every contour of the clip; no clip holds everything.
inline bool insideClip(const std::vector<std::vector<zvhost::RealPoint>>& clip, double x,
                       double y) {
  if (clip.empty()) return true;
  bool in = false;
  for (const auto& c : clip)
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
      if ((c[i].y > y) != (c[j].y > y) &&
          x < (c[j].x - c[i].x) * (y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
        in = !in;
  return in;
}

// The drawing's images in order.
inline std::vector<DrawnImage> imagesOf(const zvhost::Drawing& drawing) {
  std::vector<DrawnImage> out;
  DrawnImage now;
  for (const zvhost::DrawingItem& item : drawing.items) {
    if (const auto* r = std::get_if<zvhost::Rendition>(&item.what)) {
      if (r->line_colour) now.colour = *r->line_colour;
    } else if (const auto* c = std::get_if<zvhost::Clip>(&item.what)) {
      if (c->contour.empty())
        now.clip.clear();
      else
        now.clip.push_back(c->contour);
    } else if (const auto* image = std::get_if<zvhost::Image>(&item.what)) {
      now.image = image;
      now.line = item.line;
      out.push_back(now);
    }
  }
  return out;
}

}  // namespace zvtest
