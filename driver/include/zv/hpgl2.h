#pragma once
// The device object of one plot: HPGL2_Driver. The host creates it through
// HD_Create_Plotter_Device, drives it through the virtual operations of its
// device bases and calls the drawing actions that its constructor installs.
//
// The device's members hold the state its operations and drawing actions
// work on: the printer's options, the pen and attribute caches, the raster
// block and the output flags. What belongs to the job as a whole is
// module-global, for a process runs one job at a time (the job lock in the
// temporary folder makes the jobs of one user wait for each other): the
// picture's values (gPicture, zv/hpgl2_job.h), the page set-up kept for the
// job-attribute record (gPageSetup) and the spool stream with its gathering
// buffer (zv/hpgl2_output.h), the media's tables (gMediaTables,
// zv/hpgl2_colortables.h), the settings (DriverSettings,
// zv/hpgl2_settings.h), the colour objects (zv/hpgl2_colour.h) and the
// raster path's scratch rows (draw/hpgl2raster.cpp). The device's own
// operations after the host's slots are the seam between the job pipeline
// and the drawing and raster output; each is always called through the
// virtual table, so a test device can count or replace one.
//
// Where the operations are implemented (driver/ unless named):
//   hpgl2.cpp                 construction, destruction, the host-called
//                             operations outside the picture
//   hpgl2_settings.cpp        load_device_settings (and zv/hpgl2_settings.h)
//   hpgl2_picture.cpp         begin picture
//   hpgl2_jobheader.cpp       PJL header, page set-up, end of page
//   hpgl2_colortables.cpp     the job's colour tables from the media database
//   hpgl2_download.cpp        their download into the spool
//   hpgl2_colour_objects.cpp  the job's colour objects
//   hpgl2_colorsystem.cpp     colour system and palettes
//   hpgl2_spool.cpp           the spool file and the plotter port
//   hpgl2_pen.cpp             pen moves and encoded polylines
//   hpgl2_commands.cpp        attribute, fill and shape commands
//   hpgl2_endpicture.cpp      end picture and the job-attribute record
//   hpgl2_wrap.cpp            the job-attribute file and its stream
//   draw/hpgl2draw.cpp        the vector actions
//   draw/hpgl2pens.cpp, draw/hpgl2attrs.cpp  pens and line and fill attributes
//   draw/hpgl2image.cpp, draw/hpgl2rasterparams.cpp  the image actions
//   draw/hpgl2raster.cpp, draw/rtl_*.cpp  RTL raster output

#include <plotcfg.h>

#include <cstdint>
#include <memory>
#include <span>

#include "zv/simple_list.h"

// Host drawing types the actions and attribute mapping take (zenfa.h
// defines them).
class HT_Rendition;
class HT_Shared_Image;
struct HT_DCI_Point;
struct HT_Point;
// The host's image request block, filled for a shared image's row source.
struct ImageDescriptor;

namespace zv {

// The device's float-to-integer rounding: a value of 0 or more becomes
// trunc(v + 0.5), a negative one trunc(v - 0.499999). False, with `out`
// untouched, for a value that is not finite or whose rounding does not fit
// an int.
[[nodiscard]] bool roundToDeviceInt(double v, int& out) noexcept;

// What the printer's language allows, from its custom items: bits of
// Optional_HPGL2_Cmds_Supported (m_hpgl2_cmds) ...
inline constexpr int kHpglEncodedPolylines = 0x01;
inline constexpr int kHpglMergeControl = 0x80;
// ... and of Optional_RTL_Cmds_Supported (m_rtl_cmds).
inline constexpr int kRtlPalettePushPop = 0x01;
inline constexpr int kRtlEnter3A = 0x04;
inline constexpr int kRtlSourceTransparency = 0x08;
inline constexpr int kRtlImageData = 0x10;
inline constexpr int kRtlRenderAlgorithm = 0x20;
inline constexpr int kRtlScaling = 0x40;

// The key colour that marks a shared image's transparent pixels between its
// row source and the device (red 255, green 241, blue 250).
inline constexpr HT_RGB32 kImageKeyColour{250, 241, 255, 255};

// Pixel encodings of a raster block: the raster parameters' choice and
// what begin_raster_graphics declares.
inline constexpr int kEncodingTwoColour = 0;
inline constexpr int kEncodingIndexed = 1;
// Indices too, as a caller may declare them; our tables never choose it.
inline constexpr int kEncodingIndexedToo = 2;
inline constexpr int kEncodingRgb = 3;
// Indexed or direct pixels sent as three bytes a pixel.
inline constexpr int kEncodingRgbRows = 8;

}  // namespace zv

// Last attribute values sent, so that a writer skips a command whose value
// is already in force; -1 and 0 stand for a value not yet sent.
struct CommandStateCache {
  int pen = -1;
  int line_color = 0;
  int fill_color = 0;
  int line_width = -1;
  int line_type = -1;
  std::uint8_t line_type_flag = 0;
  int cap = -1;
  int join = -1;
  int fill_type = -1;
  int fill_flags = -1;
  std::uint8_t merge_control = 0;
  std::uint8_t transparency = 0;
  // Cleared with the rest; nothing reads them.
  int unread[3] = {0, 0, 0};

  void reset() noexcept { *this = CommandStateCache{}; }
};

// Raster parameters of the current image.
struct RasterParams {
  std::uint8_t scaled = 0;    // the scale factor is in use
  std::uint8_t expand = 0;    // an indexed image goes out as RGB rows
  std::uint8_t pen_pair = 0;  // drawn with the fixed pens 1 and 2
  double scale = 1.0;
  int encoding = zv::kEncodingRgb;
};

class HPGL2_Driver : public HT_Plotter_Device_Data {
 public:
  // Throws what the host's option tables or renderer options throw; the
  // partly built object is unwound.
  HPGL2_Driver();
  ~HPGL2_Driver() override;
  HPGL2_Driver(const HPGL2_Driver&) = delete;
  HPGL2_Driver& operator=(const HPGL2_Driver&) = delete;

  // ---- host slots (0 to 25) -------------------------------------------------
  void* host_query(int what) override;
  HT_Renderer_Options& renderer_options() override;
  const HT_Renderer_Options& renderer_options_const() const override;
  HT_Option_Table* option_table() override;
  int establish() override;
  int begin_picture(const HT_Document_Info& info) override;  // job pipeline
  int end_picture() override;                                 // job pipeline
  void update(void* what) override;
  bool uses_pen_index_colors() override;
  int set_plotter_definition(HT_Plotter_Definition* definition) override;
  void set_error_handler(HT_Smart_Pointer<HT_Error_Handler> eh) override;
  HT_Plotter_Definition* create_plotter_definition() override;
  int start_banding(int a, int b, void* c) override;
  bool next_band(const HT_Band_Rect* previous, HT_Band_Rect* next, void* c) override;
  bool uses_banding() override;

  // ---- the device's own slots (26 to 111), in slot order ---------------------
  // 26: hands a block to the port; 0, or 1 when the port took another count.
  virtual int write_to_plotter_io(const void* bytes, unsigned long length);
  // 27, 28: one encoded-polyline number and a NUL into `out`; the count of
  // bytes before the NUL.
  virtual int encode_pe7_number(int value, std::span<char> out);
  virtual int encode_pe8_number(int value, std::span<char> out);
  virtual void load_device_settings();  // 29
  virtual void setup_color_system();    // 30
  virtual void apply_physical_pen_widths();
  virtual void download_pen_palette();
  virtual void set_default_line_attributes();
  virtual void emit_merge_control();
  virtual bool is_job_cancelled();  // 35
  virtual void abort_job();         // 36
  virtual void write_job_header();
  virtual void write_plot_setup();
  virtual void emit_replot(int copies);
  virtual void emit_end_of_page();  // 40
  virtual void emit_pen_down();
  virtual void emit_pen_up();
  virtual void emit_select_pen(int pen);
  virtual void emit_line_type(int type, double length);
  virtual void move_pen(int x, int y, std::uint8_t pen_up);  // 45
  virtual void emit_relative_rectangle(int dx, int dy);
  virtual void emit_circle(int x, int y, int radius);
  virtual void emit_edge_rectangle(int x0, int y0, int x1, int y1);
  virtual void emit_arc_absolute(int x, int y, double sweep);
  virtual void emit_anchor_corner(int x, int y);  // 50
  virtual void begin_polygon_mode();
  virtual void polygon_move(int x, int y, std::uint8_t pen_up);
  virtual void close_polygon_and_fill();
  virtual void end_encoded_polyline();
  virtual void emit_line_attributes(int cap, int join);  // 55
  virtual void emit_user_line_type(int index);
  virtual void emit_pen_count_and_range(int count);
  virtual void emit_pen_color(int pen, int r, int g, int b);
  virtual void emit_pen_width(int pen, double width);
  virtual void emit_width_units(int mode);  // 60
  virtual void emit_raster_fill(int index, int width, int height,
                                std::span<const std::uint8_t> pattern, int pen_on, int pen_off);
  virtual void emit_fill_solid();
  virtual void emit_fill_cross_hatch();
  virtual void emit_fill_hatch_0();
  virtual void emit_fill_hatch_45();  // 65
  virtual void emit_fill_hatch_135();
  virtual void emit_fill_hatch_90();
  virtual void end_raster_image();
  virtual void begin_raster_image(int x, int y, std::uint8_t transparent);
  // 70: 16 x 16 threshold matrix (1 to 256) -> 16 x 256 row masks.
  virtual void build_dither_masks(std::span<const int, 256> matrix,
                                  std::span<std::uint16_t, 16 * 256> masks);
  virtual void rgb_row_to_gray(std::span<const std::uint8_t> r, std::span<const std::uint8_t> g,
                               std::span<const std::uint8_t> b, std::span<std::uint8_t> gray);
  // Over a table of run counts from `position` on: the next literal stretch
  // (positive), the next repeat (negative), 0 at the end.
  virtual int next_run_length(std::span<const int> runs, int& position);
  virtual void dither_row_to_planes(std::span<const std::uint8_t> row, int row_index,
                                    bool color, std::span<const std::uint8_t, 256> curve,
                                    std::span<const std::uint16_t, 16 * 256> masks,
                                    std::span<std::uint8_t> planes[3]);
  virtual int pack_bits_row(std::span<const std::uint8_t> row, std::span<std::uint8_t> out);
  virtual int set_band_entry(int a, int b, int c, int index);  // 75
  virtual int emulation_enabled();
  virtual void read_output_color_flags();
  virtual void read_media_source_code();
  virtual void read_media_option_flag();
  virtual void read_roll_standard_flag();  // 80
  // 81: appends to the spool file unless the output is suppressed; 0.
  virtual int write_spool(const void* bytes, int length);
  virtual void lookup_media_size_code();
  virtual void apply_line_width(const HT_Rendition& rendition);
  virtual bool apply_line_pattern(const HT_Rendition& rendition);
  virtual bool apply_fill_pattern(const HT_Rendition& rendition, HT_Int_XY anchor);  // 85
  virtual bool apply_raster_fill(const HT_Rendition& rendition);
  virtual void select_pen_for_rendition(const HT_Rendition& rendition);
  virtual void reset_attribute_cache();
  virtual int map_line_color_to_pen(const HT_Rendition& rendition);
  virtual int map_fill_color_to_pen(const HT_Rendition& rendition);  // 90
  virtual void send_raster_row(std::span<const std::uint8_t> bytes, int method);
  virtual void compress_and_send_row(std::span<const std::uint8_t> row);
  virtual void transform_rgb32_row(std::span<const std::uint8_t> pixels, int count);
  virtual void transform_rgb24_row(std::span<const std::uint8_t> bytes, int count);
  virtual void send_index8_row(std::span<const std::uint8_t> bytes);  // 95
  virtual void send_bitonal_row(std::span<const std::uint8_t> bytes);
  virtual int encode_run_length(std::span<const std::uint8_t> row);
  virtual int encode_delta_row(std::span<const std::uint8_t> row);
  virtual int allocate_row_buffers(int bytes_per_row);
  virtual void free_row_buffers();  // 100
  virtual void choose_raster_parameters(int kind, const HT_Shared_Image& image);
  virtual void begin_raster_graphics(int width, int height, int dest_width, int dest_height,
                                     int encoding, const int color[3],
                                     std::uint8_t source_transparent,
                                     std::uint8_t negative_motion, const HT_Palette* palette,
                                     std::uint8_t scaled);
  virtual void download_raster_palette(const HT_Palette& palette);
  virtual void prepare_image_descriptor(const HT_Shared_Image& image, HT_RGB32 color, int width,
                                        int height, const HT_RGB32* key_colors,
                                        const HT_Palette* palette,
                                        const HT_Rendition& rendition, ImageDescriptor& request,
                                        int& rows, int& row_bytes, int*& points);
  virtual int count_used_pens();  // 105
  virtual int image_pen_for_color();
  virtual bool supports_raster();
  virtual void end_raster_graphics();
  virtual void leave_raster_mode();
  virtual void setup_raster_color();  // 110
  virtual void build_gamma_table();   // 111

  // ---- what the tests and the job read -----------------------------------------
  [[nodiscard]] HT_Plotter_Definition* plotter_definition() const noexcept {
    return m_plotter_def;
  }
  [[nodiscard]] HT_Plotter_IO* plotter_io() const noexcept { return m_plotter_io.get(); }
  [[nodiscard]] HT_Error_Handler* error_handler() const noexcept { return m_error_handler.get(); }

 protected:
  // Gives up the driver's definition (the port may still hold it; it stays
  // alive until the port lets it go too) and keeps `definition` instead.
  void replace_plotter_definition(HT_Plotter_Definition* definition) noexcept;
  [[nodiscard]] HT_Plotter_Definition* new_definition() const;

 public:
  // ---- state (start values as the constructor sets them) --------------------
  HT_Smart_Pointer<HT_Plotter_IO> m_plotter_io;
  int m_hpgl2_cmds = 0;        // Optional_HPGL2_Cmds_Supported
  int m_rtl_cmds = 0;          // Optional_RTL_Cmds_Supported
  std::uint8_t m_pen_up = 1;   // pen state of the last move (1 = up)
  int m_last_x = 0;
  int m_last_y = 0;
  std::uint8_t m_pe_open = 0;  // an encoded polyline is open
  std::uint8_t m_pe7 = 0;      // 7-bit encoded polylines
  std::uint8_t m_old_hpgl2 = 0;
  float m_gamma = 1.0f;        // never below 1
  std::uint8_t m_gamma_lut[256] = {};
  int m_x_res = 1016;          // dots per inch
  int m_y_res = 1016;
  HT_Smart_Pointer<HT_Palette> m_palette;  // colour system 1's dynamic palette
  std::uint8_t m_raster_device = 0;
  std::uint8_t m_banding = 0;
  int m_rcm_values[3] = {0, 0, 50};  // the third is the raster quality
  std::uint8_t m_virtual_pens = 0;
  HT_Smart_Pointer<HT_Job> m_job;
  // The job failed: nothing more goes to the port, and end picture sends
  // nothing.
  std::uint8_t m_output_failed = 0;
  // Nothing more goes to the spool file. Clear until a picture sets it.
  std::uint8_t m_output_suppressed = 0;
  // The two ways a job stops writing. A job the media's tables refuse (the
  // paper or quality, after their box) is silenced without having failed; a
  // job whose lock, spool, colour objects or a spool write failed, or that
  // was aborted, is silenced and failed.
  void suppressOutput() noexcept { m_output_suppressed = 1; }
  void failOutput() noexcept {
    m_output_suppressed = 1;
    m_output_failed = 1;
  }
  std::uint8_t m_palette_ready = 0;
  SimpleList m_free_pens;
  int m_current_pen = -1;
  int m_previous_pen = -1;
  int m_force_move = 0;
  // The configuration's Emulation item; 0 silences every HP-GL/2 writer. A
  // configuration without the item keeps the HP-GL/2 on.
  int m_emulation = 1;
  int m_rotated = 0;
  // The configured media size in millimetres, as the page set-up found it.
  float m_media_width = 0.0f;
  float m_media_height = 0.0f;
  // The configured source holds the standard roll (nothing reads it).
  int m_roll_standard = 0;
  int m_fill_mode = 0;
  int m_line_mode = 0;
  int m_black_pen = -1;
  int m_color_output = 0;
  int m_color_kind = 0;
  int m_color_kind_unknown = 0;
  std::unique_ptr<std::uint8_t[]> m_row_buffers[3];  // work, compressed, seed
  int m_row_bytes = 0;
  RasterParams m_raster_params;
  std::uint8_t m_raster_color_ready = 0;
  // The current raster block was started with source transparency on: its
  // white is the key, and colour processing must neither lose the key nor
  // turn a visible pixel into it.
  std::uint8_t m_raster_key_white = 0;
  // A raster block is open: rows may go out, and its end is due. A block of
  // no width or height is never opened.
  std::uint8_t m_raster_block_open = 0;
  // The current block declares nothing (a printer without the image-data
  // configuration) while its rows are not bits: they go out reduced to the
  // default format's one bit a pixel, palette entries through the ink table.
  std::uint8_t m_raster_bits = 0;
  std::uint8_t m_raster_ink[256] = {};
  // Triples the image paths record per palette entry; nothing reads them.
  int m_band_table[256][3] = {};
  HT_Option* m_draw_rect_option = nullptr;
  HT_Option* m_freeze_anchor_option = nullptr;
  // The same two options in the renderer's second table; kept, not read.
  HT_Option* m_draw_rect_option_2 = nullptr;
  HT_Option* m_freeze_anchor_option_2 = nullptr;
  CommandStateCache m_cmd_state;
  // establish found a configuration whose window or resolution cannot be
  // used; begin_picture refuses the job before anything is spooled.
  std::uint8_t m_config_unusable = 0;
};

// ---- drawing actions the constructor installs ----------------------------------
// Each is stored under its host action number (HT_ACTION_..., zenfa.h) with
// the type the host gives that entry.
void HPGL2_Draw_None(HT_Renderer_Data* renderer, const HT_Rendition* rendition);
void HPGL2_Draw_DCI_Polyline(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                             const HT_DCI_Point* points);
void HPGL2_Draw_DCI_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                            const HT_DCI_Point* points, const HT_RGB32* color);
void HPGL2_Draw_DC_Polygon(HT_Renderer_Data* renderer, const HT_Rendition* rendition, int count,
                           const HT_Point* points, const HT_RGB32* color);
void HPGL2_Draw_DCI_Polytriangle(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                 int count, const HT_DCI_Point* points);
void HPGL2_Draw_Dot(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                    const HT_DCI_Point* point, const HT_RGB32* color);
void HPGL2_Draw_DCI_Elliptical_Arc(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                   const HT_DCI_Point* centre, double radius_x, double radius_y,
                                   double start, double end, double rotation,
                                   const HT_RGB32* color);
void HPGL2_Draw_DC_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                         const HT_Point* point, const HT_Shared_Image* image);
void HPGL2_Draw_DCI_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                          const HT_DCI_Point* point, const HT_Shared_Image* image);

// Image actions the colour-system set-up installs for the colour mode: the
// start and end corner, the bytes of one row and the rows (first row first);
// a bitonal image also carries its bitonal format.
void HPGL2_Draw_DCI_Bitonal_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                  const HT_DCI_Point* start, const HT_DCI_Point* end,
                                  int row_bytes, const void* rows, int format);
void HPGL2_Draw_DCI_Index8_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                 const HT_DCI_Point* start, const HT_DCI_Point* end,
                                 int row_bytes, const void* rows);
void HPGL2_Draw_DCI_RGB32_Image(HT_Renderer_Data* renderer, const HT_Rendition* rendition,
                                const HT_DCI_Point* start, const HT_DCI_Point* end,
                                int row_bytes, const void* rows);
