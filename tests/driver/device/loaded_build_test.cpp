// Every built module drives its device as the host does: the exported
// device entry, the error handler, a definition from the build's own
// property file with the host's plot set-up, then establish_all.
#include <gtest/gtest.h>

#include "htctl.h"
#include "htplot.h"
#include "loaded_build.h"
#include "pm.h"
#include "zv/build.h"
#include "zvwin/control.h"

namespace {

class LoadedDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvwin::ResetForTests();
    htctl::ResetForTests();
  }
  void TearDown() override { htctl::ResetForTests(); }
};

struct PlotCase {
  const char16_t* media;
  const char16_t* resolution;
  int width, height;  // the window in dots
  int color_system;
};

TEST_F(LoadedDeviceTest, EachBuildEstablishesTheSamplePrinter) {
  zvtest::Folder f("zv_device_builds");
  zvtest::InstallSampleDatabase(f.dir() / "drivers");
  zvwin::SetPrinterDriverDirectory(zvwin::FromUtf8((f.dir() / "drivers").string()));
  const PlotCase plots[] = {
      // A4, printable 5..205 x 5..292 mm.
      {u"ISO_A4", u"600 x 600 dpi, colour", 4724, 6780, 1},
      {u"ISO_A4", u"300 x 300 dpi, monochrome", 2362, 3390, 0},
      // A0, printable 5..836 x 5..1184 mm.
      {u"ISO_A0", u"600 x 600 dpi, colour", 19630, 27850, 1},
  };
  const long live = htctl::LiveObjects();
  for (const zv::BuildConstants& b : zv::kBuilds) {
    SCOPED_TRACE(b.id);
    zvtest::LoadedBuild build(f, b.id);
    ASSERT_TRUE(build.factory);
    ASSERT_NE(build.createDevice, nullptr);
    for (const PlotCase& p : plots) {
      SCOPED_TRACE(zvwin::ToUtf8(std::u16string(p.media)));
      HT_Smart_Pointer<HT_Error_Handler> eh(new HT_Error_Handler);
      htplot::PlotSetup setup;
      setup.media = p.media;
      setup.resolution = p.resolution;
      std::string error;
      HT_Smart_Pointer<HT_Plotter_Definition> def(build.PlotDefinition(eh, setup, error));
      ASSERT_TRUE(def) << error;

      HT_Smart_Pointer<HT_Plotter_Device_Data> device(build.EstablishedDevice(eh, def.get(), error));
      ASSERT_TRUE(device) << error;
      const HT_Renderer_Options& current = device->current_options();
      EXPECT_EQ(current.window_size().x, p.width);
      EXPECT_EQ(current.window_size().y, p.height);
      EXPECT_EQ(current.color_system(), p.color_system);
      EXPECT_EQ(device->uses_pen_index_colors(), p.color_system == 0);
      EXPECT_EQ(current.bitonal_format(), 2);
      // The device's own options keep the extent it was made with.
      EXPECT_EQ(device->renderer_options_const().window_size().x, 32767);
      EXPECT_EQ(device->plotter_options().true_arcs(), 2);
      EXPECT_FALSE(device->uses_banding());
    }
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  }
  EXPECT_EQ(htctl::LiveObjects(), live);
}

}  // namespace
