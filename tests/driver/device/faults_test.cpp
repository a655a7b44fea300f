// Every host allocation of the device's construction and of the operations
// that build host objects fails in turn: each gives its code and item (or is
// borne without one), leaks nothing and leaves the device usable.
#include "device_fixture.h"
#include "pm.h"

namespace {

using devtest::DeviceTest;

// What an operation threw: code and item, or code 0 when it threw nothing.
struct Outcome {
  int code = 0;
  std::u16string item;
};

template <class Op>
Outcome OutcomeOf(Op op) {
  Outcome out;
  try {
    op();
  } catch (const HT_Exception& e) {
    out = {e.code(), e.item()};
  } catch (HT_Exception* e) {
    out = {e->code(), e->item()};
    delete e;
  }
  return out;
}

// The number of host allocations the operation makes when nothing fails.
template <class Op>
long AllocationsOf(Op op) {
  const long before = htctl::AllocationCount();
  op();
  return htctl::AllocationCount() - before;
}

TEST_F(DeviceTest, ConstructionWithoutMemory) {
  const long allocations = AllocationsOf([] {
    HT_Smart_Pointer<HT_Plotter_Device_Data> d(HD_Create_Plotter_Device());
  });
  ASSERT_EQ(allocations, 5);  // the device and its four options
  const long live = htctl::LiveBlocks();
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    htctl::FailAllocation(n);
    {
      HT_Smart_Pointer<HPGL2_Driver> d(static_cast<HPGL2_Driver*>(HD_Create_Plotter_Device()));
      htctl::FailAllocation(0);
      if (n == 1) {
        EXPECT_FALSE(d);  // the host gets no device
        continue;
      }
      ASSERT_TRUE(d);
      // An option that could not be made has no handle; the rest are there.
      const int missing = (d->m_draw_rect_option == nullptr) +
                          (d->m_freeze_anchor_option == nullptr) +
                          (d->m_draw_rect_option_2 == nullptr) +
                          (d->m_freeze_anchor_option_2 == nullptr);
      EXPECT_EQ(missing, 1);
      EXPECT_EQ(d->first_option_table().count() + d->second_option_table().count(), 3);
      d->set_error_handler(eh);
      HT_Smart_Pointer<HT_Plotter_Definition> host = HostDefinition();
      EXPECT_EQ(d->set_plotter_definition(host.get()), 0);
      EXPECT_EQ(d->establish_all(), 0);
    }
    EXPECT_EQ(htctl::LiveBlocks(), live);
  }
}

TEST_F(DeviceTest, SetErrorHandlerWithoutMemory) {
  const long live = htctl::LiveBlocks();
  {
    HT_Smart_Pointer<HPGL2_Driver> d(static_cast<HPGL2_Driver*>(HD_Create_Plotter_Device()));
    ASSERT_EQ(AllocationsOf([&] { d->set_error_handler(eh); }), 2);  // factory and port
    const Outcome expected[] = {{100, u"pCF"}, {100, u"m_plotter_io"}};
    for (long n = 1; n <= 2; ++n) {
      SCOPED_TRACE(n);
      htctl::FailAllocation(n);
      const Outcome o = OutcomeOf([&] { d->set_error_handler(eh); });
      htctl::FailAllocation(0);
      EXPECT_EQ(o.code, expected[n - 1].code);
      EXPECT_EQ(o.item, expected[n - 1].item);
      // The handler is kept even so; the next call makes the port.
      EXPECT_EQ(d->error_handler(), eh.get());
      d->set_error_handler(eh);
      EXPECT_NE(d->plotter_io(), nullptr);
    }
  }
  EXPECT_EQ(htctl::LiveBlocks(), live);
}

TEST_F(DeviceTest, CreatePlotterDefinitionWithoutMemory) {
  const long live = htctl::LiveBlocks();
  {
    HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
    const long allocations = AllocationsOf(
        [&] { HT_Smart_Pointer<HT_Plotter_Definition> def(d->create_plotter_definition()); });
    ASSERT_GT(allocations, 5);
    for (long n = 1; n <= allocations; ++n) {
      SCOPED_TRACE(n);
      htctl::FailAllocation(n);
      const Outcome o = OutcomeOf([&] {
        HT_Smart_Pointer<HT_Plotter_Definition> def(d->create_plotter_definition());
      });
      htctl::FailAllocation(0);
      // The first is the definition itself; the rest are its constructor's.
      if (n == 1) {
        EXPECT_EQ(o.item, u"newdef");
      }
      EXPECT_TRUE(o.code == 100 || o.code == 103) << o.code;
      EXPECT_FALSE(o.item.empty());
      (void)zvwin::TakeMessageBoxes();
    }
    HT_Smart_Pointer<HT_Plotter_Definition> def(d->create_plotter_definition());
    EXPECT_TRUE(def);
  }
  EXPECT_EQ(htctl::LiveBlocks(), live);
}

TEST_F(DeviceTest, SetPlotterDefinitionWithoutMemory) {
  const long live = htctl::LiveBlocks();
  {
    HT_Smart_Pointer<HT_Plotter_Definition> host = HostDefinition();
    HT_Smart_Pointer<HPGL2_Driver> d = NewDriver();
    const long ownAllocations = AllocationsOf(
        [&] { HT_Smart_Pointer<HT_Plotter_Definition> def(d->create_plotter_definition()); });
    // The first call also makes the host's job context and job.
    const long first = AllocationsOf([&] { d->set_plotter_definition(host.get()); });
    const long allocations = AllocationsOf([&] { d->set_plotter_definition(host.get()); });
    ASSERT_EQ(first - allocations, 2);
    // The colour system's palettes come last; without them the device
    // still prints (its colour mapping goes without a palette).
    const long palettes = AllocationsOf([&] { d->setup_color_system(); });
    ASSERT_EQ(palettes, 2);
    for (long n = allocations - palettes + 1; n <= allocations; ++n) {
      SCOPED_TRACE(n);
      htctl::FailAllocation(n);
      EXPECT_EQ(OutcomeOf([&] { d->set_plotter_definition(host.get()); }).code, 0);
      htctl::FailAllocation(0);
      EXPECT_NE(d->plotter_definition(), nullptr);
      EXPECT_EQ(d->m_palette_ready, d->m_palette ? 1 : 0);
      EXPECT_EQ(d->m_free_pens.count(), 7);
    }
    ASSERT_GT(allocations - palettes, ownAllocations);
    for (long n = 1; n <= allocations - palettes; ++n) {
      SCOPED_TRACE(n);
      htctl::FailAllocation(n);
      const Outcome o = OutcomeOf([&] { d->set_plotter_definition(host.get()); });
      htctl::FailAllocation(0);
      (void)zvwin::TakeMessageBoxes();
      if (n == 1 || n > ownAllocations) {
        // The driver's definition itself, or a copy of one of the host's
        // parts.
        EXPECT_EQ(o.code, 100);
        EXPECT_EQ(o.item, u"m_plotter_def");
      } else {
        EXPECT_TRUE(o.code == 100 || o.code == 103) << o.code;
        EXPECT_FALSE(o.item.empty());
      }
      EXPECT_EQ(d->plotter_definition(), nullptr);
      // Usable again at once.
      EXPECT_EQ(d->set_plotter_definition(host.get()), 0);
      EXPECT_NE(d->plotter_definition(), nullptr);
      EXPECT_EQ(d->establish_all(), 0);
      EXPECT_EQ(d->current_options().window_size().x, 4724);
    }
    // A job that cannot be made is borne: the device has none.
    for (long k = 1; k <= 2; ++k) {
      SCOPED_TRACE(k);
      HT_Smart_Pointer<HT_Plotter_Definition> fresh = HostDefinition();
      htctl::FailAllocation(allocations - palettes + k);
      EXPECT_EQ(OutcomeOf([&] { d->set_plotter_definition(fresh.get()); }).code, 0);
      htctl::FailAllocation(0);
      EXPECT_NE(d->plotter_definition(), nullptr);
      EXPECT_EQ(d->m_job.get(), nullptr);
      EXPECT_FALSE(d->is_job_cancelled());
    }
  }
  EXPECT_EQ(htctl::LiveBlocks(), live);
}

}  // namespace
