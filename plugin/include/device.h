#pragma once
// The device object a plot runs on, and the one exported C entry.

#include <plotcfg.h>

#include "zvexport.h"

namespace zv {

// A new device from the host object allocator (null when it has no memory;
// a constructor's exception passes on after the memory went back).
HT_Plotter_Device_Data* NewPlotterDevice();

}  // namespace zv

extern "C" ZV_EXPORT HT_Plotter_Device_Data* HD_Create_Plotter_Device();
