// Quality working storage: starting values, checked access, independent copies.
#include <gtest/gtest.h>

#include <climits>

#include "zv/tables.h"

namespace zv::tables {
namespace {

TEST(QualityWorkingSet, StartsWithTheTableValues) {
  // The factory's result must equal a default-constructed set, so both start from the table
  // values.
  const QualityWorkingSet q = makeQualityWorkingSet();
  // Both sets hold 4, 2 and 1 over rows 0 to 2, while the offered list holds the same pairs in
  // reverse order.
  for (QualitySet s : {QualitySet::A, QualitySet::B}) {
    EXPECT_EQ(q.setPair(s, 0), (QualityPair{4, 1}));
    EXPECT_EQ(q.setPair(s, 1), (QualityPair{2, 1}));
    EXPECT_EQ(q.setPair(s, 2), (QualityPair{1, 1}));
  }
  EXPECT_EQ(q.offered(0), (QualityPair{1, 1}));
  EXPECT_EQ(q.offered(1), (QualityPair{2, 1}));
  EXPECT_EQ(q.offered(2), (QualityPair{4, 1}));
  EXPECT_EQ(q, QualityWorkingSet{});
}

TEST(QualityWorkingSet, ClearZeroesEveryPair) {
  QualityWorkingSet q;
  // clear zeroes every pair, the offered list included.
  q.clear();
  for (int r = 0; r < kQualityRows; ++r) {
    EXPECT_EQ(q.setPair(QualitySet::A, r), QualityPair{});
    EXPECT_EQ(q.setPair(QualitySet::B, r), QualityPair{});
    EXPECT_EQ(q.offered(r), QualityPair{});
  }
}

TEST(QualityWorkingSet, AccessOutsideTheRowsWritesNothing) {
  QualityWorkingSet q;
  const QualityWorkingSet before = q;
  // Row 3 is one past the last row; setters report false, getters answer a zero pair, and the
  // object stays equal to its copy.
  for (int row : {-1, 3, INT_MAX, INT_MIN}) {
    EXPECT_FALSE(q.setSetPair(QualitySet::A, row, {4, 8})) << row;
    EXPECT_FALSE(q.setOffered(row, {4, 8})) << row;
    EXPECT_EQ(q.setPair(QualitySet::B, row), QualityPair{});
    EXPECT_EQ(q.offered(row), QualityPair{});
  }
  // Set values other than A and B are refused in the same way.
  EXPECT_FALSE(q.setSetPair(static_cast<QualitySet>(2), 0, {4, 8}));
  EXPECT_EQ(q.setPair(static_cast<QualitySet>(-1), 0), QualityPair{});
  EXPECT_EQ(q, before);
}

TEST(QualityWorkingSet, DriverAndSettingsPagesCopiesAreIndependent) {
  // The driver prepares a job while the settings pages rebuild their list.
  QualityWorkingSet driver = makeQualityWorkingSet();
  QualityWorkingSet pages = makeQualityWorkingSet();
  driver.clear();
  ASSERT_TRUE(driver.setSetPair(QualitySet::B, 0, {4, 8}));
  ASSERT_TRUE(driver.setOffered(0, {4, 8}));
  // Clearing and writing driver leaves pages equal to a freshly made set.
  EXPECT_EQ(pages, makeQualityWorkingSet());

  ASSERT_TRUE(pages.setSetPair(QualitySet::A, 2, {1, 2}));
  // The write to pages does not show in driver, which still holds the zero from its clear().
  EXPECT_EQ(driver.setPair(QualitySet::A, 2), QualityPair{});
  EXPECT_EQ(driver.setPair(QualitySet::B, 0), (QualityPair{4, 8}));

  // A fresh copy never sees what either has written.
  EXPECT_EQ(makeQualityWorkingSet().setPair(QualitySet::B, 0), (QualityPair{4, 1}));
  EXPECT_EQ(makeQualityWorkingSet().offered(0), (QualityPair{1, 1}));
}

}  // namespace
}  // namespace zv::tables
