// The progress of a running plot: nothing for a plot that ends before the
// delay, a line rewritten in place on a terminal, plain lines otherwise, and
// the last figures shown once anything was.
#include "progress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zvhost::PlotProgress;

// Each test gets a temporary output file and a five-byte spool file, both named with the process
// id; the spool's size is what the closing lines report as bytes spooled.
class ProgressOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = ::testing::TempDir() + "zv_progress_" + std::to_string(getpid());
    out_path_ = base + ".txt";
    spool_path_ = base + ".spool";
    std::ofstream(spool_path_, std::ios::binary) << "12345";
    out_ = std::fopen(out_path_.c_str(), "w");
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    std::remove(out_path_.c_str());
    std::remove(spool_path_.c_str());
  }
  // Waits (at most ten seconds) until something was written.
  void waitForOutput() {
    // Polls 1000 times at 10 ms, which makes the ten seconds.
    for (int i = 0; i < 1000; ++i) {
      struct stat st {};
      if (stat(out_path_.c_str(), &st) == 0 && st.st_size > 0) return;
      std::this_thread::sleep_for(10ms);
    }
    FAIL() << "no progress was shown";
  }
  // Closes out_ first so that buffered writes reach the file; call it only once, after the
  // PlotProgress has been destroyed.
  std::string output() {
    std::fclose(out_);
    std::ifstream in(out_path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string out_path_, spool_path_;
  std::FILE* out_ = nullptr;
};

TEST(ProgressLine, NamesEachFigure) {
  EXPECT_EQ(zvhost::progressLine(12, 3456, 7890123),
            "progress: 12 primitives drawn, 3456 image rows sent, 7890123 bytes spooled");
}

TEST_F(ProgressOutput, APlotThatEndsBeforeTheDelayShowsNothing) {
  { const PlotProgress progress(spool_path_, out_, true, {3600s, 1s}); }
  EXPECT_EQ(output(), "");
}

TEST_F(ProgressOutput, ATerminalLineIsRewrittenAndEndsWithTheLastFigures) {
  {
    const PlotProgress progress(spool_path_, out_, true, {0ms, 20ms});
    waitForOutput();
    // These counts are set after output has begun, so only the closing line written on destruction
    // can show them.
    zvhost::currentPlotCounts().primitives = 3;
    zvhost::currentPlotCounts().image_rows = 7;
  }
  const std::string out = output();
  ASSERT_FALSE(out.empty());
  // On a terminal each update starts with a carriage return and clears to the end of the line, and
  // only the last update ends with a newline.
  EXPECT_EQ(out.front(), '\r');
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line only";
  const std::string last = out.substr(out.rfind('\r'));
  EXPECT_EQ(last, "\rprogress: 3 primitives drawn, 7 image rows sent, 5 bytes spooled\x1b[K\n");
}

TEST_F(ProgressOutput, OtherwisePlainLinesEndingWithTheLastFigures) {
  {
    const PlotProgress progress(spool_path_, out_, false, {0ms, 20ms});
    waitForOutput();
    zvhost::currentPlotCounts().primitives = 4;
    zvhost::currentPlotCounts().image_rows = 9;
  }
  const std::string out = output();
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  ASSERT_GE(out.size(), 2u);
  // Searching back from size - 2 skips the final newline, so this finds where the last line
  // starts.
  const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
  EXPECT_EQ(last, "progress: 4 primitives drawn, 9 image rows sent, 5 bytes spooled\n");
}

}  // namespace
