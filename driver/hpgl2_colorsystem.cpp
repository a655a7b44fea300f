// The colour system: how the device receives colour from the host's
// renderer (colour system 1: pens redefined on the fly from a dynamic
// palette; 2: RGB; 0: a fixed palette or the physical pens), the palettes
// that go with it and which image actions are the device's own.
#include "zv/hpgl2.h"
#include "zv/hpgl2_colour.h"
#include "zvwin/crt.h"

namespace {

// Entries 1 to 7 of the dynamic and the fixed palette.
constexpr HT_RGB32 kBasicPens[7] = {
    {0, 0, 0, 255},      // 1 black
    {0, 0, 255, 255},    // 2 red
    {0, 255, 0, 255},    // 3 green
    {0, 255, 255, 255},  // 4 yellow
    {255, 0, 0, 255},    // 5 blue
    {255, 0, 255, 255},  // 6 magenta
    {255, 255, 0, 255},  // 7 cyan
};
constexpr int kCubeFirst = 8;
constexpr int kCubeSteps = 6;
constexpr int kRampFirst = 224;
constexpr int kRampSteps = 32;

// The pens redefined on demand, the first the first to go.
constexpr short kRedefinablePens[] = {7, 6, 5, 4, 3, 2, 1};

// Entries 1 to 7, the 6 x 6 x 6 cube from entry 8 and the 32-step grey ramp
// from entry 224; entry 0 stays as it is.
void fillStandardPalette(HT_Palette& palette, HT_Color_Cube& cube, HT_Gray_Ramp& ramp) {
  for (int i = 0; i < 7; ++i) zv::set_palette_entry(palette, i + 1, kBasicPens[i]);
  (void)palette.install(cube);
  ramp.set_first_entry(kRampFirst);
  ramp.set_count(kRampSteps);
  (void)ramp.validate();
  (void)palette.install(ramp);
}

}  // namespace

namespace zv {

long penNumberOfName(const char16_t* name) noexcept {
  return name ? wcstol(name, nullptr, 10) : 0;
}

void set_palette_entry(HT_Palette& palette, int index, HT_RGB32 color) {
  HT_Palette_Entry* e = palette.entry_helper(index);
  if (!e) return;
  e->color = color;
  ++e->count;
}

void release_palette_entry(HT_Palette& palette, int index) {
  HT_Palette_Entry* e = palette.entry_helper(index);
  // A free entry stays free: a use count never goes below none.
  if (e && e->count > 0) --e->count;
}

}  // namespace zv

void HPGL2_Driver::setup_color_system() {
  HT_Gray_Ramp ramp(2, 1.0f, 0);
  HT_Color_Cube cube(2, 2, 2, 1.0f, 0);
  cube.set_dimensions(kCubeSteps, kCubeSteps, kCubeSteps);
  (void)cube.validate();
  cube.set_first_entry(kCubeFirst);
  HT_Smart_Pointer<HT_Palette> local(new HT_Palette);
  m_palette_ready = 0;

  HT_Plotter_Configuration* config =
      m_plotter_def ? m_plotter_def->get_plotter_configuration() : nullptr;
  const HT_ResColorMem_Configuration* rcm =
      config ? config->get_res_color_mem_configuration() : nullptr;
  const int mode = rcm ? rcm->get_entry().color_mode : 0;
  HT_Renderer_Options& current = current_options();

  if (mode == 1) {
    current.set_color_system(HT_COLOR_SYSTEM_RGB);
    set_action<HT_ACTION_DC_INDEX8_IMAGE>(this, &HD_Standard_Draw_DC_Index8_Image, nullptr);
    set_action<HT_ACTION_DCI_INDEX8_IMAGE>(this, &HD_Standard_Draw_DCI_Index8_Image, nullptr);
    set_action<HT_ACTION_DCI_RGB32_IMAGE>(this, &HPGL2_Draw_DCI_RGB32_Image, nullptr);

    // A new block each time: whatever held the old palette keeps its own.
    m_palette.reset(new HT_Palette);
    if (m_palette) {
      fillStandardPalette(*m_palette, cube, ramp);
      m_palette_ready = 1;
    }
    m_free_pens.clear();
    for (const short pen : kRedefinablePens) (void)m_free_pens.append(pen);
    return;
  }

  if (mode == 2) {
    current.set_color_system(HT_COLOR_SYSTEM_BITONAL);
    set_action<HT_ACTION_DC_INDEX8_IMAGE>(this, &HD_Standard_Draw_DC_Index8_Image, nullptr);
    set_action<HT_ACTION_DCI_INDEX8_IMAGE>(this, &HD_Standard_Draw_DCI_Index8_Image, nullptr);
    set_action<HT_ACTION_DC_RGB32_IMAGE>(this, &HD_Standard_Draw_DC_RGB32_Image, nullptr);
    set_action<HT_ACTION_DCI_RGB32_IMAGE>(this, &HD_Standard_Draw_DCI_RGB32_Image, nullptr);
    set_action<HT_ACTION_DCI_BITONAL_IMAGE>(this, &HPGL2_Draw_DCI_Bitonal_Image, nullptr);
    return;
  }

  current.set_color_system(HT_COLOR_SYSTEM_INDEXED);
  if (local) {
    if (m_raster_device == 1) {
      fillStandardPalette(*local, cube, ramp);
    } else if (const HT_Pen_Configuration* pens = config ? config->get_phys_pen_configuration()
                                                         : nullptr) {
      if (const HT_Physical_Pen* pen = pens->pen_list())
        for (; pen->has_data; ++pen) {
          // Only pens 1 to 255 have a palette entry; any other name is no
          // pen of the palette.
          const long number = zv::penNumberOfName(pen->name.text());
          if (number >= 1 && number < HT_Palette::kEntries)
            zv::set_palette_entry(*local, static_cast<int>(number), pen->color);
        }
    }
  }
  renderer_options().set_palette(local.get());
  set_action<HT_ACTION_DCI_INDEX8_IMAGE>(this, &HPGL2_Draw_DCI_Index8_Image, nullptr);
  set_action<HT_ACTION_DC_RGB32_IMAGE>(this, &HD_Standard_Draw_DC_RGB32_Image, nullptr);
  set_action<HT_ACTION_DCI_RGB32_IMAGE>(this, &HD_Standard_Draw_DCI_RGB32_Image, nullptr);
}
