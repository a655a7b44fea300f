// establish: resolution, window, colour system and the rest of the current
// options, from the driver's own definition.
#include <cmath>
#include <limits>

#include "device_fixture.h"

namespace {

using devtest::DeviceTest;

// Both constants are floats because they go into the float area and dpi fields. Each row using one
// must end with the configuration marked unusable.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each row holds the host definition's inputs (pens, area, dpi, colour mode), then what
// establish_all is expected to leave in the driver.
struct EstablishCase {
  const char* name;
  int pens;                 // 0: a raster device
  float area[4];            // printable area, mm
  // The resolution is truncated, not rounded: 300.9 becomes 300, and the window width is worked
  // out from 300. That gives 200 mm * 300 / 25.4 = 2362.2, so 2362.
  float dpi[2];             // the configured entry's resolution
  int color_mode;
  int x_res, y_res;         // the device's resolution afterwards
  // Each side of the window is the area's extent in mm times the dpi over 25.4, rounded to the
  // nearest dot. For example, 287 mm at 600 dpi is 6779.5, so 6780, and 210 mm is 4960.6, so 4961.
  int width, height;        // the window afterwards
  // Colour modes 0, 1 and 2 carry through as the colour system, but mode 3 is expected to end as
  // 0.
  int color_system;
  // A bad resolution keeps the device's 1016 dpi, giving a window of 200 * 1016 / 25.4 = 8000 by
  // 11480. A bad area keeps the 32767 window while the resolution is still taken.
  bool unusable;
};

TEST_F(DeviceTest, EstablishTable) {
  const EstablishCase cases[] = {
      {"whole A4 sheet", 0, {0, 210, 0, 297}, {600, 600}, 1, 600, 600, 4961, 7016, 1, false},
      {"A4 printable area", 0, {5, 205, 5, 292}, {600, 600}, 1, 600, 600, 4724, 6780, 1, false},
      {"300 by 600 dpi", 0, {5, 205, 5, 292}, {300.9f, 600}, 1, 300, 600, 2362, 6780, 1, false},
      {"non-raster device keeps 1016 dpi", 2, {5, 205, 5, 292}, {600, 600}, 1, 1016, 1016, 8000,
       11480, 1, false},
      {"colour mode 2", 0, {5, 205, 5, 292}, {600, 600}, 2, 600, 600, 4724, 6780, 2, false},
      {"colour mode 0", 0, {5, 205, 5, 292}, {600, 600}, 0, 600, 600, 4724, 6780, 0, false},
      {"colour mode 3", 0, {5, 205, 5, 292}, {600, 600}, 3, 600, 600, 4724, 6780, 0, false},
      // What cannot be used keeps the device's values and marks the
      // configuration.
      {"resolution NaN", 0, {5, 205, 5, 292}, {kNaN, 600}, 1, 1016, 1016, 8000, 11480, 1, true},
      {"resolution infinite", 0, {5, 205, 5, 292}, {600, kInf}, 1, 1016, 1016, 8000, 11480, 1,
       true},
      {"resolution below 1", 0, {5, 205, 5, 292}, {0.5f, 600}, 1, 1016, 1016, 8000, 11480, 1,
       true},
      {"resolution negative", 0, {5, 205, 5, 292}, {-600, -600}, 1, 1016, 1016, 8000, 11480, 1,
       true},
      {"resolution beyond an int", 0, {5, 205, 5, 292}, {1e12f, 600}, 1, 1016, 1016, 8000, 11480,
       1, true},
      {"area NaN", 0, {kNaN, 205, 5, 292}, {600, 600}, 1, 600, 600, 32767, 32767, 1, true},
      {"area infinite", 0, {5, 205, 5, kInf}, {600, 600}, 1, 600, 600, 32767, 32767, 1, true},
      {"area empty", 0, {5, 5, 5, 292}, {600, 600}, 1, 600, 600, 32767, 32767, 1, true},
      {"area reversed", 0, {5, 205, 292, 5}, {600, 600}, 1, 600, 600, 32767, 32767, 1, true},
      {"window beyond an int", 0, {0, 1e9f, 0, 297}, {600, 600}, 1, 600, 600, 32767, 32767, 1,
       true},
  };
  // Each row builds its own definition and driver, so nothing the previous row established can
  // carry over.
  for (const EstablishCase& c : cases) {
    SCOPED_TRACE(c.name);
    HT_Smart_Pointer<HT_Plotter_Definition> host =
        HostDefinition({}, [&](HT_Plotter_Definition& def) {
          // With a pen count above 0, the device keeps 1016 dpi whatever the entry says, as the
          // two-pen row expects.
          def.get_plotter_capabilities()->get_phys_pen_capabilities()->set_pen_count(c.pens);
          HT_Plotter_Configuration* config = def.get_plotter_configuration();
          config->get_media_configuration()->set_printable_area(c.area[0], c.area[1], c.area[2],
                                                               c.area[3]);
          HT_ResColorMem_Configuration* rcm = config->get_res_color_mem_configuration();
          // The entry is read, edited and written back whole, so its other fields keep the
          // fixture's values.
          HT_ResColorMem_Entry entry = rcm->get_entry();
          entry.x_res = c.dpi[0];
          entry.y_res = c.dpi[1];
          entry.color_mode = c.color_mode;
          rcm->set_entry(entry);
        });
    HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
    d->set_plotter_definition(host.get());
    // establish_all returns 0 even for an unusable configuration. The only sign of the problem is
    // m_config_unusable.
    EXPECT_EQ(d->establish_all(), 0);
    EXPECT_EQ(d->m_x_res, c.x_res);
    EXPECT_EQ(d->m_y_res, c.y_res);
    const HT_Renderer_Options& current = d->current_options();
    EXPECT_EQ(current.window_size().x, c.width);
    EXPECT_EQ(current.window_size().y, c.height);
    EXPECT_EQ(current.color_system(), c.color_system);
    // The driver uses pen index colours exactly when the colour system ends as 0, whatever colour
    // mode was asked for.
    EXPECT_EQ(d->uses_pen_index_colors(), c.color_system == 0);
    EXPECT_EQ(current.bitonal_format(), 2);
    // The pattern scale is half the resulting x resolution: 300 at 600 dpi, or 508 when 1016 dpi
    // is kept.
    EXPECT_EQ(current.pattern_scale(), static_cast<float>(c.x_res) / 2.0f);
    EXPECT_EQ(d->plotter_options().true_arcs(), 2);
    EXPECT_EQ(d->m_config_unusable, c.unusable ? 1 : 0);
    // Only the current options change; the device's own keep the set-up of
    // the constructor.
    EXPECT_EQ(d->renderer_options_const().window_size().x, 32767);
    // The buffer depth is 8 in both the device's own options and the current ones, so
    // establish_all does not touch it.
    EXPECT_EQ(d->renderer_options_const().buffer_depth(), 8);
    EXPECT_EQ(current.buffer_depth(), 8);
  }
}

// Without a definition nothing is read. The device keeps 1016 dpi, the 32767 window and colour
// system 0, and it is not marked unusable.
TEST_F(DeviceTest, EstablishWithoutADefinitionChangesOnlyTheFixedOptions) {
  HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
  EXPECT_EQ(d->establish_all(), 0);
  EXPECT_EQ(d->m_x_res, 1016);
  EXPECT_EQ(d->current_options().window_size().y, 32767);
  EXPECT_EQ(d->current_options().color_system(), 0);
  EXPECT_EQ(d->m_config_unusable, 0);
}

}  // namespace
