// The test host's one write loop: everything written when the descriptor
// takes it, a bounded wait given up on one that takes nothing (as a
// terminal nobody reads), and a write ended by the flag a signal's handler
// clears.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include "write_all.h"

namespace {

// A pipe whose write end does not block, closed with the test.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) == 0) (void)::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    for (const int fd : fds)
      if (fd >= 0) (void)::close(fd);
  }
  // Writes until the pipe takes no more.
  void fill() const {
    const std::string block(4096, 'x');
    while (::write(fds[1], block.data(), block.size()) > 0) {
    }
  }
};

TEST(WriteAll, TakesEverythingAndGivesUpOnADescriptorThatTakesNothing) {
  Pipe open;
  ASSERT_GE(open.fds[0], 0);
  ASSERT_TRUE(zvhost::writeAllWithin(open.fds[1], "line\n", 100));
  char back[8] = {};
  ASSERT_EQ(::read(open.fds[0], back, sizeof back), 5);
  EXPECT_EQ(std::string(back, 5), "line\n");

  Pipe full;
  full.fill();
  const auto start = std::chrono::steady_clock::now();
  errno = 0;
  EXPECT_FALSE(zvhost::writeAllWithin(full.fds[1], "line\n", 100));
  EXPECT_EQ(errno, ETIMEDOUT);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::seconds(2));
}

TEST(WriteAll, StopsWhenItsFlagIsCleared) {
  Pipe pipe;
  ASSERT_GE(pipe.fds[0], 0);
  volatile std::sig_atomic_t carryOn = 1;
  EXPECT_TRUE(zvhost::writeAllWithin(pipe.fds[1], "a", -1, &carryOn));
  carryOn = 0;
  errno = 0;
  EXPECT_FALSE(zvhost::writeAllWithin(pipe.fds[1], "b", -1, &carryOn));
  EXPECT_EQ(errno, ECANCELED);
  char back[4] = {};
  EXPECT_EQ(::read(pipe.fds[0], back, sizeof back), 1);
  EXPECT_EQ(back[0], 'a');
}

}  // namespace
