// Throughput of the two preprocessors on 8-bit RGB rows of 4096 pixels with
// the settings a job uses (brightness from the colour mode, saturation -15
// for emphasised colours), for three kinds of rows: a smooth gradient, noise
// and CAD-like rows with long runs of one colour. The plain reference runs
// are measured beside the fast runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/colour/preproc_inspect.h"

namespace {

constexpr uint32_t kRowPixels = 4096;
constexpr int kJobBrightness = 5;
constexpr int kJobSaturation = -15;

enum RowKind : int { kGradient, kNoise, kCad };

std::vector<uint8_t> makeRow(int kind) {
  std::vector<uint8_t> row(kRowPixels * 3);
  uint32_t seed = 0x12345678;
  for (uint32_t i = 0; i < kRowPixels; ++i) {
    uint8_t* p = &row[i * 3];
    switch (kind) {
      case kGradient:
        p[0] = static_cast<uint8_t>(i >> 4);
        p[1] = static_cast<uint8_t>(i * 3);
        p[2] = static_cast<uint8_t>(255 - (i >> 4));
        break;
      case kNoise:
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1664525 + 1013904223;
          p[c] = static_cast<uint8_t>(seed >> 24);
        }
        break;
      default: {
        // White paper with lines and fills of a few pen colours.
        const uint32_t run = i / 97;
        const bool ink = run % 5 == 1 || run % 11 == 3;
        p[0] = ink ? static_cast<uint8_t>(run * 40) : 255;
        p[1] = ink ? static_cast<uint8_t>(run * 90) : 255;
        p[2] = ink ? static_cast<uint8_t>(run * 15) : 255;
        break;
      }
    }
  }
  return row;
}

const char* rowName(int kind) {
  return kind == kGradient ? "gradient" : kind == kNoise ? "noise" : "cad";
}

struct Block {
  std::vector<uint64_t> words;
  explicit Block(uint32_t bytes) : words(bytes / 8 + 1) {}
  void* get() { return words.data(); }
};

void setRate(benchmark::State& state, int kind) {
  state.SetLabel(rowName(kind));
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kRowPixels / 1e6, benchmark::Counter::kIsRate);
}

// Builds an object the way a caller does (size query, then the build into a
// block of that size) and times run(object, in, out) over one row of the
// kind range(0) names.
template <typename Create, typename Run>
void benchRows(benchmark::State& state, Create create, Run run) {
  const int kind = static_cast<int>(state.range(0));
  const uint32_t size = create(nullptr);
  Block block(size);
  if (size == 0 || create(block.get()) == 0) {
    state.SkipWithError("build refused");
    return;
  }
  const std::vector<uint8_t> in = makeRow(kind);
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    run(block.get(), in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  setRate(state, kind);
}

// range(0): row kind; range(1): flags; range(2): 1 for the reference run.
void BM_Preproc3(benchmark::State& state) {
  const auto flags = static_cast<uint32_t>(state.range(1));
  const bool reference = state.range(2) != 0;
  benchRows(
      state,
      [flags](void* block) {
        return hbc_create_preproc3(nullptr, nullptr, kJobSaturation, 0, kJobBrightness, 0, flags,
                                   block);
      },
      [reference](void* block, const uint8_t* in, uint8_t* out) {
        if (reference) {
          zv::colour::preproc3ReferenceRun(block, in, nullptr, kRowPixels, out, true);
        } else {
          hbc_xform_preproc3_8bit(block, in, nullptr, kRowPixels, out);
        }
      });
}

void BM_GreyPreproc(benchmark::State& state) {
  const auto flags = static_cast<uint32_t>(state.range(1));
  const bool reference = state.range(2) != 0;
  benchRows(
      state,
      [flags](void* block) {
        return hbc2_create_preproc(0, 0, 0, 0, kJobBrightness, 0, 0, nullptr, flags, block);
      },
      [reference](void* block, const uint8_t* in, uint8_t* out) {
        if (reference) {
          zv::colour::greyReferenceRun(block, in, kRowPixels, out, true);
        } else {
          hbc2_xform_preproc_8bit(block, in, kRowPixels, out);
        }
      });
}

void rowsAndFlags(benchmark::internal::Benchmark* b) {
  b->ArgNames({"row", "flags", "ref"});
  for (int kind : {kGradient, kNoise, kCad}) {
    for (int flags : {0, static_cast<int>(HBC_PREC14)}) {
      for (int ref : {0, 1}) b->Args({kind, flags, ref});
    }
  }
}

BENCHMARK(BM_Preproc3)->Apply(rowsAndFlags);
BENCHMARK(BM_GreyPreproc)->Apply(rowsAndFlags);

}  // namespace
