// mkmediadb: writes a media database (.CIP and, when described, its .med
// companion) from a readable description.
//   mkmediadb <description.txt> <output folder>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "zv/mkmediadb.h"

namespace {

// Asked for (--help, -h) the usage goes to standard output and the program
// succeeds; after a wrong command line it goes to standard error, status 2.
int usage(std::ostream& to) {
  to << "usage: mkmediadb <description.txt> <output folder>\n";
  return &to == &std::cout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Asked for anywhere, help writes no folder.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")
      return usage(std::cout);
  if (argc != 3) return usage(std::cerr);
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw zv::mkmediadb::DescriptionError(std::string("cannot read ") + argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    const auto description = zv::mkmediadb::parseDescription(text.str());
    std::filesystem::create_directories(argv[2]);
    for (const auto& path : zv::mkmediadb::writeDescription(description, argv[2]))
      std::cout << path << "\n";
  } catch (const std::exception& e) {
    std::cerr << "mkmediadb: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
