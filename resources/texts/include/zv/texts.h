// Translated texts of the fixed tables, as generated from the UTF-8 master
// files of this folder: narrow texts in the build's ANSI code page, wide
// texts in UTF-16. Every build's texts are here; code picks its own build.
#pragma once

#include <string_view>

#include "zv/build.h"
#include "zv/table_data.h"

namespace zv::texts {

// Rows of a group in a build (the paper names differ by host version).
[[nodiscard]] int RowCount(BuildIndex build, tables::TextGroup group);

// The bytes of a narrow text, without its terminating NUL (which the storage
// always has: data()[size()] == '\0'). Empty for a wide group or a row
// outside the group.
[[nodiscard]] std::string_view Narrow(BuildIndex build, tables::TextGroup group, int row);

// A wide text (storage NUL-terminated as well). Empty for a narrow group or a
// row outside the group.
[[nodiscard]] std::u16string_view Wide(BuildIndex build, tables::TextGroup group, int row);

// The same wide text for a caller that needs it NUL-terminated (window and
// template texts); "" where Wide answers nothing.
[[nodiscard]] const char16_t* WideTerminated(BuildIndex build, tables::TextGroup group, int row);

}  // namespace zv::texts
