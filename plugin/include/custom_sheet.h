#pragma once
// The custom-properties sheet as the definition's CustomConfigure runs it.
// The settings user interface provides the runner: it builds the settings
// loader with the definition and the parent window, then the sheet with the
// caption (no parent, page 0, PSH_NOAPPLYNOW | PSH_HASHELP), runs it modally
// and answers how it ended (IDOK, IDCANCEL, ...). Exceptions of the loader or
// the sheet pass through CustomConfigure.

#include <afxwin.h>

class HT_HPGL2_Plotter_Definition;

namespace zv {

using CustomSheetRunner = INT_PTR (*)(HT_HPGL2_Plotter_Definition& definition, CWnd& parent,
                                      const char16_t* caption);

// Runs the sheet through the installed runner.
INT_PTR RunCustomPropertiesSheet(HT_HPGL2_Plotter_Definition& definition, CWnd& parent,
                                 const char16_t* caption);

// Installs a runner (null: the built-in one) and answers the previous one.
CustomSheetRunner SetCustomSheetRunner(CustomSheetRunner runner);

}  // namespace zv
