/*
 * Each call makes a new heap object for the host: a DRC caps loader or a plotter definition bound
 * to the given error handler, or the HPGL2 plotter capabilities and configuration objects.
 */
#include "hpgl2plcf.h"

#include <pm.h>

#include "hpgl2plcaps.h"
#include "hpgl2pldef.h"

HT_HPGL2_Plotter_Class_Factory::HT_HPGL2_Plotter_Class_Factory() = default;
HT_HPGL2_Plotter_Class_Factory::~HT_HPGL2_Plotter_Class_Factory() = default;

HT_Caps_Loader* HT_HPGL2_Plotter_Class_Factory::HD_Create_Caps_Loader(
    HT_Smart_Pointer<HT_Error_Handler> eh) const {
  return new PM_DRC_Caps_Loader(eh);
}

// The three text arguments are unnamed and ignored, so every call gives the same default
// capabilities object; the configuration factory below does likewise.
HT_Plotter_Capabilities* HT_HPGL2_Plotter_Class_Factory::HD_Create_Plotter_Capabilities(
    const char16_t*, const char16_t*, const char16_t*) const {
  return new HT_HPGL2_Plotter_Capabilities;
}

HT_Plotter_Configuration* HT_HPGL2_Plotter_Class_Factory::HD_Create_Plotter_Configuration(
    const char16_t*, const char16_t*, const char16_t*) const {
  return new HT_HPGL2_Plotter_Configuration;
}

HT_Plotter_Definition* HT_HPGL2_Plotter_Class_Factory::HD_Create_Plotter_Definition(
    HT_Smart_Pointer<HT_Error_Handler> eh) const {
  return new HT_HPGL2_Plotter_Definition(eh);
}
