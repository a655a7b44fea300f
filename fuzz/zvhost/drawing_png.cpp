// PNG images are outside input: any bytes must decode within the limits or
// be refused with a reason, for every image kind.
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
    if (!zvhost::ReadPngImage(path, kind, budget, image, why)) {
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
