// The drawing's job lines against capabilities filled from property files by
// the host's capabilities loader: names the capabilities lack, keys no
// custom capability declares, values of the wrong kind; and the samples
// against the sample printer's property file.
#include <gtest/gtest.h>
#include <pm.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "drawing.h"
#include "zvwin/control.h"

namespace {

using zvhost::CheckedSetting;
using zvhost::Drawing;
using zvhost::DrawingError;
using zvhost::JobChoice;

// Builds an empty capabilities object and gives it a media, a resolution/colour/memory, a custom
// and a port sub-object from the factory before loading, so the loader has somewhere to put each
// section of the property file. The path is converted from UTF-8 to the wide form the loader
// takes. A failed load only marks the test as failed through EXPECT_TRUE, and the partly filled
// capabilities are still returned.
HT_Smart_Pointer<HT_Plotter_Capabilities> loadCaps(const std::string& drc) {
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps(cf.HD_Create_Plotter_Capabilities(u"", u"", u""));
  caps->set_media_capabilities(cf.HD_Create_Media_Capabilities());
  caps->set_res_color_mem_capabilities(cf.HD_Create_ResColorMem_Capabilities());
  caps->set_custom_capabilities(cf.HD_Create_Custom_Capabilities());
  caps->set_io_capabilities(cf.HD_Create_Plotter_IO_Capabilities());
  // The loader is given an empty error-handler pointer; the load result alone reports success.
  PM_DRC_Caps_Loader loader{HT_Smart_Pointer<HT_Error_Handler>()};
  EXPECT_TRUE(loader.load_capabilities(zvwin::FromUtf8(drc).c_str(), caps.get()));
  return caps;
}

// A small printer: one media size and source, one port, one entry, a custom
// item of each kind.
HT_Smart_Pointer<HT_Plotter_Capabilities> smallCaps() {
  // The process id in the name keeps test processes that run at the same time from writing the
  // same temporary file.
  const std::string path =
      ::testing::TempDir() + "zvhost_check_" + std::to_string(getpid()) + ".DRC";
  // Each begin_node needs a matching end_node to close it, and save reports whether the file was
  // written. The A4 printable area, x 5..205 and y 6..290, is what the choice test reads back as
  // printable[2] = 6 and printable[3] = 290. The three custom items give checkSetting one key of
  // each kind: ClipID long, Flag boolean, Gamma real.
  EXPECT_TRUE(PM_Drc_Writer()
                  .begin_node("Capabilities")
                  .begin_node("Media")
                  .begin_node("A4")
                  .text_property("name", u"ISO_A4")
                  .real_property("width", 210)
                  .real_property("height", 297)
                  .real_property("x_from", 5)
                  .real_property("x_to", 205)
                  .real_property("y_from", 6)
                  .real_property("y_to", 290)
                  .end_node()
                  .end_node()
                  .begin_node("Sources")
                  .begin_node("P0")
                  .text_property("name", u"P0")
                  .text_property("second_name", u"Roll")
                  .end_node()
                  .end_node()
                  .begin_node("Ports")
                  .begin_node("USB")
                  .text_property("name", u"USB port")
                  .end_node()
                  .end_node()
                  .begin_node("ResColorMem")
                  .begin_node("C600")
                  .text_property("name", u"600 x 600 dpi, colour")
                  .int_property("kind", 1)
                  .real_property("x_res", 600)
                  .real_property("y_res", 600)
                  .end_node()
                  .end_node()
                  .begin_node("Custom")
                  .int_property("ClipID", 0)
                  .bool_property("Flag", false)
                  .real_property("Gamma", 1.0)
                  .end_node()
                  .end_node()
                  .save(path));
  // The file is removed as soon as it is loaded, and the capabilities are used afterwards, so
  // everything the tests need is read during the load.
  auto caps = loadCaps(path);
  std::remove(path.c_str());
  return caps;
}

// A refusal case names only key, value and message; kind and expected keep their defaults and are
// compared only when the message is empty.
struct SettingCase {
  const char* key;
  const char* value;
  const char* message;  // empty: accepted
  HT_Custom_Kind kind = HT_Custom_Kind::Long;
  // A double holds every kind's value, so one comparison covers all three: a long as is, a boolean
  // as 0 or 1, a real as is.
  double expected = 0;  // the long, the boolean (0/1) or the double
};

TEST(DrawingChecks, SettingsTakeTheKindTheirCapabilityDeclares) {
  const auto caps = smallCaps();
  using K = HT_Custom_Kind;
  // Integers may be hexadecimal (0x100 reads as 256). The 32-bit lower bound is accepted and one
  // past the upper bound is refused. A boolean takes only the words true and false, so "1" is
  // refused. Keys are case-sensitive, so "clipid" matches no capability.
  const SettingCase cases[] = {
      {"ClipID", "256", "", K::Long, 256},
      {"ClipID", "0x100", "", K::Long, 256},
      {"ClipID", "-2147483648", "", K::Long, -2147483648.0},
      {"ClipID", "2147483648", "ClipID takes a 32-bit integer; 2147483648 is out of range"},
      {"ClipID", "true", "ClipID takes an integer, not \"true\""},
      {"ClipID", "1.5", "ClipID takes an integer, not \"1.5\""},
      {"Flag", "true", "", K::Boolean, 1},
      {"Flag", "false", "", K::Boolean, 0},
      {"Flag", "1", "Flag takes true or false, not \"1\""},
      {"Gamma", "2.25", "", K::Double, 2.25},
      {"Gamma", "-1", "", K::Double, -1},
      {"Gamma", "x", "Gamma takes a number, not \"x\""},
      {"Nope", "1", "no custom capability declares the key \"Nope\""},
      {"clipid", "1", "no custom capability declares the key \"clipid\""},
  };
  for (const SettingCase& c : cases) {
    CheckedSetting out;
    // checkSetting returns the refusal text, or an empty string when it accepts the setting and
    // fills out.
    EXPECT_EQ(zvhost::checkSetting(*caps, c.key, c.value, out), c.message) << c.key << c.value;
    // A non-empty message means the setting was refused, so out is not checked.
    if (*c.message) continue;
    EXPECT_EQ(out.key, zvwin::FromUtf8(c.key));
    EXPECT_EQ(out.kind, c.kind) << c.key << c.value;
    // Folds the value of the expected kind into a double. For example, Flag "true" gives
    // bool_value true, which becomes 1.0 and is compared with expected 1.
    const double got = c.kind == K::Long      ? static_cast<double>(out.long_value)
                       : c.kind == K::Boolean ? (out.bool_value ? 1.0 : 0.0)
                                              : out.double_value;
    EXPECT_EQ(got, c.expected) << c.key << c.value;
  }
}

// Reads the text with "." as the drawing's folder, then checks it against caps. A read failure
// comes back as "read: " and the bare message. A check failure is formatted with the name "t.zvd"
// and its line number. An empty result means both steps passed and out holds the choice.
std::string check(const std::string& text, const HT_Plotter_Capabilities& caps, JobChoice& out) {
  Drawing d;
  DrawingError error;
  if (!zvhost::readDrawingText(text, ".", d, error)) return "read: " + error.what;
  if (!zvhost::checkDrawing(d, caps, out, error)) return zvhost::formatDrawingError("t.zvd", error);
  return "";
}

TEST(DrawingChecks, JobLinesNameWhatTheCapabilitiesLack) {
  const auto caps = smallCaps();
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"ZVDRAW 1\n", ""},
      {"ZVDRAW 1\nmedia ISO_A4\nresolution \"600 x 600 dpi, colour\"\nset Flag true\n", ""},
      {"ZVDRAW 1\n\nmedia ISO_A3\n", "t.zvd:3: the capabilities have no media size \"ISO_A3\""},
      {"ZVDRAW 1\nmedia iso_a4\n", "t.zvd:2: the capabilities have no media size \"iso_a4\""},
      {"ZVDRAW 1\nresolution \"600 dpi\"\n",
       "t.zvd:2: the capabilities have no resolution/colour/memory entry \"600 dpi\""},
      {"ZVDRAW 1\nset ClipID 1\nset Gamma x\nset Nope 1\n",
       "t.zvd:3: Gamma takes a number, not \"x\""},
      {"ZVDRAW 1\nmedia ISO_A4 source P0\nport \"USB port\" kind 4\n", ""},
      {"ZVDRAW 1\nmedia ISO_A4 source P7\n", "t.zvd:2: the capabilities have no media source \"P7\""},
      {"ZVDRAW 1\nport LPT1\n", "t.zvd:2: the capabilities have no port \"LPT1\""},
  };
  for (const Case& c : cases) {
    // A fresh choice for each case, so nothing chosen by an earlier case carries over.
    JobChoice out;
    EXPECT_EQ(check(c.text, *caps, out), c.message) << c.text;
  }
}

TEST(DrawingChecks, TheChoiceHoldsTheCapabilityEntriesAndSettingsInOrder) {
  const auto caps = smallCaps();
  JobChoice out;
  // ClipID is set twice, around the media line. Both settings are kept, in file order, rather than
  // the second replacing the first.
  ASSERT_EQ(check("ZVDRAW 1\nset ClipID 7\nmedia ISO_A4\nset ClipID 8\n", *caps, out), "");
  ASSERT_TRUE(out.media);
  EXPECT_EQ(out.media->name.str(), u"ISO_A4");
  // Indices 2 and 3 are the y_from and y_to that smallCaps wrote (6 and 290).
  EXPECT_FLOAT_EQ(out.media->printable[2], 6);
  EXPECT_FLOAT_EQ(out.media->printable[3], 290);
  // No resolution line leaves the resolution entry unset rather than picking one.
  EXPECT_FALSE(out.resolution);
  ASSERT_EQ(out.settings.size(), 2u);
  EXPECT_EQ(out.settings[0].long_value, 7);
  EXPECT_EQ(out.settings[1].long_value, 8);
}

TEST(DrawingChecks, TheSamplesFitTheSamplePrinter) {
  // The sample printer's own property file, loaded once for both samples.
  const auto caps = loadCaps(ZV_SAMPLE_DRC);
  struct Sample {
    const char* file;
    const char16_t* media;
    float printable_x_to;
    const char16_t* resolution;
    int kind;
  };
  const Sample samples[] = {
      {"sample-a4.zvd", u"ISO_A4", 205, u"600 x 600 dpi, colour", 1},
      {"sample-a0-mono.zvd", u"ISO_A0", 836, u"300 x 300 dpi, monochrome", 3},
  };
  for (const Sample& s : samples) {
    Drawing d;
    DrawingError error;
    const std::string path = std::string(ZV_ZVHOST_SAMPLES) + "/" + s.file;
    ASSERT_TRUE(zvhost::readDrawing(path, d, error)) << zvhost::formatDrawingError(path, error);
    JobChoice out;
    ASSERT_TRUE(zvhost::checkDrawing(d, *caps, out, error))
        << zvhost::formatDrawingError(path, error);
    // The samples hold only job lines, so they produce no drawing items.
    EXPECT_TRUE(d.items.empty()) << s.file;
    EXPECT_EQ(out.media->name.str(), s.media);
    // Index 1 of the printable area is x_to, the same place 205 comes from in smallCaps' A4.
    EXPECT_FLOAT_EQ(out.media->printable[1], s.printable_x_to);
    EXPECT_EQ(out.resolution->name.str(), s.resolution);
    EXPECT_EQ(out.resolution->kind, s.kind);
    ASSERT_FALSE(out.settings.empty());
    EXPECT_EQ(out.settings[0].key, u"ClipID");
    EXPECT_EQ(out.settings[0].long_value, 0x100);  // plain paper
  }
}

// What the host's plot dialog makes of a drawing on the sample printer:
// the capabilities' first of what the drawing leaves open, the drawing's
// choices, then its settings and the command line's in that order.
TEST(DrawingChecks, ThePlotSetUpConfiguresWhatTheDrawingChose) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> command;
    const char16_t* media;
    float printable[4];
    const char16_t* source;
    bool feeds_across;
    int option;
    const char16_t* entry;
    const char16_t* port;
    int port_kind;
    long clip_id;
    long print_method;
  };
  // The first case names nothing, so every expected value is what the sample printer offers first.
  // In the third case, ClipID 7 and then 8 from the drawing are overridden by the command line's
  // 9, because command settings are applied last. ClipPrintMethod keeps 2 in the third case, since
  // nothing there sets it.
  const Case cases[] = {
      {"ZVDRAW 1\n", {}, u"ISO_A0", {5, 836, 5, 1184}, u"P0", true, 1,
       u"600 x 600 dpi, colour", u"Network port", 0, 0, 2},
      {"ZVDRAW 1\nmedia ISO_A4 source P2\nresolution \"300 x 300 dpi, monochrome\"\n"
       "port \"USB port\" kind 4\nset ClipID 0x100\nset ClipPrintMethod 1\n",
       {}, u"ISO_A4", {5, 205, 5, 292}, u"P2", false, 0, u"300 x 300 dpi, monochrome",
       u"USB port", 4, 0x100, 1},
      {"ZVDRAW 1\nmedia ISO_A1 source P1 settings false 0\nset ClipID 7\nset ClipID 8\n",
       {{"ClipID", "9"}}, u"ISO_A1", {5, 589, 5, 836}, u"P1", false, 0,
       u"600 x 600 dpi, colour", u"Network port", 0, 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The capabilities are reloaded for each case, so each case's plot definition is built on a
    // capabilities object of its own.
    const auto caps = loadCaps(ZV_SAMPLE_DRC);
    Drawing d;
    DrawingError error;
    ASSERT_TRUE(zvhost::readDrawingText(c.text, ".", d, error)) << error.what;
    JobChoice choice;
    ASSERT_TRUE(zvhost::checkDrawing(d, *caps, choice, error)) << error.what;
    // Command-line settings go through the same checkSetting as the drawing's set lines and must
    // be accepted before use.
    std::vector<CheckedSetting> command;
    for (const auto& [key, value] : c.command) {
      CheckedSetting checked;
      ASSERT_EQ(zvhost::checkSetting(*caps, key, value, checked), "");
      command.push_back(checked);
    }
    HT_Std_Plotter_Class_Factory cf;
    // The definition gets the loaded capabilities and a fresh, empty configuration. SetUpPlot
    // fills that configuration and, on failure, writes the reason into problem.
    HT_Std_Plotter_Definition def{HT_Smart_Pointer<HT_Error_Handler>()};
    def.set_plotter_capabilities(caps.get());
    def.set_plotter_configuration(cf.HD_Create_Plotter_Configuration(u"", u"", u""));
    std::string problem;
    ASSERT_TRUE(htplot::SetUpPlot(def, zvhost::plotSetupOf(d, choice, command), &problem))
        << problem;

    const HT_Plotter_Configuration& config = *def.get_plotter_configuration();
    const HT_Media_Configuration* media = config.get_media_configuration();
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->size_name().str(), c.media);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(media->printable_area()[i], c.printable[i]) << i;
    EXPECT_EQ(media->source_name().str(), c.source);
    EXPECT_EQ(media->source_settings().feeds_across, c.feeds_across);
    EXPECT_EQ(media->source_settings().option, c.option);
    ASSERT_NE(config.get_res_color_mem_configuration(), nullptr);
    EXPECT_EQ(config.get_res_color_mem_configuration()->get_name().str(), c.entry);
    ASSERT_NE(config.get_io_configuration(), nullptr);
    EXPECT_EQ(config.get_io_configuration()->port_name().str(), c.port);
    EXPECT_EQ(config.get_io_configuration()->kind(), c.port_kind);
    // One item per declared custom capability, the settings applied on top.
    const HT_Custom_Configurations* custom = config.get_custom_configuration();
    ASSERT_NE(custom, nullptr);
    // The configuration holds exactly as many custom items as the capabilities declare, including
    // ones no setting touched.
    EXPECT_EQ(custom->get_item_list().count(),
              caps->get_custom_capabilities()->get_item_list().count());
    // Returns -999 when the key has no item or its data is not long data, so a missing or
    // wrong-kind item fails the comparison instead of being dereferenced.
    const auto longItem = [&](const char16_t* key) {
      const HT_Custom_Config_Item* item = custom->get_item_list().find(key);
      const auto* data =
          item ? dynamic_cast<const HT_Std_Long_Custom_Data*>(item->get_data()) : nullptr;
      return data ? data->get_value() : -999;
    };
    EXPECT_EQ(longItem(u"ClipID"), c.clip_id);
    EXPECT_EQ(longItem(u"ClipPrintMethod"), c.print_method);
  }
}

}  // namespace
