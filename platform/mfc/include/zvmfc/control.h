#pragma once
// What tests control in the MFC stand-in.

#include "afxwin.h"

namespace zvmfc {

// The next UpdateData (of any window object) answers FALSE without running
// DoDataExchange.
ZVMFC_API void FailNextUpdateData();

}  // namespace zvmfc
