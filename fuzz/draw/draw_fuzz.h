#pragma once
// What the drawing targets share: a reader over the input that gives zeros
// once it runs out, and the job's output going nowhere while the host's
// routines break down what the actions refuse.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "htctl_draw.h"
#include "zv/hpgl2_output.h"

namespace drawfuzz {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : m_data(data) {}
  [[nodiscard]] bool more() const { return m_pos < m_data.size(); }
  template <class T>
  T get() {
    T v{};
    if (m_pos + sizeof(T) <= m_data.size()) {
      std::memcpy(&v, m_data.data() + m_pos, sizeof(T));
      m_pos += sizeof(T);
    } else {
      m_pos = m_data.size();
    }
    return v;
  }

 private:
  std::span<const std::uint8_t> m_data;
  std::size_t m_pos = 0;
};

// The spool goes to /dev/null, opened once for the whole run; the host's
// drawing record starts empty, in decomposing mode.
inline void StartNullJob() {
  struct Sink {
    Sink() : file(std::fopen("/dev/null", "wb")) {}
    ~Sink() {
      if (file) std::fclose(file);
    }
    std::FILE* file;
  };
  static Sink sink;
  zv::setSpoolStream(sink.file);
  htctl::ResetDrawing();
  htctl::SetDrawMode(htctl::DrawMode::Decomposing);
}

}  // namespace drawfuzz
