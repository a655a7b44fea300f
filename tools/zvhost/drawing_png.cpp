// The drawing's images: PNG files decoded through libpng into the pixel
// layouts of the host's image primitives.
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "drawing.h"

namespace zvhost {

namespace {

struct PngMessage {
  char text[200] = {};
};

void onPngError(png_structp png, png_const_charp message) {
  auto* m = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::snprintf(m->text, sizeof m->text, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

// Warnings (unknown chunks, a questionable gamma) do not stop a picture.
void onPngWarning(png_structp, png_const_charp) {}

// What libpng may allocate at once: while it reads the chunks before the
// pixels, no more than one chunk may take; for the pixels, a few rows of
// the image. A larger request fails and libpng refuses the file, whatever
// length a chunk declares or its compressed content unpacks to.
struct PngMemory {
  std::size_t largest = 0;
};

png_voidp onPngMalloc(png_structp png, png_alloc_size_t size) {
  const auto* memory = static_cast<const PngMemory*>(png_get_mem_ptr(png));
  if (memory && size > memory->largest) return nullptr;
  return std::malloc(size);
}
void onPngFree(png_structp, png_voidp p) { std::free(p); }

constexpr std::size_t kMaxPngChunkBytes = 8u << 20;
// The compressed pixels' read size (within what libpng may allocate).
constexpr std::size_t kPngReadBytes = 256u << 10;
// libpng's own state and decompression windows, beside a chunk or a row.
constexpr std::size_t kPngWorkBytes = 1u << 20;
// Ancillary chunks kept in memory at most (each within the size above).
constexpr png_uint_32 kMaxPngChunks = 64;
// Chunks whose content a drawing never uses: libpng passes over them
// without reading them into memory, so that no declared length or
// compressed text makes it allocate. The palette and transparency stay.
constexpr png_byte kSkippedChunks[] = {
    'z', 'T', 'X', 't', 't', 'E', 'X', 't', 'i', 'T', 'X', 't', 'i', 'C', 'C', 'P',
    's', 'P', 'L', 'T', 'e', 'X', 'I', 'f', 'h', 'I', 'S', 'T', 'p', 'C', 'A', 'L',
    's', 'C', 'A', 'L', 't', 'I', 'M', 'E', 'o', 'F', 'F', 's', 'p', 'H', 'Y', 's'};

std::string colourTypeText(int type, int depth) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY:
      return "a greyscale PNG of " + std::to_string(depth) + (depth == 1 ? " bit" : " bits");
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return "a greyscale PNG with alpha";
    case PNG_COLOR_TYPE_PALETTE:
      return "a palette PNG";
    case PNG_COLOR_TYPE_RGB:
      return "an RGB PNG";
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return "an RGBA PNG";
  }
  return "a PNG of colour type " + std::to_string(type);
}

struct KindRule {
  ImageKind kind;
  const char* wants;
};
constexpr KindRule kKindRules[] = {
    {ImageKind::Rgb32, "rgb takes an RGB or RGBA PNG"},
    {ImageKind::Index8, "index takes a palette PNG"},
    {ImageKind::Bitonal, "bitonal takes a greyscale PNG of 1 bit"},
};

[[nodiscard]] bool kindFits(ImageKind kind, int type, int depth) {
  switch (kind) {
    case ImageKind::Rgb32:
      return type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA;
    case ImageKind::Index8:
      return type == PNG_COLOR_TYPE_PALETTE;
    case ImageKind::Bitonal:
      return type == PNG_COLOR_TYPE_GRAY && depth == 1;
  }
  return false;
}

[[nodiscard]] std::uint32_t bigEndian(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Whether the file's chunks are whole and sound without decoding a pixel:
// the signature, every chunk within the file with a matching checksum and a
// type of four letters, one run of image data chunks, after it only
// ancillary chunks and the end chunk. Whatever libpng could refuse outside
// the compressed pixels shows here; a false answer does not say why (libpng
// does). With `data`, the image data chunks' contents are added to it,
// within its capacity (no declared length makes it grow).
[[nodiscard]] bool chunksSound(std::FILE* file, std::vector<unsigned char>* data = nullptr) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char head[8];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8 ||
      std::memcmp(head, kSignature, 8) != 0)
    return false;
  std::vector<unsigned char> block(1u << 16);
  enum class Stage { BeforeData, Data, AfterData } stage = Stage::BeforeData;
  for (;;) {
    if (std::fread(head, 1, 8, file) != 8) return false;
    const std::uint32_t length = bigEndian(head);
    if (length > 0x7FFFFFFFu) return false;
    // libpng refuses any other type wherever it stands, even where it would
    // pass over the chunk unread.
    const auto letter = [](unsigned char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    if (!std::all_of(head + 4, head + 8, letter)) return false;
    const bool isData = std::memcmp(head + 4, "IDAT", 4) == 0;
    const bool end = std::memcmp(head + 4, "IEND", 4) == 0;
    const bool ancillary = (head[4] & 0x20) != 0;
    if (isData) {
      if (stage == Stage::AfterData) return false;
      stage = Stage::Data;
    } else if (stage != Stage::BeforeData) {
      if (!end && !ancillary) return false;
      stage = Stage::AfterData;
    }
    if (end && (length != 0 || stage == Stage::BeforeData)) return false;
    // libdeflate's CRC-32 is zlib's and libpng's, several times faster.
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (isData && data) {
      // Straight into the caller's buffer.
      const std::size_t at = data->size();
      if (length > data->capacity() - at) return false;
      data->resize(at + length);
      if (std::fread(data->data() + at, 1, length, file) != length) return false;
      crc = libdeflate_crc32(crc, data->data() + at, length);
    }
    for (std::uint32_t left = isData && data ? 0 : length; left > 0;) {
      const std::size_t want = std::min<std::size_t>(left, block.size());
      if (std::fread(block.data(), 1, want, file) != want) return false;
      crc = libdeflate_crc32(crc, block.data(), want);
      left -= static_cast<std::uint32_t>(want);
    }
    unsigned char stored[4];
    if (std::fread(stored, 1, 4, file) != 4 || bigEndian(stored) != crc) return false;
    if (end) return true;
  }
}

// The unfiltered row of a PNG filter (0 none, 1 sub, 2 up, 3 average,
// 4 Paeth) in place, `bpp` bytes a pixel, over the unfiltered row above
// (null for the first row). False for another filter.
[[nodiscard]] bool unfilter(unsigned filter, std::uint8_t* row, const std::uint8_t* above,
                            std::size_t bytes, std::size_t bpp) {
  const auto byte = [](unsigned v) { return static_cast<std::uint8_t>(v); };
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = bpp; i < bytes; ++i) row[i] = byte(row[i] + row[i - bpp]);
      return true;
    case 2:
      if (above)
        for (std::size_t i = 0; i < bytes; ++i) row[i] = byte(row[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0u;
        const unsigned up = above ? above[i] : 0u;
        row[i] = byte(row[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = above ? above[i] : 0;
        const int c = i >= bpp && above ? above[i - bpp] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        row[i] = byte(row[i] + static_cast<unsigned>(predicted));
      }
      return true;
  }
  return false;
}

struct InflaterFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The common photo PNG, 8-bit RGB or RGBA not interlaced, decoded without
// libpng (which inflates a row at a time through zlib, at half the speed):
// the image data checked and gathered by the chunk walk, inflated in one
// piece by libdeflate (which checks the stream's own checksum), each row
// unfiltered and put in the host's order (blue, green, red, alpha; 255
// without alpha) into `pixels`, `height` rows of `width` * 4 bytes. True
// only with the very pixels libpng gives; any doubt (a stream that declares
// a smaller window, data past the stream's end, a chunk libpng might pass
// with a warning) leaves the file to libpng, which gives its own answer.
[[nodiscard]] bool decodeRgbDirect(std::FILE* file, std::size_t width, std::size_t height,
                                   bool alpha, std::vector<std::uint8_t>& pixels,
                                   const std::atomic<bool>* stop) {
  // The image data lie within the file, whose size is bounded
  // (kMaxPngFileBytes).
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || info.st_size <= 0 ||
      static_cast<std::uintmax_t>(info.st_size) > kMaxPngFileBytes)
    return false;
  std::vector<unsigned char> data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  if (!chunksSound(file, &data)) return false;
  // zlib holds a stream to the window it declares; libdeflate reaches the
  // whole 32 KiB whatever it declares.
  if (data.size() < 2 || (data[0] >> 4) != 7) return false;
  const std::size_t bpp = alpha ? 4 : 3;
  const std::size_t stride = 1 + width * bpp;
  const std::size_t rawBytes = stride * height;
  // The filtered rows of RGB fit in the picture's own rows, at their end:
  // row y is read (into `row`) before the picture's row y is written, which
  // ends before the filtered row y + 1 starts. RGBA's take more room.
  std::unique_ptr<std::uint8_t[]> apart;
  std::uint8_t* raw = nullptr;
  if (rawBytes <= pixels.size()) {
    raw = pixels.data() + (pixels.size() - rawBytes);
  } else {
    apart.reset(new (std::nothrow) std::uint8_t[rawBytes]);
    raw = apart.get();
  }
  const std::unique_ptr<libdeflate_decompressor, InflaterFree> inflater(
      libdeflate_alloc_decompressor());
  if (!raw || !inflater) return false;
  std::size_t in = 0, made = 0;
  if (libdeflate_zlib_decompress_ex(inflater.get(), data.data(), data.size(), raw, rawBytes, &in,
                                    &made) != LIBDEFLATE_SUCCESS ||
      in != data.size() || made != rawBytes)
    return false;
  std::vector<unsigned char>().swap(data);
  const std::size_t bytes = width * bpp;
  std::vector<std::uint8_t> row(bytes), above(bytes);
  for (std::size_t y = 0; y < height; ++y) {
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    const std::uint8_t* filtered = raw + y * stride;
    std::memcpy(row.data(), filtered + 1, bytes);
    if (!unfilter(filtered[0], row.data(), y > 0 ? above.data() : nullptr, bytes, bpp))
      return false;
    const std::uint8_t* from = row.data();
    std::uint8_t* to = pixels.data() + y * width * 4;
    if (alpha) {
      for (std::size_t x = 0; x < width; ++x, from += 4, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
      }
    } else {
      for (std::size_t x = 0; x < width; ++x, from += 3, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = 0xFF;
      }
    }
    row.swap(above);
  }
  return true;
}

// libpng leaves a refused file by a long jump back into this frame, so the
// frame keeps nothing with a destructor and changes no local after the jump
// point: the pixels and the row list belong to the caller.
// Without `pixels` it stops after the header: the image's sides, layout and
// palette, with the same refusals. `stop` (may be null) ends a decode between
// rows, with a refusal whose text is never shown.
[[nodiscard]] bool decode(std::FILE* file, ImageKind kind, std::uint64_t& budget, Image& out,
                          std::vector<png_bytep>& rows, std::string& why, bool pixels,
                          const std::atomic<bool>* stop, PngDecoder decoder) {
  PngMessage message;
  PngMemory memory{kMaxPngChunkBytes + kPngWorkBytes};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &message, onPngError,
                                             onPngWarning, &memory, onPngMalloc, onPngFree);
  if (!png) {
    why = "cannot be decoded (no memory for libpng)";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    why = "cannot be decoded (no memory for libpng)";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = std::string("is refused by libpng: ") + message.text;
    return false;
  }
  // Bounds before anything is allocated: the sides (so that width times
  // height cannot overflow), what one ancillary chunk may take and how many
  // are kept; the chunks a drawing does not use, and unknown ones, are
  // passed over unread.
  png_set_user_limits(png, static_cast<png_uint_32>(kMaxImagePixels),
                      static_cast<png_uint_32>(kMaxImagePixels));
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_chunk_cache_max(png, kMaxPngChunks);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                              static_cast<int>(sizeof kSkippedChunks / 4));
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_init_io(png, file);
  // The compressed pixels come in reads of this many bytes (libpng's own
  // 8 KiB would mean a read call and an inflate call for every 8 KiB).
  png_set_compression_buffer_size(png, kPngReadBytes);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0, filtering = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, &filtering);
  // The pixels come row by row: a row of 16-bit RGBA is 8 bytes a pixel.
  memory.largest = std::max(kMaxPngChunkBytes, std::size_t{width} * 8) + kPngWorkBytes;
  const std::uint64_t area = std::uint64_t{width} * height;
  // The refusal goes straight into the caller's text: no string of this
  // frame may be alive when libpng jumps.
  why.clear();
  if (area > kMaxImagePixels) {
    why = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
          std::to_string(kMaxImagePixels);
  } else if (area > budget) {
    why = "takes the drawing's images past " + std::to_string(kMaxDrawingImagePixels) + " pixels";
  } else if (!kindFits(kind, type, depth)) {
    why = "is " + colourTypeText(type, depth) + "; image ";
    for (const KindRule& r : kKindRules)
      if (r.kind == kind) why += r.wants;
  }
  if (!why.empty()) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  std::size_t rowBytes = 0;
  out.palette.clear();
  switch (kind) {
    case ImageKind::Index8: {
      if (depth < 8) png_set_packing(png);
      png_colorp entries = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &entries, &count) && entries)
        for (int i = 0; i < count && i < 256; ++i)
          out.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
      rowBytes = width;
      break;
    }
    case ImageKind::Bitonal:
      rowBytes = (std::size_t{width} + 7) / 8;
      break;
    case ImageKind::Rgb32:
      if (depth == 16) png_set_strip_16(png);
      png_set_bgr(png);
      if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
      else if (type == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      rowBytes = std::size_t{width} * 4;
      break;
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != rowBytes) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "cannot be decoded (unexpected row layout)";
    return false;
  }
  // Rows at the host's pitch (4-byte multiples): a picture drawn at its
  // own size is then already the placed picture (placeImage).
  const std::size_t pitch = (rowBytes + 3) / 4 * 4;
  out.kind = kind;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.row_bytes = pitch;
  if (!pixels) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.pixels.clear();
    budget -= area;
    return true;
  }
  try {
    out.pixels.assign(pitch * height, 0);
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "cannot be decoded (no memory for its pixels)";
    return false;
  }
  if (decoder == PngDecoder::Direct && kind == ImageKind::Rgb32 && depth == 8 &&
      interlace == PNG_INTERLACE_NONE && filtering == PNG_FILTER_TYPE_BASE &&
      !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_destroy_read_struct(&png, &info, nullptr);
    bool decoded = false;
    try {
      decoded = decodeRgbDirect(file, width, height, type == PNG_COLOR_TYPE_RGB_ALPHA, out.pixels,
                                stop);
    } catch (const std::bad_alloc&) {
      // No room for the compressed data or the rows: libpng needs less.
    }
    if (decoded) {
      budget -= area;
      return true;
    }
    std::rewind(file);
    return decode(file, kind, budget, out, rows, why, pixels, stop, PngDecoder::Libpng);
  }
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.pixels.data() + pitch * y;
  // Row by row straight into the picture's rows (each pass of an interlaced
  // file over all of them), so that a stop is seen between rows.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      if (stop && stop->load(std::memory_order_relaxed)) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = "was not decoded (stopped)";
        return false;
      }
      png_read_row(png, rows[y], nullptr);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  if (kind == ImageKind::Bitonal && width % 8 != 0) {
    // The bits past the width are the file's; the placed picture's are 0.
    const auto keep = static_cast<std::uint8_t>(0xFF00u >> (width % 8));
    for (png_uint_32 y = 0; y < height; ++y) rows[y][rowBytes - 1] &= keep;
  }

  budget -= area;
  return true;
}

}  // namespace

namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// Opens a PNG the drawing names, with the refusals of the file as a whole.
[[nodiscard]] File openPng(const std::string& path, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) {
    why = "cannot be opened (" + ec.message() + ")";
    return nullptr;
  }
  // Only a plain file: a folder or a pipe would fail late or never end.
  if (!fs::is_regular_file(status)) {
    why = "is not a plain file";
    return nullptr;
  }
  const std::uintmax_t bytes = fs::file_size(path, ec);
  if (!ec && bytes > kMaxPngFileBytes) {
    why = "is larger than " + std::to_string(kMaxPngFileBytes) + " bytes";
    return nullptr;
  }
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) why = std::string("cannot be opened (") + std::strerror(errno) + ")";
  return file;
}

}  // namespace

bool readPngImage(const std::string& path, ImageKind kind, std::uint64_t& pixel_budget, Image& out,
                  std::string& why) {
  return decodePngPixels(path, kind, pixel_budget, out, why, nullptr, PngDecoder::Direct);
}

bool decodePngPixels(const std::string& path, ImageKind kind, std::uint64_t& pixel_budget,
                     Image& out, std::string& why, const std::atomic<bool>* stop,
                     PngDecoder decoder) {
  const File file = openPng(path, why);
  if (!file) return false;
  std::vector<png_bytep> rows;
  out.path = path;
  return decode(file.get(), kind, pixel_budget, out, rows, why, true, stop, decoder);
}

bool checkPngImage(const std::string& path, ImageKind kind, std::uint64_t& pixel_budget,
                   Image& out, std::string& why) {
  const File file = openPng(path, why);
  if (!file) return false;
  std::vector<png_bytep> rows;
  out.path = path;
  std::uint64_t budget = pixel_budget;
  if (!decode(file.get(), kind, budget, out, rows, why, false, nullptr, PngDecoder::Libpng))
    return false;
  if (!chunksSound(file.get())) {
    // Something is wrong outside the pixels, or the walk is stricter than
    // libpng: the whole decode gives libpng's own answer, as a drawing read
    // with its pixels would.
    std::uint64_t again = pixel_budget;
    Image decoded;
    std::rewind(file.get());
    if (!decode(file.get(), kind, again, decoded, rows, why, true, nullptr, PngDecoder::Libpng))
      return false;
  }
  pixel_budget = budget;
  return true;
}

namespace {

// Steps through the source as the destination advances one at a time: the
// source index of destination i is i * from / to (rounded down), kept as a
// quotient and a remainder so that no step divides.
class NearestStep {
 public:
  NearestStep(std::size_t from, std::size_t to) : m_to(to), m_whole(from / to), m_part(from % to) {}
  [[nodiscard]] std::size_t at() const noexcept { return m_at; }
  void next() noexcept {
    m_at += m_whole;
    m_rest += m_part;
    if (m_rest >= m_to) {
      m_rest -= m_to;
      ++m_at;
    }
  }

 private:
  std::size_t m_to, m_whole, m_part;
  std::size_t m_at = 0, m_rest = 0;
};

void placeRow(const Image& image, const std::uint8_t* from, std::uint8_t* to, std::size_t w) {
  const std::size_t sw = static_cast<std::size_t>(image.width);
  if (sw == w && image.kind != ImageKind::Bitonal) {
    std::memcpy(to, from, image.kind == ImageKind::Rgb32 ? 4 * w : w);
    return;
  }
  NearestStep sx(sw, w);
  switch (image.kind) {
    case ImageKind::Rgb32:
      for (std::size_t x = 0; x < w; ++x, sx.next()) std::memcpy(to + 4 * x, from + 4 * sx.at(), 4);
      break;
    case ImageKind::Index8:
      for (std::size_t x = 0; x < w; ++x, sx.next()) to[x] = from[sx.at()];
      break;
    case ImageKind::Bitonal:
      // A byte of the placed row at a time, its bits gathered from the
      // source's.
      for (std::size_t x = 0; x < w; x += 8) {
        unsigned byte = 0;
        const std::size_t end = std::min<std::size_t>(8, w - x);
        for (std::size_t b = 0; b < end; ++b, sx.next()) {
          const std::size_t s = sx.at();
          byte |= ((from[s >> 3] >> (7 - (s & 7))) & 1u) << (7 - b);
        }
        to[x >> 3] = static_cast<std::uint8_t>(byte);
      }
      break;
  }
}

}  // namespace

void placeImageInto(const Image& image, int width, int height, std::uint8_t* rows,
                    std::size_t row_bytes) {
  if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0 || !rows) return;
  const std::size_t w = static_cast<std::size_t>(width);
  NearestStep sy(static_cast<std::size_t>(image.height), static_cast<std::size_t>(height));
  std::size_t last = SIZE_MAX;
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y, sy.next()) {
    std::uint8_t* to = rows + y * row_bytes;
    if (sy.at() == last) {
      // A row drawn taller than the source repeats the one above.
      std::memcpy(to, to - row_bytes, row_bytes);
      continue;
    }
    last = sy.at();
    placeRow(image, image.pixels.data() + last * image.row_bytes, to, w);
  }
}

PlacedImage placeImage(const Image& image, std::vector<std::uint8_t> storage) {
  PlacedImage out;
  out.rows = std::move(storage);
  out.width = image.size.x;
  out.height = image.size.y;
  const std::size_t w = static_cast<std::size_t>(out.width);
  out.bits = image.kind == ImageKind::Rgb32 ? 32 : image.kind == ImageKind::Index8 ? 8 : 1;
  const std::size_t bits = static_cast<std::size_t>(out.bits);
  // Rows of 4-byte multiples, as the host keeps its image rows.
  out.row_bytes = ((w * bits + 31) / 32) * 4;
  const std::size_t bytes = out.row_bytes * static_cast<std::size_t>(out.height);
  if (image.width == out.width && image.height == out.height && image.row_bytes == out.row_bytes &&
      image.pixels.size() >= bytes) {
    // Drawn at its own size: the decoded rows are the placed picture.
    out.pixels = image.pixels.data();
    return out;
  }
  // The storage's earlier pixels are all written over, and its padding
  // cleared.
  out.rows.resize(bytes);
  out.pixels = out.rows.data();
  if (image.width <= 0 || image.height <= 0) {
    std::fill(out.rows.begin(), out.rows.end(), std::uint8_t{0});
    return out;
  }
  placeImageInto(image, out.width, out.height, out.rows.data(), out.row_bytes);
  const std::size_t used = (w * bits + 7) / 8;
  for (std::size_t y = 0; y < static_cast<std::size_t>(out.height); ++y)
    std::memset(out.rows.data() + y * out.row_bytes + used, 0, out.row_bytes - used);
  return out;
}

}  // namespace zvhost
