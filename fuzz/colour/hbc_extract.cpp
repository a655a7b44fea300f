// hbc_extract_table over fuzzed containers: raw inputs, and writer-made
// containers (csc2 entries of both forms and streams, csc1 and other
// entries) with fuzzed patches and cuts.
#include <array>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <vector>

#include "fuzz_seeds.h"
#include "zv/colour/hbc_codec.h"
#include "zv/colour/table_writers.h"

namespace w = zv::colour::writers;

namespace {

std::vector<std::vector<uint16_t>> channels(int count, int top) {
  std::vector<std::vector<uint16_t>> ch(count, std::vector<uint16_t>(4096));
  for (int c = 0; c < count; ++c)
    for (int s = 0; s < 4096; ++s) ch[c][s] = static_cast<uint16_t>((s * (c + 3) / 7 + (s % 13) * 5) % (top + 1));
  return ch;
}

std::array<uint16_t, 16> curve() {
  std::array<uint16_t, 16> c{};
  for (int i = 0; i < 16; ++i) c[i] = static_cast<uint16_t>(i * 4369);
  return c;
}

std::vector<std::vector<uint8_t>> makeSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  w::Csc2Entry kind3;
  kind3.outputs = 7;
  kind3.curve = curve();
  kind3.channels = channels(7, 4095);
  w::Csc2Entry eight = kind3;
  eight.outputs = 4;
  eight.formFlag = 1;
  eight.channels = channels(8, 4095);
  w::Csc2Entry old11;
  old11.oldForm = true;
  old11.version = "0011";
  old11.encoding = 6;
  old11.code = 0x25;
  old11.stream = w::Csc2Stream::TenBit;
  old11.outputs = 4;
  old11.curve = curve();
  old11.channels = channels(4, 1023);
  w::Csc2Entry new2 = old11;
  new2.oldForm = false;
  new2.version = "0020";
  new2.encoding = 22;
  new2.kind = 2;
  w::Csc1Lattice csc1;
  csc1.n = 2;
  for (auto& a : csc1.axes) a = {0, 0xFFFF};
  for (int i = 0; i < 8; ++i) csc1.nodes.push_back({uint16_t(i * 30), uint16_t(255 - i), 7});
  for (const w::Csc2Entry* e : {&kind3, &eight, &old11, &new2}) {
    seeds.push_back(w::writeContainer({{"ed", {1, 2, 3}}, {"csc2", w::writeCsc2Entry(*e)}, {"csc1", w::writeCsc1(csc1)}}));
  }
  return seeds;
}

// Decoded images are at most two blocks; copied entries at most the input.
constexpr uint32_t kMaxImage = 1u << 22;

// Output buffers are carved from the end of one allocation made once: a
// buffer of n bytes ends exactly where the allocation does, so that a write
// past it is caught as surely as with a fresh allocation of n bytes, without
// a fresh allocation (and page faults) for every input.
uint8_t* bufferEndingAtArena(uint32_t n) {
  static const std::unique_ptr<uint8_t[]> arena(new uint8_t[kMaxImage]);
  return arena.get() + (kMaxImage - n);
}

void extract(const std::vector<uint8_t>& container, const char* name) {
  HbcBlob in{static_cast<uint32_t>(container.size()), const_cast<uint8_t*>(container.data())};
  HbcBlob out{0, nullptr};
  if (hbc_extract_table(&in, &out, name) != 1) return;
  const uint32_t size = out.size;
  if (size > kMaxImage) std::abort();
  // Exactly the queried size, so that any write past it is caught. The
  // pointer is never null, even for 0 bytes: a null data pointer would turn
  // the call into a size query, whose answer of `size` is right.
  out.data = bufferEndingAtArena(size);
  if (hbc_extract_table(&in, &out, name) == 1 && out.size > size) std::abort();
  // A buffer one byte short must be refused or filled within its size.
  if (size > 0) {
    HbcBlob s{size - 1, bufferEndingAtArena(size - 1)};
    if (hbc_extract_table(&in, &s, name) == 1 && s.size > size - 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::vector<uint8_t>> seeds = makeSeeds();
  if (size < 6) return 0;
  const std::vector<uint8_t> container =
      (data[0] & 1) != 0 ? colourfuzz::patched(seeds, data, size) : std::vector<uint8_t>(data + 1, data + size);
  if (container.empty()) return 0;
  for (const char* name : {"csc2", "csc1", "ed"}) extract(container, name);
  return 0;
}
