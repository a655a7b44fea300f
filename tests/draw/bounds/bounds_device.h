// What the bounds programs share: a device that counts the bytes it would
// spool instead of keeping them, and a fixed random sequence.
#pragma once

#include <cstdint>

#include "zv/hpgl2.h"

namespace bounds {

class CountingDevice : public HPGL2_Driver {
 public:
  int write_spool(const void*, int length) override {
    if (length > 0) bytes += static_cast<std::uint64_t>(length);
    return 0;
  }
  std::uint64_t bytes = 0;
};

// A fixed sequence from its seed, the same on every machine.
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : m_state(seed) {}
  int below(int n) {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((m_state >> 33) % static_cast<std::uint64_t>(n));
  }

 private:
  std::uint64_t m_state;
};

}  // namespace bounds
