// Device operations that the job pipeline, the command writers and the
// drawing and raster output fill in. Until each moves to its own file it
// writes nothing and answers a neutral value, so a device can be driven from
// construction to destruction already.
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"


// ---- raster set-up ------------------------------------------------------------------------

void HPGL2_Driver::choose_raster_parameters(int, const HT_Shared_Image&) {}
void HPGL2_Driver::prepare_image_descriptor(const HT_Shared_Image&, HT_RGB32, int, int,
                                            const HT_RGB32*, const HT_Palette*,
                                            const HT_Rendition&, ImageDescriptor&, int& rows,
                                            int& row_bytes, int*& points) {
  rows = 0;
  row_bytes = 0;
  points = nullptr;
}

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
