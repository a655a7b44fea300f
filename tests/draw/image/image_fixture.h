// A device over a spool in memory for the image actions, whose cancel poll
// and job abort are counted, and shared images over pixels the tests give.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htctl.h"
#include "htctl_image.h"
#include "htctl_shared.h"
#include "rtl_decoder.h"
#include "writer_fixture.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_image.h"

namespace image_test {

using Bytes = std::vector<std::uint8_t>;

class ImageDevice : public writers_test::TestDevice {
 public:
  int polls = 0;
  int cancel_at = -1;  // the poll that answers yes
  int aborts = 0;
  bool is_job_cancelled() override { return ++polls == cancel_at; }
  void abort_job() override {
    ++aborts;
    m_output_suppressed = 1;
  }
};

inline HT_RGB32 Rgba(int r, int g, int b, int a = 255) {
  return HT_RGB32{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                  static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
}

// A colour that tells pixel (x, y) apart from its neighbours.
inline HT_RGB32 PixelColour(int x, int y) {
  return Rgba((x * 37 + y * 11) % 250, (x * 5 + y * 71) % 250, (x * 13 + y * 3 + 7) % 250);
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    htctl::ResetForTests();
    zv::destroyColorContexts();
    (void)htctl::TakeImageCalls();
    device.reset(new ImageDevice);
    ASSERT_TRUE(device);
    device->replace_plotter_definition(writers_test::Build(writers_test::PlotConfig{}));
    device->m_x_res = 600;
    device->m_y_res = 600;
    device->m_virtual_pens = 1;
    device->m_raster_color_ready = 1;
    device->m_rtl_cmds = zv::kRtlImageData;
    device->m_color_output = 1;
    device->current_options().set_window_size({10000, 10000});
    device->current_options().set_bitonal_format(2);
    setSystem(1);
    device->build_gamma_table();
  }
  void TearDown() override {
    device.reset();
    zv::destroyColorContexts();
    htctl::ResetForTests();
  }

  void setSystem(int system) { device->current_options().set_color_system(system); }

  // Palette of the device's renderer options (colour system 0) and the
  // dynamic one, with `colours` from entry 1 on.
  void setPalettes(const std::vector<HT_RGB32>& colours) {
    auto* palette = new HT_Palette;
    for (std::size_t i = 0; i < colours.size(); ++i)
      zv::set_palette_entry(*palette, static_cast<int>(i + 1), colours[i]);
    device->renderer_options().set_palette(palette);
    device->m_palette.reset(new HT_Palette(*palette));
  }

  [[nodiscard]] rtldec::Decoded decode() {
    return rtldec::Decode(spool.all(), true, jobcheck::StartMode::Hpgl);
  }

  HT_Smart_Pointer<ImageDevice> device;
  writers_test::MemorySpool spool;
  HT_Rendition rendition;
};

}  // namespace image_test
