// Drawings that once made the host's breakdown take minutes and gigabytes:
// random self-crossing polygons past the device's point limit, and a
// triangle under a random clip of many points. Each case draws one
// primitive through the device's action, which hands it to the host; CTest
// runs every case under an address-space and CPU-time limit, so a case that
// grows past its bound fails instead of slowing the run down.
//
//   zv_breakdown_bounds polygon N   random polygon of N integer points
//   zv_breakdown_bounds clip N      page-wide triangle under a random clip of N points
//
// Prints the number of pieces and bytes the device wrote.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bounds_device.h"
#include "htctl_draw.h"
#include "zenfa.h"
#include "zv/hpgl2.h"

namespace {

constexpr int kPage = 8000;  // about 13 inches at 600 units an inch

using bounds::CountingDevice;
using bounds::Lcg;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zv_breakdown_bounds polygon|clip N\n");
    return 2;
  }
  const std::string kind = argv[1];
  const int n = std::atoi(argv[2]);
  if ((kind != "polygon" && kind != "clip") || n < 3 || n > 100000) {
    std::fprintf(stderr, "usage: zv_breakdown_bounds polygon|clip N\n");
    return 2;
  }
  auto* device = new CountingDevice;
  HT_Smart_Pointer<HPGL2_Driver> held(device);
  device->m_x_res = 600;
  device->m_y_res = 600;
  device->update_current_options();
  device->current_options().set_window_size({kPage, kPage});
  htctl::ResetDrawing();
  htctl::SetDrawMode(htctl::DrawMode::Decomposing);
  HT_Rendition r(*device);
  Lcg random(0x5eed);
  if (kind == "polygon") {
    std::vector<HT_DCI_Point> p(static_cast<std::size_t>(n));
    for (HT_DCI_Point& q : p) q = {random.below(kPage), random.below(kPage), 0};
    HPGL2_Draw_DCI_Polygon(device, &r, n, p.data(), nullptr);
  } else {
    std::vector<HT_Point> c(static_cast<std::size_t>(n));
    for (HT_Point& q : c) {
      q = {static_cast<float>(random.below(kPage)), static_cast<float>(random.below(kPage)), 0};
    }
    HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
    if (!clip->add_contour(c)) return 1;
    r.modify().clip = clip;
    const HT_DCI_Point triangle[] = {{0, 0, 0}, {kPage, 0, 0}, {kPage / 2, kPage, 0}};
    HPGL2_Draw_DCI_Polygon(device, &r, 3, triangle, nullptr);
  }
  if (!htctl::TakeDrawLoops().empty()) return 1;
  std::printf("%s %d: %llu bytes\n", kind.c_str(), n, static_cast<unsigned long long>(device->bytes));
  return device->bytes > 0 ? 0 : 1;
}
