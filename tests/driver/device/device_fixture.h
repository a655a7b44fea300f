// A sandbox for each device test: the plug-in's files beside a probe module,
// the sample media database, and host definitions built as the host builds
// them (the plug-in's definition, capabilities from the sample property
// file, the configuration from the host's plot set-up).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "device.h"
#include "hpgl2pldef.h"
#include "htctl.h"
#include "htplot.h"
#include "pm.h"
#include "sandbox.h"
#include "zv/hpgl2.h"
#include "zv/hpgl2_settings.h"
#include "zvwin/control.h"

namespace devtest {

// The plot most tests print: an A4 sheet, the rest as the host picks first.
inline htplot::PlotSetup A4Plot() {
  htplot::PlotSetup setup;
  setup.media = u"ISO_A4";
  return setup;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvtest::ResetDefinitionState();
    zv::DriverSettings = {};
    ASSERT_TRUE(sandbox.ready());
    sandbox.InstallDatabase();
    eh.reset(new HT_Error_Handler);
  }
  void TearDown() override {
    eh.reset();
    htctl::ResetForTests();
    zv::DriverSettings = {};
  }

  // The host's definition of a plot with `setup`; `edit` changes its
  // configuration afterwards.
  template <class Edit>
  HT_Smart_Pointer<HT_Plotter_Definition> HostDefinition(const htplot::PlotSetup& setup,
                                                         Edit edit) {
    HT_Smart_Pointer<HT_Plotter_Definition> def(new HT_HPGL2_Plotter_Definition(eh));
    HT_Smart_Pointer<HT_Caps_Loader> loader(new PM_DRC_Caps_Loader(eh));
    const std::u16string drc = zvwin::FromUtf8(ZV_SAMPLE_DRC);
    EXPECT_TRUE(loader->load_capabilities(drc.c_str(), def->get_plotter_capabilities()));
    std::string error;
    EXPECT_TRUE(htplot::SetUpPlot(*def, setup, &error)) << error;
    edit(*def);
    return def;
  }
  HT_Smart_Pointer<HT_Plotter_Definition> HostDefinition(const htplot::PlotSetup& setup = A4Plot()) {
    return HostDefinition(setup, [](HT_Plotter_Definition&) {});
  }

  // A device from the exported entry, with its error handler.
  HT_Smart_Pointer<HPGL2_Driver> NewDriver() {
    HT_Smart_Pointer<HPGL2_Driver> d(static_cast<HPGL2_Driver*>(HD_Create_Plotter_Device()));
    if (d) d->set_error_handler(eh);
    return d;
  }

  // A device set up with the host's definition of `setup`.
  HT_Smart_Pointer<HPGL2_Driver> DriverFor(const htplot::PlotSetup& setup = A4Plot()) {
    HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
    HT_Smart_Pointer<HT_Plotter_Definition> def = HostDefinition(setup);
    d->set_plotter_definition(def.get());
    return d;
  }

  zvtest::Sandbox sandbox{"zv_device"};
  HT_Smart_Pointer<HT_Error_Handler> eh;
};

// A custom item of the configuration by name (null when missing).
inline HT_Custom_Config_Item* ConfigItem(HT_Plotter_Definition& def, const char16_t* name) {
  HT_Custom_Configurations* custom = def.get_plotter_configuration()->get_custom_configuration();
  return custom ? custom->get_item_list().find(name) : nullptr;
}

}  // namespace devtest
