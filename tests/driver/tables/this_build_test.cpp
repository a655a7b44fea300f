// A module sees the tables of the build it is linked into (here the Russian
// host-9 build).
#include <gtest/gtest.h>

#include "zv/tables.h"

namespace zv::tables {
namespace {

TEST(thisBuildTables, FollowTheLinkedBuild) {
  const Tables t = thisBuildTables();
  EXPECT_EQ(t.build(), BuildIndex::ru9);
  EXPECT_EQ(t.paperSizeCount(), 47);
  EXPECT_EQ(t.paperSizeCodeOf(u"JIS_B4"), 54);
  EXPECT_EQ(t.message(Message::HelpFile), u"zvguide_r.chm");
}

}  // namespace
}  // namespace zv::tables
