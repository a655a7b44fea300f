#include "custom_sheet.h"

namespace zv {

namespace {

// Until the settings user interface is part of the module, the sheet ends at
// once as if the user had cancelled it, so nothing is changed.
INT_PTR CancelledSheet(HT_HPGL2_Plotter_Definition&, CWnd&, const char16_t*) { return IDCANCEL; }

CustomSheetRunner g_runner = CancelledSheet;

}  // namespace

INT_PTR RunCustomPropertiesSheet(HT_HPGL2_Plotter_Definition& definition, CWnd& parent,
                                 const char16_t* caption) {
  return g_runner(definition, parent, caption);
}

CustomSheetRunner SetCustomSheetRunner(CustomSheetRunner runner) {
  CustomSheetRunner previous = g_runner;
  g_runner = runner ? runner : CancelledSheet;
  return previous;
}

}  // namespace zv
