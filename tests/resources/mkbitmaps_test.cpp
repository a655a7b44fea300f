// The bitmap grid generator stops the build at the faulty line of a grid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes the grid to a file in a per-process temporary folder and runs the generator on it. Error
// output is merged in and "status" with the exit code is appended. It returns everything read,
// with a leading grid path replaced by "GRID" so expectations do not depend on the folder.
std::string run(const std::string& grid) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("mkbitmaps_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path in = dir / "grid.txt";
  std::ofstream(in) << grid;
  const std::string command = std::string(ZV_MKBITMAPS) + " " + (dir / "out.inc").string() + " " +
                              in.string() + " 2>&1; echo status $?";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 256> buffer{};
  while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  if (pipe != nullptr) pclose(pipe);
  std::filesystem::remove_all(dir);
  const std::string prefix = in.string();
  // rfind at position 0 is a starts-with test, so only a path at the very start is replaced.
  if (output.rfind(prefix, 0) == 0) output = "GRID" + output.substr(prefix.size());
  return output;
}

TEST(MkBitmaps, FaultsNameTheLine) {
  struct Case {
    const char* grid;
    const char* output;
  };
  const Case cases[] = {
      {"bitmap 1 2 2\npalette\n. FFFFFF\npixels\n..\n..\nend\n", "status 0\n"},
      {"bitmap 1 2 2\npalette\n. FFFFFF\npixels\n...\n..\nend\n",
       "GRID:5: the row has 3 characters, not 2\nstatus 1\n"},
      {"bitmap 1 2 2\npalette\n. FFFFFF\npixels\n..\nend\n", "GRID:6: the grid has 1 rows, not 2\nstatus 1\n"},
      {"bitmap 1 2 2\npalette\n. FFFFFF\npixels\n.x\n..\nend\n", "GRID:5: 'x' is not in the palette\nstatus 1\n"},
      {"bitmap 1 2 2\npalette\n. FFFFFG\npixels\n", "GRID:3: \"<character> RRGGBB\" was expected\nstatus 1\n"},
      {"icon 1 2 2 transparent *\npalette\n. FFFFFF\npixels\n",
       "GRID:4: the transparent character is not in the palette\nstatus 1\n"},
      {"bitmap 1 2 2\npalette\n. FFFFFF\npixels\n..\n", "GRID:5: \"end\" was expected\nstatus 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.grid), c.output) << c.grid;
}

}  // namespace
