#pragma once
// Golden files of text screens: the expected content of `path`. With
// ZV_UPDATE_GOLDEN=1 in the environment the file is first rewritten with
// `actual` (after a deliberate layout change:
// ZV_UPDATE_GOLDEN=1 ctest --test-dir <build> -R TextScreen).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace uitest {

inline std::string golden(const std::string& path, const std::string& actual) {
  if (const char* update = std::getenv("ZV_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
    std::ofstream(path, std::ios::binary) << actual;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace uitest
