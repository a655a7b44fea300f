// The device behind HD_Create_Plotter_Device: the printer's own device
// object, which turns the host's picture into the printer's job.
#include "device.h"

#include "zv/hpgl2.h"

namespace zv {

HT_Plotter_Device_Data* NewPlotterDevice() { return new HPGL2_Driver; }

}  // namespace zv

HT_Plotter_Device_Data* HD_Create_Plotter_Device() { return zv::NewPlotterDevice(); }
