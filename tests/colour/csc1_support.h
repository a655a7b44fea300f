// Helpers shared by the csc1 tests: lattices, tables through the writer,
// objects in caller blocks.
#pragma once

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "zv/colour/csc1_object.h"
#include "zv/colour/hbc_csc1.h"
#include "zv/colour/table_writers.h"

namespace csc1test {

namespace w = zv::colour::writers;
using Bytes = std::vector<uint8_t>;

// Deleter that releases with std::free, so an Object may only own a block that came from
// std::malloc, as build's blocks do.
struct BlockFree {
  void operator()(HbcCsc1* p) const { std::free(p); }
};
using Object = std::unique_ptr<HbcCsc1, BlockFree>;

// Size query: the create call with a null object pointer, whose answer is the byte count the
// object needs, or zero or less when the table is refused.
inline int querySize(const Bytes& table, uint32_t flags) {
  HbcBlob b{static_cast<uint32_t>(table.size()), const_cast<uint8_t*>(table.data())};
  return hbc2_create_csc1(&b, flags, nullptr);
}

// Both calls of the life cycle; null when either refuses.
inline Object build(const Bytes& table, uint32_t flags) {
  HbcBlob b{static_cast<uint32_t>(table.size()), const_cast<uint8_t*>(table.data())};
  const int size = hbc2_create_csc1(&b, flags, nullptr);
  // A refused table stops here, before anything is allocated.
  if (size <= 0) return nullptr;
  Object obj(static_cast<HbcCsc1*>(std::malloc(static_cast<size_t>(size))));
  // The second call builds into the block and must report the same size; on any other answer the
  // deleter frees the block as the null Object is returned.
  if (hbc2_create_csc1(&b, flags, obj.get()) != size) return nullptr;
  return obj;
}

// n axis values spread evenly over the 16-bit scale.
inline std::vector<uint16_t> uniformAxis(int n) {
  std::vector<uint16_t> a(n);
  // n must be at least 2 so that the step 65535 / (n - 1) is defined; n = 3 gives 0, 32768
  // (32767.5 rounded) and 65535.
  for (int k = 0; k < n; ++k) a[k] = static_cast<uint16_t>(std::lround(k * 65535.0 / (n - 1)));
  return a;
}

// Uneven steps, still from 0 to 65535 and distinct after narrowing to 8 bits.
inline std::vector<uint16_t> unevenAxis(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<double> w(n - 1);
  // Each step weighs between 1 and 4, so no step is more than four times another.
  for (double& x : w) x = 1.0 + std::uniform_real_distribution<double>(0.0, 3.0)(rng);
  double total = 0;
  for (double x : w) total += x;
  std::vector<uint16_t> a(n);
  double acc = 0;
  for (int k = 0; k < n; ++k) {
    // The running sum of the weights before k, as a fraction of their total, places node k; node 0
    // is always 0.
    a[k] = static_cast<uint16_t>(std::lround(acc / total * 65535.0));
    if (k < n - 1) acc += w[k];
  }
  // Pinned so that rounding of acc / total can never leave the last node short of the top.
  a[n - 1] = 65535;
  return a;
}

using NodeFn = std::function<std::array<uint16_t, 3>(int i0, int i1, int i2)>;

inline w::Csc1Lattice lattice(int n, uint8_t encoding, const std::array<std::vector<uint16_t>, 3>& axes,
                              const NodeFn& f) {
  w::Csc1Lattice t;
  t.n = static_cast<uint8_t>(n);
  t.encoding = encoding;
  t.axes = axes;
  // Nodes go in with i2 varying fastest, so node (i0, i1, i2) sits at index (i0 * n + i1) * n +
  // i2.
  for (int i0 = 0; i0 < n; ++i0)
    for (int i1 = 0; i1 < n; ++i1)
      for (int i2 = 0; i2 < n; ++i2) t.nodes.push_back(f(i0, i1, i2));
  return t;
}

// The generator is shared, so every copy of the returned function draws from one stream and each
// call gives fresh values in 0 to 2^bits - 1.
inline NodeFn randomNodes(int bits, unsigned seed) {
  auto rng = std::make_shared<std::mt19937>(seed);
  return [rng, bits](int, int, int) {
    std::uniform_int_distribution<int> d(0, (1 << bits) - 1);
    return std::array<uint16_t, 3>{uint16_t(d(*rng)), uint16_t(d(*rng)), uint16_t(d(*rng))};
  };
}

}  // namespace csc1test
