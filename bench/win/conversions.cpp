// The conversions and formats every printer command goes through: a command
// is built as a wide string and copied narrow in code page 1252.
#include <benchmark/benchmark.h>

#include <string>

#include <windows.h>

#include "zvwin/format.h"

namespace {

// The command is 35 ASCII characters and its length is passed explicitly, so no terminator is
// written and the 128-byte buffer has room.
void BM_NarrowCopy1252(benchmark::State& state) {
  const std::u16string command = u"PU1234,5678;PD1300,5700,1400,5800;";
  char buffer[128];
  for (auto _ : state) {
    const int n = WideCharToMultiByte(1252, 0, command.c_str(), static_cast<int>(command.size()), buffer,
                                      sizeof buffer, nullptr, nullptr);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NarrowCopy1252);

void BM_WideFromShiftJis(benchmark::State& state) {
  // 18 bytes of code page 932; the byte count is passed explicitly, so the conversion writes no
  // terminator into the 64-unit buffer.
  const std::string name = "\x83\x4a\x83\x58\x83\x5e\x83\x80\x83\x76\x83\x8d\x83\x70\x83\x65\x83\x42";
  char16_t buffer[64];
  for (auto _ : state) {
    const int n = MultiByteToWideChar(932, 0, name.c_str(), static_cast<int>(name.size()), buffer, 64);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WideFromShiftJis);

// A new string is formatted every pass, so its allocation is part of the time.
void BM_FormatCommand(benchmark::State& state) {
  for (auto _ : state) {
    // One double and three integers in each command.
    std::u16string command = zvwin::FormatW(u"PW%.3f,%d;PU%d,%d;", 0.35, 3, 1234, 5678);
    benchmark::DoNotOptimize(command);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatCommand);


}  // namespace


