// The start of a whole job of the sample printer in colour modes 1, 2 and 0:
// the pen palette (colour systems 1 and 0, none in 2), the line defaults and
// the merge and transparency modes, against golden token files.
#include <string>

#include "picture_fixture.h"
#include "zv/hpgl2_colour.h"

namespace picture_test {
namespace {

struct ModeCase {
  const char* golden;
  int mode;  // colour mode of the configured entry
  bool merge;
  const char* palette;  // what the first pens are set to; null: no palette
};

TEST_F(PictureTest, JobStartsInEachColourMode) {
  const ModeCase cases[] = {
      {"mode1_colour", 1, false, "HPGL PC 1,0,0,0\nHPGL PC 2,255,0,0\n"},
      {"mode2_colour", 2, false, nullptr},
      // The fixed palette of a raster device.
      {"mode0_colour", 0, true, "HPGL PC 1,0,0,0\nHPGL PC 2,255,0,0\n"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.golden);
    htplot::PlotSetup setup = SamplePlot();
    setup.merge = c.merge;
    HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
    HT_Smart_Pointer<HT_Plotter_Definition> def = HostDefinition(setup, [&](HT_Plotter_Definition& h) {
      HT_ResColorMem_Configuration* rcm =
          h.get_plotter_configuration()->get_res_color_mem_configuration();
      HT_ResColorMem_Entry entry = rcm->get_entry();
      entry.color_mode = c.mode;
      rcm->set_entry(entry);
    });
    d->set_plotter_definition(def.get());
    ASSERT_EQ(d->establish_all(), 0);
    HT_Document_Info info{HT_String(u"C:\\drawings\\plan.dwg"), HT_String()};
    d->begin_picture_all(info);
    d->end_picture_all();
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
    const std::string tokens = Tokens(ReadFile(port));
    EXPECT_EQ(tokens.find("HPGL NP 256\nHPGL CR 0,255,0,255,0,255\n") != std::string::npos,
              c.palette != nullptr);
    if (c.palette) {
      EXPECT_NE(tokens.find(c.palette), std::string::npos) << tokens;
    }
    EXPECT_NE(tokens.find("HPGL LA 1,4,2,4\nHPGL UL 6,40,12,12,12,12,12\n"), std::string::npos);
    EXPECT_NE(tokens.find(c.merge ? "HPGL MC 0\nHPGL TR 0\n" : "HPGL MC 1\nHPGL TR 1\n"),
              std::string::npos);
    const fs::path golden = fs::path(ZV_GOLDEN_DIR) / (std::string(c.golden) + ".tokens");
    EXPECT_EQ(jobcheck::checkGolden(golden, tokens), "") << golden;
    // The job's colour objects are gone with its end.
    EXPECT_EQ(zv::g_preproc3_context, nullptr);
  }
}

}  // namespace
}  // namespace picture_test
