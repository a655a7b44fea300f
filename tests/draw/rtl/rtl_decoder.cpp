/*
 * Decodes an RTL job stream for the tests. Decode builds a Reader, which feeds each token from
 * jobcheck::check through token and escape and keeps the settings the sequences set. startBlock
 * copies those settings into a Block and zeroes the seed row. Each ESC*b#W row goes through
 * DecompressRow against the seed, is fitted to rowBytes, and becomes the next seed; endBlock moves
 * the block into the result. Block::pixel and ToPnm read the stored rows back as colours, and
 * every problem is collected as text with its stream offset instead of stopping the decode.
 */
#include "rtl_decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace rtldec {

namespace {

// Writes the text only when the caller gave somewhere to put it, so DecompressRow works with a
// null problem.
void say(std::string* problem, std::string text) {
  if (problem) *problem = std::move(text);
}

// Method 1: pairs of (repeat count - 1, byte).
std::optional<Bytes> runLength(std::span<const std::uint8_t> data, std::string* problem) {
  if (data.size() % 2 != 0) {
    say(problem, "run-length row of an odd byte count " + std::to_string(data.size()));
    return std::nullopt;
  }
  Bytes row;
  // The count byte holds repeats minus one: the pair {2, 9} gives 9, 9, 9, and a count of 255
  // gives 256 copies.
  for (std::size_t i = 0; i < data.size(); i += 2) row.insert(row.end(), data[i] + 1u, data[i + 1]);
  return row;
}

// Method 2: a control byte n; 0..127: n + 1 literal bytes follow; 129..255
// (-127..-1): the next byte 1 - n times; 128 (-128): nothing.
std::optional<Bytes> packBits(std::span<const std::uint8_t> data, std::string* problem) {
  Bytes row;
  std::size_t i = 0;
  while (i < data.size()) {
    // Going through int8_t yields the signed control, so 0xFE becomes -2 and its byte is written 1
    // - (-2) = 3 times.
    const int control = static_cast<std::int8_t>(data[i++]);
    if (control >= 0) {
      const std::size_t count = static_cast<std::size_t>(control) + 1;
      // The loop keeps i at most data.size(), so the remaining count cannot wrap.
      if (data.size() - i < count) {
        say(problem, "packed-bits literal of " + std::to_string(count) + " bytes, " +
                         std::to_string(data.size() - i) + " left");
        return std::nullopt;
      }
      row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + count));
      i += count;
    } else if (control != -128) {
      if (i == data.size()) {
        say(problem, "packed-bits repeat without its byte");
        return std::nullopt;
      }
      row.insert(row.end(), static_cast<std::size_t>(1 - control), data[i++]);
    }
  }
  return row;
}

// Method 3: each command byte holds (bytes to replace - 1) in its top three
// bits and an offset in its low five; an offset of 31 continues with bytes
// added to it, for as long as they are 255. The offset counts from the byte
// after the last replaced one (the row's start for the first command).
std::optional<Bytes> deltaRow(std::span<const std::uint8_t> data,
                              std::span<const std::uint8_t> seed, std::string* problem) {
  // The row starts as a copy of the seed, so bytes no command touches keep the previous row's
  // values, and empty data gives the seed back unchanged.
  Bytes row(seed.begin(), seed.end());
  std::size_t at = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t command = data[i++];
    // For example, command 0x45 (binary 010 00101) replaces 3 bytes at offset 5.
    const std::size_t count = (command >> 5) + 1u;
    std::size_t offset = command & 31u;
    // For example, 31 followed by 255 and then 4 gives 31 + 255 + 4 = 290; the first byte below
    // 255 ends the offset.
    if (offset == 31) {
      for (;;) {
        if (i == data.size()) {
          say(problem, "delta offset cut off");
          return std::nullopt;
        }
        const std::uint8_t more = data[i++];
        offset += more;
        if (more != 255) break;
      }
    }
    if (data.size() - i < count) {
      say(problem, "delta command of " + std::to_string(count) + " bytes, " +
                       std::to_string(data.size() - i) + " left");
      return std::nullopt;
    }
    at += offset;
    // A replacement past the seed's end grows the row, and any gap is filled with zeros.
    if (row.size() < at + count) row.resize(at + count, 0);
    for (std::size_t k = 0; k < count; ++k) row[at + k] = data[i + k];
    i += count;
    at += count;
  }
  return row;
}

// Parses through double, so "2.7" and "3e1" are taken and truncated toward zero. A leading '+' is
// dropped first because from_chars does not take it. Empty text, trailing characters, non-finite
// values or magnitudes above 1e15 give nothing.
[[nodiscard]] std::optional<long long> integer(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
      !std::isfinite(v) || std::fabs(v) > 1e15)
    return std::nullopt;
  return static_cast<long long>(v);
}

// The running state of a stream: what the sequences set, as a printer keeps
// it between blocks.
class Reader {
 public:
  // Sequences are read from the first byte only in Pcl start mode; otherwise they wait for ESC%#A.
  Reader(bool strict, jobcheck::StartMode start)
      : strict_(strict), rtl_(start == jobcheck::StartMode::Pcl) {
    resetPalette();
  }

  // Tokens are handled in stream order. A block still open at the end is closed at the stream's
  // size as its offset and, in strict mode, reported as not ended.
  Decoded run(std::span<const std::uint8_t> stream, jobcheck::StartMode start) {
    const jobcheck::Result tokens = jobcheck::check(stream, start);
    for (const jobcheck::Token& t : tokens.tokens) token(t);
    if (block_) endBlock(false, stream.size());
    return std::move(out_);
  }

 private:
  void problem(std::size_t offset, const std::string& text) {
    out_.problems.push_back("at " + std::to_string(offset) + ": " + text);
  }

  // Entry 0 becomes white, all others black, and no entry counts as assigned.
  void resetPalette() {
    palette_.fill(Rgb{0, 0, 0});
    palette_[0] = Rgb{255, 255, 255};
    assigned_.fill(false);
  }

  void token(const jobcheck::Token& t) {
    using jobcheck::TokenKind;
    switch (t.kind) {
      case TokenKind::Error:
        problem(t.offset, t.line);
        return;
      case TokenKind::Uel:
        // A universal exit closes any open block and leaves RTL mode until the next ESC%#A.
        if (block_) endBlock(false, t.offset);
        rtl_ = false;
        return;
      case TokenKind::Text:
        if (rtl_ && strict_) problem(t.offset, "bytes that are no sequence: " + t.line);
        return;
      case TokenKind::Escape:
        escape(t);
        return;
      default:
        return;
    }
  }

  // Only the first parameter is read. An absent parameter gives nothing without a problem, and
  // callers then use 0.
  [[nodiscard]] std::optional<long long> value(const jobcheck::Token& t) {
    const std::string text = t.params.empty() ? std::string() : t.params.front();
    std::optional<long long> v = integer(text);
    if (!v && !text.empty()) problem(t.offset, "value \"" + text + "\" of ESC " + t.name);
    return v;
  }

  void escape(const jobcheck::Token& t) {
    const std::string& n = t.name;
    // ESC%#A and ESC%#B are handled before the RTL-mode check, so they work in either mode.
    if (n == "%A") {
      rtl_ = true;
      enterMode_ = static_cast<int>(value(t).value_or(0));
      return;
    }
    if (n == "%B") {
      if (block_) endBlock(false, t.offset);
      rtl_ = false;
      return;
    }
    if (!rtl_) return;  // HP-GL/2 and the job's other escapes are not ours
    static constexpr std::string_view kKnown[] = {
        "*bW", "*bM", "*rC", "*rA", "*pP", "*vN", "&aN", "*tR", "*rS", "*rT",
        "*tH", "*tV", "*tJ", "*vA", "*vB", "*vC", "*vI", "*vW"};
    bool known = false;
    // A sequence outside this table is dropped, and it is reported only in strict mode.
    for (std::string_view k : kKnown) known = known || n == k;
    if (!known) {
      if (strict_) problem(t.offset, "unknown sequence " + t.line);
      return;
    }
    const std::optional<long long> v = value(t);
    const int iv = v ? static_cast<int>(*v) : 0;
    if (n == "*bW") {
      row(t);
      return;
    }
    if (n == "*bM") {
      if (iv < 0 || iv > 3) problem(t.offset, "compression method " + std::to_string(iv) + " is not read");
      // An unread method is still stored, so each following row fails in DecompressRow and is
      // reported there.
      method_ = iv;
      return;
    }
    if (n == "*rC") {
      if (block_)
        endBlock(true, t.offset);
      else if (strict_)
        problem(t.offset, "end of raster graphics outside a raster block");
      return;
    }
    if (n == "*rA") {
      startBlock(t.offset, iv);
      return;
    }
    // The rest set up a block; inside one they end it on a printer.
    if (block_ && strict_) problem(t.offset, "ESC " + n + " inside a raster block");
    if (n == "*pP") {
      // A push saves the palette, its size and the assigned flags together. A pop on an empty
      // stack changes nothing.
      if (iv == 0) {
        stack_.push_back(Saved{palette_, paletteSize_, assigned_});
      } else if (iv == 1 && !stack_.empty()) {
        palette_ = stack_.back().palette;
        paletteSize_ = stack_.back().size;
        assigned_ = stack_.back().assigned;
        stack_.pop_back();
      } else if (iv == 1 && strict_) {
        problem(t.offset, "palette pop without a push");
      }
    } else if (n == "*vN") {
      transparency_ = iv;
    } else if (n == "&aN") {
      negativeMotion_ = iv;
    } else if (n == "*tR") {
      resolution_ = iv;
    } else if (n == "*rS") {
      width_ = iv;
    } else if (n == "*rT") {
      height_ = iv;
    } else if (n == "*tH") {
      destWidth_ = iv;
    } else if (n == "*tV") {
      destHeight_ = iv;
    } else if (n == "*tJ") {
      render_ = iv;
    } else if (n == "*vA") {
      components_[0] = iv;
    } else if (n == "*vB") {
      components_[1] = iv;
    } else if (n == "*vC") {
      components_[2] = iv;
    } else if (n == "*vI") {
      // With a direct configuration paletteSize_ is 0, so every index is reported.
      if (iv < 0 || iv >= paletteSize_) {
        problem(t.offset, "colour index " + std::to_string(iv) + " outside the palette of " +
                              std::to_string(paletteSize_));
      } else {
        // Components are clamped, so 300 is stored as 255 and -4 as 0.
        for (int c = 0; c < 3; ++c)
          palette_[static_cast<std::size_t>(iv)][static_cast<std::size_t>(c)] =
              static_cast<std::uint8_t>(components_[c] < 0 ? 0 : components_[c] > 255 ? 255 : components_[c]);
        assigned_[static_cast<std::size_t>(iv)] = true;
      }
      // Assigning an index resets the components.
      components_ = {0, 0, 0};
    } else if (n == "*vW") {
      configure(t);
    }
  }

  // Anything other than exactly six bytes leaves the state untouched. Unread values are reported
  // but still applied: three planes keep 1 bit a pixel, and direct with 5-bit primaries still
  // reads 3 bytes a pixel.
  void configure(const jobcheck::Token& t) {
    if (t.payload.size() != 6) {
      problem(t.offset, "configure image data of " + std::to_string(t.payload.size()) +
                            " bytes is not read");
      return;
    }
    std::array<std::uint8_t, 6> cid{};
    for (std::size_t i = 0; i < 6; ++i) cid[i] = t.payload[i];
    if (cid[0] != 0) problem(t.offset, "colour space " + std::to_string(cid[0]) + " is not read");
    direct_ = false;
    bits_ = 1;
    switch (cid[1]) {
      case 0:
        if (cid[2] != 1) problem(t.offset, "indexed by plane with " + std::to_string(cid[2]) + " planes is not read");
        break;
      case 1:
        if (cid[2] == 1 || cid[2] == 2 || cid[2] == 4 || cid[2] == 8)
          bits_ = cid[2];
        else
          problem(t.offset, "indexed by pixel with " + std::to_string(cid[2]) + " bits is not read");
        break;
      case 3:
        if (cid[3] != 8 || cid[4] != 8 || cid[5] != 8) problem(t.offset, "direct by pixel with primaries other than 8 bits is not read");
        direct_ = true;
        bits_ = 24;
        break;
      default:
        problem(t.offset, "pixel encoding " + std::to_string(cid[1]) + " is not read");
        break;
    }
    cid_ = cid;
    // For example, 4 bits give 16 entries, and direct gives 0.
    paletteSize_ = direct_ ? 0 : 1 << bits_;
    resetPalette();
  }

  // A second start closes the open block first, as not ended. The seed has rowBytes() zero bytes,
  // so it is empty when the width is unknown.
  void startBlock(std::size_t offset, int mode) {
    if (block_) endBlock(false, offset);
    Block b;
    b.offset = offset;
    b.enterMode = enterMode_;
    b.startMode = mode;
    b.resolution = resolution_;
    b.width = width_;
    b.height = height_;
    b.destWidth = destWidth_;
    b.destHeight = destHeight_;
    b.transparency = transparency_;
    b.negativeMotion = negativeMotion_;
    b.renderAlgorithm = render_;
    b.cid = cid_;
    b.palette = palette_;
    b.assigned = assigned_;
    b.paletteSize = paletteSize_;
    b.direct = direct_;
    b.bitsPerPixel = bits_;
    if (strict_ && width_ < 0) problem(offset, "raster graphics started without a source width");
    seed_.assign(b.rowBytes(), 0);
    block_ = std::move(b);
  }

  // Callers check block_ before calling, because this dereferences it.
  void endBlock(bool byEnd, std::size_t offset) {
    if (!byEnd && strict_) problem(offset, "raster block not ended by ESC*rC");
    block_->ended = byEnd;
    out_.blocks.push_back(std::move(*block_));
    block_.reset();
  }

  void row(const jobcheck::Token& t) {
    if (!block_) {
      problem(t.offset, "row outside a raster block");
      return;
    }
    std::string why;
    std::optional<Bytes> r = DecompressRow(method_, t.payload, seed_, &why);
    const std::size_t rowNumber = block_->rows.size();
    // A failed row is kept as an empty row, which is then zero-filled to the width, so row numbers
    // stay in step with the ESC*b#W count.
    if (!r) {
      problem(t.offset, "row " + std::to_string(rowNumber) + ": " + why);
      r = Bytes();
    }
    const std::size_t want = block_->rowBytes();
    // With an unknown width, rows keep their decoded length, so the rows of one block may differ
    // in size.
    if (want != 0) {
      if (strict_ && r->size() < want)
        problem(t.offset, "row " + std::to_string(rowNumber) + " is short: " +
                              std::to_string(r->size()) + " bytes of " + std::to_string(want));
      if (strict_ && r->size() > want)
        problem(t.offset, "row " + std::to_string(rowNumber) + " is long: " +
                              std::to_string(r->size()) + " bytes of " + std::to_string(want));
      r->resize(want, 0);
    }
    // The fitted row is the seed for the next method 3 row.
    seed_ = *r;
    block_->rows.push_back(std::move(*r));
    block_->methods.push_back(method_);
  }

  struct Saved {
    std::array<Rgb, 256> palette;
    int size;
    std::array<bool, 256> assigned;
  };

  bool strict_;
  bool rtl_;
  Decoded out_;
  std::optional<Block> block_;
  Bytes seed_;
  // A value of -1 marks a setting not given and is copied into the Block as it is.
  int enterMode_ = -1;
  int method_ = 0;
  int resolution_ = -1, width_ = -1, height_ = -1, destWidth_ = -1, destHeight_ = -1;
  int transparency_ = -1, negativeMotion_ = -1, render_ = -1;
  std::optional<std::array<std::uint8_t, 6>> cid_;
  std::array<Rgb, 256> palette_{};
  std::array<bool, 256> assigned_{};
  // These defaults match the unconfigured state of one bit a pixel over a two-entry palette.
  int paletteSize_ = 2;
  bool direct_ = false;
  int bits_ = 1;
  std::array<int, 3> components_{0, 0, 0};
  std::vector<Saved> stack_;
};

}  // namespace

std::optional<Bytes> DecompressRow(int method, std::span<const std::uint8_t> data,
                                   std::span<const std::uint8_t> seed, std::string* problem) {
  // The seed is used only by method 3; method 0 copies the data as it is.
  switch (method) {
    case 0:
      return Bytes(data.begin(), data.end());
    case 1:
      return runLength(data, problem);
    case 2:
      return packBits(data, problem);
    case 3:
      return deltaRow(data, seed, problem);
    default:
      say(problem, "compression method " + std::to_string(method) + " is not read");
      return std::nullopt;
  }
}

// For example, width 10 at 1 bit gives (10 + 7) / 8 = 2 bytes, and at 24 bits gives 30.
std::size_t Block::rowBytes() const {
  if (width <= 0) return 0;
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
}

// rows.at throws for a y past the last row, while an x past the row's end gives black.
Rgb Block::pixel(std::size_t y, std::size_t x) const {
  const Bytes& r = rows.at(y);
  if (direct) {
    if (3 * x + 2 >= r.size()) return {0, 0, 0};
    return {r[3 * x], r[3 * x + 1], r[3 * x + 2]};
  }
  const std::size_t bit = x * static_cast<std::size_t>(bitsPerPixel);
  if (bit / 8 >= r.size()) return {0, 0, 0};
  // Indexes are packed from the most significant bit of each byte.
  const unsigned shift = 8 - static_cast<unsigned>(bitsPerPixel) - static_cast<unsigned>(bit % 8);
  const unsigned index = (r[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1u);
  return palette[index];
}

// Each call uses a fresh Reader, so no palette or settings carry over between streams.
Decoded Decode(std::span<const std::uint8_t> stream, bool strict, jobcheck::StartMode start) {
  return Reader(strict, start).run(stream, start);
}

// The characters are read as raw bytes of the same length.
Decoded Decode(std::string_view stream, bool strict, jobcheck::StartMode start) {
  return Decode(std::span<const std::uint8_t>(
                    reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()),
                strict, start);
}

Bytes ToPnm(const Block& block) {
  std::size_t width = block.width > 0 ? static_cast<std::size_t>(block.width) : 0;
  // Without a width, the widest row sets it in whole pixels: a 3-byte row gives 24 pixels at 1 bit
  // a pixel and 1 pixel at 24 bits.
  if (width == 0) {
    for (const Bytes& r : block.rows)
      width = std::max(width, r.size() * 8 / static_cast<std::size_t>(block.bitsPerPixel));
  }
  const std::string head =
      "P6\n" + std::to_string(width) + " " + std::to_string(block.rows.size()) + "\n255\n";
  Bytes pnm(head.begin(), head.end());
  for (std::size_t y = 0; y < block.rows.size(); ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const Rgb c = block.pixel(y, x);
      pnm.insert(pnm.end(), c.begin(), c.end());
    }
  }
  return pnm;
}

}  // namespace rtldec
