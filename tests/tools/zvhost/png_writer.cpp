/*
 * Builds PNG byte streams for tests in two ways. encodePng hands a PngSpec to libpng, whose write
 * callback appends into a vector, and writePng stores that result in a file. assemblePng instead
 * deflates bytes the caller has already filtered, using zlib, and lays out the signature, header,
 * palette, transparency, image data and end chunks itself through appendPngChunk. pngFilteredRows
 * gives the row lengths that assemblePng's input must add up to, pass by pass.
 */
#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace zvtest {

namespace {

// libpng's write callback: the io pointer is the vector given to png_set_write_fn, so each piece
// libpng emits is appended in order.
void appendWritten(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Output goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Samples per pixel for a colour type; any type not listed, grey and palette included, counts as
// one sample.
int channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
  }
  return 1;  // grey, palette
}

// The transparency chunk's content as the file holds it.
std::vector<std::uint8_t> transparencyChunk(const PngSpec& picture) {
  std::vector<std::uint8_t> out;
  for (const std::uint16_t v : picture.transparency) {
    // Palette alphas take one byte each; grey or RGB samples take two bytes, high first, so a grey
    // value 0x0102 gives bytes 01 02.
    if (picture.colour_type != PNG_COLOR_TYPE_PALETTE) out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const PngSpec& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Everything with a destructor is made before the jump point and left
  // alone after it.
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows;
  // Pointers into the spec's own rows, in the form png_write_image takes them.
  for (const auto& r : picture.rows) rows.push_back(const_cast<png_bytep>(r.data()));
  std::vector<png_color> palette;
  // Palette bytes are grouped three at a time; a trailing one or two bytes that make no whole
  // entry are dropped, so 7 bytes give two entries.
  for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3)
    palette.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
  std::vector<png_byte> alphas;
  png_color_16 colour{};
  // For a palette picture each value becomes one alpha byte (its low 8 bits); otherwise the first
  // value is the grey sample, and three or more values also fill red, green and blue.
  if (picture.colour_type == PNG_COLOR_TYPE_PALETTE) {
    for (const std::uint16_t a : picture.transparency) alphas.push_back(static_cast<png_byte>(a));
  } else if (!picture.transparency.empty()) {
    colour.gray = picture.transparency[0];
    if (picture.transparency.size() >= 3) {
      colour.red = picture.transparency[0];
      colour.green = picture.transparency[1];
      colour.blue = picture.transparency[2];
    }
  }
  // setjmp returns nonzero when libpng jumps back on an error. Both that case and a failed struct
  // creation free the structs and return an empty vector, which callers take as a refusal.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return out;
  }
  // Set before png_write_info so that every byte, the signature included, lands in `out`.
  png_set_write_fn(png, &out, appendWritten, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), picture.bit_depth, picture.colour_type,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // A palette picture passes its alphas; any other passes the single colour, because alphas stays
  // empty for it.
  if (!picture.transparency.empty())
    png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), static_cast<int>(alphas.size()),
                 alphas.empty() ? &colour : nullptr);
  // -1 leaves the filter choice to libpng.
  if (picture.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, picture.filters);
  // libpng writes an image data chunk each time its output buffer fills.
  if (picture.data_chunk_bytes > 0) png_set_compression_buffer_size(png, picture.data_chunk_bytes);
  // The header chunks go first, then every row, then the end chunk; the structs are freed only
  // after all three.
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An empty encoding writes nothing. The result is true only when the whole buffer was written and
// the close succeeded; the file is closed even after a short write.
bool writePng(const std::string& path, const PngSpec& picture) {
  const std::vector<std::uint8_t> bytes = encodePng(picture);
  if (bytes.empty()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The length field comes first, then the type padded with zeros to four bytes ("IE" becomes I E 0
// 0), then the data. The CRC starts at `typed`, so it covers the type and data only, and a false
// `declared` length changes neither of them.
void appendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data, std::optional<std::uint32_t> declared) {
  putBig32(out, declared.value_or(static_cast<std::uint32_t>(data.size())));
  const std::size_t typed = out.size();
  type = type.substr(0, 4);
  out.insert(out.end(), type.begin(), type.end());
  out.resize(typed + 4, 0);
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + typed,
                                                 static_cast<uInt>(out.size() - typed))));
}

std::vector<std::size_t> pngFilteredRows(const PngSpec& picture) {
  struct Pass {
    int x, y, dx, dy;
  };
  static constexpr Pass kWhole[] = {{0, 0, 1, 1}};
  // Adam7 passes as start x, start y, step x, step y.
  static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const std::span<const Pass> passes = picture.interlaced ? std::span<const Pass>(kAdam7)
                                                       : std::span<const Pass>(kWhole);
  const std::size_t bits = static_cast<std::size_t>(channels(picture.colour_type) * picture.bit_depth);
  std::vector<std::size_t> rows;
  for (const Pass& p : passes) {
    // Columns in the pass, rounded up: a width of 10 in the second pass (x 4, step 8) gives (10 -
    // 4 + 7) / 8 = 1.
    const int w = picture.width > p.x ? (picture.width - p.x + p.dx - 1) / p.dx : 0;
    const int h = picture.height > p.y ? (picture.height - p.y + p.dy - 1) / p.dy : 0;
    // A pass with no columns stores no rows, even when its height is positive.
    if (w == 0) continue;
    // Each row is a filter byte plus its packed bits rounded up to bytes: 5 RGB pixels of 8 bits
    // give 1 + (120 + 7) / 8 = 16.
    rows.insert(rows.end(), static_cast<std::size_t>(h),
                1 + (static_cast<std::size_t>(w) * bits + 7) / 8);
  }
  return rows;
}

std::vector<std::uint8_t> assemblePng(const PngSpec& picture, std::span<const std::uint8_t> filtered,
                                      const PngDeflate& deflate,
                                      std::span<const std::uint8_t> after_data) {
  std::vector<std::uint8_t> compressed;
  z_stream z{};
  if (deflateInit2(&z, deflate.level, Z_DEFLATED, deflate.window_bits, 8, deflate.strategy) != Z_OK)
    return {};
  z.next_in = const_cast<Bytef*>(filtered.data());
  z.avail_in = static_cast<uInt>(filtered.size());
  // zlib's bound falls short for stored blocks in a small window: the
  // output grows until the stream ends.
  compressed.resize(deflateBound(&z, static_cast<uLong>(filtered.size())));
  int done = Z_OK;
  while (done == Z_OK) {
    // When the last call filled the buffer exactly, it is doubled before deflate runs again.
    if (z.total_out == compressed.size()) compressed.resize(2 * compressed.size());
    z.next_out = compressed.data() + z.total_out;
    z.avail_out = static_cast<uInt>(compressed.size() - z.total_out);
    // With Z_FINISH, Z_OK means output space ran out and Z_STREAM_END means the stream is
    // complete; any other code ends the loop and the function returns empty.
    done = ::deflate(&z, Z_FINISH);
  }
  compressed.resize(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) return {};

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  putBig32(header, static_cast<std::uint32_t>(picture.width));
  putBig32(header, static_cast<std::uint32_t>(picture.height));
  // Compression and filter methods are 0; the interlace byte is 1 for Adam7.
  header.insert(header.end(), {static_cast<std::uint8_t>(picture.bit_depth),
                               static_cast<std::uint8_t>(picture.colour_type), 0, 0,
                               static_cast<std::uint8_t>(picture.interlaced ? 1 : 0)});
  appendPngChunk(out, "IHDR", header);
  if (!picture.palette.empty()) appendPngChunk(out, "PLTE", picture.palette);
  if (!picture.transparency.empty()) appendPngChunk(out, "tRNS", transparencyChunk(picture));
  // A size of 0 puts all compressed bytes in one chunk; otherwise 25 bytes in pieces of 10 give
  // chunks of 10, 10 and 5.
  const std::size_t piece = picture.data_chunk_bytes > 0 ? picture.data_chunk_bytes : compressed.size();
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(piece, compressed.size() - at);
    appendPngChunk(out, "IDAT", std::span<const std::uint8_t>(compressed).subspan(at, n));
    at += n;
  } while (at < compressed.size());
  // Inserted raw, so the caller's chunks sit between the last image data chunk and the end chunk.
  out.insert(out.end(), after_data.begin(), after_data.end());
  appendPngChunk(out, "IEND", {});
  return out;
}

}  // namespace zvtest
