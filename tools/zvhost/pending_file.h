#pragma once
// Files the test host writes in one piece: a new file beside the target that
// takes the target's place by a rename only once all of it is there, so that
// a failure never leaves the target created, truncated or half-written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zvhost {

// A new file beside `target` that takes its place only on Commit; any other
// way out removes it. Made anew (never through a link) with the mode the
// user's umask gives a new file.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target) : m_target(target) {
    const std::filesystem::path t(target);
    const std::filesystem::path folder =
        t.parent_path().empty() ? std::filesystem::path(".") : t.parent_path();
    std::string pattern = (folder / ("." + t.filename().string() + ".zvhost-XXXXXX")).string();
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
      throw std::runtime_error("cannot create a file beside " + target + " (" +
                               std::strerror(errno) + ")");
    m_path = pattern;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(m_fd, 0666 & ~mask);
  }
  ~PendingFile() {
    (void)CloseDescriptor();
    if (!m_committed) (void)::unlink(m_path.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  [[nodiscard]] const std::string& path() const noexcept { return m_path; }
  [[nodiscard]] int descriptor() const noexcept { return m_fd; }
  // Writes all of `bytes`; false (errno set) when a write fails.
  [[nodiscard]] bool Write(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
      const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // False when a write the descriptor held back failed.
  [[nodiscard]] bool CloseDescriptor() noexcept {
    if (m_fd < 0) return true;
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }
  // Puts the file in the target's place; false (the file stays pending and
  // goes) when the rename fails.
  [[nodiscard]] bool Commit() {
    if (!CloseDescriptor()) return false;
    if (::rename(m_path.c_str(), m_target.c_str()) != 0) return false;
    m_committed = true;
    return true;
  }

 private:
  std::string m_target;
  std::string m_path;
  int m_fd = -1;
  bool m_committed = false;
};

// Writes `bytes` as the file `target` in one piece (on the disk before it
// takes the old file's place); empty, or what failed, with the old file as
// it was.
[[nodiscard]] inline std::string WriteFileWhole(const std::string& target, std::string_view bytes) {
  try {
    PendingFile file(target);
    if (!file.Write(bytes) || ::fsync(file.descriptor()) != 0)
      return std::string("cannot write ") + file.path() + " (" + std::strerror(errno) + ")";
    if (!file.Commit())
      return "cannot put the new file in place (" + std::string(std::strerror(errno)) + ")";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

}  // namespace zvhost
