// Colour processing of RGB raster rows; see zv/rtl_colour.h.
#include "zv/rtl_colour.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "zv/colour/csc1_object.h"
#include "zv/colour/hbc_csc1.h"
#include "zv/colour/preproc3.h"
#include "zv/colour/preproc_grey.h"
#include "zv/rtl_rows.h"

namespace zv::rtl {

namespace {

[[nodiscard]] inline bool allEqual(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
  return r == g && g == b;
}

std::uint8_t* sized(std::vector<std::uint8_t>& v, std::size_t bytes) {
  if (v.size() < bytes) v.resize(bytes);
  return v.data();
}

// ---- the gamma and grey step --------------------------------------------------------

// RGB32: blue, green, red, x in; red, green, blue out. With gamma the
// channels pass the table and monochrome takes the grey of the corrected
// values; without, monochrome takes the grey of the input.
void rgb32Prepare(const RowColour& c, const std::uint8_t* in, std::size_t count,
                  std::uint8_t* out) noexcept {
  const bool mono = !c.colourOutput;
  // Colour output: only the order changes (through the table with gamma);
  // loops without a test per pixel.
  if (!mono && c.gammaOn) {
    const std::uint8_t* lut = c.gammaLut;
    for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
      out[0] = lut[in[2]];
      out[1] = lut[in[1]];
      out[2] = lut[in[0]];
    }
    return;
  }
  if (!mono) {
    for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
    return;
  }
  if (c.gammaOn) {
    const std::uint8_t* lut = c.gammaLut;
    for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
      std::uint8_t r = lut[in[2]], g = lut[in[1]], b = lut[in[0]];
      if (!allEqual(r, g, b)) r = g = b = greyOf(r, g, b);
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
    std::uint8_t r = in[2], g = in[1], b = in[0];
    if (!allEqual(r, g, b)) r = g = b = greyOf(r, g, b);
    out[0] = r;
    out[1] = g;
    out[2] = b;
  }
}

// The white key of a transparent block survives the processing, and no
// visible pixel becomes it. `in` is the row as it came and `stride` its
// bytes a pixel; the key test reads the first three bytes of a pixel alike,
// whatever their order.
void keepWhiteKey(const std::uint8_t* in, std::size_t stride, std::size_t count,
                  std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < count; ++i, in += stride, out += 3) {
    const bool key = in[0] == 255 && in[1] == 255 && in[2] == 255;
    if (key) {
      out[0] = out[1] = out[2] = 255;
    } else if (out[0] == 255 && out[1] == 255 && out[2] == 255) {
      out[2] = 254;
    }
  }
}

// ---- the colour objects over a row ------------------------------------------------

// Colour output: the converter, then the three-channel preprocessor, over
// `count` pixels of `row` (processed in place through scratch.row).
template <bool Plain>
StageFailures colourRow(const ColourStages& s, std::uint8_t* row, std::size_t count,
                        RowScratch& scratch) {
  StageFailures f;
  const auto n = static_cast<std::uint32_t>(count);
  if (s.csc1 == nullptr && s.preproc3 == nullptr) return f;
  std::uint8_t* tmp = sized(scratch.row, 3 * count);
  if (s.csc1 != nullptr) {
    f.converter = (Plain ? convertRgbPixelsPlain(s.csc1, row, count, tmp, scratch)
                         : convertRgbPixels(s.csc1, row, count, tmp, scratch)) == 0;
  } else {
    std::memcpy(tmp, row, 3 * count);
  }
  if (s.preproc3 != nullptr) {
    f.preprocessor = hbc_xform_preproc3_8bit(s.preproc3, tmp, nullptr, n, row) == 0;
  } else {
    std::memcpy(row, tmp, 3 * count);
  }
  return f;
}

// Monochrome output: the converter, its first byte of each pixel as the
// grey in all three, then the grey preprocessor.
template <bool Plain>
StageFailures monoRow(const ColourStages& s, std::uint8_t* row, std::size_t count,
                      RowScratch& scratch) {
  StageFailures f;
  const auto n = static_cast<std::uint32_t>(count);
  std::uint8_t* tmp = sized(scratch.row, 3 * count);
  if (s.csc1 != nullptr) {
    f.converter = (Plain ? convertRgbPixelsPlain(s.csc1, row, count, tmp, scratch)
                         : convertRgbPixels(s.csc1, row, count, tmp, scratch)) == 0;
  } else {
    std::memcpy(tmp, row, 3 * count);
  }
  for (std::size_t i = 0; i < count; ++i) tmp[3 * i + 1] = tmp[3 * i + 2] = tmp[3 * i];
  if (s.preproc != nullptr) {
    f.preprocessor = hbc2_xform_preproc_8bit(s.preproc, tmp, n, row) == 0;
  } else {
    std::memcpy(row, tmp, 3 * count);
  }
  return f;
}

// The same, one library call a pixel.
StageFailures pixelByPixel(const RowColour& c, std::uint8_t* row, std::size_t count,
                           RowScratch& scratch) {
  StageFailures all;
  for (std::size_t i = 0; i < count; ++i) {
    const StageFailures f = c.colourOutput ? colourRow<true>(c.stages, row + 3 * i, 1, scratch)
                                           : monoRow<true>(c.stages, row + 3 * i, 1, scratch);
    all.converter = all.converter || f.converter;
    all.preprocessor = all.preprocessor || f.preprocessor;
  }
  return all;
}

// The colour objects over a row, each distinct stretch of equal pixels
// once: the objects work pixel by pixel, so a stretch's pixels all come out
// as its first does. Rows of line drawings are long stretches; rows whose
// stretches are short go to the objects as they are.
StageFailures stretchesOnce(const RowColour& c, std::uint8_t* row, std::size_t count,
                            RowScratch& scratch) {
  auto whole = [&] {
    return c.colourOutput ? colourRow<false>(c.stages, row, count, scratch)
                          : monoRow<false>(c.stages, row, count, scratch);
  };
  // Worth it when the stretches average four pixels or more.
  const std::size_t most = count / 4;
  if (most == 0) return whole();
  std::uint8_t* heads = sized(scratch.heads, 3 * (most + 1));
  if (scratch.runs.size() < most + 1) scratch.runs.resize(most + 1);
  std::uint32_t* runs = scratch.runs.data();
  const std::size_t bytes = 3 * count;
  // A pixel starts a stretch where one of its bytes differs from the byte
  // three before it; between such places whole words are skipped.
  auto nextStart = [&](std::size_t k) {
    while (k + 8 <= bytes) {
      std::uint64_t a, b;
      std::memcpy(&a, row + k, 8);
      std::memcpy(&b, row + k - 3, 8);
      if (a != b) return k + static_cast<std::size_t>(std::countr_zero(a ^ b) / 8);
      k += 8;
    }
    while (k < bytes && row[k] == row[k - 3]) ++k;
    return k;
  };
  std::size_t n = 0, first = 0;  // stretches found; pixel where the open one began
  for (std::size_t k = 3;;) {
    const std::size_t at = nextStart(k);
    const std::size_t pixel = at >= bytes ? count : at / 3;
    if (n == most + 1) return whole();
    // Rows of photographs show their short stretches early: once the
    // stretches so far average under four pixels by a margin, the rest of
    // the row is not looked at.
    if (n >= 256 && 4 * n > pixel + 512) return whole();
    std::memcpy(heads + 3 * n, row + 3 * first, 3);
    runs[n++] = static_cast<std::uint32_t>(pixel - first);
    if (pixel >= count) break;
    first = pixel;
    k = 3 * pixel + 3;
  }
  if (n > most) return whole();
  const StageFailures f = c.colourOutput ? colourRow<false>(c.stages, heads, n, scratch)
                                         : monoRow<false>(c.stages, heads, n, scratch);
  std::uint8_t* out = row;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint8_t* h = heads + 3 * k;
    std::size_t left = runs[k];
    if (left >= 8) {
      // Eight pixels of the stretch at a time.
      std::uint8_t pattern[24];
      for (int j = 0; j < 8; ++j) std::memcpy(pattern + 3 * j, h, 3);
      for (; left >= 8; left -= 8, out += 24) std::memcpy(out, pattern, 24);
    }
    for (; left > 0; --left, out += 3) std::memcpy(out, h, 3);
  }
  return f;
}

// The identity of the gamma step: a row without gamma takes the same pass.
constexpr std::array<std::uint8_t, 256> kSameByte = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return t;
}();

// Monochrome output in one pass. Every pixel reaches the colour objects as
// a grey (the grey rule comes first), and the objects work pixel by pixel,
// so what they make of a row is a function of one byte: the 256 greys go
// through them once, and each pixel takes its grey's answer.
StageFailures monoByGrey(const RowColour& c, const std::uint8_t* in, std::size_t count,
                         std::uint8_t* out, RowScratch& scratch) {
  std::uint8_t* table = sized(scratch.greys, 3 * 256);
  for (int v = 0; v < 256; ++v) table[3 * v] = table[3 * v + 1] = table[3 * v + 2] = static_cast<std::uint8_t>(v);
  const StageFailures f = monoRow<false>(c.stages, table, 256, scratch);
  const std::uint8_t* lut = c.gammaOn ? c.gammaLut : nullptr;
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 3) {
    std::uint8_t r = in[2], g = in[1], b = in[0];
    if (lut != nullptr) {
      r = lut[r];
      g = lut[g];
      b = lut[b];
    }
    const std::uint8_t v = allEqual(r, g, b) ? r : greyOf(r, g, b);
    std::memcpy(out, table + 3 * v, 3);
  }
  return f;
}

template <bool Plain>
StageFailures rgb32(const RowColour& c, const std::uint8_t* in, std::size_t count,
                    std::uint8_t* out, RowScratch& scratch) {
  StageFailures f;
  if constexpr (!Plain) {
    // Rows narrower than the greys go through the objects themselves.
    if (!c.colourOutput && c.process && count >= 256) {
      f = monoByGrey(c, in, count, out, scratch);
      if (c.keyWhite) keepWhiteKey(in, 4, count, out);
      return f;
    }
    // Colour output through a lattice converter: the row in one pass, each
    // pixel from its four bytes to the three the encoder takes.
    if (c.colourOutput && c.process && c.stages.csc1 != nullptr &&
        count <= std::numeric_limits<std::uint32_t>::max()) {
      zv::colour::Csc1RowPass pass;
      pass.lut = c.gammaOn ? c.gammaLut : kSameByte.data();
      pass.preproc3 = c.stages.preproc3;
      pass.keyWhite = c.keyWhite;
      if (zv::colour::hbc_csc1_row_pass(c.stages.csc1, pass, in, static_cast<std::uint32_t>(count), out))
        return f;
    }
  }
  rgb32Prepare(c, in, count, out);
  if (c.process && count > 0) {
    if constexpr (Plain) {
      f = pixelByPixel(c, out, count, scratch);
    } else {
      f = stretchesOnce(c, out, count, scratch);
    }
  }
  if (c.keyWhite) keepWhiteKey(in, 4, count, out);
  return f;
}

template <bool Plain>
StageFailures rgb24(const RowColour& c, const std::uint8_t* in, std::size_t bytes,
                    std::uint8_t* out, RowScratch& scratch) {
  StageFailures f;
  const std::size_t count = bytes / 3;
  const bool mono = !c.colourOutput;
  if (c.gammaOn) {
    for (std::size_t i = 0; i < bytes; ++i) out[i] = c.gammaLut[in[i]];
    if (mono) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = in + 3 * i;
        if (!allEqual(p[0], p[1], p[2])) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = greyOf(p[0], p[1], p[2]);
      }
    }
  } else {
    std::memcpy(out, in, bytes);
    if (mono) {
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = out + 3 * i;
        if (!allEqual(p[0], p[1], p[2])) p[0] = p[1] = p[2] = greyOf(p[0], p[1], p[2]);
      }
    }
    if (c.process && count > 0) {
      if constexpr (Plain) {
        f = pixelByPixel(c, out, count, scratch);
      } else {
        f = stretchesOnce(c, out, count, scratch);
      }
    }
  }
  if (c.keyWhite) keepWhiteKey(in, 3, count, out);
  return f;
}

}  // namespace

int convertRgbPixels(HbcCsc1* csc1, const std::uint8_t* in, std::size_t count, std::uint8_t* out,
                     RowScratch& scratch) {
  const std::size_t channels = csc1->channels;
  if (csc1->pixelType != HBC_PIXEL_RGB || (channels != 1 && channels != 3)) {
    std::memcpy(out, in, 3 * count);
    return 1;
  }
  const auto n = static_cast<std::uint32_t>(count);
  if (channels == 3) return hbc2_xform_csc1_8bit(csc1, in, nullptr, n, out);
  std::uint8_t* grey = sized(scratch.wideOut, count);
  const int rc = hbc2_xform_csc1_8bit(csc1, in, nullptr, n, grey);
  for (std::size_t i = 0; i < count; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = grey[i];
  return rc;
}

int convertRgbPixelsPlain(HbcCsc1* csc1, const std::uint8_t* in, std::size_t count,
                          std::uint8_t* out, RowScratch& scratch) {
  const std::size_t channels = csc1->channels;
  if (csc1->pixelType != HBC_PIXEL_RGB || (channels != 1 && channels != 3)) {
    std::memcpy(out, in, 3 * count);
    return 1;
  }
  const std::uint32_t flags = hbc2_get_csc1_flags(csc1);
  const bool in16 = (flags & HBC_IN16) != 0;
  const bool out16 = (flags & HBC_OUT16) != 0;
  const auto n = static_cast<std::uint32_t>(count);
  if (!in16 && !out16 && channels == 3) return hbc2_xform_csc1(csc1, in, nullptr, n, out);

  const void* src = in;
  if (in16) {
    std::uint8_t* wide = sized(scratch.wideIn, 6 * count);
    for (std::size_t i = 0; i < 3 * count; ++i) {
      const auto v = static_cast<std::uint16_t>(in[i] * 257);
      std::memcpy(wide + 2 * i, &v, 2);
    }
    src = wide;
  }
  const std::size_t sample = out16 ? 2 : 1;
  std::uint8_t* raw = sized(scratch.wideOut, channels * sample * count);
  const int rc = hbc2_xform_csc1(csc1, src, nullptr, n, raw);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t at = (i * channels + (channels == 1 ? 0 : k)) * sample;
      std::uint16_t v = raw[at];
      if (out16) {
        std::memcpy(&v, raw + at, 2);
        v = static_cast<std::uint16_t>(v >> 8);
      }
      out[3 * i + k] = static_cast<std::uint8_t>(v);
    }
  }
  return rc;
}

StageFailures transformRgb32(const RowColour& c, const std::uint8_t* in, std::size_t count,
                             std::uint8_t* out, RowScratch& scratch) {
  return rgb32<false>(c, in, count, out, scratch);
}

StageFailures transformRgb32Plain(const RowColour& c, const std::uint8_t* in, std::size_t count,
                                  std::uint8_t* out, RowScratch& scratch) {
  return rgb32<true>(c, in, count, out, scratch);
}

StageFailures transformRgb24(const RowColour& c, const std::uint8_t* in, std::size_t bytes,
                             std::uint8_t* out, RowScratch& scratch) {
  return rgb24<false>(c, in, bytes, out, scratch);
}

StageFailures transformRgb24Plain(const RowColour& c, const std::uint8_t* in, std::size_t bytes,
                                  std::uint8_t* out, RowScratch& scratch) {
  return rgb24<true>(c, in, bytes, out, scratch);
}

void buildGammaTable(double gamma, std::uint8_t (&lut)[256]) noexcept {
  for (int i = 0; i < 256; ++i) {
    double v = i;
    if (gamma > 1.0) {
      v = std::trunc(255.0 * std::pow(i / 255.0, 1.0 / gamma) + 0.5);
      v = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    lut[i] = static_cast<std::uint8_t>(v);
  }
}

}  // namespace zv::rtl
