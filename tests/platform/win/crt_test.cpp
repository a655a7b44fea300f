/*
 * Tests the C run-time functions of the zvwin layer: a settable clock, UTC and local break-down
 * with a settable zone offset, _mktime64 normalisation, path splitting, opening files by wide and
 * by ANSI names, job files in the temporary folder, and wcstol. Each test starts and ends with
 * ResetForTests, so a clock, zone, temporary path or ANSI code page set in one test does not carry
 * over. Files go under gtest's TempDir in folders named with the process id, and each test removes
 * its folder at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "zvwin/control.h"
#include "zvwin/crt.h"

namespace {

class CrtTest : public ::testing::Test {
 protected:
  void SetUp() override { zvwin::ResetForTests(); }
  void TearDown() override { zvwin::ResetForTests(); }
};

TEST_F(CrtTest, ClockIsSettable) {
  // The fixed time comes back both as the return value and through the pointer; UseRealClock then
  // gives the current time, which is later.
  zvwin::SetClock(1700000000);
  __time64_t out = 0;
  EXPECT_EQ(_time64(&out), 1700000000);
  EXPECT_EQ(out, 1700000000);
  EXPECT_EQ(_time64(nullptr), 1700000000);
  zvwin::UseRealClock();
  EXPECT_GT(_time64(nullptr), 1700000000);
}

TEST_F(CrtTest, LocalAndUniversalBreakDown) {
  // 2024-02-29 23:30:00 UTC, a Thursday.
  const __time64_t t = 1709249400;
  struct tm utc {};
  ASSERT_EQ(_gmtime64_s(&utc, &t), 0);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 mean February 2024; tm_wday 4 is
  // Thursday.
  EXPECT_EQ(utc.tm_year, 124);
  EXPECT_EQ(utc.tm_mon, 1);
  EXPECT_EQ(utc.tm_mday, 29);
  EXPECT_EQ(utc.tm_hour, 23);
  EXPECT_EQ(utc.tm_wday, 4);

  // Adding 9 hours to 23:30 on 29 February gives 08:30 on 1 March, since 2024 is a leap year, and
  // the day becomes Friday.
  zvwin::SetTimeZoneOffsetMinutes(9 * 60);  // Tokyo
  struct tm local {};
  ASSERT_EQ(_localtime64_s(&local, &t), 0);
  EXPECT_EQ(local.tm_mon, 2);
  EXPECT_EQ(local.tm_mday, 1);
  EXPECT_EQ(local.tm_hour, 8);
  EXPECT_EQ(local.tm_wday, 5);
  // A fixed zone offset has no daylight saving, so tm_isdst is 0.
  EXPECT_EQ(local.tm_isdst, 0);

  zvwin::SetTimeZoneOffsetMinutes(-5 * 60);
  // Five hours west gives 18:30 on the same day.
  ASSERT_EQ(_localtime64_s(&local, &t), 0);
  EXPECT_EQ(local.tm_mday, 29);
  EXPECT_EQ(local.tm_hour, 18);
}

TEST_F(CrtTest, BreakDownRejectsWhatTheRunTimeRejects) {
  struct tm out {};
  const __time64_t negative = -1;
  // A negative time fails with EINVAL and the output fields are filled with -1.
  EXPECT_EQ(_gmtime64_s(&out, &negative), EINVAL);
  EXPECT_EQ(out.tm_year, -1);
  const __time64_t tooLate = 32535216000LL;  // 3001-01-01
  EXPECT_EQ(_localtime64_s(&out, &tooLate), EINVAL);
  EXPECT_EQ(_localtime64_s(&out, nullptr), EINVAL);
  EXPECT_EQ(_localtime64_s(nullptr, &negative), EINVAL);
}

TEST_F(CrtTest, MakeTimeUsesTheZoneAndNormalises) {
  zvwin::SetTimeZoneOffsetMinutes(60);
  struct tm fields {};
  fields.tm_year = 2036 - 1900;
  fields.tm_mon = 1;
  fields.tm_mday = 7;
  fields.tm_isdst = -1;
  // 2036-02-07 00:00 local = 2036-02-06 23:00 UTC.
  EXPECT_EQ(_mktime64(&fields), 2085955200 - 3600);
  // _mktime64 also fills the weekday: 4 means 7 February 2036 is a Thursday.
  EXPECT_EQ(fields.tm_wday, 4);

  struct tm overflow {};
  overflow.tm_year = 2023 - 1900;
  overflow.tm_mon = 12;  // January of the next year
  overflow.tm_mday = 32;  // February 1st
  overflow.tm_hour = 1;
  // The normalised fields are written back into the struct.
  ASSERT_NE(_mktime64(&overflow), -1);
  EXPECT_EQ(overflow.tm_year, 2024 - 1900);
  EXPECT_EQ(overflow.tm_mon, 1);
  EXPECT_EQ(overflow.tm_mday, 1);

  struct tm early {};
  early.tm_year = 70;
  early.tm_mday = 1;  // 1970-01-01 00:00 local is before the epoch in UTC+1
  // The result would fall before the epoch, so it fails with -1, as does a null pointer.
  EXPECT_EQ(_mktime64(&early), -1);
  EXPECT_EQ(_mktime64(nullptr), -1);
}

// Both separators count as directory ends. The last dot of the name starts the extension, a dot in
// a directory does not, and a trailing separator leaves the name empty.
TEST_F(CrtTest, SplitPath) {
  struct Case {
    const char16_t* path;
    const char16_t *drive, *dir, *fname, *ext;
  };
  const Case cases[] = {
      {u"C:\\Program Files\\zv\\zvplot_ja10.zfp", u"C:", u"\\Program Files\\zv\\", u"zvplot_ja10", u".zfp"},
      {u"/opt/zv/zvplot_ja10.zfp", u"", u"/opt/zv/", u"zvplot_ja10", u".zfp"},
      {u"/opt\\mixed/a.b.c", u"", u"/opt\\mixed/", u"a.b", u".c"},
      {u"drawing", u"", u"", u"drawing", u""},
      {u"dir.d/file", u"", u"dir.d/", u"file", u""},
      {u"folder/", u"", u"folder/", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    char16_t drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    ASSERT_EQ(_wsplitpath_s(c.path, drive, _MAX_DRIVE, dir, _MAX_DIR, fname, _MAX_FNAME, ext, _MAX_EXT), 0);
    EXPECT_EQ(std::u16string(drive), c.drive);
    EXPECT_EQ(std::u16string(dir), c.dir);
    EXPECT_EQ(std::u16string(fname), c.fname);
    EXPECT_EQ(std::u16string(ext), c.ext);
    char16_t fname2[_MAX_FNAME];
    // The unchecked form accepts null for each part that is not wanted.
    _wsplitpath(c.path, nullptr, nullptr, fname2, nullptr);
    EXPECT_EQ(std::u16string(fname2), c.fname);
  }
}

TEST_F(CrtTest, SplitPathChecksItsBuffers) {
  char16_t dir[4] = {u'x'}, fname[16] = {u'x'};
  // "/long/folder/" does not fit a four-unit dir buffer, so the call fails with ERANGE and every
  // given buffer is emptied.
  EXPECT_EQ(_wsplitpath_s(u"/long/folder/name.txt", nullptr, 0, dir, 4, fname, 16, nullptr, 0), ERANGE);
  EXPECT_EQ(dir[0], u'\0');
  EXPECT_EQ(fname[0], u'\0');
  // A non-zero size with a null buffer, or a null path, is EINVAL.
  EXPECT_EQ(_wsplitpath_s(u"a", nullptr, 3, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);
  EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);
}

// Uses a non-ASCII folder name and a backslash separator. A "ccs=UTF-8" mode is accepted, a failed
// open sets the FILE pointer to nullptr, and a null FILE** gives EINVAL.
TEST_F(CrtTest, WideOpenAcceptsBackslashesAndWideNames) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("zvwin_crt_\xe6\x97\xa5\xe6\x9c\xac" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::u16string wideFolder = zvwin::FromUtf8(folder.string());
  std::u16string name = wideFolder + u"\\Vemo.dat";
  std::FILE* f = nullptr;
  ASSERT_EQ(_wfopen_s(&f, name.c_str(), u"wb"), 0);
  std::fputs("x", f);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(folder / "Vemo.dat"));
  f = _wfopen(name.c_str(), u"rt, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  const std::u16string missing = wideFolder + u"/missing.DRC";
  EXPECT_NE(_wfopen_s(&f, missing.c_str(), u"r"), 0);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(_wfopen_s(nullptr, name.c_str(), u"r"), EINVAL);
  std::filesystem::remove_all(folder);
}

// A file named like a job file, planted in the temporary folder as a link to
// another file, must not make the job's write land in that file.
TEST_F(CrtTest, JobFilesInTheTemporaryFolderAreCreatedAnewAndPrivate) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / ("zvwin_jobfiles_" + std::to_string(::getpid()));
  const fs::path temp = root / "temp";
  fs::create_directories(temp);
  zvwin::SetTempPath(zvwin::FromUtf8(temp.string()));
  const fs::path victim = root / "victim.txt";
  std::FILE* v = std::fopen(victim.c_str(), "wb");
  ASSERT_NE(v, nullptr);
  std::fputs("keep", v);
  std::fclose(v);

  struct Case {
    const char* name;
    bool wide;
    const char* mode;
  };
  const Case cases[] = {{"Vemo.dat", true, "wb"}, {"JTAX.dat", true, "wb+"}, {"csc1.dat", false, "wb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path job = temp / c.name;
    // A link named like the job file and pointing at the victim is planted before each open.
    fs::create_symlink(victim, job);
    // The path is joined with a backslash, as the callers write it.
    const std::string path = temp.string() + "\\" + c.name;
    std::FILE* f = c.wide ? _wfopen(zvwin::FromUtf8(path).c_str(), zvwin::FromUtf8(c.mode).c_str())
                          : zvwin::OpenAnsiFile(path.c_str(), c.mode);
    ASSERT_NE(f, nullptr);
    std::fputs("job", f);
    std::fclose(f);
    // After the write the job path is a regular file, not the link, with owner-only permission
    // bits and the text "job"; the victim still holds "keep".
    EXPECT_FALSE(fs::is_symlink(job));
    struct stat st {};
    ASSERT_EQ(::lstat(job.c_str(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::FILE* back = std::fopen(job.c_str(), "rb");
    ASSERT_NE(back, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, back), 3u);
    std::fclose(back);
    EXPECT_STREQ(text, "job");
  }
  std::FILE* kept = std::fopen(victim.c_str(), "rb");
  ASSERT_NE(kept, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, kept), 4u);
  std::fclose(kept);
  EXPECT_STREQ(text, "keep");
  fs::remove_all(root);
}

// Narrow names are read in the ANSI code page set for each case, while the file on disk has the
// UTF-8 name.
TEST_F(CrtTest, NarrowNamesAreInTheAnsiCodePage) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / ("zvwin_ansi_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    UINT codePage;
    const char* ansiName;     // the name as the run-time gets it
    const char8_t* fileName;  // the same name on disk
  };
  const Case cases[] = {
      {1252, "Vemo\xe9.dat", u8"Vemoé.dat"},
      {932, "\x93\xfa\x96\x7b.tbl", u8"日本.tbl"},
      {1251, "\xc4\xe0.tbl", u8"Да.tbl"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(zvwin::SetAnsiCodePage(c.codePage));
    const std::string ansiPath = folder.string() + "\\" + c.ansiName;
    std::FILE* f = zvwin::OpenAnsiFile(ansiPath.c_str(), "wb");
    ASSERT_NE(f, nullptr) << c.codePage;
    std::fclose(f);
    const std::filesystem::path onDisk = folder / reinterpret_cast<const char*>(c.fileName);
    EXPECT_TRUE(std::filesystem::exists(onDisk)) << c.codePage;
    // NativePathFromAnsi gives the on-disk path, with the backslash turned into a slash.
    EXPECT_EQ(zvwin::NativePathFromAnsi(ansiPath.c_str()), onDisk.string());
    EXPECT_EQ(zvwin::RemoveAnsiFile(ansiPath.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(onDisk));
  }
  // An empty or missing path fails to open with nullptr, and removing a missing file returns
  // non-zero.
  EXPECT_EQ(zvwin::OpenAnsiFile("", "r"), nullptr);
  EXPECT_EQ(zvwin::OpenAnsiFile((folder.string() + "/missing").c_str(), "r"), nullptr);
  EXPECT_NE(zvwin::RemoveAnsiFile((folder.string() + "/missing").c_str()), 0);
  // NativePath only turns backslashes into slashes and keeps the drive prefix.
  EXPECT_EQ(zvwin::NativePath(u"C:\\a\\b.txt"), "C:/a/b.txt");
  std::filesystem::remove_all(folder);
}

// Leading spaces are skipped but counted as consumed, and base 0 recognises a "0x" prefix and
// octal 017 as 15. With no digits the result is 0 and end stays at the start; overflow clamps to
// the 32-bit limits while still consuming every digit.
TEST_F(CrtTest, WideStringToLong) {
  struct Case {
    const char16_t* text;
    int base;
    long value;
    std::size_t consumed;
  };
  const Case cases[] = {
      {u"  42xyz", 10, 42, 4}, {u"-17", 10, -17, 3},       {u"0x1F", 0, 31, 4},
      {u"017", 0, 15, 3},      {u"ff", 16, 255, 2},        {u"abc", 10, 0, 0},
      {u"99999999999", 10, 2147483647, 11}, {u"-99999999999", 10, -2147483647L - 1, 12},
  };
  for (const Case& c : cases) {
    char16_t* end = nullptr;
    EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << zvwin::ToUtf8(c.text);
    EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed) << zvwin::ToUtf8(c.text);
  }
}

}  // namespace
