// Views into built preprocessor objects and their plain reference runs.
// Not part of the library's interface towards the driver: tests and
// benchmarks use them to check the fast paths against the reference and to
// look at the tables a build produced.
#pragma once

#include <cstdint>
#include <span>

namespace zv::colour {

// Stage numbers of the three-channel preprocessor, in pixel order.
enum Preproc3Stage : int {
  kStageMix = 1,
  kStageBrightness = 2,
  kStageContrast = 3,
  kStageTemperature = 4,
  kStageBalance = 5,
  kStageMaster = 6,
  kStageChannels = 7,
  kStageCombined = 8,  // the three combined tables (not a pixel stage)
};

struct Preproc3Info {
  uint32_t flags;     // as stored
  uint32_t row;       // index into hbc_format_rows
  uint32_t format;    // pixel layout index in force
  uint8_t first;      // first present stage, 0 when none
  uint8_t last;       // last present stage, 0 when none
  bool present[9];    // [k] for stage k (1..7), [8] combined tables
  uint32_t usedBytes; // bytes the build used
  int32_t mixDiagonal;
  int32_t mixOffDiagonal;
};

// False for a block that holds no built object.
[[nodiscard]] bool preproc3Info(const void* object, Preproc3Info& info) noexcept;

// Table of a stage (2..7, or kStageCombined) for channel 0..2 (shared
// tables answer the same span for every channel); empty when absent.
[[nodiscard]] std::span<const uint16_t> preproc3Table(const void* object, int stage,
                                                      int channel) noexcept;

// Plain reference of hbc_xform_preproc3 / hbc_xform_preproc3_8bit: one
// pixel at a time through single-sample loads and stores, no cache.
int preproc3ReferenceRun(const void* object, const void* input, const uint8_t* mask,
                         uint32_t count, void* output, bool eightBitBuffers) noexcept;

// Grey preprocessor: the tables a build produced (index: 0 power, 1
// S-curve, 2 highlight, 3 shadow, 4 user curve, 5..7 tone red, green, blue;
// empty when absent), and how often a run had to compute the tone chain
// (cache misses) since the build.
[[nodiscard]] std::span<const uint16_t> greyTable(const void* object, int index) noexcept;
[[nodiscard]] uint32_t greyChainRuns(const void* object) noexcept;

// Plain reference of hbc2_xform_preproc / hbc2_xform_preproc_8bit: no cache,
// and the object's cache is neither read nor changed.
int greyReferenceRun(const void* object, const void* input, uint32_t count, void* output,
                     bool eightBitBuffers) noexcept;

}  // namespace zv::colour
