// Shared images over pixels, with the row source this host gives them, and
// the host's drawing of a shared image a device leaves to it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "htctl_shared.h"
#include "zenfa.h"

namespace htctl {

namespace {

// Even-odd test of a point against (x, y) pairs; a point on no side's left
// counts as outside.
bool insidePairs(const int* pairs, int count, double x, double y) {
  bool in = false;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    const double xi = pairs[2 * i], yi = pairs[2 * i + 1];
    const double xj = pairs[2 * j], yj = pairs[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

}  // namespace

PixelImage::PixelImage(int width, int height, int format_code, std::vector<HT_RGB32> colours,
                       std::vector<std::uint8_t> indices, std::vector<HT_RGB32> palette)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_colours(std::move(colours)),
      m_indices(std::move(indices)),
      m_palette(std::move(palette)) {
  const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  m_colours.resize(n, HT_RGB32{255, 255, 255, 255});
  if (!m_indices.empty()) m_indices.resize(n, 0);
  m_image.width = m_width;
  m_image.height = m_height;
  m_image.format = 8;
  m_image.source = &m_source;
  m_source.format = format_code;
  m_source.palette_size = static_cast<int>(m_palette.size());
  m_source.rect[0] = 0;
  m_source.rect[1] = 0;
  m_source.rect[2] = m_width;
  m_source.rect[3] = m_height - 1;
  m_source.row_source = &PixelImage::rowSource;
  m_source.release = &PixelImage::release;
  m_source.user = this;
}

HT_Image_Answer* PixelImage::rowSource(ImageDescriptor* request, void* user, void** extra) {
  auto* self = static_cast<PixelImage*>(user);
  if (!self || !request || !extra || *extra != self->m_source.extra) return nullptr;
  return self->answer(*request);
}

void PixelImage::release(HT_Image_Answer* answer, void* user, void**) {
  auto* self = static_cast<PixelImage*>(user);
  if (!self || answer != &self->m_answer) return;
  self->m_out = false;
  ++self->released;
}

bool PixelImage::insideClip(const ImageDescriptor& request, int c, int r) const {
  if (!request.clip_points || request.clip_count < 3) return true;
  return insidePairs(request.clip_points, request.clip_count, m_origin_x + c + 0.5,
                     m_origin_y - r - 0.5);
}

HT_Image_Answer* PixelImage::answer(ImageDescriptor& request) {
  requests.push_back(request);
  const int band = m_band++;
  if (m_out) outside = true;
  if (request.left < 0 || request.right > m_width || request.left >= request.right ||
      request.bottom < 0 || request.top >= m_height || request.bottom > request.top) {
    outside = true;
    return nullptr;
  }
  const Answer mode = band == m_fail_band ? m_fail : Answer::Normal;
  if (mode == Answer::None) return nullptr;

  const int step = request.scale > 1.0 ? static_cast<int>(request.scale) : 1;
  const int columns = (request.right - request.left + step - 1) / step;
  const int rows = request.top - request.bottom + 1;
  int bytes = 0;
  switch (request.format) {
    case 0: bytes = (columns + 7) / 8; break;
    case 1: bytes = columns; break;
    default: bytes = columns * 4; break;
  }
  // Rows of the host start on 4-byte boundaries.
  const int stride = (bytes + 3) & ~3;
  m_rows.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows), 0);
  if (request.pen_pair && request.color_table)
    for (std::size_t i = 0; i < m_palette.size() && i < 256; ++i)
      request.color_table[i] = m_palette[i];

  for (int r = 0; r < rows; ++r) {
    std::uint8_t* out = m_rows.data() + static_cast<std::size_t>(r) * stride;
    const int y = request.bottom + r;
    for (int k = 0; k < columns; ++k) {
      const int x = request.left + k * step;
      const std::size_t at = static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x);
      const HT_RGB32 c = m_colours[at];
      const int index = m_indices.empty() ? -1 : m_indices[at];
      const bool clear = c.a == 0 || !insideClip(request, x, y) ||
                         (index == 0 && m_source.transparent);
      const bool ink = index >= 0 ? index != 0 : !(c.r == 255 && c.g == 255 && c.b == 255);
      switch (request.format) {
        case 0:
          if (!clear && ink) out[k / 8] |= static_cast<std::uint8_t>(0x80 >> (k % 8));
          break;
        case 1:
          if (request.bits_per_pixel == 2) {
            out[k] = static_cast<std::uint8_t>(clear ? 0
                                               : ink ? request.foreground_pen
                                                     : request.background_pen);
          } else if (request.pen_pair && index >= 0) {
            out[k] = static_cast<std::uint8_t>(index);
          } else if (!clear && request.palette) {
            const int m = request.palette->closest_match(HT_RGB32{c.b, c.g, c.r, 255}, false);
            out[k] = static_cast<std::uint8_t>(m < 0 ? 0 : m);
          }
          break;
        default:
          out[4 * k] = c.r;
          out[4 * k + 1] = c.g;
          out[4 * k + 2] = c.b;
          out[4 * k + 3] = clear ? 0 : c.a;
          break;
      }
    }
  }
  m_answer = HT_Image_Answer{};
  m_answer.rows = mode == Answer::NullRows ? nullptr : m_rows.data();
  m_answer.row_bytes = mode == Answer::Short ? bytes / 2 : stride;
  if (mode == Answer::Marked) {
    m_answer.error_mark = 1;
    m_answer.error = 5;
  }
  m_out = true;
  return &m_answer;
}

}  // namespace htctl
