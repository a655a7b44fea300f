#include "zv/texts_master.h"

#include <cstddef>

namespace zv::texts {
namespace {

struct MasterText {
  const char* utf8;
  std::size_t size;
};
struct GroupMaster {
  const MasterText* texts;
  int rows;
};

#include "texts_master.inc"

}  // namespace

std::string_view Utf8Master(BuildIndex build, tables::TextGroup group, int row) {
  const int b = static_cast<int>(build);
  const int g = static_cast<int>(group);
  if (b < 0 || b >= kBuildCount || g < 0 || g >= tables::kTextGroupCount) return {};
  const GroupMaster& m = kMasters[b][g];
  if (row < 0 || row >= m.rows) return {};
  return {m.texts[row].utf8, m.texts[row].size};
}

}  // namespace zv::texts
