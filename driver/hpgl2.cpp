// The device object: construction, destruction and the operations the host
// calls outside the picture itself.
#include "zv/hpgl2.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "hpgl2pldef.h"
#include "hterrors.h"
#include "zv/hpgl2_fragments.h"

namespace zv {

bool roundToDeviceInt(double v, int& out) noexcept {
  if (!std::isfinite(v)) return false;
  const double r = std::trunc(v >= 0 ? v + 0.5 : v - 0.499999);
  if (r < static_cast<double>(std::numeric_limits<int>::min()) ||
      r > static_cast<double>(std::numeric_limits<int>::max()))
    return false;
  out = static_cast<int>(r);
  return true;
}

}  // namespace zv

namespace {

constexpr char16_t kOptionDrawRect[] = u"DrawRectIfNoRasterSupport";
constexpr char16_t kOptionFreezeAnchor[] = u"FreezeAnchor";

// The device extent before establish.
constexpr int kInitialWindow = 0x7fff;

// "255_Virtual_Pens" opens the name of every configuration whose pens the
// driver defines itself.
constexpr std::u16string_view kVirtualPensPrefix =
    zv::hpgl2::fragmentText(zv::hpgl2::Frag::VirtualPens);

constexpr float kMillimetresPerInch = 25.4f;

// The two options the drawing reads, added to one option table; the handles
// are the table's own options (null when it could not keep one).
void registerDriverOptions(HT_Option_Table& table, HT_Option*& drawRect,
                           HT_Option*& freezeAnchor) {
  drawRect = table.add(new HT_Option(HT_String(kOptionDrawRect), 0, false));
  freezeAnchor = table.add(new HT_Option(HT_String(kOptionFreezeAnchor), 0, false));
}

// Copies one part of the host's definition: a missing part stays missing, a
// part that cannot be copied is the same shortage as no definition at all.
template <class T>
HT_Smart_Pointer<T> copyPart(const T* part) {
  if (!part) return HT_Smart_Pointer<T>();
  HT_Smart_Pointer<T> copy(part->clone());
  if (!copy) zv::Throw(zv::Site::DeviceSetDefinition);
  return copy;
}

// A resolution the device can compute with: finite, at least 1 dot per inch
// and, truncated, an int.
bool usableResolution(float dpi, int& out) {
  if (!std::isfinite(dpi) || dpi < 1.0f ||
      dpi >= static_cast<float>(std::numeric_limits<int>::max()))
    return false;
  out = static_cast<int>(dpi);
  return true;
}

// Window extent in dots of a printable span in millimetres, in single
// precision with the multiplication first; false when the span is not
// finite, empty or reversed, or the extent does not fit an int.
bool windowExtent(float from, float to, int dpi, int& out) {
  if (!std::isfinite(from) || !std::isfinite(to) || !(to > from)) return false;
  const float dots = (to - from) * static_cast<float>(dpi) / kMillimetresPerInch;
  return zv::roundToDeviceInt(dots, out);
}

}  // namespace

// ---- construction and destruction ------------------------------------------------

HPGL2_Driver::HPGL2_Driver() {
  registerDriverOptions(first_option_table(), m_draw_rect_option, m_freeze_anchor_option);
  registerDriverOptions(second_option_table(), m_draw_rect_option_2, m_freeze_anchor_option_2);
  m_cmd_state.reset();
  m_last_x = 0;
  m_last_y = 0;

  m_renderer_options.set_buffer_depth(8);
  m_renderer_options.set_pixel_aspect(1.0f);
  m_renderer_options.set_window_origin({0, 0});
  m_renderer_options.set_window_size({kInitialWindow, kInitialWindow});

  // Only the device's own actions and the host's handling of the rest.
  set_standard_actions(false);
  set_action<HT_ACTION_NONE>(this, &HPGL2_Draw_None, nullptr);
  set_action<HT_ACTION_DCI_POLYLINE>(this, &HPGL2_Draw_DCI_Polyline, nullptr);
  set_action<HT_ACTION_DCI_POLYGON>(this, &HPGL2_Draw_DCI_Polygon, nullptr);
  set_action<HT_ACTION_DC_POLYGON>(this, &HPGL2_Draw_DC_Polygon, nullptr);
  set_action<HT_ACTION_DCI_POLYTRIANGLE>(this, &HPGL2_Draw_DCI_Polytriangle, nullptr);
  set_action<HT_ACTION_DCI_DOT>(this, &HPGL2_Draw_Dot, nullptr);
  set_action<HT_ACTION_DCI_ELLIPTICAL_ARC>(this, &HPGL2_Draw_DCI_Elliptical_Arc, nullptr);
  set_action<HT_ACTION_DC_IMAGE>(this, &HPGL2_Draw_DC_Image, nullptr);
  set_action<HT_ACTION_DCI_IMAGE>(this, &HPGL2_Draw_DCI_Image, nullptr);
}

HPGL2_Driver::~HPGL2_Driver() {
  replace_plotter_definition(nullptr);
  m_palette.reset();
  // The driver's own version: a derived device is already gone here.
  HPGL2_Driver::free_row_buffers();
  m_free_pens.clear();
  m_plotter_io.reset();
  m_job.reset();
}

void HPGL2_Driver::replace_plotter_definition(HT_Plotter_Definition* definition) noexcept {
  // Counted, not deleted: the port keeps its own reference to the
  // definition it was handed.
  if (definition) SPMP()->reference(definition);
  HT_Plotter_Definition* old = m_plotter_def;
  m_plotter_def = definition;
  if (old) SPMP()->release(old);
}

HT_Plotter_Definition* HPGL2_Driver::new_definition() const {
  return new HT_HPGL2_Plotter_Definition(m_error_handler);
}

// ---- trivial slots -------------------------------------------------------------------

void* HPGL2_Driver::host_query(int) { return nullptr; }
HT_Renderer_Options& HPGL2_Driver::renderer_options() { return m_renderer_options; }
const HT_Renderer_Options& HPGL2_Driver::renderer_options_const() const {
  return m_renderer_options;
}
HT_Option_Table* HPGL2_Driver::option_table() { return HT_Plotter_Device_Data::option_table(); }
void HPGL2_Driver::update(void*) {}

// ---- error handler and port ------------------------------------------------------------

void HPGL2_Driver::set_error_handler(HT_Smart_Pointer<HT_Error_Handler> eh) {
  m_error_handler = std::move(eh);
  // Held only while the port is made, and let go on every way out.
  HT_Smart_Pointer<HT_Plotter_Class_Factory> factory(new HT_Std_Plotter_Class_Factory);
  if (!factory) zv::Throw(zv::Site::DeviceFactory);
  m_plotter_io.reset(factory->HD_Create_Plotter_IO(m_error_handler));
  if (!m_plotter_io) zv::Throw(zv::Site::DevicePlotterIo);
}

// ---- plotter definition ---------------------------------------------------------------

int HPGL2_Driver::set_plotter_definition(HT_Plotter_Definition* definition) {
  // Nothing to copy: the driver stays exactly as it was.
  if (!definition) return 0;

  replace_plotter_definition(nullptr);
  HT_Smart_Pointer<HT_Plotter_Definition> own(new_definition());
  if (!own) zv::Throw(zv::Site::DeviceSetDefinition);

  // Every copy is made before anything is installed, so a shortage leaves
  // the new definition unused and the driver without one.
  HT_Smart_Pointer<HT_Meta_Capabilities> meta = copyPart(definition->get_meta_capabilities());
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps =
      copyPart(definition->get_plotter_capabilities());
  HT_Smart_Pointer<HT_Plotter_Configuration> config =
      copyPart(definition->get_plotter_configuration());
  own->set_meta_capabilities(meta.get());
  own->set_plotter_capabilities(caps.get());
  own->set_plotter_configuration(config.get());
  own->set_shoebox(definition->get_shoebox());
  replace_plotter_definition(own.get());

  HT_Job* job = nullptr;
  if (HT_Shoebox* shoebox = m_plotter_def->get_shoebox())
    if (HT_Job_Context* context = shoebox->get_job_context()) job = context->get_job();
  m_job.reset(job);

  load_device_settings();

  const HT_Pen_Capabilities* pens = caps ? caps->get_phys_pen_capabilities() : nullptr;
  m_raster_device = pens && pens->count(16) < 1 ? 1 : 0;

  const HT_ResColorMem_Configuration* rcm =
      config ? config->get_res_color_mem_configuration() : nullptr;
  if (m_raster_device && rcm)
    for (int i = 0; i < 3; ++i) m_rcm_values[i] = rcm->get_value(i);

  const HT_Plotter_IO_Configuration* io = config ? config->get_io_configuration() : nullptr;
  m_pe7 = io && (io->kind() == 4 || io->kind() == 6) ? 1 : 0;

  if (m_plotter_io) m_plotter_io->set_definition(m_plotter_def);

  m_virtual_pens =
      rcm && std::u16string_view(rcm->get_name().str()).starts_with(kVirtualPensPrefix) ? 1 : 0;

  setup_color_system();
  return 0;
}

HT_Plotter_Definition* HPGL2_Driver::create_plotter_definition() {
  HT_Plotter_Definition* definition = new_definition();
  if (!definition) zv::Throw(zv::Site::DeviceNewDefinition);
  return definition;
}

// ---- establish ----------------------------------------------------------------------------

int HPGL2_Driver::establish() {
  update_current_options();
  HT_Renderer_Options& current = current_options();
  m_config_unusable = 0;

  HT_Plotter_Configuration* config = m_plotter_def ? m_plotter_def->get_plotter_configuration()
                                                   : nullptr;
  const HT_ResColorMem_Configuration* rcm =
      config ? config->get_res_color_mem_configuration() : nullptr;

  if (m_raster_device && rcm) {
    const HT_ResColorMem_Entry& entry = rcm->get_entry();
    int x = 0, y = 0;
    if (usableResolution(entry.x_res, x) && usableResolution(entry.y_res, y)) {
      m_x_res = x;
      m_y_res = y;
    } else {
      m_config_unusable = 1;
    }
  }

  if (const HT_Media_Configuration* media = config ? config->get_media_configuration() : nullptr) {
    const float* area = media->printable_area();
    int width = 0, height = 0;
    if (windowExtent(area[0], area[1], m_x_res, width) &&
        windowExtent(area[2], area[3], m_y_res, height))
      current.set_window_size({width, height});
    else
      m_config_unusable = 1;
  }

  // The entry's colour mode numbers the colour systems as the renderer does:
  // 1 colour (RGB), 2 monochrome (bitonal); any other value draws indexed.
  const int mode = rcm ? rcm->get_entry().color_mode : HT_COLOR_SYSTEM_INDEXED;
  current.set_color_system(mode == HT_COLOR_SYSTEM_RGB || mode == HT_COLOR_SYSTEM_BITONAL
                               ? mode
                               : HT_COLOR_SYSTEM_INDEXED);
  // Bitonal rows first pixel in the least significant bit, a 1 bit ink: a
  // row's bytes reversed then mirror its pixels, which the image rows need.
  current.set_bitonal_format(HT_Bitonal_Format::kLsbFirst);
  current.set_pattern_scale(static_cast<float>(m_x_res) / 2.0f);
  plotter_options().set_true_arcs(2);
  return 0;
}

bool HPGL2_Driver::uses_pen_index_colors() { return current_options().color_system() == HT_COLOR_SYSTEM_INDEXED; }

// ---- banding ---------------------------------------------------------------------------------

int HPGL2_Driver::start_banding(int, int, void*) {
  m_banding = 0;
  return 0;
}

bool HPGL2_Driver::next_band(const HT_Band_Rect*, HT_Band_Rect*, void*) {
  // Nothing turns banding on: the page always goes out as one band.
  return false;
}

bool HPGL2_Driver::uses_banding() { return false; }

// ---- cancel and abort ---------------------------------------------------------------------

bool HPGL2_Driver::is_job_cancelled() { return m_job && m_job->status(0) != 0; }

void HPGL2_Driver::abort_job() {
  // What was spooled so far still goes out; everything after is dropped.
  end_picture();
  failOutput();
}
