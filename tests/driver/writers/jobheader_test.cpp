// The job header, the page set-up and the configuration values kept for the
// job-attribute record, over configurations built part by part.
#include <algorithm>
#include <clocale>
#include <iterator>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "comma_locale.h"
#include "htplot.h"
#include "jobcheck.h"
#include "pm.h"
#include "writer_fixture.h"
#include "zv/hpgl2_settings.h"
#include "zv/tables.h"
#include "zvwin/control.h"

namespace writers_test {
namespace {

using JobHeaderTest = WriterTest;

// The escape character that begins the job-control and language-switch sequences below.
const std::string kEsc = "\x1b";

TEST_F(JobHeaderTest, PjlHeaderAndHpgl2StartWithHpgl2OnAndOff) {
  // No colour tables in the temporary folder: the download is its bare start
  // (the download's own tests send the tables).
  const std::string noTables = ::testing::TempDir() + "zv_jobheader_no_tables/";
  // An empty folder of its own ensures that no colour-table files are found.
  std::filesystem::create_directories(noTables);
  // The driver's temporary path now points at the empty folder; ResetForTests below undoes this.
  zvwin::SetTempPath(zvwin::FromUtf8(noTables));
  for (int emulation : {1, 0}) {
    device->m_emulation = emulation;
    device->m_x_res = 600;
    use({});
    // Messages the header writes to stderr are captured and thrown away so they stay out of the
    // test output.
    testing::internal::CaptureStderr();
    device->write_job_header();
    (void)testing::internal::GetCapturedStderr();
    // The same bytes are expected for both emulation values: the header does not depend on
    // m_emulation. The resolution line carries m_x_res.
    EXPECT_EQ(spool.take(), kEsc + "%-12345X@PJL JOB\r\n@PJL SET RESOLUTIONEX=600\r\n"
                                   "@PJL ENTER LANGUAGE=HPGL2\r\n" +
                                kEsc + "%0A" + kEsc + "%0B;BP;IN;");
  }
  // Restores the shared driver state, including the temporary path, for later tests.
  zvwin::ResetForTests();
}

TEST_F(JobHeaderTest, MediaSourceCodes) {
  // Only the exact names P0 to P3 map to their digit; P4, lower case, a trailing space, empty and
  // a 5000-character name all give 0.
  const std::pair<std::u16string, int> cases[] = {
      {u"P0", 0}, {u"P1", 1}, {u"P2", 2}, {u"P3", 3}, {u"P4", 0},
      {u"", 0},   {u"p1", 0}, {u"P1 ", 0}, {std::u16string(5000, u'P'), 0}};
  for (const auto& [name, code] : cases) {
    PlotConfig s;
    s.source = name;
    use(s);
    // Presetting 9 shows that the call writes the code in every case instead of keeping the old
    // value.
    zv::gPageSetup.MediaSourceCode = 9;
    device->read_media_source_code();
    EXPECT_EQ(zv::gPageSetup.MediaSourceCode, code);
  }
  PlotConfig none;
  none.media = false;
  use(none);
  zv::gPageSetup.MediaSourceCode = 9;
  device->read_media_source_code();
  // Without a media entry the source code is 0.
  EXPECT_EQ(zv::gPageSetup.MediaSourceCode, 0);
}

// The row of the paper table with this key, as the build names it.
std::u16string PaperNameOf(std::u16string_view key) {
  // Scans the linked build's paper table for the key and returns that row's name as the build
  // words it.
  const zv::tables::Tables t = zv::tables::thisBuildTables();
  for (int row = 0; row < t.paperSizeCount(); ++row)
    if (t.paperSizeKey(row) == key) return std::u16string(t.paperSizeName(row));
  // A missing key fails the test and gives an empty name, which the lookups below map to -1.
  ADD_FAILURE() << "no paper row";
  return {};
}

TEST_F(JobHeaderTest, PaperSizeCodes) {
  const std::u16string a3plus = PaperNameOf(u"ISO_A3_PLUS");
  // The A3+ case means something only if its build name differs from the plain ISO_A3 name.
  ASSERT_NE(a3plus, u"ISO_A3");
  // Unknown names, the empty name and a very long one give -1. A name that goes on past a table
  // name still takes that table row's code.
  const std::pair<std::u16string, int> cases[] = {
      {u"ISO_A3", 1},
      {a3plus, 71},
      {a3plus + u" (roll)", 71},  // the configured name goes on after the table's
      {u"ISO_A4", 2},
      {u"Poster", -1},
      {u"", -1},
      {std::u16string(100000, u'I'), -1},
      // The host's paper-size code of JIS_B4 changed between its versions.
      {PaperNameOf(u"JIS_B4"), zv::ThisBuild().hostVersion == 9 ? 54 : 6},
  };
  for (const auto& [name, code] : cases) {
    PlotConfig s;
    s.size = name;
    use(s);
    zv::gPageSetup.PaperSizeCode = 9;
    device->lookup_media_size_code();
    EXPECT_EQ(zv::gPageSetup.PaperSizeCode, code);
  }
  PlotConfig none;
  none.media = false;
  use(none);
  device->lookup_media_size_code();
  // Without a media entry the paper-size code is -1.
  EXPECT_EQ(zv::gPageSetup.PaperSizeCode, -1);
}

TEST_F(JobHeaderTest, MediaOptionFlag) {
  // 0 gives flag 0, and any nonzero option, negative included, gives 1.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {5, 1}, {-1, 1}};
  for (const auto& [option, flag] : cases) {
    PlotConfig s;
    s.settings.option = option;
    use(s);
    device->read_media_option_flag();
    EXPECT_EQ(zv::gPageSetup.MediaOptionFlag, flag) << option;
  }
  PlotConfig none;
  none.media = false;
  use(none);
  zv::gPageSetup.MediaOptionFlag = 0;
  device->read_media_option_flag();
  // Without a media entry the flag is set to 1 even though 0 was preset.
  EXPECT_EQ(zv::gPageSetup.MediaOptionFlag, 1);
}

TEST_F(JobHeaderTest, PlotSetupOfA4AndA0) {
  struct Case {
    const char* name;
    std::u16string size;
    float area[4];
    bool feedsAcross;
    int res;
    std::string bytes;
    int rotated;
    int widthMm, heightMm;
  };
  // Sizes are in units of 40 per mm, and scales truncate millimetres to pixels at the resolution.
  // For A0, 831 mm gives 33240 units and 831 / 25.4 × 300 = 9814.96, written 9814. The same area
  // with feeds_across false gives RO90 and rotated 1, while "A4 across" with it true gives
  // neither.
  const Case cases[] = {
      {"A4 at 600 dpi", u"ISO_A4", {5, 205, 5, 292}, true, 600,
       "PS11480,8000IP0,11480,8000,0SC0,4724,0,6779IW;PUPA0,0PRRO90", 1, 210, 297},
      {"A0 at 300 dpi", u"ISO_A0", {5, 836, 5, 1184}, true, 300,
       "PS47160,33240IP0,47160,33240,0SC0,9814,0,13925IW;PUPA0,0PRRO90", 1, 841, 1189},
      {"A4 across", u"ISO_A4", {5, 292, 5, 205}, true, 600,
       "PS8000,11480IP11480,0,0,8000SC0,6779,0,4724IW;PUPA0,0PR", 0, 210, 297},
      {"A4 across, source turns it", u"ISO_A4", {5, 292, 5, 205}, false, 600,
       "PS8000,11480IP0,8000,11480,0SC0,6779,0,4724IW;PUPA0,0PRRO90", 1, 210, 297},
      {"square area", u"Custom", {0, 99, 0, 99}, true, 1016,
       "PS3960,3960IP0,3960,3960,0SC0,3960,0,3960IW;PUPA0,0PRRO90", 1, 0, 0},
  };
  // The loop expects the same bytes for both emulation values, so the set-up is written whether or
  // not emulation is on.
  for (int emulation : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      PlotConfig s;
      s.size = c.size;
      std::copy(std::begin(c.area), std::end(c.area), s.area);
      s.settings.feeds_across = c.feedsAcross;
      use(s);
      device->m_emulation = emulation;
      device->m_x_res = device->m_y_res = c.res;
      device->write_plot_setup();
      EXPECT_EQ(spool.take(), c.bytes);
      EXPECT_EQ(device->m_rotated, c.rotated);
      // The media size comes from the paper name, not the area: Custom gives 0 by 0.
      EXPECT_EQ(zv::gPageSetup.MediaWidthMm, c.widthMm);
      EXPECT_EQ(zv::gPageSetup.MediaHeightMm, c.heightMm);
    }
  }
}

// Areas that are no numbers or out of every range still give a set-up, with
// no conversion outside its type.
TEST_F(JobHeaderTest, PlotSetupOfUnusableAreas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN, an infinite bound and spans near the float limits, with no check of the numbers written.
  const float areas[][4] = {{nan, nan, nan, nan}, {0, inf, 0, 1}, {0, 3e38f, -3e38f, 3e38f}};
  for (const auto& area : areas) {
    PlotConfig s;
    std::copy(std::begin(area), std::end(area), s.area);
    use(s);
    device->m_x_res = device->m_y_res = 600;
    device->write_plot_setup();
    const std::string bytes = spool.take();
    // rfind with start 0 only matches at the front, so this checks that the bytes begin with PS.
    EXPECT_EQ(bytes.rfind("PS", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("IW;PUPA0,0PR"), std::string::npos) << bytes;
  }
  PlotConfig none;
  none.media = false;
  use(none);
  device->write_plot_setup();
  // Without a media entry every size, point and scale is 0, and the rotation is still written.
  EXPECT_EQ(spool.take(), "PS0,0IP0,0,0,0SC0,0,0,0IW;PUPA0,0PRRO90");
}

TEST_F(JobHeaderTest, ColourFlags) {
  struct Case {
    const char* name;
    int colourValue;
    std::optional<int> kind;  // the capability entry of the configured name
    bool kindFixed;
    int output, colourKind, unknown;
  };
  // Kinds -1 and 3 give colour kind 2; kind 5 sets the unknown flag; a fixed kind or no capability
  // entry leaves both at 0. Colour value 4 gives output 1 in every such case.
  const Case cases[] = {
      {"colour, kind -1", 4, -1, false, 1, 2, 0},
      {"kind 3", 4, 3, false, 1, 2, 0},
      {"kind 2", 0, 2, false, 0, 0, 0},
      {"kind 8", 1, 8, false, 0, 0, 0},
      {"another kind", 4, 5, false, 1, 0, 1},
      {"kind not to be read", 4, 3, true, 1, 0, 0},
      {"no capability entry", 4, std::nullopt, false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotConfig s;
    s.colourValue = c.colourValue;
    // The entry carries the configured name, so the lookup finds it; the last field marks the kind
    // as not to be read.
    if (c.kind) s.rcmCaps = HT_ResColorMem{HT_String(s.rcmName), *c.kind, 0, 600, 600, c.kindFixed};
    use(s);
    // Presetting 7 catches any of the three flags that the call leaves unwritten.
    device->m_color_kind = device->m_color_kind_unknown = device->m_color_output = 7;
    device->read_output_color_flags();
    EXPECT_EQ(device->m_color_output, c.output);
    EXPECT_EQ(device->m_color_kind, c.colourKind);
    EXPECT_EQ(device->m_color_kind_unknown, c.unknown);
  }
  PlotConfig none;
  none.rcm = false;
  use(none);
  device->read_output_color_flags();
  // Without a resolution entry all three flags are 0.
  EXPECT_EQ(device->m_color_output, 0);
  EXPECT_EQ(device->m_color_kind, 0);
  EXPECT_EQ(device->m_color_kind_unknown, 0);
}

TEST_F(JobHeaderTest, RollStandardFlag) {
  // DriverSettings is shared, so the device id is saved here and put back at the end of the test.
  const long device_id = zv::DriverSettings[zv::SettingKey::Device_ID];
  struct Case {
    long deviceId;
    std::u16string second;
    int flag;
  };
  // The flag is 1 only for device 0 with Roll_Standard1.
  const Case cases[] = {{0, u"Roll_Standard1", 1}, {0, u"Roll_Standard2", 0}, {1, u"Roll_Standard1", 0}};
  for (const Case& c : cases) {
    zv::DriverSettings[zv::SettingKey::Device_ID] = c.deviceId;
    PlotConfig s;
    s.second = c.second;
    use(s);
    device->read_roll_standard_flag();
    EXPECT_EQ(device->m_roll_standard, c.flag);
  }
  // EXPECT failures do not return early, so this restore is always reached.
  zv::DriverSettings[zv::SettingKey::Device_ID] = device_id;
}

// The sample property file's sources, sizes and resolution entries, as the
// host's plot set-up configures them, reach the values the job keeps.
TEST_F(JobHeaderTest, TheSamplePrinterThroughThePlotSetUp) {
  struct Case {
    std::u16string source, media, resolution;
    int sourceCode, optionFlag, rotated, colourOutput, paperCode;
  };
  const Case cases[] = {
      {u"P0", u"ISO_A4", u"600 x 600 dpi, colour", 0, 1, 1, 1, 2},
      {u"P2", u"ISO_A3", u"300 x 300 dpi, monochrome", 2, 0, 1, 0, 1},
      {u"P1", u"Letter(8.5''x11'')", u"300 x 300 dpi, colour", 1, 1, 1, 1, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zvwin::ToUtf8(c.source + u" " + c.media));
    HT_Std_Plotter_Class_Factory cf;
    auto* def = new HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>());
    // Each case starts from a fresh plotter definition holding empty capabilities and
    // configuration.
    device->replace_plotter_definition(def);
    HT_Smart_Pointer<HT_Plotter_Capabilities> caps(cf.HD_Create_Plotter_Capabilities(u"", u"", u""));
    caps->set_media_capabilities(cf.HD_Create_Media_Capabilities());
    caps->set_res_color_mem_capabilities(cf.HD_Create_ResColorMem_Capabilities());
    def->set_plotter_capabilities(caps.get());
    def->set_plotter_configuration(cf.HD_Create_Plotter_Configuration(u"", u"", u""));
    PM_DRC_Caps_Loader loader{HT_Smart_Pointer<HT_Error_Handler>()};
    // The sample property file fills the empty capabilities; ZV_SAMPLE_DRC gives its path.
    ASSERT_TRUE(loader.load_capabilities(zvwin::FromUtf8(ZV_SAMPLE_DRC).c_str(), caps.get()));
    htplot::PlotSetup setup;
    setup.source = c.source;
    setup.media = c.media;
    setup.resolution = c.resolution;
    std::string error;
    // SetUpPlot chooses the source, media and resolution entry on the definition as the host's
    // plot set-up would, and reports why if it cannot.
    ASSERT_TRUE(htplot::SetUpPlot(*def, setup, &error)) << error;

    // The option flag and paper code are not read directly here, so the test relies on the header
    // and set-up writing to fill them.
    device->read_media_source_code();
    device->read_output_color_flags();
    device->write_job_header();
    device->write_plot_setup();
    EXPECT_EQ(zv::gPageSetup.MediaSourceCode, c.sourceCode);
    EXPECT_EQ(zv::gPageSetup.MediaOptionFlag, c.optionFlag);
    EXPECT_EQ(zv::gPageSetup.PaperSizeCode, c.paperCode);
    EXPECT_EQ(device->m_rotated, c.rotated);
    EXPECT_EQ(device->m_color_output, c.colourOutput);
    const std::string job = spool.take();
    // The job is checked from its start mode, job control first, rather than in plot-language
    // mode.
    const jobcheck::Result read = jobcheck::check(
        {reinterpret_cast<const std::uint8_t*>(job.data()), job.size()});
    EXPECT_TRUE(read.ok) << jobcheck::render(read.tokens);
  }
}

// The decimal point of every real the writers put out is ".", whatever the
// process locale says.
TEST_F(JobHeaderTest, ACommaDecimalLocaleGivesTheSameBytes) {
  // Writes a header, a set-up and three writers that put out reals, then returns all their bytes.
  auto write = [this] {
    device->m_emulation = 1;
    device->m_x_res = device->m_y_res = 600;
    use({});
    device->write_job_header();
    device->write_plot_setup();
    device->emit_pen_width(-1, 0.35);
    device->emit_line_type(2, 3.175);
    device->emit_arc_absolute(1, 2, 45.5);
    return spool.take();
  };
  // The first run uses the locale the process started with, as the baseline.
  const std::string inC = write();
  zvtest::CommaLocale comma;
  // Hosts with no comma-decimal locale skip the test rather than fail it.
  if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  const std::string inGerman = write();
  // The locale is restored before the comparisons, so later tests run under the original locale
  // even if these fail.
  comma.restore();
  EXPECT_EQ(inGerman, inC);
  // The reals in the writers' output must use dots: six decimals for the width and the line type,
  // one for the arc angle.
  EXPECT_NE(inC.find("PW0.350000LT2,3.175000,1PDAA1,2,45.5"), std::string::npos);
}

}  // namespace
}  // namespace writers_test
