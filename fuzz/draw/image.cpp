// Images are outside input: any direct image, any shared image and any
// answer of its row source (none, marked, short rows, missing rows, any
// rectangle) must draw or be dropped without reading outside a buffer, and
// leave no raster block open. The job's output goes to /dev/null.
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
  // Mostly small, sometimes anything.
  std::int32_t small() {
    const auto tag = get<std::uint8_t>();
    return tag < 230 ? static_cast<std::int32_t>(get<std::uint8_t>()) - 8 : get<std::int32_t>();
  }
};

// A row source whose answers the input chooses; its rows always hold what
// the answer claims.
struct FuzzSource {
  Reader* in = nullptr;
  std::vector<std::uint8_t> rows;
  HT_Image_Answer answer;
  bool out = false;

  static HT_Image_Answer* source(ImageDescriptor* request, void* user, void**) {
    auto* self = static_cast<FuzzSource*>(user);
    if (self->out) __builtin_trap();  // a band taken while one is out
    const auto kind = self->in->get<std::uint8_t>() % 8;
    if (kind == 0) return nullptr;
    const std::int64_t count = std::int64_t{request->top} - request->bottom + 1;
    const std::int64_t rowBytes = self->in->get<std::uint16_t>() % 4096;
    if (count <= 0 || count * rowBytes > (std::int64_t{8} << 20)) return nullptr;
    self->rows.assign(static_cast<std::size_t>(count * rowBytes), self->in->get<std::uint8_t>());
    self->answer = HT_Image_Answer{};
    self->answer.rows = kind == 1 ? nullptr : self->rows.data();
    self->answer.row_bytes = static_cast<int>(rowBytes);
    self->answer.error_mark = kind == 2 ? 1 : 0;
    self->answer.error_mark_2 = kind == 3 ? 1 : 0;
    self->out = true;
    return &self->answer;
  }
  static void release(HT_Image_Answer*, void* user, void**) {
    static_cast<FuzzSource*>(user)->out = false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in({data, size});
  HT_Smart_Pointer<HPGL2_Driver> d(new HPGL2_Driver);
  if (!d) return 0;
  d->m_rtl_cmds = in.get<std::uint8_t>();
  d->m_hpgl2_cmds = in.get<std::uint8_t>() & 0x80;
  d->m_rotated = in.get<std::uint8_t>() & 1;
  d->m_rcm_values[0] = in.get<std::uint8_t>() % 8;
  d->m_rcm_values[1] = in.get<std::uint8_t>() % 8;
  d->m_rcm_values[2] = in.get<std::uint8_t>() % 101;
  d->m_color_output = in.get<std::uint8_t>() & 1;
  d->update_current_options();
  d->current_options().set_color_system(in.get<std::uint8_t>() % 3);
  d->current_options().set_bitonal_format(in.get<std::uint8_t>() % 4);
  d->current_options().set_window_size({1 + (in.get<std::uint16_t>() & 0x7fff), 20000});
  drawfuzz::StartNullJob();

  HT_Rendition rendition;
  for (int image = 0; image < 4 && in.more(); ++image) {
    const auto what = in.get<std::uint8_t>() % 5;
    if (what < 3) {
      // Shifted in 64 bits: any 32-bit value the input gives stays defined
      // (the sum wraps into the point's range).
      auto shifted = [&in] { return static_cast<std::int32_t>(std::int64_t{in.small()} + 100); };
      const std::int32_t x0 = shifted(), y0 = shifted(), x1 = shifted(), y1 = shifted();
      const HT_DCI_Point start{x0, y0, 0};
      const HT_DCI_Point end{x1, y1, 0};
      const int rowBytes = in.small();
      // The rows hold as many bytes as the height and row size claim, up
      // to a limit; a larger claim gets no rows at all.
      const std::int64_t h = std::int64_t{start.y} - end.y + 1;
      std::vector<std::uint8_t> rows;
      if (h > 0 && rowBytes > 0 && h * rowBytes <= (std::int64_t{4} << 20))
        rows.assign(static_cast<std::size_t>(h * rowBytes), in.get<std::uint8_t>());
      const void* p = rows.empty() ? nullptr : rows.data();
      if (what == 0)
        HPGL2_Draw_DCI_Bitonal_Image(d.get(), &rendition, &start, &end, rowBytes, p,
                                     in.get<std::uint8_t>() % 4);
      else if (what == 1)
        HPGL2_Draw_DCI_Index8_Image(d.get(), &rendition, &start, &end, rowBytes, p);
      else
        HPGL2_Draw_DCI_RGB32_Image(d.get(), &rendition, &start, &end, rowBytes, p);
    } else {
      FuzzSource source;
      source.in = &in;
      HT_Image_Source src;
      src.transparent = in.get<std::uint8_t>() & 1;
      src.format = in.get<std::uint8_t>() % 5;
      src.palette_size = in.get<std::uint8_t>() % 5;
      src.color_flag = in.get<std::uint8_t>() & 1;
      for (int& r : src.rect) r = in.small();
      src.row_source = &FuzzSource::source;
      src.release = &FuzzSource::release;
      src.user = &source;
      HT_Shared_Image shared;
      // Sizes past the far edge stay; those between a page and it shrink,
      // so that an input does not only measure the allocator.
      auto sharedSize = [&] {
        const std::int32_t v = in.small();
        return v > (1 << 20) && v < (1 << 30) ? v % (1 << 20) : v;
      };
      shared.width = sharedSize();
      shared.height = sharedSize();
      shared.format = in.get<std::uint8_t>() & 1 ? 8 : 3;
      shared.source = &src;
      if (in.get<std::uint8_t>() & 1) {
        HT_Smart_Pointer<HT_Contour_Set_Data> clip(new HT_Contour_Set_Data);
        const HT_Point tri[3] = {{0, 0, 0}, {static_cast<float>(in.small()), 0, 0},
                                 {0, static_cast<float>(in.small()), 0}};
        (void)clip->add_contour(tri);
        rendition.modify().clip = clip;
      } else {
        rendition.modify().clip.reset();
      }
      const HT_DCI_Point at{in.small(), in.small(), 0};
      if (what == 3) {
        HPGL2_Draw_DCI_Image(d.get(), &rendition, &at, &shared);
      } else {
        const HT_Point fat{static_cast<float>(at.x) + 0.5f, static_cast<float>(at.y), 0};
        HPGL2_Draw_DC_Image(d.get(), &rendition, &fat, &shared);
      }
      if (source.out || src.busy) __builtin_trap();  // an answer never given back
    }
    if (d->m_raster_block_open) __builtin_trap();
  }
  zv::setSpoolStream(nullptr);
  htctl::ResetDrawing();
  return 0;
}
