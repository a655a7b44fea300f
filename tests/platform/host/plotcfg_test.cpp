// The plotter framework: custom items, parts and their copies, the job, the
// plotter port.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "hcreg.h"
#include "htctl.h"
#include "plotcfg.h"

namespace {

// Resetting htctl both before and after each test gives every test the same starting host state,
// however the previous test ended, including after a failed ASSERT.
class PlotcfgTest : public ::testing::Test {
 protected:
  void SetUp() override { htctl::ResetForTests(); }
  void TearDown() override { htctl::ResetForTests(); }
};

// set_data takes a copy: after the caller's object changes from 7 to 8, the item still answers 7
// through a different pointer. The caller's count of 1 shows the item holds no reference to the
// caller's object.
TEST_F(PlotcfgTest, AnItemKeepsItsOwnCopyOfTheData) {
  HT_Smart_Pointer<HT_Std_Long_Custom_Data> data(new HT_Std_Long_Custom_Data(7));
  HT_Smart_Pointer<HT_Std_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
  ASSERT_TRUE(item->set_data(data.get()));
  data->set_value(8);
  ASSERT_NE(item->get_data(), data.get());
  EXPECT_EQ(static_cast<HT_Std_Long_Custom_Data*>(item->get_data())->get_value(), 7);
  EXPECT_EQ(data->ref_count(), 1);  // the caller's object is not kept
}

// FailAllocation(1) makes the first allocation after it fail, so the copy of second cannot be
// made. set_data then answers false, and the item still holds its copy of first, 1.5.
TEST_F(PlotcfgTest, AFailedCopyKeepsTheOldData) {
  HT_Smart_Pointer<HT_Std_Custom_Config_Item> item(new HT_Std_Custom_Config_Item);
  HT_Smart_Pointer<HT_Std_Double_Custom_Data> first(new HT_Std_Double_Custom_Data(1.5));
  HT_Smart_Pointer<HT_Std_Double_Custom_Data> second(new HT_Std_Double_Custom_Data(2.5));
  ASSERT_TRUE(item->set_data(first.get()));
  htctl::FailAllocation(1);
  EXPECT_FALSE(item->set_data(second.get()));
  EXPECT_EQ(static_cast<HT_Std_Double_Custom_Data*>(item->get_data())->get_value(), 1.5);
}

// Builds a configuration with an io part of kind 6, no media part and one custom item holding 3.
// The test then checks that clone copies each part the configuration holds and leaves a missing
// part null. It also checks that the copy gets items of its own: setting the original's data to 4
// leaves the copy's at 3, and an unknown name finds nothing.
TEST_F(PlotcfgTest, ConfigurationCloneIsDeep) {
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_Configuration> config(cf.HD_Create_Plotter_Configuration(u"", u"", u""));
  config->set_custom_configuration(cf.HD_Create_Custom_Configurations());
  config->set_io_configuration(cf.HD_Create_Plotter_IO_Configuration());
  config->get_io_configuration()->set_kind(6);
  HT_Smart_Pointer<HT_Custom_Config_Item> item(cf.HD_Create_Custom_Config_Item());
  item->set_name(HT_String(u"Paper_Kind"));
  HT_Smart_Pointer<HT_Std_Long_Custom_Data> v(new HT_Std_Long_Custom_Data(3));
  item->set_data(v.get());
  config->get_custom_configuration()->get_item_list().append(item.get());

  HT_Smart_Pointer<HT_Plotter_Configuration> copy(config->clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_io_configuration()->kind(), 6);
  EXPECT_EQ(copy->get_media_configuration(), nullptr);
  HT_Custom_Config_Item* copied = copy->get_custom_configuration()->get_item_list().find(u"Paper_Kind");
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, item.get());
  static_cast<HT_Std_Long_Custom_Data*>(item->get_data())->set_value(4);
  EXPECT_EQ(static_cast<HT_Std_Long_Custom_Data*>(copied->get_data())->get_value(), 3);
  EXPECT_EQ(copy->get_custom_configuration()->get_item_list().find(u"Nothing"), nullptr);
}

// LiveObjects is read after the parts exist, so the count covers only what the clone builds. With
// the third allocation failing, the clone answers null. The equal count afterwards shows that the
// copies it had already made were released.
TEST_F(PlotcfgTest, CapabilitiesCloneAnswersNullWhenMemoryRunsOut) {
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_Capabilities> caps(cf.HD_Create_Plotter_Capabilities(u"", u"", u""));
  caps->set_media_capabilities(cf.HD_Create_Media_Capabilities());
  caps->set_custom_capabilities(cf.HD_Create_Custom_Capabilities());
  const long objects = htctl::LiveObjects();
  htctl::FailAllocation(3);  // capabilities, media, then the custom part fails
  EXPECT_EQ(caps->clone(), nullptr);
  EXPECT_EQ(htctl::LiveObjects(), objects);
}

TEST_F(PlotcfgTest, StandardSettersAreTracedInOrder) {
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_Configuration> config(cf.HD_Create_Plotter_Configuration(u"", u"", u""));
  // Tracing starts only after the configuration is built, so the trace holds just the two setter
  // calls, in call order. A null argument is traced like any other.
  htctl::TraceParts(true);
  config->set_media_configuration(cf.HD_Create_Media_Configuration());
  config->set_custom_configuration(nullptr);
  EXPECT_EQ(htctl::TakePartTrace(),
            (std::vector<std::string>{"set_media_configuration", "set_custom_configuration"}));
}

// get_job answers the same job on each call. status(0) reads 0 until cancel and nonzero after it.
// cancel alone leaves aborted false; only the status(2) call after it makes aborted true.
TEST_F(PlotcfgTest, JobStatusReportsCancelAndAborts) {
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Shoebox> box(cf.HD_Create_Shoebox());
  HT_Job* job = box->get_job_context()->get_job();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(box->get_job_context()->get_job(), job);  // one job per context
  EXPECT_EQ(job->status(0), 0);
  job->cancel();
  EXPECT_NE(job->status(0), 0);
  EXPECT_FALSE(job->aborted());
  job->status(2);
  EXPECT_TRUE(job->aborted());
}

// cancel_at_query(n) makes the n-th status(0) query, and every later one, report a cancel; an n of
// 0 or below never does. Traced for n = 3: queries one and two answer 0, and queries three and
// four answer 1, giving "0011". For n = 1 the result is "1111".
TEST_F(PlotcfgTest, JobReportsACancelFromItsNthQuery) {
  struct Case {
    long n;
    const char* answers;  // one character a query 0: '1' a cancel
  };
  const Case cases[] = {{0, "0000"}, {-3, "0000"}, {1, "1111"}, {3, "0011"}};
  for (const Case& c : cases) {
    HT_Std_Plotter_Class_Factory cf;
    HT_Smart_Pointer<HT_Shoebox> box(cf.HD_Create_Shoebox());
    HT_Job* job = box->get_job_context()->get_job();
    ASSERT_NE(job, nullptr);
    job->cancel_at_query(c.n);
    // Other queries are not status queries of the user's cancel.
    EXPECT_EQ(job->status(1), 0);
    // Had these two calls counted toward n, the case n = 3 would answer "1111". The expected
    // "0011" shows that they do not count.
    EXPECT_EQ(job->status(7), 0);
    // The four status(0) answers are gathered into a string such as "0011", so a mismatch shows
    // the whole sequence.
    std::string answers;
    for (int i = 0; i < 4; ++i) answers += job->status(0) != 0 ? '1' : '0';
    EXPECT_EQ(answers, c.answers) << c.n;
  }
}

TEST_F(PlotcfgTest, PlotterPortWritesToItsFile) {
  // The process id keeps parallel runs apart, and removing the file first means the final read
  // sees only this run's bytes.
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_zvhost_port.bin";
  std::remove(path.c_str());
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_IO> io(cf.HD_Create_Plotter_IO(HT_Smart_Pointer<HT_Error_Handler>()));
  io->open(HT_Document_Info{});
  EXPECT_EQ(io->is_open(), 0);  // no destination
  htctl::SetPlotterOutput(path);
  // Even with a path set, the port stays closed while the host refuses the open.
  htctl::SetPlotterRefuseOpen(true);
  io->open(HT_Document_Info{});
  EXPECT_EQ(io->is_open(), 0);
  htctl::SetPlotterRefuseOpen(false);
  io->open(HT_Document_Info{});
  ASSERT_NE(io->is_open(), 0);
  EXPECT_EQ(io->write("PJL", 3), 3u);
  // With a write limit of 2, the write of "abc" takes only "ab" and answers 2, so the file ends as
  // "PJL" followed by "ab".
  htctl::SetPlotterWriteLimit(2);
  EXPECT_EQ(io->write("abc", 3), 2u);
  // Closing twice is allowed, and a write after close takes nothing and answers 0.
  io->close();
  io->close();
  EXPECT_EQ(io->is_open(), 0);
  EXPECT_EQ(io->write("x", 1), 0u);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PJLab");
}

// The hook runs once a job, as the open port closes: a port never opened
// or closed a second time runs it no more, and what the port took is in its
// file by then.
TEST_F(PlotcfgTest, PortCloseHookRunsAsTheOpenPortCloses) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_zvhost_hook.bin";
  std::remove(path.c_str());
  std::vector<std::string> seen;
  // The hook reads the whole port file each time it runs, so seen gets one entry per run holding
  // what the file held at that moment. seen ending as {"PJL"} shows one run, made after the write
  // had reached the file.
  htctl::SetPortCloseHook([&] {
    std::ifstream in(path, std::ios::binary);
    seen.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  HT_Std_Plotter_Class_Factory cf;
  HT_Smart_Pointer<HT_Plotter_IO> io(cf.HD_Create_Plotter_IO(HT_Smart_Pointer<HT_Error_Handler>()));
  io->close();  // never opened
  htctl::SetPlotterOutput(path);
  io->open(HT_Document_Info{});
  ASSERT_NE(io->is_open(), 0);
  EXPECT_EQ(io->write("PJL", 3), 3u);
  io->close();
  // The second close finds the port already closed, and the check below shows it runs no hook.
  io->close();
  // The hook captures path and seen by reference, so it is cleared while both still exist.
  htctl::SetPortCloseHook(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"PJL"});
}

// Whatever the hook throws stops in the port's close, which closes its file
// all the same and keeps the fault, handed on once.
TEST_F(PlotcfgTest, PortCloseHookFaultsAreKeptAndThePortCloses) {
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_zvhost_fault.bin";
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";  // U+00E9, two bytes each
  struct Case {
    const char* name;
    std::function<void()> hook;
    std::string kept;
  };
  // The long case throws 400 bytes of two-byte characters. The kept text stops at 254 bytes, 127
  // whole characters, rather than cutting the 128th.
  const Case cases[] = {
      {"std::exception", [] { throw std::runtime_error("the spool cannot be read"); },
       "the spool cannot be read"},
      {"memory", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
      {"no std::exception", [] { throw 7; }, "an exception of no standard type"},
      // 255 bytes would end inside a character: 254 are kept.
      {"long text", [&] { throw std::runtime_error(accents); }, accents.substr(0, 254)},
  };
  HT_Std_Plotter_Class_Factory cf;
  // One factory serves every case, but each case opens a fresh port on the same path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    htctl::SetPortCloseHook(c.hook);
    HT_Smart_Pointer<HT_Plotter_IO> io(cf.HD_Create_Plotter_IO(HT_Smart_Pointer<HT_Error_Handler>()));
    htctl::SetPlotterOutput(path);
    io->open(HT_Document_Info{});
    ASSERT_NE(io->is_open(), 0);
    EXPECT_EQ(io->write("PJL", 3), 3u);
    // close returns normally whatever the hook throws, and the port is closed afterwards.
    EXPECT_NO_THROW(io->close());
    EXPECT_EQ(io->is_open(), 0);
    // TakePortCloseFault hands the kept text over, and the following call finds nothing.
    EXPECT_EQ(htctl::TakePortCloseFault(), std::optional<std::string>(c.kept));
    EXPECT_EQ(htctl::TakePortCloseFault(), std::nullopt);
    std::ifstream in(path, std::ios::binary);
    // Every case writes to the same path, yet each read finds only this case's "PJL", with nothing
    // left over from an earlier case.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PJL");
  }
  htctl::SetPortCloseHook(nullptr);
  std::remove(path.c_str());
}

// count(0) counts every entry, and any other value counts the entries of that kind. With kinds 3
// and 1, count(0) is 2, count(3) is 1 and count(2) is 0.
TEST_F(PlotcfgTest, ResColorMemCountByKind) {
  HT_ResColorMem_Capabilities rcm;
  rcm.add_entry({HT_String(u"a"), 3, 0, 600, 600});
  rcm.add_entry({HT_String(u"b"), 1, 256, 600, 600});
  EXPECT_EQ(rcm.count(0), 2);
  EXPECT_EQ(rcm.count(3), 1);
  EXPECT_EQ(rcm.count(2), 0);
}

// HT_Describe_Exception writes the code, the origin, the item in quotes and the contexts in the
// order added, joined by " < ". The severe error, made with a null item and no contexts, gets
// neither the item nor the "in" part. The last constructor argument appears in neither text.
TEST_F(PlotcfgTest, DescribeNamesCodeOriginItemAndContexts) {
  HT_Error e(nullptr, 103, u"HT_HPGL2_Plotter_Definition::initMetaCaps", u"DRC File", u"rev");
  e.add_context(u"A::a");
  e.add_context(u"B::b");
  EXPECT_EQ(HT_Describe_Exception(e),
            "error 103 at HT_HPGL2_Plotter_Definition::initMetaCaps, item \"DRC File\", in A::a < B::b");
  HT_Severe_Error s(nullptr, 102, u"HPGL2_Driver::begin_picture", nullptr, u"rev");
  EXPECT_EQ(HT_Describe_Exception(s), "severe error 102 at HPGL2_Driver::begin_picture");
}

}  // namespace

namespace {

// The first TakeHelpCalls drains anything recorded earlier, so exactly one call is seen.
// _DoHtmlHelp answers 1, and taking the calls empties the record, as the last check shows.
TEST(HtHelp, CallsAreRecordedAndAnswerSuccess) {
  (void)htctl::TakeHelpCalls();
  EXPECT_EQ(_DoHtmlHelp(u"zvguide_j.chm", u"SHT000100", 0, nullptr), 1);
  const auto calls = htctl::TakeHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, u"zvguide_j.chm");
  EXPECT_EQ(calls[0].topic, u"SHT000100");
  EXPECT_TRUE(htctl::TakeHelpCalls().empty());
}

}  // namespace
