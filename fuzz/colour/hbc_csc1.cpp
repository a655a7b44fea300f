// hbc2_create_csc1 over fuzzed tables, then runs of hbc2_xform_csc1 on
// fuzzed pixels and masks, every pixel type, with the fast run held to the
// plain reference. Seeds: writer-made tables in every node encoding and the
// typed tables.
#include <array>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <vector>

#include "fuzz_seeds.h"
#include "zv/colour/csc1_object.h"
#include "zv/colour/hbc_csc1.h"
#include "zv/colour/table_writers.h"

namespace w = zv::colour::writers;

namespace {

std::vector<std::vector<uint8_t>> makeSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const uint8_t enc : {0, 1, 2, 3, 7}) {
    for (const int n : {2, 3, 5}) {
      w::Csc1Lattice t;
      t.n = static_cast<uint8_t>(n);
      t.encoding = enc;
      for (auto& a : t.axes)
        for (int k = 0; k < n; ++k) a.push_back(static_cast<uint16_t>(k * 65535 / (n - 1)));
      const uint32_t top = (1u << w::csc1NodeBits(enc)) - 1;
      for (int i = 0; i < n * n * n; ++i)
        t.nodes.push_back({uint16_t((i * 37) & top), uint16_t((i * 101 + 5) & top), uint16_t((top - i) & top)});
      seeds.push_back(w::writeCsc1(t));
    }
  }
  for (const char* type : {"gray", "thrh", "blck"}) seeds.push_back(w::writeCsc1Typed(type));
  return seeds;
}

struct Free {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::vector<uint8_t>> seeds = makeSeeds();
  if (size < 8) return 0;
  const uint32_t flags = data[6];
  const uint32_t pixelType = data[7] % 5;  // 4: refused by set-format
  const std::vector<uint8_t> table =
      (data[0] & 1) != 0 ? colourfuzz::patched(seeds, data, size) : std::vector<uint8_t>(data + 8, data + size);
  HbcBlob blob{static_cast<uint32_t>(table.size()), const_cast<uint8_t*>(table.data())};
  if (table.empty()) blob.data = const_cast<uint8_t*>(data);
  const int need = hbc2_create_csc1(&blob, flags, nullptr);
  if (need <= 0 || need > (64 << 20)) return 0;
  std::unique_ptr<HbcCsc1, Free> obj(static_cast<HbcCsc1*>(std::malloc(static_cast<size_t>(need))));
  if (hbc2_create_csc1(&blob, flags, obj.get()) != need) return 0;
  if (hbc2_set_csc1_format(obj.get(), pixelType) != (pixelType < 4 ? 1 : 0)) std::abort();

  // Pixels and mask from the input itself; 16-bit samples take two bytes.
  // Rows long enough for a run to turn to its per-level tables, and, when
  // the input asks, runs of white (all bytes 0xFF) of every length.
  constexpr uint32_t kCount = 300;
  std::vector<uint8_t> in(kCount * 8), mask((kCount + 7) / 8);
  for (size_t i = 0; i < in.size(); ++i) in[i] = data[i % size] ^ static_cast<uint8_t>(i * 29);
  if ((data[2] & 2) != 0) {
    for (size_t i = 0; i < in.size(); ++i) {
      if ((i / 8) % (data[3] % 7 + 2) == 0) in[i] = 0xFF;
    }
  }
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = data[(i * 7 + 3) % size];
  for (const uint8_t* m : {static_cast<const uint8_t*>(mask.data()), static_cast<const uint8_t*>(nullptr)}) {
    std::vector<uint8_t> out(kCount * 8, 0xCD), ref(kCount * 8, 0xCD);
    if (hbc2_xform_csc1(obj.get(), in.data(), m, kCount, out.data()) != 1) std::abort();
    if (obj->run == zv::colour::Csc1Run::Lattice) {
      zv::colour::hbc_csc1_run_reference(obj.get(), in.data(), m, kCount, ref.data());
      if (out != ref) std::abort();
    }
  }
  return 0;
}
