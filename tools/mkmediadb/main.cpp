// mkmediadb: writes a media database (.CIP and, when described, its .med
// companion) from a readable description.
//   mkmediadb <description.txt> <output folder>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "zv/mkmediadb.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkmediadb <description.txt> <output folder>\n";
    return 2;
  }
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
