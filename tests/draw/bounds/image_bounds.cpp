// Shared images that once took minutes or gigabytes: a picture under a clip
// of many contours, whose row source tested every pixel against every clip
// point, and a picture placed far wider than the source rectangle it
// delivers, for which the device sized its row buffers from the placed
// width. Each case places one shared image through the device's action;
// CTest runs them under an address-space and CPU-time limit, so a case
// that grows past its bound fails instead of slowing the run down.
//
//   zv_image_bounds clip N   1,600 x 1,200 picture under a random clip of N four-point contours
//   zv_image_bounds wide     a 64-column source placed 600,000,000 dots wide under a small clip
//
// Prints the bytes the device wrote and the bands the source answered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bounds_device.h"
#include "htctl_draw.h"
#include "htctl_shared.h"
#include "zenfa.h"
#include "zv/hpgl2.h"

namespace {

constexpr int kPage = 8000;

using bounds::CountingDevice;
using bounds::Lcg;

int usage() {
  std::fprintf(stderr, "usage: zv_image_bounds clip N | wide\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string kind = argv[1];
  const int n = argc > 2 ? std::atoi(argv[2]) : 0;
  if (!((kind == "clip" && argc == 3 && n >= 1 && n <= 100000) || (kind == "wide" && argc == 2)))
    return usage();

  auto* device = new CountingDevice;
  HT_Smart_Pointer<HPGL2_Driver> held(device);
  device->m_x_res = 600;
  device->m_y_res = 600;
  device->m_rtl_cmds = zv::kRtlImageData | zv::kRtlScaling;
  device->m_rcm_values[0] = 6;  // with quality 20: every pixel, no scale
  device->m_rcm_values[2] = 20;
  device->update_current_options();
  device->current_options().set_window_size({kPage, kPage});
  device->current_options().set_color_system(1);
  htctl::ResetDrawing();
  HT_Rendition rendition(*device);

  const bool wide = kind == "wide";
  const int w = wide ? 64 : 1600, h = wide ? 48 : 1200;
  std::vector<HT_RGB32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = HT_RGB32{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                         static_cast<std::uint8_t>(i >> 16), 255};
  htctl::PixelImage image(w, h, 3, std::move(pixels));
  const HT_DCI_Point at{kPage - 500, 3000, 0};
  image.set_clip_origin(at.x, at.y);

  HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
  if (wide) {
    // Placed this wide, the picture's rows once became three row buffers
    // of 1.8 GB; only the source rectangle's 64 columns are ever sent.
    image.image().width = 600'000'000;
    const HT_Point triangle[] = {{0, 0, 0}, {static_cast<float>(kPage), 0, 0}, {0, 4000, 0}};
    if (!clip->add_contour(triangle)) return 1;
  } else {
    Lcg random(0x1a9e);
    for (int c = 0; c < n; ++c) {
      const float x = static_cast<float>(at.x - w + random.below(w));
      const float y = static_cast<float>(at.y - h + random.below(h));
      const float s = static_cast<float>(1 + random.below(40));
      const HT_Point square[] = {{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}};
      if (!clip->add_contour(square)) return 1;
    }
  }
  rendition.modify().clip = clip;
  HPGL2_Draw_DCI_Image(device, &rendition, &at, &image.image());

  std::printf("%s %d: %llu bytes, %zu bands\n", kind.c_str(), n,
              static_cast<unsigned long long>(device->bytes), image.requests.size());
  // The picture went out: its rows were asked for and a block written.
  return device->bytes > 0 && !image.requests.empty() && !image.outside ? 0 : 1;
}
