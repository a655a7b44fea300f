// The job's colour objects. Until the colour processing of pens and raster
// rows arrives, a job builds none; it only settles the optimisation mode that
// the job-attribute record carries.
#include "zv/hpgl2.h"
#include "zv/hpgl2_job.h"
#include "zv/hpgl2_settings.h"

namespace zv {

int createColorContexts(HPGL2_Driver&) {
  const long mode = DriverSettings[SettingKey::ClipOptMode];
  Picture.optMode = (mode & 0x2) != 0 ? 3 : (mode & 0x4) != 0 ? 2 : -1;
  return 1;
}

}  // namespace zv
