/*
 * Exercises the zvwin Win32 file calls on a POSIX host against a scratch folder made for each
 * test: opening, sizing, seeking and reading a ten-byte file, the errors for missing paths,
 * folders, FIFOs and devices, the ANSI-code-page decoding of narrow names, and the FindFirstFileW
 * and FindClose pair. SetUp resets zvwin state and recreates the folder with two files, and
 * TearDown removes the folder and resets again, so no test sees another's files, handles or
 * settings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

#include "zvwin/control.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset on both sides of every test so each one starts from the same zvwin state, whatever the
    // previous test changed.
    zvwin::ResetForTests();
    // The process id in the name keeps concurrent test processes apart; remove_all first clears
    // anything a crashed earlier run with the same id left behind.
    folder_ = std::filesystem::path(::testing::TempDir()) / ("zvwin_files_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // Exactly ten bytes, which ReadSide and FindFirstFile check as the size; the .med sibling
    // gives the wildcard search a second match and the backslash search its target.
    std::ofstream(folder_ / "ZVMDB7AM.CIP", std::ios::binary) << "0123456789";
    std::ofstream(folder_ / "ZVMDB7AM.med", std::ios::binary) << "m";
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    zvwin::ResetForTests();
  }
  // narrow gives a UTF-8 path for the A calls; wide converts the same path to UTF-16 for the W
  // calls.
  std::string narrow(const char* name) const { return (folder_ / name).string(); }
  std::u16string wide(const char* name) const { return zvwin::FromUtf8((folder_ / name).string()); }

  std::filesystem::path folder_;
};

TEST_F(FilesTest, ReadSide) {
  HANDLE file = CreateFileA(narrow("ZVMDB7AM.CIP").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Starts non-zero so the check below proves GetFileSize writes zero into the high part rather
  // than leaving it alone.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 10u);
  EXPECT_EQ(high, 0u);
  // The answer is the new position, so the next read starts at the character '4'.
  EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  char buffer[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, buffer, 3, &read, nullptr));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::string(buffer, 3), "456");
  // Past the end: success with fewer bytes, as the reader must check.
  ASSERT_TRUE(ReadFile(file, buffer, 16, &read, nullptr));
  // After three bytes read at offset 4 the pointer is at 7, so of the 16 asked for only 7, 8 and 9
  // remain.
  EXPECT_EQ(read, 3u);
  // Cleared first so the error checked next can only come from this seek.
  SetLastError(0);
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(file));
  // A second close of the same handle fails, and the closed handle also fails reads and size
  // queries.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_FALSE(ReadFile(file, buffer, 1, &read, nullptr));
  EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
}

TEST_F(FilesTest, OpenFailures) {
  SetLastError(0);
  EXPECT_EQ(CreateFileA(narrow("missing.CIP").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  SetLastError(0);
  // Opening the folder itself as a file is refused as access denied, not reported as missing.
  EXPECT_EQ(CreateFileA(folder_.string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingElseMakesTheOpenWait) {
  // A FIFO inside the scratch folder, removed with it in TearDown.
  ASSERT_EQ(::mkfifo(narrow("fifo.CIP").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    DWORD access;
    DWORD creation;
  };
  const Case cases[] = {
      {"FIFO read", narrow("fifo.CIP"), GENERIC_READ, OPEN_EXISTING},
      {"FIFO written", narrow("fifo.CIP"), GENERIC_WRITE, OPEN_EXISTING},
      {"FIFO read and written", narrow("fifo.CIP"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
      {"FIFO replaced", narrow("fifo.CIP"), GENERIC_WRITE, CREATE_ALWAYS},
      {"FIFO opened always", narrow("fifo.CIP"), GENERIC_READ, OPEN_ALWAYS},
      {"character device", "/dev/null", GENERIC_READ, OPEN_EXISTING},
  };
  // An open that waited for the other end of the FIFO would never return;
  // the alarm ends the test instead of hanging it.
  ::alarm(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.path.c_str(), c.access, FILE_SHARE_READ, nullptr, c.creation, FILE_ATTRIBUTE_NORMAL,
                          nullptr),
              INVALID_HANDLE_VALUE);
    // Every case, including the FIFO opened with CREATE_ALWAYS or OPEN_ALWAYS, fails with
    // ERROR_ACCESS_DENIED rather than some other code.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  ::alarm(0);
  // A regular file still reads with blocking semantics: every byte asked for.
  HANDLE file = CreateFileA(narrow("ZVMDB7AM.CIP").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[10] = {};
  DWORD read = 0;
  // All ten bytes come back from a single call.
  ASSERT_TRUE(ReadFile(file, buffer, 10, &read, nullptr));
  EXPECT_EQ(read, 10u);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FilesTest, NarrowNamesAreInTheAnsiCodePage) {
  std::ofstream(folder_ / reinterpret_cast<const char*>(u8"Größe.txt")) << "x";
  // narrow("") gives the folder with a trailing separator; the suffix is the name of the file
  // created just above, written in the default ANSI code page instead of UTF-8, so a successful
  // open shows CreateFileA decodes narrow names from that code page.
  const std::string ansiName = narrow("") + "Gr\xf6\xdf" "e.txt";
  HANDLE file = CreateFileA(ansiName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FilesTest, FindFirstFile) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(wide("ZVMDB7AM.CIP").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // cFileName holds only the name, without the folder.
  EXPECT_EQ(std::u16string(data.cFileName), u"ZVMDB7AM.CIP");
  EXPECT_EQ(data.nFileSizeLow, 10u);
  EXPECT_TRUE(FindClose(find));
  // A find handle that is already closed cannot be closed again.
  EXPECT_FALSE(FindClose(find));

  find = FindFirstFileW(wide("ZVMDB7AM.*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"ZVMDB7AM.CIP");
  // Find handles are their own kind: CloseHandle rejects this one, and it stays open for
  // FindClose.
  EXPECT_FALSE(CloseHandle(find));  // not a file handle
  EXPECT_TRUE(FindClose(find));

  SetLastError(0);
  // A pattern with no match reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(wide("ZVMDB7AM.XYZ").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(wide("*.none").c_str(), &data), INVALID_HANDLE_VALUE);

  std::u16string backslashed = wide("ZVMDB7AM.med");
  // Turns every separator into a backslash, as Windows callers write paths; the search must still
  // find the file.
  for (char16_t& c : backslashed) {
    if (c == u'/') c = u'\\';
  }
  find = FindFirstFileW(backslashed.c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FindClose(find));
}

}  // namespace
