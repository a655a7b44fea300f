// Until the settings user interface exists, the sheet ends at once as if the
// user had cancelled it, so nothing is changed.
#include "custom_sheet.h"

namespace zv {

INT_PTR RunCustomPropertiesSheet(HT_HPGL2_Plotter_Definition&, CWnd&, const char16_t*) {
  return IDCANCEL;
}

}  // namespace zv
