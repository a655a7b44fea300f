// Layout of the generated text tables (texts_data.inc, texts_master.inc) and
// the one checked look-up both the converted texts and their UTF-8 masters go
// through.
#pragma once

#include <cstddef>
#include <string_view>

#include "zv/build.h"
#include "zv/table_data.h"

namespace zv::texts::detail {

struct NarrowText {
  const char* bytes;
  std::size_t size;
};
struct WideText {
  const char16_t* text;
  std::size_t size;
};
// The rows of one group of one build: narrow or wide, the other is nullptr.
struct GroupTexts {
  const NarrowText* narrow;
  const WideText* wide;
  int rows;
};
using TextTable = GroupTexts[kBuildCount][tables::kTextGroupCount];

// The group when build, group and row lie inside the table; nullptr otherwise.
[[nodiscard]] inline const GroupTexts* FindRow(const TextTable& table, BuildIndex build,
                                               tables::TextGroup group, int row) {
  const int g = static_cast<int>(group);
  if (!KnownBuild(build) || g < 0 || g >= tables::kTextGroupCount) return nullptr;
  const GroupTexts& t = table[static_cast<int>(build)][g];
  if (row < 0 || row >= t.rows) return nullptr;
  return &t;
}

[[nodiscard]] inline std::string_view NarrowRow(const TextTable& table, BuildIndex build,
                                                tables::TextGroup group, int row) {
  const GroupTexts* t = FindRow(table, build, group, row);
  if (!t || !t->narrow) return {};
  return {t->narrow[row].bytes, t->narrow[row].size};
}

}  // namespace zv::texts::detail
