// The device behind HD_Create_Plotter_Device. Until the printer's own device
// class exists the plug-in hands out the host's plain plotter device, which
// accepts every operation and draws nothing.
#include "device.h"

namespace zv {

HT_Plotter_Device_Data* NewPlotterDevice() { return new HT_Plotter_Device_Data; }

}  // namespace zv

HT_Plotter_Device_Data* HD_Create_Plotter_Device() { return zv::NewPlotterDevice(); }
