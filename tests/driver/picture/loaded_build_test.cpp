// Every built module plots on the sample printer as the host does: the
// exported device entry, the error handler, a definition from the build's own
// property file with the host's plot set-up, establish, begin and end picture;
// the port file then holds the wrapped job.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "htctl.h"
#include "htplot.h"
#include "jobcheck.h"
#include "loaded_build.h"
#include "packet_decoder.h"
#include "pm.h"
#include "tokendiff.h"
#include "zv/build.h"
#include "zvwin/control.h"

namespace {

namespace fs = std::filesystem;

class LoadedPictureTest : public ::testing::Test {
 protected:
  // Both stubs start from a clean state for each test, so names, message boxes and port settings
  // from an earlier test cannot leak in.
  void SetUp() override {
    zvwin::ResetForTests();
    htctl::ResetForTests();
  }
  // Only the port stub is reset afterwards, so plotter output settings made here do not reach the
  // next test.
  void TearDown() override { htctl::ResetForTests(); }
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(LoadedPictureTest, EachBuildPlotsTheSamplePrinter) {
  zvtest::Folder f("zv_picture_builds");
  (void)zvtest::UseForSampleJobs(f);
  zvwin::SetUserName(u"plotter");
  zvwin::SetComputerName(u"PC1");
  const fs::path port = f.dir() / "port.bin";

  for (const zv::BuildConstants& b : zv::kBuilds) {
    SCOPED_TRACE(b.id);
    // Output is pointed at the port file again on each pass, so every build writes to the same
    // file.
    htctl::SetPlotterOutput(port.string());
    zvtest::LoadedBuild build(f, b.id);
    ASSERT_TRUE(build.factory);
    ASSERT_NE(build.createDevice, nullptr);
    HT_Smart_Pointer<HT_Error_Handler> eh(new HT_Error_Handler);
    std::string error;
    HT_Smart_Pointer<HT_Plotter_Definition> def(build.PlotDefinition(eh, zvtest::SampleA4Setup(), error));
    ASSERT_TRUE(def) << error;

    {
      // The device lives only in this block, so it is released before the message boxes and the
      // port file are checked.
      HT_Smart_Pointer<HT_Plotter_Device_Data> device(build.EstablishedDevice(eh, def.get(), error));
      ASSERT_TRUE(device) << error;
      device->begin_picture_all({HT_String(u"C:\\drawings\\plan.dwg"), HT_String()});
      device->end_picture_all();
    }
    EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());

    const std::string sent = ReadFile(port);
    const std::vector<std::uint8_t> bytes(sent.begin(), sent.end());
    const auto packets = jobattr_test::decodePackets(bytes);
    ASSERT_TRUE(packets.has_value());
    ASSERT_FALSE(packets->empty());
    // The wrapped job must start and end with these packet ops, checked on the raw packets before
    // unwrapping.
    EXPECT_EQ(packets->front().op, 107);
    EXPECT_EQ(packets->back().op, 19);
    std::string unwrapError;
    const auto job = jobcheck::unwrapJob(bytes, &unwrapError);
    ASSERT_TRUE(job.has_value()) << unwrapError;
    const jobcheck::Result read = jobcheck::check(*job);
    EXPECT_TRUE(read.ok);
    // All builds compare against one golden file, so each build must produce the same token stream
    // for the same plot.
    const fs::path golden = fs::path(ZV_GOLDEN_DIR) / "module_a4_plain_colour.tokens";
    EXPECT_EQ(jobcheck::checkGolden(golden, jobcheck::render(read.tokens)), "") << golden;
  }
}

}  // namespace
