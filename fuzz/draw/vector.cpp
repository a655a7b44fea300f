// Drawings are outside input: any primitive, rendition and clip must draw or
// be dropped without a crash, and no refusal may loop between the actions
// and the host's routines. The job's output goes to /dev/null.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "draw_fuzz.h"
#include "htctl_draw.h"
#include "zenfa.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"

namespace {

class Reader : public drawfuzz::Reader {
 public:
  using drawfuzz::Reader::Reader;
  // A coordinate: mostly near the page, sometimes anything.
  std::int32_t coord() {
    const auto tag = get<std::uint8_t>();
    return tag < 200 ? static_cast<std::int32_t>(get<std::uint16_t>()) - 1000 : get<std::int32_t>();
  }
  float fcoord() {
    const auto tag = get<std::uint8_t>();
    return tag < 200 ? static_cast<float>(get<std::int16_t>()) / 3.0f + 2000.0f : get<float>();
  }
  double angle() {
    const auto tag = get<std::uint8_t>();
    return tag < 200 ? static_cast<double>(get<std::int8_t>()) / 16.0 : get<double>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in({data, size});
  HT_Smart_Pointer<HPGL2_Driver> d(new HPGL2_Driver);
  if (!d) return 0;
  d->m_hpgl2_cmds = in.get<std::uint8_t>() & 1;
  d->m_pe7 = in.get<std::uint8_t>() & 1;
  d->m_x_res = 300 * (1 + (in.get<std::uint8_t>() & 3));
  d->m_y_res = d->m_x_res;
  d->update_current_options();
  d->current_options().set_window_size({1 + (in.get<std::uint16_t>() & 0x7fff), 1 + (in.get<std::uint16_t>() & 0x7fff)});
  d->current_options().set_pattern_scale(static_cast<float>(d->m_x_res) / 2.0f);
  drawfuzz::StartNullJob();

  for (int primitive = 0; primitive < 16 && in.more(); ++primitive) {
    HT_Rendition r(*d);
    HT_Rendition_Values& v = r.modify();
    v.line_pattern = static_cast<int>(in.get<std::int8_t>()) % 24;
    v.line_width = static_cast<int>(in.get<std::int16_t>()) % 400;
    v.start_cap = in.get<std::uint8_t>() % 5;
    v.end_cap = in.get<std::uint8_t>() % 5;
    v.join = in.get<std::uint8_t>() % 5;
    v.pattern_scale = in.get<float>();
    v.adaptive = in.get<std::uint8_t>() & 1;
    v.fill_kind = 60 + in.get<std::uint8_t>() % 16;
    v.line_color = HT_RGB32{in.get<std::uint8_t>(), in.get<std::uint8_t>(), in.get<std::uint8_t>(), 255};
    const auto flags = in.get<std::uint8_t>();
    if (flags & 1) {
      HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
      const int contours = (flags >> 1) & 3;
      for (int c = 0; c < contours; ++c) {
        // Mostly a few points; with flag 64 up to 4,096 (the clips that
        // once made the breakdown explode).
        const std::size_t n = (flags & 64) ? 3 + in.get<std::uint16_t>() % 4094u
                                           : 3 + in.get<std::uint8_t>() % 8u;
        std::vector<HT_Point> pts(n);
        for (auto& p : pts) p = {in.fcoord(), in.fcoord(), 0};
        (void)clip->add_contour(pts);
      }
      v.clip = clip;
    }
    const HT_RGB32 color{in.get<std::uint8_t>(), in.get<std::uint8_t>(), 7, 255};
    const HT_RGB32* c = (flags & 8) ? &color : nullptr;
    const int count = static_cast<int>(in.get<std::uint16_t>() % 1100) - 2;
    const auto n = static_cast<std::size_t>(count > 0 ? count : 0);
    std::vector<HT_DCI_Point> ip(n + 1);
    std::vector<HT_Point> fp(n + 1);
    const bool floats = (flags & 16) != 0;
    for (std::size_t i = 0; i < n && in.more(); ++i) {
      if (floats) {
        fp[i] = {in.fcoord(), in.fcoord(), 0};
      } else {
        ip[i] = {in.coord(), in.coord(), 0};
      }
    }
    switch (in.get<std::uint8_t>() % 7) {
      case 0: HPGL2_Draw_DCI_Polyline(d.get(), &r, count, ip.data()); break;
      case 1: HPGL2_Draw_DCI_Polygon(d.get(), &r, count, ip.data(), c); break;
      case 2: HPGL2_Draw_DC_Polygon(d.get(), &r, count, fp.data(), c); break;
      case 3: HPGL2_Draw_DCI_Polytriangle(d.get(), &r, count, ip.data()); break;
      case 4: HPGL2_Draw_Dot(d.get(), &r, ip.data(), c); break;
      case 5: {
        const double rx = in.angle() * 100, ry = (flags & 32) ? rx : in.angle() * 100;
        HPGL2_Draw_DCI_Elliptical_Arc(d.get(), &r, ip.data(), rx, ry, in.angle(), in.angle(),
                                      in.angle(), c);
        break;
      }
      default: HPGL2_Draw_None(d.get(), &r); break;
    }
  }
  zv::setSpoolStream(nullptr);
  if (!htctl::TakeDrawLoops().empty()) std::abort();
  htctl::ResetDrawing();
  return 0;
}
