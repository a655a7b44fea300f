// The host's plot set-up: a configuration filled from the capabilities of
// its definition, then overridden by key; and what a device meets of it: the
// document information at the picture's start, the port's definition.
#include <gtest/gtest.h>

#include <string>

#include "htctl.h"
#include "htplot.h"
#include "plotcfg.h"

namespace {

// A standard definition whose capabilities list two media, two entries, two
// ports and three declared custom items, with an empty configuration.
class PlotSetupTest : public ::testing::Test {
 protected:
  // The fixture builds a definition with two media, two resolution entries, two ports and three
  // declared custom items, plus an empty configuration for SetUpPlot to fill.
  void SetUp() override {
    htctl::ResetForTests();
    HT_Std_Plotter_Class_Factory cf;
    def.reset(new HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
    HT_Smart_Pointer<HT_Plotter_Capabilities> caps(cf.HD_Create_Plotter_Capabilities(u"", u"", u""));
    caps->set_media_capabilities(cf.HD_Create_Media_Capabilities());
    // The media fields are name, width, height and a printable area of four values.
    caps->get_media_capabilities()->add_media({u"ISO_A4", 210, 297, {5, 205, 5, 292}});
    caps->get_media_capabilities()->add_media({u"ISO_A3", 297, 420, {4, 293, 6, 414}});
    caps->set_res_color_mem_capabilities(cf.HD_Create_ResColorMem_Capabilities());
    caps->get_res_color_mem_capabilities()->add_entry({u"Color600", 1, 256, 600, 600});
    caps->get_res_color_mem_capabilities()->add_entry({u"Mono300", 3, 0, 300, 300});
    caps->set_io_capabilities(cf.HD_Create_Plotter_IO_Capabilities());
    caps->get_io_capabilities()->add_port(u"Network port");
    caps->get_io_capabilities()->add_port(u"USB port");
    caps->set_custom_capabilities(cf.HD_Create_Custom_Capabilities());
    // The definition must keep its own reference, because caps goes out of scope when SetUp
    // returns and the tests still read these capabilities.
    def->set_plotter_capabilities(caps.get());
    // Declare reaches the custom capabilities through def, so it must run after they are set.
    Declare(u"Emulation", new HT_Std_Long_Custom_Data(1));
    Declare(u"ClipID", new HT_Std_Long_Custom_Data(12));
    Declare(u"Gamma_Correction", new HT_Std_Double_Custom_Data(1.8));
    def->set_plotter_configuration(cf.HD_Create_Plotter_Configuration(u"", u"", u""));
  }
  void TearDown() override { htctl::ResetForTests(); }

  // The value goes into a smart pointer first, so it is released if the item cannot take it. An
  // ASSERT here returns only from this helper.
  void Declare(const char16_t* name, HT_Custom_Data* value) {
    HT_Smart_Pointer<HT_Custom_Data> data(value);
    HT_Smart_Pointer<HT_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
    item->set_name(HT_String(name));
    ASSERT_TRUE(item->set_data(data.get()));
    def->get_plotter_capabilities()->get_custom_capabilities()->get_item_list().append(item.get());
  }
  HT_Plotter_Configuration& config() { return *def->get_plotter_configuration(); }
  // This answers null when the configuration has no custom part or no item of that name.
  const HT_Custom_Data* item(const char16_t* name) {
    const HT_Custom_Configurations* custom = config().get_custom_configuration();
    const HT_Custom_Config_Item* i = custom ? custom->get_item_list().find(name) : nullptr;
    return i ? i->get_data() : nullptr;
  }
  long longItem(const char16_t* name) {
    const auto* d = dynamic_cast<const HT_Std_Long_Custom_Data*>(item(name));
    // -999 marks an item that is missing or not a long.
    return d ? d->get_value() : -999;
  }

  HT_Smart_Pointer<HT_Plotter_Definition> def;
};

TEST_F(PlotSetupTest, TheFirstOfEachPartByDefault) {
  std::string error;
  // With an empty setup, SetUpPlot picks the first media, entry and port, and copies every
  // declared item.
  ASSERT_TRUE(htplot::SetUpPlot(*def, {}, &error)) << error;
  const HT_Media_Configuration* media = config().get_media_configuration();
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->size_name().str(), u"ISO_A4");
  const float* a = media->printable_area();
  // The printable area is copied from the chosen media.
  EXPECT_EQ((std::vector<float>{a[0], a[1], a[2], a[3]}), (std::vector<float>{5, 205, 5, 292}));
  const HT_ResColorMem_Configuration* rcm = config().get_res_color_mem_configuration();
  ASSERT_NE(rcm, nullptr);
  EXPECT_EQ(rcm->get_name().str(), u"Color600");
  EXPECT_EQ(rcm->get_entry().color_mode, 1);
  EXPECT_EQ(rcm->get_entry().output_kind, 4);
  EXPECT_EQ(rcm->get_entry().x_res, 600.0f);
  EXPECT_EQ(rcm->get_value(2), 50);
  ASSERT_NE(config().get_io_configuration(), nullptr);
  EXPECT_EQ(config().get_io_configuration()->port_name().str(), u"Network port");
  EXPECT_EQ(longItem(u"Emulation"), 1);
  EXPECT_EQ(longItem(u"ClipID"), 12);
  const auto* gamma = dynamic_cast<const HT_Std_Double_Custom_Data*>(item(u"Gamma_Correction"));
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->get_value(), 1.8);
}

TEST_F(PlotSetupTest, NamedChoicesAndOverrides) {
  htplot::PlotSetup setup;
  setup.media = u"ISO_A3";
  setup.resolution = u"Mono300";
  setup.port = u"USB port";
  setup.port_kind = 6;
  // values[0] reaches the configuration as get_value(0).
  setup.values[0] = 7;
  // The type of each override value chooses its custom data: long, boolean or double.
  setup.overrides = {{u"ClipID", 40L}, {u"DryScan", 3L}, {u"Merge_Control", true},
                     {u"Gamma_Correction", 2.2}};
  std::string error;
  ASSERT_TRUE(htplot::SetUpPlot(*def, setup, &error)) << error;
  EXPECT_EQ(config().get_media_configuration()->size_name().str(), u"ISO_A3");
  EXPECT_EQ(config().get_media_configuration()->printable_area()[3], 414.0f);
  const HT_ResColorMem_Configuration* rcm = config().get_res_color_mem_configuration();
  EXPECT_EQ(rcm->get_entry().color_mode, 3);
  EXPECT_EQ(rcm->get_entry().output_kind, 0);
  EXPECT_EQ(rcm->get_entry().y_res, 300.0f);
  EXPECT_EQ(rcm->get_value(0), 7);
  EXPECT_EQ(config().get_io_configuration()->port_name().str(), u"USB port");
  EXPECT_EQ(config().get_io_configuration()->kind(), 6);
  EXPECT_EQ(longItem(u"ClipID"), 40);  // the override replaces the declared value
  EXPECT_EQ(longItem(u"DryScan"), 3);  // added, although nothing declares it
  const auto* merge = dynamic_cast<const HT_Std_Boolean_Custom_Data*>(item(u"Merge_Control"));
  ASSERT_NE(merge, nullptr);
  EXPECT_TRUE(merge->get_value());
  EXPECT_EQ(dynamic_cast<const HT_Std_Double_Custom_Data*>(item(u"Gamma_Correction"))->get_value(),
            2.2);
  // Five items: the three declared ones plus DryScan and Merge_Control. The ClipID and
  // Gamma_Correction overrides replace declared items rather than adding new ones.
  EXPECT_EQ(config().get_custom_configuration()->get_item_list().count(), 5);
  // A Merge_Control override does not set merge_control; only setup.merge does, as the next test
  // shows.
  EXPECT_FALSE(rcm->merge_control());
  EXPECT_EQ(config().get_phys_pen_configuration(), nullptr);  // no pens listed
}

TEST_F(PlotSetupTest, TheMergeAnswerAndThePenList) {
  htplot::PlotSetup setup;
  setup.merge = true;
  // Each pen gives a name, a colour and a width.
  setup.pens = {{u"1", HT_RGB32{0, 0, 0, 255}, 3}, {u"12", HT_RGB32{1, 2, 3, 255}, 5}};
  // Index 1 chooses the second pen, named "12".
  setup.current_pen = 1;
  std::string error;
  ASSERT_TRUE(htplot::SetUpPlot(*def, setup, &error)) << error;
  EXPECT_TRUE(config().get_res_color_mem_configuration()->merge_control());
  const HT_Pen_Configuration* pens = config().get_phys_pen_configuration();
  ASSERT_NE(pens, nullptr);
  std::vector<std::u16string> names;
  // The pen list ends at the first entry whose has_data is false.
  for (const HT_Physical_Pen* p = pens->pen_list(); p->has_data; ++p) names.push_back(p->name.str());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"1", u"12"}));
  ASSERT_NE(pens->current_pen(), nullptr);
  EXPECT_EQ(pens->current_pen()->name.str(), u"12");
  // A copy of the part keeps both; an index past the pens chooses none.
  HT_Smart_Pointer<HT_Pen_Configuration> copy(pens->clone());
  // Index 2 is past the two pens, so no pen is current.
  copy->set_current_pen(2);
  EXPECT_EQ(copy->current_pen(), nullptr);
  EXPECT_EQ(copy->pen_list()[1].width, 5);
}

TEST_F(PlotSetupTest, WithoutDeclaredItemsOnlyTheOverridesAreThere) {
  htplot::PlotSetup setup;
  // With declared_custom false, none of the declared items are copied.
  setup.declared_custom = false;
  setup.overrides = {{u"ClipID", 3L}};
  // The error string is optional.
  ASSERT_TRUE(htplot::SetUpPlot(*def, setup));
  EXPECT_EQ(config().get_custom_configuration()->get_item_list().count(), 1);
  EXPECT_EQ(longItem(u"ClipID"), 3);
  EXPECT_EQ(item(u"Emulation"), nullptr);
}

TEST_F(PlotSetupTest, ANameTheCapabilitiesDoNotListFails) {
  struct Case {
    const char* what;
    htplot::PlotSetup setup;
    const char* error;
  };
  htplot::PlotSetup media, resolution, port;
  media.media = u"ISO_A9";
  resolution.resolution = u"Color1200";
  port.port = u"LPT1";
  // Each name the capabilities do not list makes SetUpPlot fail with its own message.
  const Case cases[] = {{"media", media, "no media \"ISO_A9\""},
                        {"resolution", resolution, "no resolution entry \"Color1200\""},
                        {"port", port, "no port \"LPT1\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(htplot::SetUpPlot(*def, c.setup, &error));
    EXPECT_EQ(error, c.error);
  }
  // A definition with neither capabilities nor a configuration fails.
  HT_Std_Plotter_Definition bare{HT_Smart_Pointer<HT_Error_Handler>()};
  std::string error;
  EXPECT_FALSE(htplot::SetUpPlot(bare, {}, &error));
  EXPECT_EQ(error, "the definition has no capabilities or configuration");
}

TEST_F(PlotSetupTest, TheMediaSourceWithItsSecondNameAndSettings) {
  HT_Media_Capabilities* media = def->get_plotter_capabilities()->get_media_capabilities();
  // A source gives a name, a second name and settings of feeds_across and an option.
  media->add_source({u"P0", u"Roll_Standard1", {true, 1}});
  media->add_source({u"P2", u"Sheet", {false, 0}});
  // By default the first source, P0, is chosen.
  ASSERT_TRUE(htplot::SetUpPlot(*def, {}));
  const HT_Media_Configuration* part = config().get_media_configuration();
  EXPECT_EQ(part->source_name().str(), u"P0");
  EXPECT_EQ(part->second_name().str(), u"Roll_Standard1");
  EXPECT_TRUE(part->source_settings().feeds_across);
  htplot::PlotSetup setup;
  setup.source = u"P2";
  // The later call updates the same media part in place, so part reads the new choice.
  ASSERT_TRUE(htplot::SetUpPlot(*def, setup));
  EXPECT_EQ(part->source_name().str(), u"P2");
  EXPECT_EQ(part->second_name().str(), u"Sheet");
  EXPECT_FALSE(part->source_settings().feeds_across);
  EXPECT_EQ(part->source_settings().option, 0);
  // Settings the user changed stand in for the source's own.
  setup.source_settings = HT_Media_Source_Settings{true, 5};
  ASSERT_TRUE(htplot::SetUpPlot(*def, setup));
  EXPECT_EQ(part->second_name().str(), u"Sheet");
  EXPECT_TRUE(part->source_settings().feeds_across);
  EXPECT_EQ(part->source_settings().option, 5);
  // A source the capabilities do not list fails, even with settings given.
  setup.source = u"P9";
  std::string error;
  EXPECT_FALSE(htplot::SetUpPlot(*def, setup, &error));
  EXPECT_EQ(error, "no media source \"P9\"");
}

TEST_F(PlotSetupTest, NoMemoryIsReportedAndLeaksNothing) {
  // A configuration without parts: the set-up must make them.
  def->set_plotter_configuration(new HT_Std_Plotter_Configuration);
  // The baseline is taken after the new configuration exists, so only the set-up's own allocations
  // are measured.
  const long before = htctl::LiveBlocks();
  htctl::FailAllAllocations(true);
  std::string error;
  EXPECT_FALSE(htplot::SetUpPlot(*def, {}, &error));
  htctl::FailAllAllocations(false);
  // When every allocation fails, SetUpPlot reports this message and leaves no block behind.
  EXPECT_EQ(error, "no memory for the configuration");
  EXPECT_EQ(htctl::LiveBlocks(), before);
}

}  // namespace

namespace {

// The host's picture start hands the document information to the device.
class RecordingDevice : public HT_Plotter_Device_Data {
 public:
  // Returning 7 lets the test see that begin_picture_all passes this result back.
  int begin_picture(const HT_Document_Info& info) override {
    document = info.document_name.str();
    return 7;
  }
  std::u16string document;
};

TEST(PlotDevice, BeginPictureAllPassesTheDocumentInformation) {
  RecordingDevice device;
  HT_Document_Info info;
  info.document_name.copy(u"site plan");
  // begin_picture_all hands info to begin_picture and answers its result.
  EXPECT_EQ(device.begin_picture_all(info), 7);
  EXPECT_EQ(device.document, u"site plan");
}

TEST(PlotDevice, ThePortKeepsItsDefinitionAlive) {
  htctl::ResetForTests();
  const long before = htctl::LiveObjects();
  {
    HT_Smart_Pointer<HT_Plotter_IO> port(new HT_Plotter_IO);
    HT_Plotter_Definition* def = new HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>());
    // new leaves the count at 0, reference makes it 1, and set_definition makes it 2.
    SPMP()->reference(def);
    port->set_definition(def);
    EXPECT_EQ(def->ref_count(), 2);
    // The port's reference keeps the definition alive after the device releases its own.
    SPMP()->release(def);  // the device lets go first
    ASSERT_EQ(port->definition(), def);
    EXPECT_EQ(port->definition()->get_plotter_capabilities(), nullptr);
    // Clearing the port drops the last reference. The live count back at its baseline shows the
    // definition was deleted.
    port->set_definition(nullptr);
    EXPECT_EQ(port->definition(), nullptr);
  }
  EXPECT_EQ(htctl::LiveObjects(), before);
}

}  // namespace
