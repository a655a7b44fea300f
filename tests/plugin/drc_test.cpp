// The sample property file that every build carries: what the host's
// capabilities loader fills from it is what a plot later relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hpgl2plcaps.h"
#include "pm.h"
#include "zv/hpgl2.h"
#include "zv/tables.h"
#include "zvwin/control.h"

namespace {

// Loads the sample property file carried by every build through the host's capabilities loader,
// then checks what it fills in: media sizes against the paper-size tables of each build, raster
// and colour modes, and the custom setting keys. Each test calls SampleCapabilities again, so no
// test sees data left by another. A failed load is only recorded with EXPECT_TRUE, and the
// possibly partial capabilities are still returned, so the later assertions show which part is
// missing.
HT_Smart_Pointer<HT_Plotter_Capabilities> SampleCapabilities() {
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps(new HT_HPGL2_Plotter_Capabilities);
  PM_DRC_Caps_Loader loader{HT_Smart_Pointer<HT_Error_Handler>()};
  EXPECT_TRUE(loader.load_capabilities(zvwin::FromUtf8(ZV_SAMPLE_DRC).c_str(), caps.get()));
  return caps;
}

TEST(SampleDrc, EveryMediaSizeIsAPaperSizeOfEveryBuild) {
  auto caps = SampleCapabilities();
  const HT_Media_Capabilities* media = caps->get_media_capabilities();
  ASSERT_NE(media, nullptr);
  ASSERT_GT(media->media_count(), 0);
  for (const zv::BuildConstants& b : zv::kBuilds) {
    // Each build has its own tables, so every media name must be found in all of them, not in just
    // one.
    const zv::tables::Tables tables(b.index);
    for (int i = 0; i < media->media_count(); ++i) {
      const HT_Media_Size* m = media->media(i);
      // A negative row means this build's paper-size table does not know the name.
      const int row = tables.findPaperSizeRow(m->name.str());
      ASSERT_GE(row, 0) << b.id << " " << zvwin::ToUtf8(m->name.str());
      // The whole name is the size's name, so no other size can claim it.
      EXPECT_EQ(tables.paperSizeName(row), m->name.str()) << b.id;
      EXPECT_GT(tables.paperSizeCode(row), 0) << b.id;
      // printable[0..1] must be an ordered range within width_mm, and printable[2..3] an ordered
      // range within height_mm.
      EXPECT_LT(m->printable[0], m->printable[1]);
      EXPECT_LT(m->printable[2], m->printable[3]);
      EXPECT_LE(m->printable[1], m->width_mm);
      EXPECT_LE(m->printable[3], m->height_mm);
    }
  }
}

TEST(SampleDrc, ARasterPrinterWithColourAndMonochromeModes) {
  auto caps = SampleCapabilities();
  ASSERT_NE(caps->get_phys_pen_capabilities(), nullptr);
  // count(16) must come out below one, so the capabilities declare no physical pens.
  EXPECT_LT(caps->get_phys_pen_capabilities()->count(16), 1);
  EXPECT_TRUE(caps->get_raster_capabilities()->supports_raster());
  const HT_ResColorMem_Capabilities* rcm = caps->get_res_color_mem_capabilities();
  ASSERT_NE(rcm, nullptr);
  bool colour = false, mono = false;
  for (const HT_ResColorMem& e : rcm->entries()) {
    // Colour needs an entry of a kind other than 3 with a positive count, and mono needs any
    // kind-3 entry, which is the same kind rule the definition tests use for ink choice.
    colour = colour || (e.kind != 3 && e.color_count > 0);
    mono = mono || e.kind == 3;
    // Every mode has a square resolution of either 300 or 600.
    EXPECT_TRUE(e.x_res == 300 || e.x_res == 600);
    EXPECT_EQ(e.x_res, e.y_res);
  }
  EXPECT_TRUE(colour);
  EXPECT_TRUE(mono);
}

TEST(SampleDrc, CustomCapabilitiesDeclareThePrinterLanguageAndEverySetting) {
  auto caps = SampleCapabilities();
  const HT_Custom_Capabilities* custom = caps->get_custom_capabilities();
  ASSERT_NE(custom, nullptr);
  const char16_t* const keys[] = {
      u"Optional_HPGL2_Cmds_Supported", u"Optional_RTL_Cmds_Supported", u"Old_HPGL2_Printer",
      u"Device_ID", u"Paper_Kind", u"ClipID", u"CartrigeOpt", u"PaperHeadEdge", u"DryScan",
      u"DryPage", u"SaftyLead", u"CutSpeed", u"ColorMatch", u"BrightColor", u"BrightCAD",
      u"BrightMono", u"BrightBkink", u"StrongColor", u"StrongCAD", u"PriorityPicture",
      u"PrintQuality", u"ColorMode", u"ClipOptMode", u"ClipPrintMethod", u"ClipRes",
      u"SelectedColor", u"SelectedMono", u"PrintQuaDefault", u"PrintEco", u"Profile", u"BoxMode",
      u"BoxID", u"SavePrint"};
  // Checks the list itself, so a key dropped from it fails here instead of quietly reducing
  // coverage.
  ASSERT_EQ(std::size(keys), 33u);
  for (const char16_t* key : keys) {
    const HT_Custom_Config_Item* item = custom->get_item_list().find(key);
    ASSERT_NE(item, nullptr) << zvwin::ToUtf8(key);
    ASSERT_NE(item->get_data(), nullptr);
    EXPECT_EQ(item->get_data()->kind(), HT_Custom_Kind::Long) << zvwin::ToUtf8(key);
  }
  // Encoded polylines and merge control are allowed.
  const auto* hpgl2 = static_cast<const HT_Std_Long_Custom_Data*>(
      custom->get_item_list().find(u"Optional_HPGL2_Cmds_Supported")->get_data());
  constexpr long kBoth = zv::kHpglEncodedPolylines | zv::kHpglMergeControl;
  // Both flag bits must be set; any other bits in the value are left free.
  EXPECT_EQ(hpgl2->get_value() & kBoth, kBoth);
}

}  // namespace
