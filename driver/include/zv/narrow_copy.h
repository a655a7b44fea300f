#pragma once
// The narrow copy of a wide text: printer commands and file names for the C
// run-time go out in code page 1252 (a few callers use the thread's ANSI code
// page). Texts of up to 128 bytes stay in the object; longer ones go to the
// heap.

#include <cstddef>
#include <string>
#include <string_view>

#include <windows.h>

namespace zv {

class NarrowCopy {
 public:
  static constexpr std::size_t kInlineBytes = 128;

  explicit NarrowCopy(std::u16string_view wide, UINT codePage = 1252);
  NarrowCopy(const NarrowCopy&) = delete;
  NarrowCopy& operator=(const NarrowCopy&) = delete;

  // NUL-terminated.
  [[nodiscard]] const char* c_str() const noexcept { return heap_.empty() ? inline_ : heap_.c_str(); }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] std::string_view view() const noexcept { return {c_str(), size_}; }

 private:
  char inline_[kInlineBytes + 1];
  std::string heap_;
  std::size_t size_ = 0;
};

// The same text, always through the code-page conversion; NarrowCopy takes a
// shortcut for plain ASCII, and tests hold the two together.
[[nodiscard]] std::string narrowCopyReference(std::u16string_view wide, UINT codePage = 1252);

}  // namespace zv
