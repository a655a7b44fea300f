// PNGs of a few bytes whose ancillary chunks once made libpng allocate
// gigabytes: a text chunk declaring 2 GiB, compressed text inflating to
// 64 MiB, each before the pixels; image data declaring 2 GiB. CTest runs this under an address-space
// limit that a single such allocation breaks; each PNG must be read (the
// pixels are sound) or refused with a reason, for every image kind, and
// checked without its pixels to the same answer.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing.h"
#include "png_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk of `data`, its length field `length` (the data's size unless given).
void chunk(Bytes& out, const char* type, const Bytes& data, std::int64_t length = -1) {
  zvtest::appendPngChunk(out, type, data,
                         length < 0 ? std::nullopt : std::optional<std::uint32_t>(static_cast<std::uint32_t>(length)));
}

Bytes deflated(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  out.resize(size);
  return out;
}

// A 1 x 1 RGB PNG with `extra` written before its pixels; `whole` false
// ends the file right after `extra`.
Bytes png(const std::function<void(Bytes&)>& extra, bool whole) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put32(header, 1);
  put32(header, 1);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", header);
  extra(out);
  if (!whole) return out;
  chunk(out, "IDAT", deflated({0, 10, 20, 30}));
  chunk(out, "IEND", {});
  return out;
}

// `zeros` zero bytes deflated, made a block at a time so that the test
// itself stays small.
Bytes deflatedZeros(std::size_t zeros) {
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) return {};
  const Bytes block(1u << 16, 0);
  Bytes out;
  Bytes piece(1u << 16);
  int flush = Z_NO_FLUSH;
  do {
    if (z.avail_in == 0 && zeros > 0) {
      const std::size_t n = std::min(zeros, block.size());
      z.next_in = const_cast<Bytef*>(block.data());
      z.avail_in = static_cast<uInt>(n);
      zeros -= n;
    }
    flush = zeros == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    if (deflate(&z, flush) == Z_STREAM_ERROR) break;
    out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
  } while (!(flush == Z_FINISH && z.avail_out != 0));
  deflateEnd(&z);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  const Bytes keyword = {'k', 0, 0};  // keyword, its end, deflate
  Bytes bomb = keyword;
  const Bytes inflated = deflatedZeros(64u << 20);
  bomb.insert(bomb.end(), inflated.begin(), inflated.end());
  struct Case {
    const char* name;
    Bytes bytes;
    bool readable;
  } cases[] = {
      {"ztxt_declaring_2gib", png([&](Bytes& b) { chunk(b, "zTXt", keyword, 0x7FFFFFFF); }, false),
       false},
      {"itxt_declaring_2gib", png([&](Bytes& b) { chunk(b, "iTXt", keyword, 0x7FFFFFFF); }, false),
       false},
      {"ztxt_inflating_to_64mib", png([&](Bytes& b) { chunk(b, "zTXt", bomb); }, true), true},
      // Image data declaring 2 GiB in a file of a few bytes.
      {"idat_declaring_2gib",
       png([&](Bytes& b) { chunk(b, "IDAT", deflated({0, 10, 20, 30}), 0x7FFFFFFF); }, false),
       false},
      {"iccp_inflating_to_64mib", png([&](Bytes& b) { chunk(b, "iCCP", bomb); }, true), true},
  };
  int failures = 0;
  for (const Case& c : cases) {
    const std::string path = folder + "/" + c.name + ".png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(c.bytes.data(), 1, c.bytes.size(), f) != c.bytes.size() ||
        std::fclose(f) != 0) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      return 1;
    }
    std::uint64_t budget = zvhost::kMaxDrawingImagePixels;
    zvhost::Image image;
    std::string why;
    const bool read = zvhost::readPngImage(path, zvhost::ImageKind::Rgb32, budget, image, why);
    std::printf("%s (%zu bytes): %s\n", c.name, c.bytes.size(), read ? "read" : why.c_str());
    if (read != c.readable || (!read && why.empty()) ||
        (read && (image.width != 1 || image.height != 1))) {
      std::printf("  FAILED: expected %s\n", c.readable ? "the pixels" : "a refusal");
      ++failures;
    }
    // Checked without its pixels, as a plot reads a drawing: the same
    // answer within the same limit.
    budget = zvhost::kMaxDrawingImagePixels;
    std::string checkWhy;
    zvhost::Image header;
    const bool checked = zvhost::checkPngImage(path, zvhost::ImageKind::Rgb32, budget, header, checkWhy);
    if (checked != read || checkWhy != (read ? std::string() : why)) {
      std::printf("  FAILED: checked without the pixels: %s\n", checked ? "read" : checkWhy.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
