/*
 * Exercises the Windows system services that zvwin emulates: message boxes that are recorded and
 * answered, the temporary folder and printer driver directory with their buffer-size rules and
 * environment defaults, user and computer names, the version, the process heap and the per-thread
 * last error. The fixture resets zvwin before and after each test. It also unsets the two
 * environment variables a test may set, so the next reset starts from defaults. As root, the
 * private-folder test runs one case as another effective user.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <windows.h>

#include "zvwin/control.h"

namespace {

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override { zvwin::ResetForTests(); }
  // The variables are unset before the reset because the reset reads its defaults from them, as
  // DefaultsComeFromTheEnvironment shows.
  void TearDown() override {
    unsetenv("ZV_TEMP_DIR");
    unsetenv("ZV_DRIVER_DIR");
    zvwin::ResetForTests();
  }
};

// With no answer set, MB_OK gives IDOK and MB_YESNO gives IDYES. SetMessageBoxAnswer then decides
// what later boxes return.
TEST_F(SystemTest, MessageBoxesAreRecordedAndAnswered) {
  EXPECT_EQ(MessageBoxW(nullptr, u"DLL not found: ZVHPGL9Res.dll", nullptr, MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"hbc2_create_csc1 error", u"Debug", MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"警告", MB_YESNO), IDYES);
  zvwin::SetMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_OKCANCEL), IDCANCEL);
  // Each box is recorded, the answered one too, and taking them empties the record, so the second
  // take at the end is empty.
  const std::vector<zvwin::RecordedMessageBox> boxes = zvwin::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, u"DLL not found: ZVHPGL9Res.dll");
  EXPECT_EQ(boxes[0].caption, u"Error");  // the system's default caption
  EXPECT_EQ(boxes[1].caption, u"Debug");
  EXPECT_EQ(boxes[1].type, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(boxes[2].caption, u"警告");
  EXPECT_TRUE(zvwin::TakeMessageBoxes().empty());
}

TEST_F(SystemTest, MessageBoxEchoGoesToStandardError) {
  zvwin::SetMessageBoxEcho(true);
  ::testing::internal::CaptureStderr();
  MessageBoxW(nullptr, u"リソースＤＬＬが不明です", u"警告", MB_OK);
  const std::string echoed = ::testing::internal::GetCapturedStderr();
  // The echo is one UTF-8 line, "[caption] text".
  EXPECT_EQ(echoed, reinterpret_cast<const char*>(u8"[警告] リソースＤＬＬが不明です\n"));
}

TEST_F(SystemTest, TempPathSizeProtocol) {
  zvwin::SetTempPath(u"/var/tmp/zv");
  // The set path gains a trailing slash: 11 characters plus '/' is 12, and 13 with the terminator.
  EXPECT_EQ(GetTempPathW(0, nullptr), 13u);  // "/var/tmp/zv/" and terminator
  char16_t small[12];
  // A buffer one short of 13 returns the size needed, terminator included. Success returns the
  // length without it.
  EXPECT_EQ(GetTempPathW(12, small), 13u);
  char16_t buffer[2048];
  EXPECT_EQ(GetTempPathW(2048, buffer), 12u);
  EXPECT_EQ(std::u16string(buffer), u"/var/tmp/zv/");
}

TEST_F(SystemTest, DefaultsComeFromTheEnvironment) {
  const std::string temp = ::testing::TempDir() + "zvwin_env_temp_" + std::to_string(::getpid());
  setenv("ZV_TEMP_DIR", temp.c_str(), 1);
  setenv("ZV_DRIVER_DIR", "/srv/drivers/", 1);
  // The reset reads ZV_TEMP_DIR and ZV_DRIVER_DIR. The temp folder gains a slash, while the driver
  // directory loses its trailing one.
  zvwin::ResetForTests();
  char16_t buffer[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, buffer), 0u);
  EXPECT_EQ(std::u16string(buffer), zvwin::FromUtf8(temp + "/"));
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer),
                                         sizeof buffer, &needed));
  EXPECT_EQ(std::u16string(buffer), u"/srv/drivers");
  unsetenv("ZV_TEMP_DIR");
  zvwin::ResetForTests();
  ASSERT_GT(GetTempPathW(MAX_PATH, buffer), 0u);
  EXPECT_EQ(std::u16string(buffer),
            zvwin::FromUtf8("/tmp/zvplot-" + std::to_string(::geteuid()) + "/"));
  // The folder is removed because asking for the temp path made it.
  std::filesystem::remove_all(temp);
}

// Runs as another user while it lives, for a check that root, whom no mode
// bit stops, would pass: the effective ids change and come back to root's.
class EffectiveUser {
 public:
  // The gid is set first, since once the euid leaves root the gid can no longer change. The same
  // number serves as uid and gid, and m_ok is false if either call fails.
  explicit EffectiveUser(uid_t uid) : m_ok(setegid(uid) == 0 && seteuid(uid) == 0) {}
  ~EffectiveUser() {
    // Root's euid comes back first, because only root may then restore the gid. The process aborts
    // rather than run later tests as the wrong user.
    if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
  }
  EffectiveUser(const EffectiveUser&) = delete;
  EffectiveUser& operator=(const EffectiveUser&) = delete;
  [[nodiscard]] bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

// The default temporary folder, and one the environment names, is the
// user's own: created private, and refused when it cannot be made, is a
// link, another's, writable by others or not by the user, the fault naming
// which.
TEST_F(SystemTest, TheTemporaryFolderIsPrivate) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("zvwin_private_" + std::to_string(::getpid()));
  fs::create_directories(root);
  // Mode 0755 lets the unprivileged user pass through root to reach ro500.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const fs::path made = root / "made";
  const fs::path open = root / "open";
  const fs::path link = root / "link";
  const fs::path file = root / "file";
  const fs::path readOnly = root / "ro500";
  fs::create_directories(open);
  fs::permissions(open, fs::perms::all);
  fs::create_directories(readOnly);
  // Mode 0500: the owner may read and enter but not write.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  // As root the folder its owner may not write is uid 65534's, checked as
  // that user.
  constexpr uid_t kUnprivileged = 65534;
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    // Root passes every mode check, so the folder goes to the unprivileged user, who is checked
    // against its bits.
    ASSERT_EQ(::chown(readOnly.c_str(), kUnprivileged, kUnprivileged), 0);
  }
  fs::create_symlink(made, link);
  std::FILE* plain = std::fopen(file.c_str(), "w");
  ASSERT_NE(plain, nullptr);
  std::fclose(plain);
  struct Case {
    fs::path folder;
    std::string fault;  // empty: answered
    bool owner = false;  // as root, checked as the folder's owner
  };
  // In "file/sub" a parent is a plain file, giving ENOTDIR. "none/sub" gives ENOENT, showing that
  // missing parents are not made.
  const Case cases[] = {
      {made, ""},
      {open, "can be written by others than its owner (mode 0777)"},
      {link, "is a link, not a folder of the user's own"},
      {file, "is not a folder"},
      {file / "sub", "cannot be made (Not a directory)"},
      {root / "none" / "sub", "cannot be made (No such file or directory)"},
      {readOnly, "cannot be written (Permission denied)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    // The optional ends the user switch at the end of each iteration, before the next case sets
    // its folder.
    std::optional<EffectiveUser> as;
    // Only the owner case switches user, and only as root. Otherwise the folder is already the
    // user's own, with mode 0500.
    if (c.owner && asRoot) {
      as.emplace(kUnprivileged);
      ASSERT_TRUE(as->ok()) << "cannot run as uid " << kUnprivileged;
    }
    setenv("ZV_TEMP_DIR", c.folder.c_str(), 1);
    // The reset makes the newly set variable take effect.
    zvwin::ResetForTests();
    std::string folder;
    EXPECT_EQ(zvwin::TempPathFault(&folder), c.fault);
    // The folder is reported with its slash even when it is refused.
    EXPECT_EQ(folder, c.folder.string() + "/");
    char16_t buffer[MAX_PATH] = {};
    // Zeroing the last error first shows that ERROR_ACCESS_DENIED comes from this call.
    SetLastError(0);
    const DWORD n = GetTempPathW(MAX_PATH, buffer);
    if (c.fault.empty()) {
      EXPECT_GT(n, 0u);
      struct stat st {};
      ASSERT_EQ(::lstat(c.folder.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      // A folder the code makes gets mode 0700.
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    } else {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
  }
  // A folder a test sets is taken as it is.
  zvwin::SetTempPath(zvwin::FromUtf8(open.string()));
  EXPECT_EQ(zvwin::TempPathFault(), "");
  char16_t buffer[MAX_PATH] = {};
  EXPECT_GT(GetTempPathW(MAX_PATH, buffer), 0u);
  unsetenv("ZV_TEMP_DIR");
  fs::remove_all(root);
}

TEST_F(SystemTest, PrinterDriverDirectoryBufferInBytes) {
  zvwin::SetPrinterDriverDirectory(u"/opt/spool/drivers/x64");
  // 22 characters plus a terminator, at two bytes per char16_t, is 46 bytes.
  const DWORD expectedBytes = (22 + 1) * 2;
  DWORD needed = 0;
  SetLastError(0);
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, expectedBytes);
  char16_t buffer[MAX_PATH] = {};
  // Room for the characters but counted in characters: too small in bytes.
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), 23, &needed));
  // A failed call leaves the buffer's first character zero.
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), expectedBytes,
                                         &needed));
  EXPECT_EQ(std::u16string(buffer), u"/opt/spool/drivers/x64");
  SetLastError(0);
  // Only level 1 is accepted. Level 2 fails with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, reinterpret_cast<LPBYTE>(buffer), sizeof buffer,
                                          &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An empty directory fails the call.
  zvwin::SetPrinterDriverDirectory(u"");
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), sizeof buffer,
                                          &needed));
}

TEST_F(SystemTest, UserAndComputerNameSizeRules) {
  zvwin::SetUserName(u"yamada");
  zvwin::SetComputerName(u"PLOTSTATION01");
  char16_t buffer[64];
  DWORD size = 3;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // For the user name, the size counts the terminator on failure and on success: "yamada" is 6
  // characters, so 7.
  EXPECT_EQ(size, 7u);
  size = 64;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(size, 7u);  // with the terminator
  EXPECT_EQ(std::u16string(buffer), u"yamada");

  size = 13;
  SetLastError(0);
  // For the computer name, the error code differs, and the size counts the terminator only on
  // failure: 14 here against 13 after success.
  EXPECT_FALSE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 14u);
  size = 16;
  ASSERT_TRUE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(size, 13u);  // without the terminator
  EXPECT_EQ(std::u16string(buffer), u"PLOTSTATION01");
}

TEST_F(SystemTest, WindowsVersion) {
  OSVERSIONINFOW info{};
  // A zero dwOSVersionInfoSize fails. The default is 6.1 until SetWindowsVersion changes it.
  EXPECT_FALSE(GetVersionExW(&info));  // the size must be filled in
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.dwMajorVersion, 6u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  zvwin::SetWindowsVersion(4, 0);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 4u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
}

TEST_F(SystemTest, ProcessHeapZeroesOnRequest) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 4096));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0);
  EXPECT_TRUE(HeapFree(heap, 0, block));
  // A zero-byte request still returns a block that HeapFree accepts.
  void* empty = HeapAlloc(heap, 0, 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, empty));
}

TEST_F(SystemTest, LastErrorIsPerThread) {
  SetLastError(5);
  DWORD seen = 99;
  // A new thread starts with a last error of 0, and this thread's 5 is kept.
  std::thread([&] { seen = GetLastError(); }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
