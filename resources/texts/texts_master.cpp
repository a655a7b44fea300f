/*
 * Looks up UTF-8 master texts in the generated kMasters table through the same checked NarrowRow
 * that the converted narrow texts use.
 */
#include "zv/texts_master.h"

#include "text_storage.h"

namespace zv::texts {
namespace {

using namespace detail;

#include "texts_master.inc"

}  // namespace

std::string_view Utf8Master(BuildIndex build, tables::TextGroup group, int row) {
  return NarrowRow(kMasters, build, group, row);
}

}  // namespace zv::texts
