// The port-close hook in a whole job of a loaded build: whatever the hook
// throws stays in the host's port (kept for the host to report after the
// job), and the job ends as every job does: the port file closed, the
// user's job lock free at once, the device ready for its next job.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "htctl.h"
#include "htplot.h"
#include "loaded_build.h"
#include "zvwin/control.h"

namespace {

namespace fs = std::filesystem;

class PortCloseJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvwin::ResetForTests();
    htctl::ResetForTests();
  }
  void TearDown() override { htctl::ResetForTests(); }
};

// Whether a descriptor of this process is open on `file`.
bool OpenHere(const fs::path& file) {
  const fs::path want = fs::canonical(file);
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(fd.path(), ec) == want) return true;
  }
  return false;
}

// Whether the user's job lock can be taken now, without waiting.
bool LockFree(const fs::path& temp) {
  const int fd = ::open((temp / "Vemo.lck").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST_F(PortCloseJobTest, AHookThatThrowsLeavesTheJobEnded) {
  zvtest::Folder f("zv_port_close_job");
  const fs::path temp = zvtest::UseForSampleJobs(f);
  const fs::path port = f.dir() / "port.bin";
  htctl::SetPlotterOutput(port.string());

  zvtest::LoadedBuild build(f, "zvplot_ja10");
  ASSERT_TRUE(build.factory);
  HT_Smart_Pointer<HT_Error_Handler> eh(new HT_Error_Handler);
  std::string error;
  HT_Smart_Pointer<HT_Plotter_Definition> def(build.PlotDefinition(eh, zvtest::SampleA4Setup(), error));
  ASSERT_TRUE(def) << error;
  HT_Smart_Pointer<HT_Plotter_Device_Data> device(build.EstablishedDevice(eh, def.get(), error));
  ASSERT_TRUE(device) << error;

  bool ran = false;
  htctl::SetPortCloseHook([&] {
    ran = true;
    EXPECT_TRUE(OpenHere(port));
    throw std::runtime_error("the spool cannot be read");
  });
  device->begin_picture_all({HT_String(u"C:\\drawings\\plan.dwg"), HT_String()});
  EXPECT_NO_THROW(device->end_picture_all());
  htctl::SetPortCloseHook(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_EQ(htctl::TakePortCloseFault(), std::optional<std::string>("the spool cannot be read"));
  EXPECT_FALSE(OpenHere(port));
  ASSERT_TRUE(LockFree(temp));
  const auto sent = fs::file_size(port);
  EXPECT_GT(sent, 0u);

  // The next job of the device runs whole, sending the same job.
  fs::remove(port);
  device->begin_picture_all({HT_String(u"C:\\drawings\\plan.dwg"), HT_String()});
  device->end_picture_all();
  EXPECT_EQ(htctl::TakePortCloseFault(), std::nullopt);
  EXPECT_EQ(fs::file_size(port), sent);
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
}

}  // namespace
