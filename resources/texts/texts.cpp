/*
 * Answers the public text look-ups from the generated kTexts table. Each call goes through the
 * shared checked FindRow, so an unknown build, group or row gives an empty text or 0 rows rather
 * than a read outside the table.
 */
#include "zv/texts.h"

#include "text_storage.h"

namespace zv::texts {
namespace {

using namespace detail;

#include "texts_data.inc"

}  // namespace

int RowCount(BuildIndex build, tables::TextGroup group) {
  // Row 0 is asked for only so that the build and group checks run. A group with no rows fails the
  // row check as well, so it counts 0.
  const GroupTexts* t = FindRow(kTexts, build, group, 0);
  return t ? t->rows : 0;
}

std::string_view Narrow(BuildIndex build, tables::TextGroup group, int row) {
  return NarrowRow(kTexts, build, group, row);
}

std::u16string_view Wide(BuildIndex build, tables::TextGroup group, int row) {
  const GroupTexts* t = FindRow(kTexts, build, group, row);
  if (!t || !t->wide) return {};
  return {t->wide[row].text, t->wide[row].size};
}

const char16_t* WideTerminated(BuildIndex build, tables::TextGroup group, int row) {
  const std::u16string_view text = Wide(build, group, row);
  // A default-constructed empty view has a null data(), so the literal keeps callers from ever
  // receiving a null pointer.
  return text.empty() ? u"" : text.data();  // the storage is NUL-terminated
}

}  // namespace zv::texts
