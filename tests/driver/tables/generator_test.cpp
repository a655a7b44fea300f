// The text generator refuses master files that would give wrong texts, so
// that such a master fails the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened yields an empty string rather than
// an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test works on its own copy of the master texts in a temporary directory, so its edits never
// reach the source masters.
class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests from sharing a
    // directory; remove_all clears anything an earlier run left there before the masters are
    // copied in.
    dir_ = fs::temp_directory_path() /
           ("zv_texts_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "masters");
    // Only the .txt files of the source directory are copied, and they form the master directory
    // handed to the generator.
    for (const auto& e : fs::directory_iterator(ZV_TEXTS_SOURCE_DIR))
      if (e.path().extension() == ".txt") fs::copy_file(e.path(), dir_ / "masters" / e.path().filename());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the line that starts with "<key> =" (or appends when absent).
  void SetLine(const std::string& lang, const std::string& key, const std::string& line) {
    const fs::path p = dir_ / "masters" / (lang + ".txt");
    std::istringstream in(ReadFile(p));
    std::string out, l;
    bool replaced = false;
    // Only the first line starting with "<key> =" is replaced; the new line may itself contain a
    // newline and so write two lines, as the duplicate-key case does.
    while (std::getline(in, l)) {
      if (!replaced && l.rfind(key + " =", 0) == 0) {
        out += line + "\n";
        replaced = true;
      } else {
        out += l + "\n";
      }
    }
    // Appending is how the unknown-key cases add a key the masters lack.
    if (!replaced) out += line + "\n";
    // The file is rewritten from scratch, and every line, including the last, ends with a newline.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << out;
  }

  // Runs the generator; answers its exit status and keeps its error output.
  int Run() {
    // The generator is run through the shell with the master directory and two output files; leak
    // detection is switched off so a sanitizer leak report cannot change the exit status, and
    // standard error is sent to err.txt.
    const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + ZV_GENERATE_TEXTS +
                            "\" \"" + (dir_ / "masters").string() + "\" \"" +
                            (dir_ / "a.inc").string() + "\" \"" + (dir_ / "b.inc").string() +
                            "\" 2>\"" + (dir_ / "err.txt").string() + "\"";
    // A failing command gives a nonzero status, which the tests compare against zero.
    const int status = std::system(cmd.c_str());
    errors_ = ReadFile(dir_ / "err.txt");
    return status;
  }

  // Working directory of the current test, removed again in TearDown.
  fs::path dir_;
  // Error output of the last Run, printed with failing expectations.
  std::string errors_;
};

TEST_F(Generator, AcceptsTheRealMasters) {
  EXPECT_EQ(Run(), 0) << errors_;
  // The exit status alone is not trusted: the first output file must also have content.
  EXPECT_FALSE(ReadFile(dir_ / "a.inc").empty());
}

struct BadMaster {
  const char* lang;
  const char* key;
  std::string line;
  const char* error;
};

TEST_F(Generator, RefusesBadMasters) {
  std::string kanji32;
  for (int i = 0; i < 32; ++i) kanji32 += "\xE7\xB4\x99";  // 紙: two bytes in 932
  // Each case changes one line of one master and names a piece of text that the error output must
  // contain.
  const BadMaster cases[] = {
      {"de", "media.0x100", "media.0x100 = \"Papier \xE7\xB4\x99\"", "does not convert"},
      {"ru", "category.0", "category.0 = \"Papier \xC3\xA9\"", "does not convert"},  // é not in 1251
      {"ja", "media.0x100", "media.0x100 = \"" + kanji32 + "\"", "do not fit"},
      {"fr", "dry_page.0", "dry_page.0 = \"" + std::string(64, 'x') + "\"", "do not fit"},
      {"fr", "paper.ISO_A0", "paper.ISO_A0 = \"" + std::string(64, 'x') + "\"", "do not fit"},
      {"it", "message.3", "# message 3 removed", "missing key message.3"},
      {"es", "message.12", "message.12 = \"extra\"", "unknown key message.12"},
      {"ko", "paper.DIN_C0", "paper.DIN_C0 = \"DIN_C0\"", "unknown key paper.DIN_C0"},
      {"zh", "media.0x100", "media.0x100 = \"unterminated", "unterminated"},
      {"de", "media.0x100", "media.0x100 = \"bad \\n escape\"", "unknown escape"},
      {"de", "media.0x100", "media.0x100 = \"bad \xFF utf-8\"", "not valid UTF-8"},
      {"ja", "quality_a.0", "quality_a.0 = \"a\"\nquality_a.0 = \"b\"", "duplicate key"},
  };
  for (const BadMaster& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + c.key);
    // Calling SetUp again restores fresh masters, so each case sees only its own change and not
    // those of the cases before it.
    SetUp();
    SetLine(c.lang, c.key, c.line);
    EXPECT_NE(Run(), 0);
    EXPECT_NE(errors_.find(c.error), std::string::npos) << errors_;
  }
}

TEST_F(Generator, FieldBoundaryIsTheTerminatingNul) {
  std::string kanji31;
  for (int i = 0; i < 31; ++i) kanji31 += "\xE7\xB4\x99";
  // 62 bytes and 63 bytes fit a 64-byte field; 64 do not.
  SetLine("ja", "media.0x100", "media.0x100 = \"" + kanji31 + "\"");
  // The Japanese edit stays in place and both must pass together: 31 characters of two bytes make
  // 62 bytes, the 63 letters make 63, and with the terminating NUL each fits 64.
  SetLine("de", "media.0x100", "media.0x100 = \"" + std::string(63, 'x') + "\"");
  EXPECT_EQ(Run(), 0) << errors_;
  // Replaces the German line again; 64 letters plus the NUL need 65 bytes, so the same masters now
  // fail.
  SetLine("de", "media.0x100", "media.0x100 = \"" + std::string(64, 'x') + "\"");
  EXPECT_NE(Run(), 0);
}

}  // namespace
