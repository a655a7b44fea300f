// A path the processor chooses: vector instructions where the processor has
// them, the plain form elsewhere. Tests force the plain form on any
// processor and read which forms ran, so that both are held to their
// reference whatever machine runs the tests, and a form no test reached
// shows as a failure instead of passing unseen.
#pragma once

#include <atomic>

namespace zv::colour {

enum class PathChoice : unsigned char {
  Processor,  // the vector form where the processor has it (the default)
  Plain,      // the plain form on every processor
};

class ProcessorPath {
 public:
  using Detect = bool (*)() noexcept;

  // `has` answers whether the processor runs the vector form; it is asked
  // once per call of the path, so it keeps its answer itself.
  constexpr explicit ProcessorPath(Detect has) noexcept : has_(has) {}
  ProcessorPath(const ProcessorPath&) = delete;
  ProcessorPath& operator=(const ProcessorPath&) = delete;

  // Whether this call takes the vector form. Read once per call (a row, a
  // block), never per pixel.
  [[nodiscard]] bool wide() const noexcept {
    return choice_.load(std::memory_order_relaxed) == PathChoice::Processor && has_();
  }
  [[nodiscard]] bool processorHas() const noexcept { return has_(); }

  // What ran, noted once per call: a store only the first time, so that
  // calls on several threads do not fight over the line.
  void noteWide() noexcept { note(ranWide_); }
  void notePlain() noexcept { note(ranPlain_); }

  void force(PathChoice c) noexcept { choice_.store(c, std::memory_order_relaxed); }
  [[nodiscard]] PathChoice choice() const noexcept { return choice_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool ranWide() const noexcept { return ranWide_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool ranPlain() const noexcept { return ranPlain_.load(std::memory_order_relaxed); }
  void clearRuns() noexcept {
    ranWide_.store(false, std::memory_order_relaxed);
    ranPlain_.store(false, std::memory_order_relaxed);
  }

 private:
  static void note(std::atomic<bool>& ran) noexcept {
    if (!ran.load(std::memory_order_relaxed)) ran.store(true, std::memory_order_relaxed);
  }

  Detect has_;
  std::atomic<PathChoice> choice_{PathChoice::Processor};
  std::atomic<bool> ranWide_{false};
  std::atomic<bool> ranPlain_{false};
};

// A path forced to a choice for a scope, what ran cleared at its start; the
// choice before comes back at its end.
class ForcedChoice {
 public:
  ForcedChoice(ProcessorPath& path, PathChoice c) noexcept : path_(path), before_(path.choice()) {
    path_.force(c);
    path_.clearRuns();
  }
  ~ForcedChoice() { path_.force(before_); }
  ForcedChoice(const ForcedChoice&) = delete;
  ForcedChoice& operator=(const ForcedChoice&) = delete;

 private:
  ProcessorPath& path_;
  PathChoice before_;
};

}  // namespace zv::colour
