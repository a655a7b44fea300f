// A device over a spool in memory for the pen and attribute tests: its
// definition says only what these operations read (the colour mode, the
// merge answer, the physical pens), so each test sets the rest by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer_fixture.h"
#include "zv/hpgl2_colour.h"

namespace pens_test {

using writers_test::MemorySpool;
using writers_test::TestDevice;

struct ColourSetup {
  int mode = 1;             // colour mode of the resolution/colour/memory entry
  bool raster = true;       // the printer has no physical pens
  bool merge = false;
  std::vector<HT_Physical_Pen> pens;
  int currentPen = 0;
};

inline ColourSetup Mode(int mode, bool raster = true, std::vector<HT_Physical_Pen> pens = {},
                        bool merge = false) {
  ColourSetup s;
  s.mode = mode;
  s.raster = raster;
  s.pens = std::move(pens);
  s.merge = merge;
  return s;
}

inline HT_Plotter_Definition* BuildFor(const ColourSetup& s) {
  writers_test::PlotConfig config;
  HT_Plotter_Definition* def = writers_test::Build(config);
  HT_Plotter_Configuration* c = def->get_plotter_configuration();
  HT_ResColorMem_Configuration* rcm = c->get_res_color_mem_configuration();
  HT_ResColorMem_Entry entry = rcm->get_entry();
  entry.color_mode = s.mode;
  rcm->set_entry(entry);
  rcm->set_merge_control(s.merge);
  if (!s.pens.empty()) {
    HT_Smart_Pointer<HT_Pen_Configuration> pens(new HT_Pen_Configuration);
    pens->set_pens(s.pens);
    pens->set_current_pen(s.currentPen);
    c->set_phys_pen_configuration(pens.get());
  }
  return def;
}

class PenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    htctl::ResetForTests();
    zv::destroyColorContexts();
    device.reset(new TestDevice);
    ASSERT_TRUE(device);
  }
  void TearDown() override {
    device.reset();
    zv::destroyColorContexts();
    ZENFA.reset();
    htctl::ResetForTests();
  }

  // The definition of `s`, and the colour system set up from it.
  void use(const ColourSetup& s) {
    device->replace_plotter_definition(BuildFor(s));
    device->m_raster_device = s.raster ? 1 : 0;
    device->setup_color_system();
    device->m_cmd_state.reset();
    device->m_color_output = 1;
  }

  HT_Smart_Pointer<TestDevice> device;
  MemorySpool spool;
};

inline HT_RGB32 Rgb(int r, int g, int b) {
  return HT_RGB32{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                  static_cast<std::uint8_t>(r), 255};
}

inline HT_Rendition LineIn(HT_RGB32 c) {
  HT_Rendition r;
  r.modify().line_color = c;
  return r;
}

}  // namespace pens_test
