#pragma once
// The plug-in's plotter capabilities and configuration: the host's standard
// classes with their empty parts built by the plug-in's factory and installed
// in a fixed order; the content comes later from the property file or the
// stored configuration.

#include <plotcfg.h>

class HT_HPGL2_Plotter_Capabilities : public HT_Std_Plotter_Capabilities {
 public:
  // Throws HT_Error 100 naming the part that could not be created; nothing is
  // installed then and every part made so far is released.
  HT_HPGL2_Plotter_Capabilities();
  ~HT_HPGL2_Plotter_Capabilities() override;
};

class HT_HPGL2_Plotter_Configuration : public HT_Std_Plotter_Configuration {
 public:
  HT_HPGL2_Plotter_Configuration();
  ~HT_HPGL2_Plotter_Configuration() override;
};
