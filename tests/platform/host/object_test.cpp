// Host object allocator, counted objects and smart pointers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "htctl.h"
#include "zenfa.h"

namespace {

// Probe counts its constructor runs in a static, so a test can tell whether new ran the
// constructor.
struct Probe : HT_Counted {
  static inline int constructed = 0;
  Probe() { ++constructed; }
};

// The constructor always throws after memory has been taken for the object.
struct Throwing : HT_Object {
  Throwing() { throw std::runtime_error("no"); }
  char payload[64] = {};
};

class ObjectTest : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps failure settings and live counts from one test out
  // of the next.
  void SetUp() override { htctl::ResetForTests(); }
  void TearDown() override { htctl::ResetForTests(); }
};

TEST_F(ObjectTest, TheNthAllocationAnswersNullAndRunsNoConstructor) {
  Probe::constructed = 0;
  // FailAllocation(2) fails only the second allocation from now. That new answers null instead of
  // throwing and runs no constructor, so the constructed count is 2.
  htctl::FailAllocation(2);
  Probe* first = new Probe;
  Probe* second = new Probe;
  Probe* third = new Probe;
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);  // only the one allocation fails
  EXPECT_EQ(Probe::constructed, 2);
  delete first;
  delete third;
}

TEST_F(ObjectTest, FailAllAllocationsUntilTurnedOff) {
  htctl::FailAllAllocations(true);
  EXPECT_EQ(new Probe, nullptr);
  EXPECT_EQ(new Probe, nullptr);
  htctl::FailAllAllocations(false);
  Probe* p = new Probe;
  EXPECT_NE(p, nullptr);
  delete p;
}

TEST_F(ObjectTest, AThrowingConstructorGivesItsMemoryBack) {
  const long blocks = htctl::LiveBlocks();
  const long objects = htctl::LiveObjects();
  // The block is given back when the constructor throws, so both counts return to their baselines.
  EXPECT_THROW(new Throwing, std::runtime_error);
  EXPECT_EQ(htctl::LiveBlocks(), blocks);
  EXPECT_EQ(htctl::LiveObjects(), objects);
}

TEST_F(ObjectTest, TheLastReferenceDeletesTheObject) {
  const long objects = htctl::LiveObjects();
  {
    HT_Smart_Pointer<Probe> a(new Probe);
    EXPECT_EQ(a->ref_count(), 1);
    HT_Smart_Pointer<Probe> b = a;
    EXPECT_EQ(a->ref_count(), 2);
    // A pointer to the base class holds the same count as the derived ones.
    HT_Smart_Pointer<HT_Counted> base(b);
    EXPECT_EQ(a->ref_count(), 3);
    b.reset();
    EXPECT_EQ(a->ref_count(), 2);
    // A move hands over the reference and leaves the count unchanged.
    HT_Smart_Pointer<Probe> moved(std::move(a));
    EXPECT_EQ(moved->ref_count(), 2);
    EXPECT_EQ(htctl::LiveObjects(), objects + 1);
  }
  EXPECT_EQ(htctl::LiveObjects(), objects);
}

TEST_F(ObjectTest, ACopyOfACountedObjectStartsUncounted) {
  HT_Smart_Pointer<Probe> a(new Probe);
  // A copied Probe starts with its own count of 0, so a keeps a count of 1.
  HT_Smart_Pointer<Probe> copy(new Probe(*a));
  EXPECT_EQ(a->ref_count(), 1);
  EXPECT_EQ(copy->ref_count(), 1);
}

TEST_F(ObjectTest, ObjectListHoldsReferencesAndAnswersNullOutside) {
  const long objects = htctl::LiveObjects();
  {
    HT_Object_List<Probe> list;
    list.append(new Probe);
    list.append(new Probe);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0)->ref_count(), 1);
    // at answers null for any index outside 0 to count - 1.
    EXPECT_EQ(list.at(2), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
  }
  // Destroying the list releases both references, so both objects are deleted.
  EXPECT_EQ(htctl::LiveObjects(), objects);
}

}  // namespace
