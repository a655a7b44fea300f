#pragma once
// What a running plot has done so far (primitives drawn, image rows sent,
// bytes spooled), shown on standard error once the plot has run past about
// a second, so that a long plot is seen to move: one line rewritten in place
// on a terminal, a plain line now and then otherwise.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace zvhost {

// The counts the drawing loop adds to while a plot runs.
struct PlotCounts {
  std::atomic<std::uint64_t> primitives{0};
  std::atomic<std::uint64_t> image_rows{0};
};

// The counts of the plot that is running (one at a time in the test host).
[[nodiscard]] PlotCounts& currentPlotCounts();

// The progress line of these figures, without line end.
[[nodiscard]] std::string progressLine(std::uint64_t primitives, std::uint64_t image_rows,
                                       std::uint64_t spooled);

// Shows the current counts and the size of the spool file from `delay`
// after its start, every `interval` after that, until it is destroyed; a
// plot that ends sooner shows nothing. On a terminal the line is rewritten
// in place and ended with the last figures; otherwise each report is a line
// of its own, the last figures one more.
class PlotProgress {
 public:
  struct Timing {
    std::chrono::milliseconds delay{1000};
    std::chrono::milliseconds interval{1000};
  };
  // Standard error, as a terminal when it is one (plain lines then come
  // every five seconds).
  explicit PlotProgress(std::string spool_path);
  PlotProgress(std::string spool_path, std::FILE* out, bool terminal, Timing timing);
  ~PlotProgress();
  PlotProgress(const PlotProgress&) = delete;
  PlotProgress& operator=(const PlotProgress&) = delete;

 private:
  void run();
  void show(bool last);

  std::string spool_path_;
  std::FILE* out_;
  bool terminal_;
  Timing timing_;
  bool shown_ = false;
  std::mutex mutex_;
  std::condition_variable stop_signal_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace zvhost
