// The UTF-8 master texts as they stand in the master files, for checking
// the converted texts against them (tests only; not linked into a plug-in).
#pragma once

#include <string_view>

#include "zv/build.h"
#include "zv/table_data.h"

namespace zv::texts {

// Empty outside the group's rows.
[[nodiscard]] std::string_view Utf8Master(BuildIndex build, tables::TextGroup group, int row);

}  // namespace zv::texts
