// A new device, its plotter definition, cancel and abort.
#include <filesystem>

#include "device_fixture.h"

namespace {

using devtest::DeviceTest;

// A fresh device must hold the host's defaults and no definition. Leaving the scope must bring the
// live-object count back to where it was.
TEST_F(DeviceTest, ANewDeviceIsConfiguredForTheHost) {
  const long before = htctl::LiveObjects();
  {
    HT_Smart_Pointer<HPGL2_Driver> d(static_cast<HPGL2_Driver*>(HD_Create_Plotter_Device()));
    ASSERT_TRUE(d);
    // Both resolutions default to 1016.
    EXPECT_EQ(d->m_x_res, 1016);
    EXPECT_EQ(d->m_y_res, 1016);
    EXPECT_EQ(d->plotter_definition(), nullptr);
    EXPECT_EQ(d->m_emulation, 1);
    EXPECT_EQ(d->m_output_suppressed, 0);
    // Pen -1 is expected before any pen has been chosen.
    EXPECT_EQ(d->m_cmd_state.pen, -1);
    EXPECT_EQ(d->m_cmd_state.line_color, 0);
    // The third value starts at 50, the same value a pen device gets after set_plotter_definition.
    EXPECT_EQ(d->m_rcm_values[2], 50);

    // Both options in both tables; the first table's are the handles.
    for (HT_Option_Table* table : {&d->first_option_table(), &d->second_option_table()}) {
      EXPECT_EQ(table->count(), 2);
      EXPECT_NE(table->find(u"DrawRectIfNoRasterSupport"), nullptr);
      EXPECT_NE(table->find(u"FreezeAnchor"), nullptr);
    }
    // The option handles must point into the first table and not into the second.
    EXPECT_EQ(d->m_draw_rect_option, d->first_option_table().find(u"DrawRectIfNoRasterSupport"));
    EXPECT_EQ(d->m_freeze_anchor_option, d->first_option_table().find(u"FreezeAnchor"));
    EXPECT_EQ(d->m_draw_rect_option->value()[0], 0);
    EXPECT_EQ(d->m_draw_rect_option->scope(), 0);

    // The nine actions, and nothing else enabled.
    const std::pair<int, HT_Action_Function> installed[] = {
        {HT_ACTION_NONE, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_None)},
        {HT_ACTION_DCI_POLYLINE, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_DCI_Polyline)},
        {HT_ACTION_DCI_POLYGON, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_DCI_Polygon)},
        {HT_ACTION_DC_POLYGON, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_DC_Polygon)},
        {HT_ACTION_DCI_POLYTRIANGLE, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_DCI_Polytriangle)},
        {HT_ACTION_DCI_DOT, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_Dot)},
        {HT_ACTION_DCI_ELLIPTICAL_ARC, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_DCI_Elliptical_Arc)},
        {HT_ACTION_DC_IMAGE, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_DC_Image)},
        {HT_ACTION_DCI_IMAGE, reinterpret_cast<HT_Action_Function>(&HPGL2_Draw_DCI_Image)},
    };
    int enabled = 0;
    // The enabled flags are summed over every action slot, so 9 means no slot outside the list
    // below is enabled.
    for (int n = 0; n < HT_Renderer_Data::kActionCount; ++n) enabled += d->action(n)->enabled;
    EXPECT_EQ(enabled, 9);
    for (const auto& [number, function] : installed) {
      SCOPED_TRACE(number);
      const HT_Action_Entry* e = d->action(number);
      EXPECT_EQ(e->device, d.get());
      EXPECT_EQ(e->action, function);
      EXPECT_EQ(e->data, nullptr);
      EXPECT_TRUE(e->enabled);
    }

    const HT_Renderer_Options& o = d->renderer_options_const();
    EXPECT_EQ(&o, &d->renderer_options());
    EXPECT_EQ(o.buffer_depth(), 8);
    EXPECT_EQ(o.pixel_aspect(), 1.0f);
    EXPECT_EQ(o.window_origin().x, 0);
    EXPECT_EQ(o.window_size().x, 32767);
    EXPECT_EQ(o.window_size().y, 32767);
    EXPECT_EQ(d->host_query(0), nullptr);
    EXPECT_NE(d->option_table(), nullptr);
    // Banding is off. next_band returns false and leaves the rectangle as it was, so x_to is still
    // 2.
    EXPECT_FALSE(d->uses_banding());
    EXPECT_EQ(d->start_banding(0, 0, nullptr), 0);
    HT_Band_Rect next{1, 2, 3, 4};
    EXPECT_FALSE(d->next_band(nullptr, &next, nullptr));
    EXPECT_EQ(next.x_to, 2);
  }
  // Destroyed without a definition or a handler.
  EXPECT_EQ(htctl::LiveObjects(), before);
}

// set_error_handler builds a new port each time. Once the device has let go of the old one, only
// the test's hold remains, so its count is 1.
TEST_F(DeviceTest, TheErrorHandlerGivesTheDeviceItsPort) {
  HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
  ASSERT_TRUE(d->plotter_io());
  EXPECT_EQ(d->error_handler(), eh.get());
  HT_Plotter_IO* first = d->plotter_io();
  HT_Smart_Pointer<HT_Plotter_IO> held(first);
  d->set_error_handler(eh);
  EXPECT_NE(d->plotter_io(), first);  // a new port replaces the old one
  EXPECT_EQ(held->ref_count(), 1);
}

struct DefinitionCase {
  const char* name;
  int pens;
  int port_kind;
  const char16_t* rcm_name;
  std::uint8_t raster, pe7, virtual_pens;
  int rcm[3];
};

// A pen count of 0 makes a raster device, and the three values then come from the plot set-up (11,
// 12, 33). Pen devices get 0, 0, 50. pe7 follows port kinds 4 and 6. Virtual pens need a name
// beginning with "255_Virtual_Pens": a longer name counts, and one character short does not.
TEST_F(DeviceTest, SetPlotterDefinitionTable) {
  const DefinitionCase cases[] = {
      {"raster, network", 0, 3, u"Color600", 1, 0, 0, {11, 12, 33}},
      {"raster, kind 4", 0, 4, u"Color600", 1, 1, 0, {11, 12, 33}},
      {"raster, kind 5", 0, 5, u"Color600", 1, 0, 0, {11, 12, 33}},
      {"raster, kind 6", 0, 6, u"Color600", 1, 1, 0, {11, 12, 33}},
      {"one pen", 1, 4, u"Color600", 0, 1, 0, {0, 0, 50}},
      {"eight pens", 8, 3, u"Color600", 0, 0, 0, {0, 0, 50}},
      {"virtual pens", 0, 3, u"255_Virtual_Pens", 1, 0, 1, {11, 12, 33}},
      {"virtual pens, longer", 0, 3, u"255_Virtual_PensX", 1, 0, 1, {11, 12, 33}},
      {"one character short", 0, 3, u"255_Virtual_Pen", 1, 0, 0, {11, 12, 33}},
      {"empty name", 0, 3, u"", 1, 0, 0, {11, 12, 33}},
  };
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    htplot::PlotSetup setup;
    setup.port_kind = c.port_kind;
    // Distinct values show that the raster cases copy them from the set-up.
    setup.values[0] = 11, setup.values[1] = 12, setup.values[2] = 33;
    HT_Smart_Pointer<HT_Plotter_Definition> host =
        HostDefinition(setup, [&](HT_Plotter_Definition& def) {
          def.get_plotter_capabilities()->get_phys_pen_capabilities()->set_pen_count(c.pens);
          def.get_plotter_configuration()->get_res_color_mem_configuration()->set_name(
              HT_String(c.rcm_name));
        });
    HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
    // The driver returns 0 and keeps its own copy, not the host's object.
    EXPECT_EQ(d->set_plotter_definition(host.get()), 0);
    ASSERT_NE(d->plotter_definition(), nullptr);
    EXPECT_NE(d->plotter_definition(), host.get());
    EXPECT_EQ(d->m_raster_device, c.raster);
    EXPECT_EQ(d->m_pe7, c.pe7);
    EXPECT_EQ(d->m_virtual_pens, c.virtual_pens);
    EXPECT_EQ((std::vector<int>(d->m_rcm_values, d->m_rcm_values + 3)),
              (std::vector<int>(c.rcm, c.rcm + 3)));
    // The port works with the driver's own copy.
    EXPECT_EQ(d->plotter_io()->definition(), d->plotter_definition());
    EXPECT_NE(d->m_job.get(), nullptr);
  }
}

// Capabilities and configuration are copied, so later changes to the host do not reach the driver.
// The shoebox is shared.
TEST_F(DeviceTest, TheDriversCopiesDoNotFollowTheHostsObjects) {
  htplot::PlotSetup setup = devtest::A4Plot();
  setup.overrides = {{u"ClipID", 21L}};
  HT_Smart_Pointer<HT_Plotter_Definition> host = HostDefinition(setup);
  HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
  d->set_plotter_definition(host.get());
  HT_Plotter_Definition& own = *d->plotter_definition();
  EXPECT_NE(own.get_meta_capabilities(), host->get_meta_capabilities());
  EXPECT_NE(own.get_plotter_capabilities(), host->get_plotter_capabilities());
  EXPECT_NE(own.get_plotter_configuration(), host->get_plotter_configuration());
  // The shoebox, and with it the job, is the host's own.
  EXPECT_EQ(own.get_shoebox(), host->get_shoebox());
  EXPECT_EQ(d->m_job.get(), host->get_shoebox()->get_job_context()->get_job());

  static_cast<HT_Std_Long_Custom_Data*>(devtest::ConfigItem(*host, u"ClipID")->get_data())
      ->set_value(99);
  // The driver's copy keeps the A4 printable area (205 at index 1) even after the host's is
  // changed.
  host->get_plotter_configuration()->get_media_configuration()->set_printable_area(0, 1, 0, 1);
  host->get_meta_capabilities()->set_version_text(HT_String(u"changed"));
  EXPECT_EQ(static_cast<HT_Std_Long_Custom_Data*>(devtest::ConfigItem(own, u"ClipID")->get_data())
                ->get_value(),
            21);
  EXPECT_EQ(own.get_plotter_configuration()->get_media_configuration()->printable_area()[1],
            205.0f);
  EXPECT_NE(own.get_meta_capabilities()->version_text().str(), u"changed");
}

TEST_F(DeviceTest, AFailedRebuildLeavesNoDefinitionAndTheRestAsItWas) {
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor();
  HT_Plotter_IO* port = d->plotter_io();
  HT_Plotter_Definition* old = d->plotter_definition();
  ASSERT_NE(old, nullptr);
  const HT_Job* job = d->m_job.get();
  const int cmds = d->m_hpgl2_cmds;
  HT_Smart_Pointer<HT_Plotter_Definition> host = HostDefinition();

  // The plug-in's property file is gone: the definition's constructor throws.
  std::filesystem::remove(sandbox.drc());
  try {
    d->set_plotter_definition(host.get());
    ADD_FAILURE() << "no exception";
  } catch (const HT_Exception& e) {
    EXPECT_EQ(e.code(), 103);
    EXPECT_EQ(std::u16string(e.item()), u"DRC File");
  }
  // Only the definition is dropped. The port, the job and the command count stay as they were.
  EXPECT_EQ(d->plotter_definition(), nullptr);
  EXPECT_EQ(d->plotter_io(), port);
  EXPECT_EQ(d->m_job.get(), job);
  EXPECT_EQ(d->m_hpgl2_cmds, cmds);
  // The port still holds the definition it was handed, alive.
  ASSERT_EQ(port->definition(), old);
  EXPECT_NE(port->definition()->get_plotter_configuration(), nullptr);
  // A later rebuild works again and hands the new copy to the port.
  zvtest::SampleDrc().save(sandbox.drc().string());
  EXPECT_EQ(d->set_plotter_definition(host.get()), 0);
  EXPECT_NE(d->plotter_definition(), nullptr);
  EXPECT_EQ(port->definition(), d->plotter_definition());
}

TEST_F(DeviceTest, AMissingOrEmptyHostDefinitionChangesNothingOrReadsAsNoItems) {
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor();
  HT_Plotter_Definition* own = d->plotter_definition();
  // A null definition is ignored and the current copy is kept.
  EXPECT_EQ(d->set_plotter_definition(nullptr), 0);
  EXPECT_EQ(d->plotter_definition(), own);

  // A definition without capabilities, configuration or shoebox.
  HT_Smart_Pointer<HT_Plotter_Definition> bare(
      new HT_Std_Plotter_Definition(HT_Smart_Pointer<HT_Error_Handler>()));
  // A definition without parts is still accepted. Every flag becomes 0, there is no job, and
  // establish still returns 0.
  EXPECT_EQ(d->set_plotter_definition(bare.get()), 0);
  ASSERT_NE(d->plotter_definition(), nullptr);
  EXPECT_EQ(d->plotter_definition()->get_plotter_configuration(), nullptr);
  EXPECT_EQ(d->m_job.get(), nullptr);
  EXPECT_EQ(d->m_raster_device, 0);
  EXPECT_EQ(d->m_pe7, 0);
  EXPECT_EQ(d->m_virtual_pens, 0);
  EXPECT_EQ(d->m_hpgl2_cmds, 0);
  EXPECT_FALSE(d->is_job_cancelled());
  EXPECT_EQ(d->establish(), 0);
  EXPECT_EQ(d->current_options().window_size().x, 32767);
}

TEST_F(DeviceTest, CreatePlotterDefinitionHandsOutAFreshOne) {
  HT_Smart_Pointer<HPGL2_Driver> d = DriverFor();
  HT_Plotter_Definition* own = d->plotter_definition();
  // The fresh definition has a count of 1, so this pointer owns it. It shares the device's error
  // handler, and the device keeps its own copy.
  HT_Smart_Pointer<HT_Plotter_Definition> fresh(d->create_plotter_definition());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->ref_count(), 1);
  EXPECT_NE(fresh.get(), own);
  EXPECT_EQ(d->plotter_definition(), own);
  EXPECT_EQ(fresh->get_error_handler(), eh.get());
}

// Counts the picture ends that an abort runs through the virtual table.
class CountingDriver : public HPGL2_Driver {
 public:
  // The override records each call and returns 0.
  int end_picture() override {
    ++ends;
    return 0;
  }
  int ends = 0;
};

TEST_F(DeviceTest, CancelAndAbort) {
  HT_Smart_Pointer<CountingDriver> d(new CountingDriver);
  d->set_error_handler(eh);
  EXPECT_FALSE(d->is_job_cancelled());  // no definition, no job
  HT_Smart_Pointer<HT_Plotter_Definition> host = HostDefinition();
  d->set_plotter_definition(host.get());
  EXPECT_FALSE(d->is_job_cancelled());
  // The job is shared through the host's shoebox, so cancelling it there is seen by the device.
  host->get_shoebox()->get_job_context()->get_job()->cancel();
  EXPECT_TRUE(d->is_job_cancelled());

  // An abort runs end_picture once through the virtual table and marks the output as failed and
  // suppressed.
  d->abort_job();
  EXPECT_EQ(d->ends, 1);
  EXPECT_EQ(d->m_output_failed, 1);
  EXPECT_EQ(d->m_output_suppressed, 1);
}

}  // namespace
