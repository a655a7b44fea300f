#include "zv/texts.h"

#include <cstddef>

namespace zv::texts {
namespace {

struct NarrowText {
  const char* bytes;
  std::size_t size;
};
struct WideText {
  const char16_t* text;
  std::size_t size;
};
struct GroupTexts {
  const NarrowText* narrow;
  const WideText* wide;
  int rows;
};

#include "texts_data.inc"

const GroupTexts* Find(BuildIndex build, tables::TextGroup group, int row) {
  const int b = static_cast<int>(build);
  const int g = static_cast<int>(group);
  if (b < 0 || b >= kBuildCount || g < 0 || g >= tables::kTextGroupCount) return nullptr;
  const GroupTexts& t = kTexts[b][g];
  if (row < 0 || row >= t.rows) return nullptr;
  return &t;
}

}  // namespace

int RowCount(BuildIndex build, tables::TextGroup group) {
  const GroupTexts* t = Find(build, group, 0);
  return t ? t->rows : 0;
}

std::string_view Narrow(BuildIndex build, tables::TextGroup group, int row) {
  const GroupTexts* t = Find(build, group, row);
  if (!t || !t->narrow) return {};
  const NarrowText& n = t->narrow[row];
  return {n.bytes, n.size};
}

std::u16string_view Wide(BuildIndex build, tables::TextGroup group, int row) {
  const GroupTexts* t = Find(build, group, row);
  if (!t || !t->wide) return {};
  const WideText& w = t->wide[row];
  return {w.text, w.size};
}

}  // namespace zv::texts
