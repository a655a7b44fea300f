#pragma once
// One write loop for the test host's descriptors (job files, the terminal,
// standard error given back): a write may take part of the bytes or be
// interrupted by a signal, and both mean "go on". Uses write(2) alone, so
// it may run in a signal handler.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace zvhost {

// Writes all of `bytes` to `fd`; false (errno set, EIO where write took
// nothing) when a write fails.
[[nodiscard]] inline bool writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace zvhost
