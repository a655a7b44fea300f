// The class factory's creation entries and the capabilities and
// configuration constructors, with the host allocator failing on purpose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hpgl2plcaps.h"
#include "hpgl2plcf.h"
#include "hterrors.h"
#include "thrown_texts.h"
#include "htctl.h"
#include "pm.h"
#include "zvwin/control.h"

namespace {

// Resets the host controls before and after each test, so an allocation failure point, trace or
// hook left by one test does not reach the next.
class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { htctl::ResetForTests(); }
  void TearDown() override { htctl::ResetForTests(); }
};

struct PartCase {
  long nth;  // allocation that fails, counted from the object's own
  // The text the thrown error must give as its item when allocation `nth` fails.
  const char16_t* item;
};

// For each case, fails allocation `nth` while constructing T, then checks four things: the error
// carries code 100, the given origin, the case's item and revision, and exactly one context equal
// to the origin. No part setter may have been traced, and the live object and block counts must
// equal those taken before the attempt.
template <class T>
void ExpectFailureNamesItsPart(const std::vector<PartCase>& cases, const char16_t* origin,
                               const char16_t* revision) {
  for (const PartCase& c : cases) {
    SCOPED_TRACE(zvwin::ToUtf8(c.item));
    const long objects = htctl::LiveObjects();
    const long blocks = htctl::LiveBlocks();
    // Tracing starts before the failure, so any setter that ran before the throw shows up in the
    // check below.
    htctl::TraceParts(true);
    htctl::FailAllocation(c.nth);
    try {
      // If construction unexpectedly succeeds, the object is deleted before the failure is
      // recorded, so the count checks stay meaningful.
      T* made = new T;
      delete made;
      ADD_FAILURE() << "no exception";
    } catch (const HT_Error& e) {
      EXPECT_EQ(e.code(), 100);
      EXPECT_EQ(std::u16string(e.origin()), origin);
      EXPECT_EQ(std::u16string(e.item()), c.item);
      EXPECT_EQ(std::u16string(e.revision()), revision);
      ASSERT_EQ(e.context_count(), 1);
      EXPECT_EQ(std::u16string(e.context(0)), origin);
    }
    htctl::FailAllocation(0);
    // The constructor must install no part unless all of its allocations succeeded.
    EXPECT_TRUE(htctl::TakePartTrace().empty()) << "a part was installed";
    EXPECT_EQ(htctl::LiveObjects(), objects);
    EXPECT_EQ(htctl::LiveBlocks(), blocks);
  }
}

// Each allocation after the object itself is failed in turn, and the item names the member whose
// allocation failed.
TEST_F(ObjectsTest, CapabilitiesFailureAtEachPartNamesItInstallsNothingLeaksNothing) {
  // 1 the capabilities, 2 the temporary factory, 3.. the parts in order.
  ExpectFailureNamesItsPart<HT_HPGL2_Plotter_Capabilities>(
      {{2, u"pCF"}, {3, u"pMediaCaps"}, {4, u"pIOCaps"}, {5, u"pPhysPenCaps"},
       {6, u"pRasterCaps"}, {7, u"pLinetypeCaps"}, {8, u"pRCMCaps"}, {9, u"pInitTermCaps"},
       {10, u"pCustomCaps"}},
      zvtest::kOriginCapabilities, zvtest::kRevisionCapabilities);
}

// The configuration has six parts and no raster or linetype part, so its failure points run from 2
// to 8.
TEST_F(ObjectsTest, ConfigurationFailureAtEachPartNamesItInstallsNothingLeaksNothing) {
  ExpectFailureNamesItsPart<HT_HPGL2_Plotter_Configuration>(
      {{2, u"pCF"}, {3, u"pMediaCfg"}, {4, u"pIOCfg"}, {5, u"pPhysPenCfg"}, {6, u"pRCMCfg"},
       {7, u"pInitTermCfg"}, {8, u"pCustomCfg"}},
      zvtest::kOriginConfiguration, zvtest::kRevisionConfiguration);
}

// Both objects live in one scope, so their release at the closing brace can be checked against the
// count taken before.
TEST_F(ObjectsTest, PartsAreInstalledInTheirOrderAndTheFactoryIsReleased) {
  const long objects = htctl::LiveObjects();
  htctl::TraceParts(true);
  {
    HT_Smart_Pointer<HT_Plotter_Capabilities> caps(new HT_HPGL2_Plotter_Capabilities);
    // Taking the trace empties it, so the check at the configuration sees only that object's
    // setters.
    EXPECT_EQ(htctl::TakePartTrace(),
              (std::vector<std::string>{
                  "set_media_capabilities", "set_io_capabilities", "set_phys_pen_capabilities",
                  "set_raster_capabilities", "set_linetype_capabilities",
                  "set_res_color_mem_capabilities", "set_init_term_capabilities",
                  "set_custom_capabilities"}));
    // The capabilities and their eight parts; the factory is gone.
    EXPECT_EQ(htctl::LiveObjects(), objects + 9);
    HT_Smart_Pointer<HT_Plotter_Configuration> config(new HT_HPGL2_Plotter_Configuration);
    EXPECT_EQ(htctl::TakePartTrace(),
              (std::vector<std::string>{
                  "set_media_configuration", "set_io_configuration", "set_phys_pen_configuration",
                  "set_res_color_mem_configuration", "set_init_term_configuration",
                  "set_custom_configuration"}));
    // A freshly constructed configuration starts with an empty custom item list.
    EXPECT_EQ(config->get_custom_configuration()->get_item_list().count(), 0);
  }
  // Releasing both smart pointers must also release every part they own.
  EXPECT_EQ(htctl::LiveObjects(), objects);
}

// Each creation entry fails on its own first allocation and must return null instead of throwing.
TEST_F(ObjectsTest, CreationEntriesAnswerNullWhenTheAllocatorFails) {
  HT_Smart_Pointer<HT_Plotter_Class_Factory> cf(new HT_HPGL2_Plotter_Class_Factory);
  HT_Smart_Pointer<HT_Error_Handler> eh(new HT_Error_Handler);
  const long objects = htctl::LiveObjects();
  htctl::FailAllocation(1);
  EXPECT_EQ(cf->HD_Create_Caps_Loader(eh), nullptr);
  htctl::FailAllocation(1);
  EXPECT_EQ(cf->HD_Create_Plotter_Capabilities(u"", u"", u""), nullptr);
  htctl::FailAllocation(1);
  EXPECT_EQ(cf->HD_Create_Plotter_Configuration(u"", u"", u""), nullptr);
  htctl::FailAllocation(1);
  EXPECT_EQ(cf->HD_Create_Plotter_Definition(eh), nullptr);
  EXPECT_EQ(htctl::LiveObjects(), objects);
  EXPECT_EQ(eh->ref_count(), 1);  // the by-value handler was released on every path
}

// Through the factory entry, a failing configuration constructor's error arrives as thrown, with
// no context added by the entry, and its memory is returned.
TEST_F(ObjectsTest, AThrowingConstructorFreesItsMemoryAndTheErrorPassesUnchanged) {
  HT_Smart_Pointer<HT_Plotter_Class_Factory> cf(new HT_HPGL2_Plotter_Class_Factory);
  const long objects = htctl::LiveObjects();
  const long blocks = htctl::LiveBlocks();
  htctl::FailAllocation(3);  // the configuration, its factory, then its media part
  try {
    (void)cf->HD_Create_Plotter_Configuration(u"a", u"b", u"c");
    ADD_FAILURE();
  } catch (const HT_Error& e) {
    EXPECT_EQ(std::u16string(e.item()), u"pMediaCfg");
    ASSERT_EQ(e.context_count(), 1);  // only the constructor's own context
    EXPECT_EQ(std::u16string(e.context(0)), zvtest::kOriginConfiguration);
  }
  EXPECT_EQ(htctl::LiveObjects(), objects);
  EXPECT_EQ(htctl::LiveBlocks(), blocks);
}

// With 0 contexts the constructor appends its origin, giving 1. With 31 it appends the 32nd. With
// 32 the list stays at 32 and the last entry remains the host's.
TEST_F(ObjectsTest, AHostErrorInsideAPartGetsTheContextUnlessTheListIsFull) {
  struct Case {
    int contexts;  // already on the exception
    int expected;
  };
  for (const Case c : {Case{0, 1}, Case{31, 32}, Case{32, 32}}) {
    SCOPED_TRACE(c.contexts);
    const long objects = htctl::LiveObjects();
    // Only the resolution, colour and memory capabilities creator throws, after the five parts
    // traced before it in the capabilities order.
    htctl::SetCreatorHook([&](const char* creator) {
      if (std::string(creator) != "HD_Create_ResColorMem_Capabilities") return;
      // The host's code 7 and item "inner" must pass through the constructor unchanged.
      HT_Error e(nullptr, 7, u"host", u"inner", u"rev");
      for (int i = 0; i < c.contexts; ++i) e.add_context(u"Host::inner");
      throw e;
    });
    try {
      HT_Plotter_Capabilities* caps = new HT_HPGL2_Plotter_Capabilities;
      delete caps;
      ADD_FAILURE();
    } catch (const HT_Error& e) {
      EXPECT_EQ(e.code(), 7);
      EXPECT_EQ(std::u16string(e.item()), u"inner");
      ASSERT_EQ(e.context_count(), c.expected);
      EXPECT_EQ(std::u16string(e.context(c.expected - 1)),
                c.contexts < 32 ? zvtest::kOriginCapabilities : u"Host::inner");
    }
    htctl::SetCreatorHook(nullptr);
    EXPECT_EQ(htctl::LiveObjects(), objects);  // the five parts made before are gone
  }
}

TEST_F(ObjectsTest, TheCapsLoaderIsTheHostsPropertyFileLoader) {
  HT_HPGL2_Plotter_Class_Factory cf;
  // A default smart pointer passes no error handler; the loader must still be created and have the
  // host's property-file loader type.
  HT_Smart_Pointer<HT_Caps_Loader> loader(cf.HD_Create_Caps_Loader(HT_Smart_Pointer<HT_Error_Handler>()));
  EXPECT_NE(dynamic_cast<PM_DRC_Caps_Loader*>(loader.get()), nullptr);
}

}  // namespace
