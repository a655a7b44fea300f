// Files written in one piece: the new content is there whole, or the old
// file is as it was and nothing is left beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pending_file.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own per test, removed afterwards.
class PendingFileTest : public ::testing::Test {
 protected:
  // Each test gets a folder named after the process id and the test's name, so tests running at
  // the same time never share one; removing it first clears whatever an earlier run with the same
  // id left there.
  void SetUp() override {
    m_folder = fs::path(::testing::TempDir()) /
               ("zvhost_pending_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }
  // Only the given names are in the folder.
  void expectOnly(std::initializer_list<const char*> names) {
    // Every entry must be one of the names, and the count must equal the number of names, so both
    // an extra file and a missing named one fail.
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(m_folder)) {
      ++count;
      bool known = false;
      for (const char* n : names) known = known || e.path().filename() == n;
      EXPECT_TRUE(known) << "left behind: " << e.path();
    }
    EXPECT_EQ(count, names.size());
  }
  fs::path m_folder;
};

TEST_F(PendingFileTest, ReplacesTheOldFileWhole) {
  const fs::path target = m_folder / "my.cfg";
  // The target exists with old content first, so the test shows it being replaced rather than
  // created.
  std::ofstream(target) << "old";
  EXPECT_EQ(zvhost::writeFileWhole(target.string(), "new content\n"), "");
  EXPECT_EQ(readAll(target), "new content\n");
  expectOnly({"my.cfg"});
}

TEST_F(PendingFileTest, AFailingRenameLeavesTheOldOneAndNoPiece) {
  // A folder that is not empty cannot be replaced by a file.
  const fs::path target = m_folder / "my.cfg";
  // The target is a non-empty folder, so writing the new content can succeed and only the final
  // step of putting it in place fails.
  fs::create_directories(target);
  std::ofstream(target / "inside") << "old";
  const std::string why = zvhost::writeFileWhole(target.string(), "new");
  EXPECT_NE(why.find("cannot put the new file in place"), std::string::npos) << why;
  EXPECT_EQ(readAll(target / "inside"), "old");
  // Only the folder remains, so the piece written before the failed rename was removed.
  expectOnly({"my.cfg"});
}

TEST_F(PendingFileTest, AFailingWriteLeavesTheOldOneAndNoPiece) {
  const fs::path target = m_folder / "my.cfg";
  std::ofstream(target) << "old";
  // Files may grow to 16 bytes: the 64 KiB write fails part of the way.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going past the size limit makes the write return an error instead of
  // ending the test process.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string why = zvhost::writeFileWhole(target.string(), std::string(1 << 16, 'x'));
  (void)::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  EXPECT_EQ(readAll(target), "old");
  expectOnly({"my.cfg"});
}

TEST_F(PendingFileTest, AMissingFolderIsNamed) {
  const fs::path target = m_folder / "gone" / "my.cfg";
  const std::string why = zvhost::writeFileWhole(target.string(), "new");
  // With no parent folder, not even the pending file beside the target can be made, and the error
  // says so.
  EXPECT_NE(why.find("cannot create a file beside"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(PendingFileTest, APendingFileIsNamedAfterItsProcess) {
  zvhost::PendingFile file((m_folder / "job.prn").string());
  const std::string name = fs::path(file.path()).filename().string();
  // rfind at position 0 is a prefix test: a dot, the target's file name, ".zvhost-", this process
  // id and a dash.
  EXPECT_EQ(name.rfind(".job.prn.zvhost-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
  EXPECT_EQ(zvhost::pendingFileOwner(name), ::getpid());
}

TEST_F(PendingFileTest, FilesOfKilledPlotsGoAndNothingElse) {
  // A process that is gone: a child that ended and was reaped.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(::getpid());
  struct Case {
    std::string name;
    enum { File, Link, Folder } kind;
    // Whether removeDeadPendingFiles should delete this entry; the cases keep live owners, wrong
    // patterns, links and folders.
    bool goes;
  } cases[] = {
      {".job.prn.zvhost-" + dead + "-a1B2c3", Case::File, true},
      {".sp.dat.zvhost-" + dead + "-zzzzzz", Case::File, true},
      {".job.prn.zvhost-" + live + "-a1B2c3", Case::File, false},  // still writing
      {".job.prn.zvhost-" + dead + "-a1B2c", Case::File, false},   // not the pattern
      {".job.prn.zvhost-" + dead + "-a1B2c!", Case::File, false},
      {".job.prn.zvhost-x" + dead + "-a1B2c3", Case::File, false},
      {"job.prn.zvhost-" + dead + "-a1B2c3", Case::File, false},
      {".job.prn.zvhost-a1B2c3", Case::File, false},  // an older name without its process
      {".ln.zvhost-" + dead + "-a1B2c3", Case::Link, false},
      {".dir.zvhost-" + dead + "-a1B2c3", Case::Folder, false},
  };
  std::ofstream(m_folder / "kept") << "x";
  for (const Case& c : cases) {
    const fs::path p = m_folder / c.name;
    if (c.kind == Case::File) std::ofstream(p) << "pending";
    if (c.kind == Case::Link) fs::create_symlink(m_folder / "kept", p);
    if (c.kind == Case::Folder) fs::create_directory(p);
  }
  // The call takes one target path, yet the ".sp.dat" case shows every matching pending file in
  // that folder is removed, not only those for job.prn.
  zvhost::removeDeadPendingFiles((m_folder / "job.prn").string());
  for (const Case& c : cases) {
    // symlink_status checks the link itself, so a link whose target still exists is not counted as
    // present by mistake.
    EXPECT_EQ(fs::exists(fs::symlink_status(m_folder / c.name)), !c.goes) << c.name;
  }
  // The file the link points to must survive too.
  EXPECT_TRUE(fs::exists(m_folder / "kept"));
}

}  // namespace
