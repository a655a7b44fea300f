/*
 * Keeps one process-wide runner pointer for the custom-properties sheet, starting at a wrapper
 * over the settings interface's sheet; RunCustomPropertiesSheet calls through whichever runner is
 * installed.
 */
#include "custom_sheet.h"

#include "hpgl2pldef.h"
#include "zv/ui/sheet.h"

namespace zv {

namespace {

// The settings user interface's sheet over this definition.
INT_PTR BuiltInSheet(HT_HPGL2_Plotter_Definition& definition, CWnd& parent,
                     const char16_t* caption) {
  return ui::runCustomSheet(definition, parent, caption);
}

CustomSheetRunner g_runner = BuiltInSheet;

}  // namespace

INT_PTR RunCustomPropertiesSheet(HT_HPGL2_Plotter_Definition& definition, CWnd& parent,
                                 const char16_t* caption) {
  return g_runner(definition, parent, caption);
}

CustomSheetRunner SetCustomSheetRunner(CustomSheetRunner runner) {
  CustomSheetRunner previous = g_runner;
  // A null runner restores the built-in one, so g_runner is never null when
  // RunCustomPropertiesSheet calls it.
  g_runner = runner ? runner : BuiltInSheet;
  return previous;
}

}  // namespace zv
