// zvhost configure on a pseudo-terminal whose other side stops reading:
// Tab pressed until the redraws fill the terminal's output queue, then
// SIGTERM. The process must end by that signal within a few seconds (its
// handler gives up on a terminal that takes nothing), with the terminal's
// canonical mode back, nothing stored, and no flag changed on the open file
// it shared as standard error.
//
// usage: zv_pty_stall ZVHOST PLUGIN SCRATCH
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int failed(const char* why, pid_t child) {
  std::printf("FAILED: %s\n", why);
  if (child > 0) {
    (void)::kill(child, SIGKILL);
    (void)::waitpid(child, nullptr, 0);
  }
  return 1;
}

long elapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zv_pty_stall ZVHOST PLUGIN SCRATCH\n");
    return 2;
  }
  namespace fs = std::filesystem;
  fs::remove_all(argv[3]);
  fs::create_directories(argv[3]);
  if (::chdir(argv[3]) != 0) return failed("no scratch folder", 0);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    return failed("no pseudo-terminal", 0);
  const winsize size{50, 100, 0, 0};
  (void)::ioctl(master, TIOCSWINSZ, &size);
  // Kept open here too: the child's standard streams share this open file,
  // whose flags are looked at after the child has gone.
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) return failed("the pseudo-terminal's other side does not open", 0);

  const pid_t child = ::fork();
  if (child < 0) return failed("no fork", 0);
  if (child == 0) {
    (void)::setsid();
    (void)::ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) (void)::dup2(slave, fd);
    ::execl(argv[1], argv[1], "configure", "--plugin", argv[2], "--config", "my.cfg",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }

  // The sheet is up once its top edge has been drawn.
  std::string drawn;
  const Clock::time_point start = Clock::now();
  while (drawn.find("+=") == std::string::npos) {
    if (elapsedMs(start) > 20000) return failed("the sheet did not come up", child);
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return failed("the terminal closed before the sheet came up", child);
    drawn.append(buffer, static_cast<std::size_t>(n));
  }

  // From now on nothing is read. Every Tab moves the focus, and every move
  // is a redraw: far more than the queue holds.
  const std::string tabs(400, '\t');
  if (::write(master, tabs.data(), tabs.size()) != static_cast<ssize_t>(tabs.size()))
    return failed("the Tabs were not taken", child);
  // The queue is full when it has stopped growing for a second.
  int queued = -1, last = -2;
  for (int quiet = 0; quiet < 10;) {
    if (elapsedMs(start) > 40000) return failed("the output queue never settled", child);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    last = queued;
    if (::ioctl(master, FIONREAD, &queued) != 0) return failed("FIONREAD", child);
    quiet = queued == last ? quiet + 1 : 0;
  }
  std::printf("%d bytes queued unread\n", queued);
  int status = 0;
  if (::waitpid(child, &status, WNOHANG) != 0)
    return failed("configure ended before the signal", 0);

  const Clock::time_point sent = Clock::now();
  (void)::kill(child, SIGTERM);
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0) {
    if (elapsedMs(sent) > 5000) return failed("SIGTERM did not end configure within 5 s", child);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("ended %ld ms after SIGTERM\n", elapsedMs(sent));
  if (ended != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
    return failed("configure did not end by SIGTERM", 0);

  termios modes{};
  if (::tcgetattr(slave, &modes) != 0 || (modes.c_lflag & ICANON) == 0 ||
      (modes.c_lflag & ECHO) == 0)
    return failed("the terminal was left in raw mode", 0);
  if ((::fcntl(slave, F_GETFL) & O_NONBLOCK) != 0)
    return failed("the shared standard error was left non-blocking", 0);
  struct stat stored {};
  if (::stat("my.cfg", &stored) == 0) return failed("the configuration was stored", 0);
  std::printf("checks passed\n");
  return 0;
}
