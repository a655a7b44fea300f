#pragma once
// One write loop for the test host's descriptors (job files, the terminal,
// standard error given back): a write may take part of the bytes or be
// interrupted by a signal, and both mean "go on". Uses poll(2) and write(2)
// alone, so it may run in a signal handler.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string_view>

namespace zvhost {

// Writes all of `bytes` to `fd`; false (errno set, EIO where write took
// nothing) when a write fails. With `waitMs` 0 or more it gives up (errno
// ETIMEDOUT) once `fd` has taken nothing for that long: a signal handler
// giving a terminal back must end even when nobody reads that terminal.
// The wait is only bounded for a descriptor whose writes cannot block
// (O_NONBLOCK, or a file); on one that can, a write the poll let through
// may still wait for room. With a negative `waitMs` it waits as long as
// the descriptor asks. With `carryOn`, it also stops (false, errno
// ECANCELED) at the first turn that finds `*carryOn` 0: a signal's handler
// can take the descriptor from under a long write.
[[nodiscard]] inline bool writeAllWithin(int fd, std::string_view bytes, int waitMs,
                                         const volatile std::sig_atomic_t* carryOn =
                                             nullptr) noexcept {
  while (!bytes.empty()) {
    if (carryOn != nullptr && *carryOn == 0) {
      errno = ECANCELED;
      return false;
    }
    if (waitMs >= 0) {
      pollfd room{fd, POLLOUT, 0};
      const int ready = ::poll(&room, 1, waitMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        if (ready == 0) errno = ETIMEDOUT;
        return false;
      }
    }
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Full: a bounded wait goes back to its poll; an unbounded one waits
      // here for room.
      if (waitMs < 0) {
        pollfd room{fd, POLLOUT, 0};
        (void)::poll(&room, 1, -1);
      }
      continue;
    }
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

[[nodiscard]] inline bool writeAll(int fd, std::string_view bytes) noexcept {
  return writeAllWithin(fd, bytes, -1);
}

}  // namespace zvhost
