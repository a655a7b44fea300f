#pragma once
// The sample printer's media database, read from its readable description,
// for the tests that install it in a printer-driver directory.
#include <fstream>
#include <iterator>
#include <string>

#include "zv/mkmediadb.h"

namespace zvtest {

inline zv::mkmediadb::Description SampleDatabaseDescription() {
  std::ifstream in(ZV_SAMPLE_DESCRIPTION, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return zv::mkmediadb::parseDescription(text);
}

}  // namespace zvtest
