// PNG images are outside input: any bytes must decode within the limits or
// be refused with a reason, for every image kind, and the check a plot
// reads them with must agree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/fuzz_drawing_png_" + std::to_string(getpid()) + ".png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  for (const auto kind :
       {zvhost::ImageKind::Rgb32, zvhost::ImageKind::Index8, zvhost::ImageKind::Bitonal}) {
    std::uint64_t budget = zvhost::kMaxDrawingImagePixels;
    zvhost::Image image;
    std::string why;
    const bool read = zvhost::readPngImage(path, kind, budget, image, why);
    // Checked without its pixels: whatever it refuses, the decode refuses
    // with the same reason; whatever decodes, it passes with the same
    // header (a decode may still refuse what it passes).
    std::uint64_t checkBudget = zvhost::kMaxDrawingImagePixels;
    zvhost::Image header;
    std::string checkWhy;
    const bool checked = zvhost::checkPngImage(path, kind, checkBudget, header, checkWhy);
    if (!checked && (read || checkWhy != why)) std::abort();
    if (read && (!header.pixels.empty() || header.width != image.width ||
                 header.height != image.height || header.row_bytes != image.row_bytes ||
                 checkBudget != budget))
      std::abort();
    if (!read) {
      if (why.empty()) std::abort();
      continue;
    }
    if (image.pixels.size() != image.row_bytes * static_cast<std::size_t>(image.height) ||
        budget + static_cast<std::uint64_t>(image.width) * image.height !=
            zvhost::kMaxDrawingImagePixels)
      std::abort();
  }
  return 0;
}
