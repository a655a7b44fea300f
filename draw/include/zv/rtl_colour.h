#pragma once
// Colour processing of RGB raster rows: the gamma table and the grey of
// monochrome output, then the job's colour objects (the converter, then the
// preprocessor of the output), and the white key of a transparent block.
// The device's row transforms run these over their work row; tests and
// benchmarks run them over their own buffers.
//
// Each transform has a fast form and a plain form that calls the library
// pixel by pixel, stage by stage, as the rows were first processed; the two
// give the same bytes for every input. The fast RGB32 form takes a row
// through every stage in one pass: colour output through hbc_csc1_row_pass,
// monochrome output through the objects' answers for the 256 greys; other
// rows go to the library once per row per stage.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zv/colour/hbc_csc1.h"

namespace zv::rtl {

// The job's colour objects as the rows see them; a null one is a stage the
// rows skip, passing the pixels on unchanged.
struct ColourStages {
  HbcCsc1* csc1 = nullptr;
  void* preproc = nullptr;   // grey preprocessor (monochrome output)
  void* preproc3 = nullptr;  // three-channel preprocessor (colour output)
};

struct RowColour {
  ColourStages stages;
  const std::uint8_t* gammaLut = nullptr;  // 256 entries; read when gammaOn
  bool gammaOn = false;       // the device's gamma is above 1
  bool colourOutput = true;   // else monochrome
  bool process = true;        // the colour objects run (output not failed or suppressed)
  bool keyWhite = false;      // 255,255,255 is the transparent key of the block
};

// Which stages answered a failure while a row was processed.
struct StageFailures {
  bool converter = false;
  bool preprocessor = false;
};

// Room the transforms use besides their output; kept between rows so that
// a row allocates nothing once the first of its width has passed.
struct RowScratch {
  std::vector<std::uint8_t> row;       // the converter's output row
  std::vector<std::uint8_t> wideIn;    // 16-bit samples for a converter that takes them (plain form)
  std::vector<std::uint8_t> wideOut;   // its output before narrowing, or a one-sample output
  std::vector<std::uint8_t> heads;     // one pixel of each stretch of equal pixels
  std::vector<std::uint32_t> runs;     // the length of each stretch
  std::vector<std::uint8_t> greys;     // the colour objects' answer for each grey
};

// A row of `count` pixels of four bytes (blue, green, red, a fourth byte
// that is not read) into `out` as red, green, blue (3 * count bytes).
StageFailures transformRgb32(const RowColour& c, const std::uint8_t* in, std::size_t count,
                             std::uint8_t* out, RowScratch& scratch);
StageFailures transformRgb32Plain(const RowColour& c, const std::uint8_t* in, std::size_t count,
                                  std::uint8_t* out, RowScratch& scratch);

// A row of `bytes` bytes of red, green, blue into `out` (`bytes` bytes; a
// last incomplete pixel is copied as it is). With gamma the table alone
// applies (monochrome pixels take the grey of their input), without it the
// colour objects.
StageFailures transformRgb24(const RowColour& c, const std::uint8_t* in, std::size_t bytes,
                             std::uint8_t* out, RowScratch& scratch);
StageFailures transformRgb24Plain(const RowColour& c, const std::uint8_t* in, std::size_t bytes,
                                  std::uint8_t* out, RowScratch& scratch);

// Pixels of 8-bit red, green, blue through the converter, whatever sample
// widths and output count its flags and table chose: what widening 8-bit
// samples (x 257) on the way in and narrowing (>> 8) on the way out give,
// and a converter of one output sample gives it in all three. `in` and
// `out` may not overlap. The library's answer (0 a failure); 1 and `out` a
// copy of `in` for a converter laid out for another pixel type, which is
// not ours. The fast form runs the converter over the bytes themselves; the
// plain form widens, converts and narrows in buffers of their own.
[[nodiscard]] int convertRgbPixels(HbcCsc1* csc1, const std::uint8_t* in, std::size_t count,
                                   std::uint8_t* out, RowScratch& scratch);
[[nodiscard]] int convertRgbPixelsPlain(HbcCsc1* csc1, const std::uint8_t* in, std::size_t count,
                                        std::uint8_t* out, RowScratch& scratch);

// The device's gamma table: identity for a gamma of 1 or less (or no
// number), else trunc(255 (i / 255)^(1 / gamma) + 0.5) clamped to 0..255.
void buildGammaTable(double gamma, std::uint8_t (&lut)[256]) noexcept;

}  // namespace zv::rtl
