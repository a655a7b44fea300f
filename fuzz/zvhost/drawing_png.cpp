// PNG images are outside input: any bytes must decode within the limits or
// be refused with a reason, for every image kind; the check a plot reads
// them with must agree, and the direct decode of 8-bit RGB and RGBA must
// give libpng's answer and pixels. The input's first byte says how the rest
// becomes the file (png_layout.h): as it is, with its chunks' checksums
// mended, or built into a PNG from header fields and filtered rows, so that
// changed bytes reach the decoders rather than the checksums.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "png_layout.h"
#include "png_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string gPath;

[[nodiscard]] std::uint32_t bigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Every chunk that lies whole within the file gets its right checksum; the
// walk ends at the first that does not.
void mendChecksums(Bytes& file) {
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = bigEndian(file.data() + at);
    if (length > file.size() - at - 12) break;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, file.data() + at + 4, static_cast<uInt>(length) + 4));
    for (int i = 0; i < 4; ++i)
      file[at + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += std::size_t{length} + 12;
  }
}

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> in) : m_in(in) {}
  [[nodiscard]] std::uint8_t next() { return m_at < m_in.size() ? m_in[m_at++] : 0; }
  [[nodiscard]] std::span<const std::uint8_t> rest() const { return m_in.subspan(std::min(m_at, m_in.size())); }

 private:
  std::span<const std::uint8_t> m_in;
  std::size_t m_at = 0;
};

// The PNG of png_layout.h's header fields and filtered rows.
[[nodiscard]] Bytes built(std::span<const std::uint8_t> in) {
  using namespace pngfuzz;
  Cursor c(in);
  zvtest::PngSpec s;
  const std::uint8_t colour = c.next();
  s.colour_type = kColourTypes[colour % kColourTypes.size()];
  const auto depths = depthsOf(s.colour_type);
  s.bit_depth = depths[static_cast<std::size_t>(colour / 5) % depths.size()];
  const std::uint8_t flags = c.next();
  s.interlaced = (flags & kInterlaced) != 0;
  s.width = 1 + c.next() % kMaxBuiltSide;
  s.height = 1 + c.next() % kMaxBuiltSide;
  const std::uint8_t how = c.next();
  zvtest::PngDeflate deflate;
  deflate.level = how % 10;
  deflate.strategy = (how / 10) % 5;
  deflate.window_bits = 9 + c.next() % 7;
  s.data_chunk_bytes = kDataChunkBytes[c.next() % kDataChunkBytes.size()];
  const bool colourTypeWithAlpha = s.colour_type == 4 || s.colour_type == 6;
  if (s.colour_type == 3 || ((flags & kPaletteBesideColour) && (s.colour_type & 2))) {
    const int entries = 1 + c.next();
    for (int i = 0; i < 3 * entries; ++i) s.palette.push_back(c.next());
  }
  if ((flags & kTransparency) && !colourTypeWithAlpha) {
    if (s.colour_type == 3) {
      const std::size_t alphas = c.next() % (s.palette.size() / 3 + 1);
      for (std::size_t i = 0; i < alphas; ++i) s.transparency.push_back(c.next());
    } else {
      const unsigned top = (1u << s.bit_depth) - 1;
      for (int i = s.colour_type == 0 ? 1 : 3; i > 0; --i) {
        const unsigned sample = unsigned{c.next()} << 8 | c.next();
        s.transparency.push_back(static_cast<std::uint16_t>(sample & top));
      }
    }
  }
  Bytes afterData;
  if (flags & kChunkAfterData) {
    const char type[4] = {static_cast<char>(c.next()), static_cast<char>(c.next()),
                          static_cast<char>(c.next()), static_cast<char>(c.next())};
    Bytes content(c.next() % kMaxChunkAfterData);
    for (std::uint8_t& b : content) b = c.next();
    zvtest::appendPngChunk(afterData, std::string_view(type, 4), content);
  }
  const std::vector<std::size_t> rows = zvtest::pngFilteredRows(s);
  const std::span<const std::uint8_t> given = c.rest();
  Bytes data(given.begin(), given.end());
  if (!(flags & kDataAsGiven)) {
    std::size_t whole = 0;
    for (const std::size_t r : rows) whole += r;
    data.resize(whole, 0);
  }
  for (std::size_t row = 0, at = 0; row < rows.size() && at < data.size(); at += rows[row++])
    data[at] = filterOf(data[at]);
  return zvtest::assemblePng(s, data, deflate, afterData);
}

[[nodiscard]] bool sameImage(const zvhost::Image& a, const zvhost::Image& b) {
  return a.kind == b.kind && a.width == b.width && a.height == b.height &&
         a.row_bytes == b.row_bytes && a.palette == b.palette && a.pixels == b.pixels;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The file is rewritten for every input: in memory where there is room.
  std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/fuzz_drawing_pngXXXXXX"
                                                                 : "/tmp/fuzz_drawing_pngXXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) std::abort();
  gPath = folder + "/image.png";
  static const std::string made = folder;
  std::atexit([] { std::filesystem::remove_all(made); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  Bytes file;
  switch (static_cast<pngfuzz::Reading>(data[0] % 3)) {
    case pngfuzz::Reading::AsIs:
      file.assign(rest.begin(), rest.end());
      break;
    case pngfuzz::Reading::Mended:
      file.assign(rest.begin(), rest.end());
      mendChecksums(file);
      break;
    case pngfuzz::Reading::Built:
      file = built(rest);
      if (file.empty()) std::abort();
      break;
  }
  std::FILE* f = std::fopen(gPath.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (std::fclose(f) != 0 || !written) return 0;
  for (const auto kind :
       {zvhost::ImageKind::Rgb32, zvhost::ImageKind::Index8, zvhost::ImageKind::Bitonal}) {
    std::uint64_t budget = zvhost::kMaxDrawingImagePixels;
    zvhost::Image image;
    std::string why;
    const bool read = zvhost::readPngImage(gPath, kind, budget, image, why);
    // libpng alone: the same answer, the same refusal, the same picture.
    std::uint64_t libpngBudget = zvhost::kMaxDrawingImagePixels;
    zvhost::Image libpngImage;
    std::string libpngWhy;
    const bool decoded = zvhost::decodePngPixels(gPath, kind, libpngBudget, libpngImage, libpngWhy,
                                                 nullptr, zvhost::PngDecoder::Libpng);
    if (decoded != read || libpngWhy != why || libpngBudget != budget ||
        (read && !sameImage(image, libpngImage)))
      std::abort();
    // Checked without its pixels: whatever it refuses, the decode refuses
    // with the same reason; whatever decodes, it passes with the same
    // header (a decode may still refuse what it passes).
    std::uint64_t checkBudget = zvhost::kMaxDrawingImagePixels;
    zvhost::Image header;
    std::string checkWhy;
    const bool checked = zvhost::checkPngImage(gPath, kind, checkBudget, header, checkWhy);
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
