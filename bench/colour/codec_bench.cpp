// Decoding a container of csc2 entries (both kinds, both delta streams, the
// eight-channel form) with the word reader that extraction uses, beside the
// plain bit-at-a-time reader kept as its reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "zv/colour/hbc_codec.h"
#include "zv/colour/table_writers.h"

namespace {

namespace w = zv::colour::writers;
using zv::colour::Csc2BitReading;

// Smooth lattice samples with a little texture, as a printer's tables are:
// mostly small deltas, some larger ones.
std::vector<std::vector<uint16_t>> channels(int count, int top) {
  std::vector<std::vector<uint16_t>> ch(count, std::vector<uint16_t>(4096));
  for (int c = 0; c < count; ++c)
    for (int s = 0; s < 4096; ++s) {
      // Integer division splits s into three 16-step lattice coordinates: s = 300 gives i = 1, j =
      // 2, k = 12.
      const double i = s / 256, j = (s / 16) % 16, k = s % 16;
      // The sine and cosine terms keep neighbouring samples close; the last term adds 0 to 0.10 of
      // texture from (s * 7919 + c * 31) % 11.
      const double v = 0.5 + 0.3 * std::sin(0.2 * i + 0.13 * j * (c + 1)) + 0.15 * std::cos(0.4 * k - c) +
                       0.01 * ((s * 7919 + c * 31) % 11);
      // Clamped to [0, 1], then scaled to top: 4095 for the 12-bit channels, 1023 for the 10-bit
      // ones.
      ch[c][s] = static_cast<uint16_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * top));
    }
  return ch;
}

std::array<uint16_t, 16> curve() {
  std::array<uint16_t, 16> c{};
  // 15 * 4369 = 65535, so the 16 points span the full 16-bit range in equal steps.
  for (int i = 0; i < 16; ++i) c[i] = static_cast<uint16_t>(i * 4369);
  return c;
}

struct Fixture {
  std::vector<uint8_t> container;
  std::vector<std::string> names;
};

Fixture makeContainer() {
  std::vector<w::ContainerEntry> entries;
  w::Csc2Entry kind3;
  kind3.outputs = 7;
  kind3.curve = curve();
  kind3.channels = channels(7, 4095);
  // Starts from kind3's fields, curve included, and overrides only outputs, the form flag and the
  // channels (eight instead of seven).
  w::Csc2Entry eight = kind3;
  eight.outputs = 4;
  eight.formFlag = 1;
  eight.channels = channels(8, 4095);
  w::Csc2Entry kind2;
  kind2.encoding = 22;
  kind2.kind = 2;
  kind2.code = 0x25;
  kind2.stream = w::Csc2Stream::TenBit;
  kind2.outputs = 6;
  kind2.curve = curve();
  kind2.channels = channels(6, 1023);
  w::Csc2Entry old11 = kind2;
  old11.oldForm = true;
  old11.version = "0011";
  old11.encoding = 6;
  old11.outputs = 4;
  old11.channels = channels(4, 1023);
  Fixture f;
  int i = 0;
  // Six entries named csc2-0 to csc2-5 in this order; kind3 and kind2 appear twice.
  for (const w::Csc2Entry* e : {&kind3, &eight, &kind2, &old11, &kind3, &kind2}) {
    f.names.push_back("csc2-" + std::to_string(i++));
    entries.push_back({f.names.back(), w::writeCsc2Entry(*e)});
  }
  f.container = w::writeContainer(entries);
  return f;
}

void BM_Csc2Decode(benchmark::State& state, Csc2BitReading reading) {
  using namespace zv::colour;
  const Fixture f = makeContainer();
  const std::span<const uint8_t> all(f.container);
  std::vector<uint8_t> out(2 * kKind3BlockSize + kImageHeadSize);
  size_t samples = 0;
  for (auto _ : state) {
    for (const std::string& name : f.names) {
      EntryLocation where;
      Csc2EntryHeader h;
      // Any failed lookup, parse or decode aborts, so no timing ever covers a partial decode.
      if (hbc_find_entry(all, name.c_str(), where) != HBC_OK) std::abort();
      const auto entry = all.subspan(where.offset, where.length);
      if (hbc_parse_csc2_header(entry, h) != HBC_OK) std::abort();
      // Each entry decodes into the first decodedSize bytes of the one shared buffer.
      const std::span<uint8_t> image(out.data(), h.decodedSize);
      const int rc = h.kind == 2 ? hbc_decode_kind2(entry, h, image, reading)
                                 : hbc_decode_kind3(entry, h, image, reading);
      if (rc != HBC_OK) std::abort();
      // 4096 samples per channel: a kind-3 entry adds 4096 * 7 = 28672, the eight-channel one
      // 32768.
      samples += 4096u * (h.eightChannel ? 8u : h.outputs);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  // kIsRate divides the running sample total by the measured time.
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}

// The two runs differ only in the bit reader handed to the decoders.
BENCHMARK_CAPTURE(BM_Csc2Decode, words, Csc2BitReading::Words);
BENCHMARK_CAPTURE(BM_Csc2Decode, bits, Csc2BitReading::Bits);

}  // namespace
