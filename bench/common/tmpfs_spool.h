#pragma once
// The spool file of a benchmark, on tmpfs, so that a pass times the writing
// and not a disc: rewound for every pass, removed when the run ends.
// Only for the device's spool or for files the device never writes.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "zv/hpgl2_output.h"

namespace zvbench {

class TmpfsSpool {
 public:
  // "/dev/shm/<stem>_<pid>": the process id keeps concurrent runs apart.
  explicit TmpfsSpool(std::string_view stem)
      : m_path("/dev/shm/" + std::string(stem) + "_" + std::to_string(getpid())),
        m_file(std::fopen(m_path.c_str(), "wb")) {}
  ~TmpfsSpool() {
    if (m_file) std::fclose(m_file);
    std::remove(m_path.c_str());
  }
  TmpfsSpool(const TmpfsSpool&) = delete;
  TmpfsSpool& operator=(const TmpfsSpool&) = delete;
  [[nodiscard]] std::FILE* file() const { return m_file; }
  // Both hand on the small writes the device gathers first.
  void rewind() {
    (void)zv::flushSpool();
    std::fseek(m_file, 0, SEEK_SET);
  }
  [[nodiscard]] long written() {
    (void)zv::flushSpool();
    return std::ftell(m_file);
  }

 private:
  std::string m_path;
  std::FILE* m_file;
};

}  // namespace zvbench
