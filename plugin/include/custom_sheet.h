#pragma once
// The custom-properties sheet as the definition's CustomConfigure runs it.
// The settings user interface provides the implementation: it builds the
// settings loader with the definition and the parent window, then the sheet
// with the caption (no parent, page 0, PSH_NOAPPLYNOW | PSH_HASHELP), runs it
// modally and answers how it ended (IDOK, IDCANCEL, ...).

#include <afxwin.h>

class HT_HPGL2_Plotter_Definition;

namespace zv {

INT_PTR RunCustomPropertiesSheet(HT_HPGL2_Plotter_Definition& definition, CWnd& parent,
                                 const char16_t* caption);

}  // namespace zv
