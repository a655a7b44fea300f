/*
 * Reports a running plot's progress from a background thread. The constructor zeroes the shared
 * counts and starts run, which waits out the delay and then shows a line every interval until the
 * destructor sets stop_ under the mutex and wakes it. show reads the atomic counts and the spool
 * file's size and writes one line. The destructor adds a final line only if one appeared before.
 */
#include "progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include "zvwin/format.h"

namespace zvhost {

// A function-local static, so every caller shares one set of counts, made on first use.
PlotCounts& currentPlotCounts() {
  static PlotCounts counts;
  return counts;
}

std::string progressLine(std::uint64_t primitives, std::uint64_t image_rows,
                         std::uint64_t spooled) {
  return zvwin::FormatA("progress: %llu primitives drawn, %llu image rows sent, %llu bytes spooled",
                        static_cast<unsigned long long>(primitives),
                        static_cast<unsigned long long>(image_rows),
                        static_cast<unsigned long long>(spooled));
}

namespace {

PlotProgress::Timing defaultTiming(bool terminal) {
  PlotProgress::Timing t;
  if (!terminal) t.interval = std::chrono::seconds(5);  // a log wants few lines
  return t;
}

}  // namespace

PlotProgress::PlotProgress(std::string spool_path)
    : PlotProgress(std::move(spool_path), stderr, isatty(fileno(stderr)) == 1,
                   defaultTiming(isatty(fileno(stderr)) == 1)) {}

PlotProgress::PlotProgress(std::string spool_path, std::FILE* out, bool terminal, Timing timing)
    : spool_path_(std::move(spool_path)), out_(out), terminal_(terminal), timing_(timing) {
  currentPlotCounts().primitives = 0;
  currentPlotCounts().image_rows = 0;
  thread_ = std::thread([this] { run(); });
}

PlotProgress::~PlotProgress() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stop_signal_.notify_one();
  thread_.join();
  // Whoever saw the figures move sees where they ended.
  if (shown_) show(true);
}

void PlotProgress::run() {
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now() + timing_.delay;
  // A timeout answers false and shows a line; next moves on from the last deadline rather than
  // from now, so with 1000 ms timings lines come at 1 s, 2 s, 3 s.
  while (!stop_signal_.wait_until(lock, next, [this] { return stop_; })) {
    show(false);
    next += timing_.interval;
  }
}

void PlotProgress::show(bool last) {
  struct stat st {};
  // A spool file that is missing or cannot be read counts as 0 bytes.
  const std::uint64_t spooled =
      !spool_path_.empty() && stat(spool_path_.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size)
                                                                   : 0;
  const std::string line = progressLine(currentPlotCounts().primitives.load(),
                                        currentPlotCounts().image_rows.load(), spooled);
  if (terminal_)
    std::fprintf(out_, "\r%s\x1b[K%s", line.c_str(), last ? "\n" : "");
  else
    std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

}  // namespace zvhost
