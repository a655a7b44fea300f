// Device operations that the job pipeline, the command writers and the
// drawing and raster output fill in. Until each moves to its own file it
// writes nothing and answers a neutral value, so a device can be driven from
// construction to destruction already.
#include "zv/hpgl2.h"
#include "zv/hpgl2_output.h"
