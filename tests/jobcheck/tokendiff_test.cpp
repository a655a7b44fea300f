/*
 * Checks the line diff and the golden-file check through their public functions. A table of named
 * cases runs through diffLines with its default context of 3, each with its expected hunk text
 * written out in full. A separate case with context 0 shows that a moved line costs one removal
 * and one insertion. The Golden fixture gives each test a fresh temporary directory and clears
 * ZV_UPDATE_GOLDEN before and after, so update mode is on only where a test sets it.
 */
#include "tokendiff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace jobcheck {
namespace {

using Lines = std::vector<std::string>;

Lines numbered(int n) {
  Lines l;
  for (int i = 1; i <= n; ++i) l.push_back("line " + std::to_string(i));
  return l;
}

struct DiffCase {
  const char* name;
  Lines before;
  Lines after;
  std::string diff;
};

// With context 3, two changes share a hunk when at most 6 kept lines lie between them. farApart
// changes indices 1 and 17, with 15 kept lines between, so it makes two hunks. near changes
// indices 3 and 8, with 4 between, so it makes one hunk over all 12 lines.
std::vector<DiffCase> diffCases() {
  Lines changed = numbered(10);
  changed[4] = "LINE 5";
  Lines farApart = numbered(20);
  farApart[1] = "two";
  farApart[17] = "eighteen";
  Lines near = numbered(12);
  near[3] = "four";
  near[8] = "nine";
  const Lines six = numbered(6);
  Lines inserted = numbered(3);
  inserted.insert(inserted.begin() + 1, "new");
  return {
      {"Equal", numbered(5), numbered(5), ""},
      {"BothEmpty", {}, {}, ""},
      {"OneChangedLine", numbered(10), changed,
       "@@ -2,7 +2,7 @@\n line 2\n line 3\n line 4\n-line 5\n+LINE 5\n line 6\n line 7\n"
       " line 8\n"},
      {"FarApartChangesMakeTwoHunks", numbered(20), farApart,
       "@@ -1,5 +1,5 @@\n line 1\n-line 2\n+two\n line 3\n line 4\n line 5\n"
       "@@ -15,6 +15,6 @@\n line 15\n line 16\n line 17\n-line 18\n+eighteen\n line 19\n"
       " line 20\n"},
      {"NearChangesShareAHunk", numbered(12), near,
       "@@ -1,12 +1,12 @@\n line 1\n line 2\n line 3\n-line 4\n+four\n line 5\n line 6\n"
       " line 7\n line 8\n-line 9\n+nine\n line 10\n line 11\n line 12\n"},
      {"Insertion", numbered(3), inserted,
       "@@ -1,3 +1,4 @@\n line 1\n+new\n line 2\n line 3\n"},
      {"RemovalAtTheStart", six, Lines(six.begin() + 2, six.end()),
       "@@ -1,5 +1,3 @@\n-line 1\n-line 2\n line 3\n line 4\n line 5\n"},
      {"AllNew", {}, {"a", "b"}, "@@ -1,0 +1,2 @@\n+a\n+b\n"},
  };
}

void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

class Diff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(Diff, ShowsTheChangeWithContext) {
  const DiffCase& c = GetParam();
  EXPECT_EQ(diffLines(c.before, c.after), c.diff);
}

// Each case's name becomes its test name, so every name must be a valid googletest identifier.
INSTANTIATE_TEST_SUITE_P(Lines, Diff, ::testing::ValuesIn(diffCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The edit found is a shortest one: a moved block costs its lines once on
// each side, never a rewrite of everything in between.
TEST(Diff, MovedLineCostsTwoLines) {
  Lines before = numbered(200);
  Lines after = before;
  after.erase(after.begin() + 10);
  after.insert(after.begin() + 150, "line 11");
  const std::string d = diffLines(before, after, 0);
  // With context 0 each hunk holds only its change. The insertion's before start is 152 because
  // its op records index 151, the before line it goes in front of. Its before count of 0 shows
  // that no before line is in the hunk.
  EXPECT_EQ(d, "@@ -11,1 +11,0 @@\n-line 11\n@@ -152,0 +151,1 @@\n+line 11\n");
}

TEST(SplitLines, KeepsALastLineWithoutNewline) {
  EXPECT_EQ(splitLines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(splitLines("a\n\nb\n"), (Lines{"a", "", "b"}));
  EXPECT_TRUE(splitLines("").empty());
}

class Golden : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so dir ends up holding the created directory's name.
    // The variable is cleared so that a value in the outer environment cannot turn the checks into
    // writes.
    char dir[] = "/tmp/zvgoldenXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    unsetenv("ZV_UPDATE_GOLDEN");
  }
  void TearDown() override {
    unsetenv("ZV_UPDATE_GOLDEN");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(Golden, EqualDifferentMissingAndUpdated) {
  const auto file = dir_ / "sub" / "job.tok";
  EXPECT_NE(checkGolden(file, "UEL\n").find("missing"), std::string::npos);
  setenv("ZV_UPDATE_GOLDEN", "1", 1);
  EXPECT_EQ(checkGolden(file, "UEL\nPJL @PJL JOB\n"), "");
  unsetenv("ZV_UPDATE_GOLDEN");
  EXPECT_EQ(checkGolden(file, "UEL\nPJL @PJL JOB\n"), "");
  EXPECT_EQ(checkGolden(file, "UEL\nPJL @PJL EOJ\n"),
            "--- " + file.string() +
                "\n+++ new tokens\n@@ -1,2 +1,2 @@\n UEL\n-PJL @PJL JOB\n+PJL @PJL EOJ\n");
  std::ifstream f(file);
  // Comparing never rewrites the golden file: it still holds the text written in update mode.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "UEL\nPJL @PJL JOB\n");
}

}  // namespace
}  // namespace jobcheck
