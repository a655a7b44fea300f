#pragma once
// The plug-in's plotter class factory: the host's standard factory with the
// plug-in's own capabilities loader, capabilities, configuration and
// definition.

#include <plotcfg.h>

#include "zvexport.h"

class HT_HPGL2_Plotter_Class_Factory : public HT_Std_Plotter_Class_Factory {
 public:
  ZV_EXPORT HT_HPGL2_Plotter_Class_Factory();
  ZV_EXPORT ~HT_HPGL2_Plotter_Class_Factory() override;

  // Each answers a new object from the host object allocator, or null when
  // the allocator has no memory; a constructor's exception passes unchanged.
  ZV_EXPORT HT_Caps_Loader* HD_Create_Caps_Loader(
      HT_Smart_Pointer<HT_Error_Handler> eh) const override;
  // The three texts are not used.
  ZV_EXPORT HT_Plotter_Capabilities* HD_Create_Plotter_Capabilities(
      const char16_t* a, const char16_t* b, const char16_t* c) const override;
  ZV_EXPORT HT_Plotter_Configuration* HD_Create_Plotter_Configuration(
      const char16_t* a, const char16_t* b, const char16_t* c) const override;
  ZV_EXPORT HT_Plotter_Definition* HD_Create_Plotter_Definition(
      HT_Smart_Pointer<HT_Error_Handler> eh) const override;
};
