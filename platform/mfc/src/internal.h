#pragma once
// Shared inside zv_mfc only.
#include "afxwin.h"

namespace zvmfc::detail {

// Runs `body` (which creates and runs a modal window) with the window
// object hooked to the first window created and our pre-translation in front
// of the modal loop; answers what `body` answers.
INT_PTR runModal(CWnd* window, INT_PTR (*body)(void*), void* context);

// Frees the maps of window objects by handle; called when the last module
// of ours goes, after which no window object of a module is left. A later
// use makes them anew.
void releaseWindowMaps() noexcept;

}  // namespace zvmfc::detail
