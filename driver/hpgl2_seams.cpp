// Device operations that the job pipeline, the command writers and the
// drawing and raster output fill in. Until each moves to its own file it
// writes nothing and answers a neutral value, so a device can be driven from
// construction to destruction already.
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"

// ---- raster set-up and row tools ---------------------------------------------------------

void HPGL2_Driver::end_raster_image() {}
void HPGL2_Driver::begin_raster_image(int, int, std::uint8_t) {}
void HPGL2_Driver::build_dither_masks(std::span<const int, 256>,
                                      std::span<std::uint16_t, 16 * 256>) {}
void HPGL2_Driver::rgb_row_to_gray(std::span<const std::uint8_t>, std::span<const std::uint8_t>,
                                   std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
int HPGL2_Driver::next_run_length(std::span<const int>, int&) { return 0; }
void HPGL2_Driver::dither_row_to_planes(std::span<const std::uint8_t>, int, bool,
                                        std::span<const std::uint8_t, 256>,
                                        std::span<const std::uint16_t, 16 * 256>,
                                        std::span<std::uint8_t>[3]) {}
int HPGL2_Driver::pack_bits_row(std::span<const std::uint8_t>, std::span<std::uint8_t>) {
  return 0;
}
int HPGL2_Driver::set_band_entry(int, int, int c, int) { return c; }
int HPGL2_Driver::allocate_row_buffers(int) { return 0; }
void HPGL2_Driver::free_row_buffers() {
  for (auto& buffer : m_row_buffers) buffer.reset();
  m_row_bytes = 0;
}
void HPGL2_Driver::choose_raster_parameters(int, const HT_Shared_Image&) {}
void HPGL2_Driver::prepare_image_descriptor(const HT_Shared_Image&, HT_RGB32, int, int,
                                            const HT_RGB32*, const HT_Palette*,
                                            const HT_Rendition&, ImageDescriptor&, int& rows,
                                            int& row_bytes, int*& points) {
  rows = 0;
  row_bytes = 0;
  points = nullptr;
}
int HPGL2_Driver::count_used_pens() { return 0; }
int HPGL2_Driver::image_pen_for_color() { return -1; }
bool HPGL2_Driver::supports_raster() { return true; }

// ---- RTL raster output ------------------------------------------------------------------

void HPGL2_Driver::send_raster_row(std::span<const std::uint8_t>, int) {}
void HPGL2_Driver::compress_and_send_row(std::span<const std::uint8_t>) {}
void HPGL2_Driver::transform_rgb32_row(std::span<const std::uint8_t>, int) {}
void HPGL2_Driver::transform_rgb24_row(std::span<const std::uint8_t>, int) {}
void HPGL2_Driver::send_index8_row(std::span<const std::uint8_t>) {}
void HPGL2_Driver::send_bitonal_row(std::span<const std::uint8_t>) {}
int HPGL2_Driver::encode_run_length(std::span<const std::uint8_t>) { return 0; }
int HPGL2_Driver::encode_delta_row(std::span<const std::uint8_t>) { return 0; }
void HPGL2_Driver::begin_raster_graphics(int, int, int, int, int, const int[3], std::uint8_t,
                                         std::uint8_t, const HT_Palette*, std::uint8_t) {}
void HPGL2_Driver::download_raster_palette(const HT_Palette&) {}
void HPGL2_Driver::end_raster_graphics() {}
void HPGL2_Driver::leave_raster_mode() {}
void HPGL2_Driver::setup_raster_color() {}
void HPGL2_Driver::build_gamma_table() {}

// ---- drawing actions ----------------------------------------------------------------------

void HPGL2_Draw_DC_Image(HT_Renderer_Data*, const HT_Rendition*, const HT_Point*,
                         const HT_Shared_Image*) {}
void HPGL2_Draw_DCI_Image(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point*,
                          const HT_Shared_Image*) {}
void HPGL2_Draw_DCI_Bitonal_Image(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point*,
                                  const HT_DCI_Point*, int, const void*, int) {}
void HPGL2_Draw_DCI_Index8_Image(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point*,
                                 const HT_DCI_Point*, int, const void*) {}
void HPGL2_Draw_DCI_RGB32_Image(HT_Renderer_Data*, const HT_Rendition*, const HT_DCI_Point*,
                                const HT_DCI_Point*, int, const void*) {}
