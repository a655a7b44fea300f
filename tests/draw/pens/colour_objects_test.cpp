// The job's colour objects: built after the spool file, each refusal with
// its box, answer 0, null pointers and nothing kept; the brightness and
// saturation they are built with; a job without csc1.tbl.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "picture_fixture.h"
#include "zv/hpgl2_colortables.h"
#include "zv/hpgl2_colour.h"
#include "zv/hpgl2_job.h"
#include "zv/hpgl2_settings.h"
#include "zv/colour/preproc3.h"

namespace picture_test {
namespace {

// Counts down the allocations before one fails. At 0 no allocation fails, because the first call
// takes it to -1 and it never reaches 0 again; at 1 the first block is refused; at 2 the first
// goes through and the second is refused.
int gFailNth = 0;
void* FailingAllocator(std::size_t size) {
  return --gFailNth == 0 ? nullptr : std::malloc(size);
}

class ColourObjectsTest : public PictureTest {
 protected:
  // Restores the normal allocator and destroys any colour objects, so a failed check leaves
  // neither behind for the next test.
  void TearDown() override {
    zv::setColourBlockAllocator(nullptr);
    zv::destroyColorContexts();
    PictureTest::TearDown();
  }
  // A device with a picture begun (the tables in the temporary folder), its
  // objects gone again, ready for a build of the test's own.
  HT_Smart_Pointer<HPGL2_Driver> Prepared(const char16_t* resolution) {
    HT_Smart_Pointer<HPGL2_Driver> d = Begin(SamplePlot(u"ISO_A4", resolution));
    EXPECT_FALSE(d->m_output_suppressed);
    // Drops the objects Begin built, so the test's own createColorContexts call starts from three
    // null pointers.
    zv::destroyColorContexts();
    (void)zvwin::TakeMessageBoxes();
    return d;
  }
  // True only when all three job-wide colour objects are null; a refusal must leave every one of
  // them null.
  static bool AllNull() {
    return !zv::g_preproc_context && !zv::g_preproc3_context && !zv::g_csc1_context;
  }
};

struct FailCase {
  const char* name;
  const char16_t* resolution;
  // Runs after the settings are saved and the failing allocator is installed, so whatever it
  // changes is undone at the end of the case.
  std::function<void(const fs::path& temp)> spoil;
  const char16_t* box;  // the Debug text, or null for the driver-error box
};

TEST_F(ColourObjectsTest, EveryRefusalShowsItsBoxAndKeepsNothing) {
  // Going by the case names, the three-channel and grey preprocessors take the first block and the
  // converter the second, which is why the converter case sets 2.
  const FailCase cases[] = {
      {"no database", u"600 x 600 dpi, colour",
       [](const fs::path&) { zv::gMediaTables.databasePath = u"/nowhere/ZVMDB7AM.CIP"; }, nullptr},
      {"media not in the database", u"600 x 600 dpi, colour",
       [](const fs::path&) { zv::DriverSettings[zv::SettingKey::ClipID] = 0x7777; }, nullptr},
      {"media id outside 16 bits", u"600 x 600 dpi, colour",
       [](const fs::path&) { zv::DriverSettings[zv::SettingKey::ClipID] = 0x12345; }, nullptr},
      {"no table set", u"600 x 600 dpi, colour",
       [](const fs::path&) { zv::DriverSettings[zv::SettingKey::ClipPrintMethod] = 0; }, nullptr},
      {"damaged csc1.tbl", u"600 x 600 dpi, colour",
       [](const fs::path& t) { std::ofstream(t / "csc1.tbl", std::ios::binary) << "csc1junk"; },
       u"hbc2_create_csc1 error"},
      {"empty csc1.tbl", u"600 x 600 dpi, monochrome",
       [](const fs::path& t) { std::ofstream(t / "csc1.tbl", std::ios::binary).flush(); },
       u"hbc2_create_csc1 error"},
      {"no memory for the three-channel preprocessor", u"600 x 600 dpi, colour",
       [](const fs::path&) { gFailNth = 1; }, u"hbc2_create_preproc error"},
      {"no memory for the grey preprocessor", u"600 x 600 dpi, monochrome",
       [](const fs::path&) { gFailNth = 1; }, u"hbc2_create_preproc error"},
      {"no memory for the converter", u"600 x 600 dpi, colour",
       [](const fs::path&) { gFailNth = 2; }, u"hbc2_create_csc1 error"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    HT_Smart_Pointer<HPGL2_Driver> d = Prepared(c.resolution);
    const zv::DriverSettingsValues saved = zv::DriverSettings;
    const std::u16string savedPath = zv::gMediaTables.databasePath;
    // Reset before the allocator is installed, so cases whose spoil leaves it alone refuse no
    // allocation.
    gFailNth = 0;
    zv::setColourBlockAllocator(&FailingAllocator);
    c.spoil(temp);
    // A refusal answers 0 and must null every pointer, including any built before the failing
    // step.
    EXPECT_EQ(zv::createColorContexts(*d), 0);
    EXPECT_TRUE(AllNull());
    const auto boxes = zvwin::TakeMessageBoxes();
    // Exactly one box per refusal; a second box would mean the failure was reported twice.
    ASSERT_EQ(boxes.size(), 1u);
    if (c.box) {
      EXPECT_EQ(boxes[0].text, c.box);
      EXPECT_EQ(boxes[0].caption, u"Debug");
    } else {
      // The driver-error box carries the model's name rather than a fixed text, so only that part
      // is checked.
      EXPECT_NE(boxes[0].text.find(u"qRT480"), std::u16string::npos);  // the model's name
    }
    zv::setColourBlockAllocator(nullptr);
    // Restored before end_picture_all so the next case starts from the untouched settings and
    // database path.
    zv::DriverSettings = saved;
    zv::gMediaTables.databasePath = savedPath;
    d->end_picture_all();
  }
}

TEST_F(ColourObjectsTest, AJobWithoutCsc1GoesOnWithoutAConverter) {
  HT_Smart_Pointer<HPGL2_Driver> d = Prepared(u"600 x 600 dpi, colour");
  // Removed after Prepared, so the tables are in place for the begin but csc1.tbl is missing for
  // this build.
  fs::remove(temp / "csc1.tbl");
  EXPECT_EQ(zv::createColorContexts(*d), 1);
  EXPECT_EQ(zv::g_csc1_context, nullptr);
  EXPECT_NE(zv::g_preproc3_context, nullptr);
  // A colour resolution builds only the three-channel preprocessor.
  EXPECT_EQ(zv::g_preproc_context, nullptr);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
  // The colour reaches the preprocessor unchanged.
  std::uint8_t viaDevice[3] = {200, 100, 50};
  zv::transformPenColour(true, viaDevice);
  const std::uint8_t in[3] = {200, 100, 50};
  // The preprocessor writes four bytes per pixel, and only the first three are compared.
  std::uint8_t direct[4] = {};
  ASSERT_EQ(hbc_xform_preproc3_8bit(zv::g_preproc3_context, in, nullptr, 1, direct), 1);
  EXPECT_EQ(std::string(viaDevice, viaDevice + 3), std::string(direct, direct + 3));
  d->end_picture_all();
  // End picture destroys the objects.
  EXPECT_TRUE(AllNull());
}

TEST_F(ColourObjectsTest, BrightnessRowsAndTheSaturationRule) {
  EXPECT_EQ(zv::brightnessOfRow(0), -10);
  EXPECT_EQ(zv::brightnessOfRow(2), 0);
  EXPECT_EQ(zv::brightnessOfRow(4), 10);
  // Rows outside 0 to 4 fall back to 0 rather than reading past the table.
  EXPECT_EQ(zv::brightnessOfRow(5), 0);   // outside the table
  EXPECT_EQ(zv::brightnessOfRow(-1), 0);
  EXPECT_EQ(zv::saturationForEmphasis(0), 0);
  EXPECT_EQ(zv::saturationForEmphasis(1), -15);

  // The built object behaves as one built with the chosen values: a colour
  // (CAD) job with StrongCAD set and StrongColor clear gets -15, a colour job
  // with the same settings 0.
  struct Case {
    long selectedColor;  // 1 colour (CAD) mode, 0 colour mode
    int saturation;
  };
  for (const Case c : {Case{1, -15}, Case{0, 0}}) {
    SCOPED_TRACE(c.selectedColor);
    htplot::PlotSetup setup = SamplePlot();
    setup.overrides.push_back({u"SelectedColor", c.selectedColor});
    setup.overrides.push_back({u"StrongCAD", 1L});
    setup.overrides.push_back({u"StrongColor", 0L});
    setup.overrides.push_back({u"BrightCAD", 4L});
    setup.overrides.push_back({u"BrightColor", 4L});
    HT_Smart_Pointer<HPGL2_Driver> d = Begin(setup);
    ASSERT_NE(zv::g_preproc3_context, nullptr);
    // The reference is built with the job object's own flags, so the saturation is the only
    // setting the test chooses.
    const std::uint32_t flags = hbc_preproc3_get_flags(zv::g_preproc3_context);
    const std::uint32_t size =
        hbc_create_preproc3(nullptr, nullptr, c.saturation, 0, 10, 0, flags, nullptr);
    std::unique_ptr<std::uint8_t[]> ref(new std::uint8_t[size + 16]);
    // Rounds up to the next 16-byte boundary within the 16 spare bytes; an address ending in 8
    // moves by (16 - 8) % 16 = 8, and an aligned one by (16 - 0) % 16 = 0.
    void* block = ref.get() + (16 - reinterpret_cast<std::uintptr_t>(ref.get()) % 16) % 16;
    ASSERT_NE(hbc_create_preproc3(nullptr, nullptr, c.saturation, 0, 10, 0, flags, block), 0u);
    const std::uint8_t in[3] = {200, 40, 90};
    std::uint8_t a[4] = {}, b[4] = {};
    ASSERT_EQ(hbc_xform_preproc3_8bit(zv::g_preproc3_context, in, nullptr, 1, a), 1);
    ASSERT_EQ(hbc_xform_preproc3_8bit(block, in, nullptr, 1, b), 1);
    // The same output from both objects means the job was built with the expected saturation.
    EXPECT_EQ(std::string(a, a + 3), std::string(b, b + 3));
    d->end_picture_all();
  }
}

}  // namespace
}  // namespace picture_test
