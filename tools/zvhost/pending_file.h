#pragma once
// Files the test host writes in one piece: a new file beside the target that
// takes the target's place by a rename only once all of it is there, so that
// a failure never leaves the target created, truncated or half-written.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "write_all.h"

namespace zvhost {

// A new file beside `target` that takes its place only on commit(); any other
// way out removes it. Made anew (never through a link) with the mode the
// user's umask gives a new file, named ".NAME.zvhost-PID-XXXXXX" (PID the
// writing process), so that the file of a process killed half-way can be
// told from one still being written.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target) : m_target(target) {
    const std::filesystem::path t(target);
    const std::filesystem::path folder =
        t.parent_path().empty() ? std::filesystem::path(".") : t.parent_path();
    std::string pattern = (folder / ("." + t.filename().string() + ".zvhost-" +
                                     std::to_string(::getpid()) + "-XXXXXX"))
                              .string();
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
    (void)closeDescriptor();
    if (!m_committed) (void)::unlink(m_path.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  [[nodiscard]] const std::string& path() const noexcept { return m_path; }
  [[nodiscard]] int descriptor() const noexcept { return m_fd; }
  // Writes all of `bytes`; false (errno set) when a write fails.
  [[nodiscard]] bool write(std::string_view bytes) noexcept { return writeAll(m_fd, bytes); }
  // False when a write the descriptor held back failed.
  [[nodiscard]] bool closeDescriptor() noexcept {
    if (m_fd < 0) return true;
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }
  // Puts the file in the target's place; false (the file stays pending and
  // goes) when the rename fails.
  [[nodiscard]] bool commit() {
    if (!closeDescriptor()) return false;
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

// The process id in a pending file's name ".NAME.zvhost-PID-XXXXXX", or 0
// when the name is not of that pattern.
[[nodiscard]] inline pid_t pendingFileOwner(std::string_view name) noexcept {
  constexpr std::string_view kMark = ".zvhost-";
  if (name.size() < 2 || name[0] != '.') return 0;
  const std::size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark < 2) return 0;
  std::string_view rest = name.substr(mark + kMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || rest.size() != dash + 7) return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : rest.substr(dash + 1)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return 0;
  }
  return pid;
}

// Removes the pending files in the folder of `target` that a process of
// this user left when it was killed: regular files of the pending pattern
// whose process is gone. Files of live processes and anything else stay.
inline void removeDeadPendingFiles(const std::string& target) {
  const std::filesystem::path t(target);
  const std::string folder = t.parent_path().empty() ? std::string(".") : t.parent_path().string();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = pendingFileOwner(entry->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    (void)::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// Writes `bytes` as the file `target` in one piece (on the disk before it
// takes the old file's place); empty, or what failed, with the old file as
// it was.
[[nodiscard]] inline std::string writeFileWhole(const std::string& target, std::string_view bytes) {
  try {
    PendingFile file(target);
    if (!file.write(bytes) || ::fsync(file.descriptor()) != 0)
      return std::string("cannot write ") + file.path() + " (" + std::strerror(errno) + ")";
    if (!file.commit())
      return "cannot put the new file in place (" + std::string(std::strerror(errno)) + ")";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

}  // namespace zvhost
