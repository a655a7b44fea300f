/*
 * Serialises colour tables into byte buffers: a container of named entries behind a fixed header
 * and a directory, csc2 entries whose channels are delta-coded bit streams, and csc1 lattices
 * whose nodes are packed at a width set by their encoding or delta-coded. Multi-byte fields go out
 * big-endian through put8, put16 and put32. Bit streams go through BitWriter, which appends to the
 * same vector, so the writers flush or pad it before they append whole bytes again. Each delta
 * picks the first DeltaRule that covers it and is written as that rule's zero-bit prefix followed
 * by the biased value.
 */
#include "zv/colour/table_writers.h"

#include <stdexcept>

namespace zv::colour::writers {
namespace {

// Keeps only the low 8 bits of v; put16 and put32 rely on this truncation to split wider values.
void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
// High byte first, e.g. 0x1234 gives 0x12 then 0x34; any bits above 16 are dropped by put8's
// truncation.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  put8(out, v >> 8);
  put8(out, v);
}
// Big-endian four bytes, e.g. 0x01020304 gives 01 02 03 04.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v);
}
// Writes exactly four raw bytes; a string of any other length throws instead of being padded or
// cut.
void putText4(std::vector<uint8_t>& out, const std::string& s) {
  if (s.size() != 4) throw std::invalid_argument("four characters expected: " + s);
  for (char c : s) put8(out, static_cast<uint8_t>(c));
}

// Appends bits most significant first; flush() pads the last byte with zeros.
class BitWriter {
 public:
  // Keeps a reference to out, so the vector must outlive the writer; other code may append whole
  // bytes to out only while no bits are pending, that is after flush or padToWord.
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Writes the low `bits` bits of value, highest first, e.g. put(5, 3) adds 1, 0, 1. A value with
  // set bits above that width throws; at 32 bits the fit check is skipped because shifting a
  // 32-bit value by 32 is undefined.
  void put(uint32_t value, int bits) {
    if (bits < 0 || bits > 32) throw std::invalid_argument("bit count");
    if (bits < 32 && (value >> bits) != 0) throw std::invalid_argument("value does not fit");
    for (int b = bits - 1; b >= 0; --b) {
      // Bits enter acc_ from the right, so after eight shifts the first bit put is the byte's most
      // significant.
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> b) & 1u));
      if (++count_ == 8) {
        out_.push_back(acc_);
        acc_ = 0;
        count_ = 0;
      }
    }
  }
  // With 3 bits pending it puts 5 zero bits; on a byte boundary it adds nothing.
  void flush() {
    if (count_ != 0) put(0, 8 - count_);
  }
  // Pads with zero bits up to a multiple of 4 bytes from start.
  void padToWord(size_t start) {
    // The pending bits must reach out first, or the zero bytes would land ahead of them.
    flush();
    while ((out_.size() - start) % 4 != 0) out_.push_back(0);
  }

 private:
  std::vector<uint8_t>& out_;
  // Pending bits, right-aligned; count_ stays in 0..7 between calls and says how many of them are
  // valid.
  uint8_t acc_ = 0;
  int count_ = 0;
};

// One case of a delta stream: its prefix, the value bits after it, the
// deltas it covers and how a delta is stored.
struct DeltaRule {
  // Number of zero bits before the terminating one; 3 means three zeros with no one after them
  // (see putPrefix).
  int prefixZeros;
  // Width of the stored value after the prefix; 0 stores nothing, which the no-change cases use.
  int valueBits;
  int lo, hi;     // delta range covered
  int bias;       // stored value = delta + bias
};

// The first rule that covers delta.
template <size_t N>
const DeltaRule& ruleFor(const DeltaRule (&rules)[N], int delta) {
  // Rules are tried in table order, so where ranges overlap the earlier rule wins: a ten-bit delta
  // of 0 takes "01", not "1".
  for (const DeltaRule& r : rules) {
    if (delta >= r.lo && delta <= r.hi) return r;
  }
  throw std::invalid_argument("delta out of range for the stream");
}

// Delta cases of the csc2 streams. The 10-bit stream forms a sample as
// previous - delta, the 12-bit stream as previous + delta.
constexpr DeltaRule kTenBitCases[] = {
    {1, 0, 0, 0, 0},           // "01": no change
    {0, 7, -32, 95, 32},       // "1"
    {2, 8, -192, -33, 192},    // "001", values 0..159
    {2, 8, 96, 191, 64},       // "001", values 160..255
    {3, 11, -1024, 1023, 1024},  // "000"
};
// E.g. a delta of -200 falls in -384..-129 and is stored as -200 + 384 = 184 in 9 bits after
// "001".
constexpr DeltaRule kTwelveBitCases[] = {
    {0, 0, 0, 0, 0},            // "1": no change
    {1, 8, -128, 127, 128},     // "01"
    {2, 9, -384, -129, 384},    // "001", values 0..255
    {2, 9, 128, 383, 128},      // "001", values 256..511
    {3, 13, -4096, 4095, 4096},  // "000"
};

// Any stream other than TenBit uses the 12-bit cases.
const DeltaRule& csc2Rule(Csc2Stream stream, int delta) {
  return stream == Csc2Stream::TenBit ? ruleFor(kTenBitCases, delta) : ruleFor(kTwelveBitCases, delta);
}

// Delta cases of the csc1 node stream (encoding 7): value = previous - delta.
constexpr DeltaRule kCsc1DeltaCases[] = {
    {3, 0, 0, 0, 0},         // "000"
    {0, 5, -16, 15, 16},     // "1"
    {1, 6, -64, -17, 64},    // "01", values 0..47
    {1, 6, 16, 31, 32},      // "01", values 48..63
    {2, 9, -256, 255, 256},  // "001"
};

// Counts 0..2 become that many zero bits and a one (0 gives "1", 2 gives "001"); 3 gives "000"
// with no terminating one.
void putPrefix(BitWriter& bw, int zeros) {
  if (zeros < 3) {
    bw.put(1, zeros + 1);
  } else {
    bw.put(0, 3);
  }
}

}  // namespace

// Lays out a 40-byte header, then one 40-byte directory record per entry (32-byte zero-padded
// name, big-endian offset, size), then each entry's data in the same order.
std::vector<uint8_t> writeContainer(const std::vector<ContainerEntry>& entries,
                                    const ContainerOptions& options) {
  // The entry count is stored in 16 bits.
  if (entries.size() > 0xFFFF) throw std::invalid_argument("too many entries");
  std::vector<uint8_t> out;
  putText4(out, "CTSI");
  putText4(out, "HBC2");
  putText4(out, options.version);
  put32(out, options.field12);
  for (uint8_t b : options.field16) put8(out, b);
  // Cuts or zero-pads to 31 bytes, so byte31 always lands at offset 31; field16 bytes that would
  // pass offset 30 are dropped.
  out.resize(31, 0);
  put8(out, options.byte31);
  put16(out, static_cast<uint32_t>(entries.size()));
  // The count sits at offsets 32..33; the header is zero-filled up to 40.
  out.resize(40, 0);
  // Data starts after the header and directory, e.g. two entries put the first data at 40 + 80 =
  // 120; each later offset adds the previous entry's size, matching the order of the copy below.
  size_t offset = 40 + 40 * entries.size();
  for (const ContainerEntry& e : entries) {
    if (e.name.size() > 32) throw std::invalid_argument("entry name longer than 32");
    // A name of exactly 32 characters has no terminating zero.
    for (size_t i = 0; i < 32; ++i) put8(out, i < e.name.size() ? static_cast<uint8_t>(e.name[i]) : 0);
    put32(out, static_cast<uint32_t>(offset));
    put32(out, static_cast<uint32_t>(e.data.size()));
    offset += e.data.size();
  }
  for (const ContainerEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

// Reports the prefix and value width a delta would take, from the same tables the writer uses; a
// delta that no case covers throws.
DeltaCase csc2DeltaCase(Csc2Stream stream, int delta) {
  const DeltaRule& r = csc2Rule(stream, delta);
  return {r.prefixZeros, r.valueBits};
}

// Writes a header, the curves three times over, then the channel bit streams padded to a word; the
// old form moves code, value and flag from the header to a trailer after the stream.
std::vector<uint8_t> writeCsc2Entry(const Csc2Entry& e) {
  std::vector<uint8_t> out;
  putText4(out, "csc2");
  putText4(out, e.version);
  put8(out, e.inputs);
  put8(out, e.outputs);
  put8(out, e.grid);
  put8(out, e.encoding);
  // The newer form carries a 20-byte block after the 12-byte prefix.
  if (!e.oldForm) {
    put32(out, 0);
    put16(out, e.code);
    put8(out, e.kind);
    put8(out, e.formFlag);
    put32(out, e.value);
    put32(out, 0);
    put32(out, 0);
  }
  for (int curve = 0; curve < 3; ++curve) {
    for (uint16_t p : e.curve) put16(out, p);
  }
  // Word padding is counted from the start of the stream, not from the start of the entry.
  const size_t streamStart = out.size();
  BitWriter bw(out);
  const bool ten = e.stream == Csc2Stream::TenBit;
  const int rawBits = ten ? 10 : 12;
  // Each channel starts with its first sample raw in 10 or 12 bits (a wider sample throws), then
  // one coded delta for each following sample.
  for (const std::vector<uint16_t>& ch : e.channels) {
    if (ch.size() != 4096) throw std::invalid_argument("4096 samples a channel");
    bw.put(ch[0], rawBits);
    for (size_t s = 1; s < ch.size(); ++s) {
      // E.g. 12-bit samples 100 then 90 give a delta of -10, the "01" case, stored as -10 + 128 =
      // 118 in 8 bits.
      const int delta = ten ? int{ch[s - 1]} - int{ch[s]} : int{ch[s]} - int{ch[s - 1]};
      const DeltaRule& r = csc2Rule(e.stream, delta);
      putPrefix(bw, r.prefixZeros);
      bw.put(static_cast<uint32_t>(delta + r.bias), r.valueBits);
    }
  }
  // The printer's reader moves through the stream a 32-bit word at a time.
  bw.padToWord(streamStart);
  // Version "0011" writes code then value; any other old version writes value first and adds
  // formFlag.
  if (e.oldForm) {
    if (e.version == "0011") {
      put8(out, e.code & 0xFF);
      put32(out, e.value);
    } else {
      put32(out, e.value);
      put8(out, e.code & 0xFF);
      put8(out, e.formFlag);
    }
  }
  return out;
}

// Bits per node value for each encoding; encoding 7 uses 8 for its raw first value and codes the
// rest as deltas.
int csc1NodeBits(uint8_t encoding) {
  switch (encoding) {
    case 0: return 16;
    case 1: return 12;
    case 2: return 10;
    case 3:
    case 7: return 8;
    default: throw std::invalid_argument("node encoding");
  }
}

// Checks for n^3 nodes and n values per axis before writing anything, then writes the header, the
// axes and the nodes in the layout of the encoding.
std::vector<uint8_t> writeCsc1(const Csc1Lattice& t) {
  const size_t n = t.n;
  const size_t count = n * n * n;
  if (t.nodes.size() != count) throw std::invalid_argument("n^3 nodes expected");
  for (const auto& axis : t.axes) {
    if (axis.size() != n) throw std::invalid_argument("n axis values expected");
  }
  const int bits = csc1NodeBits(t.encoding);
  std::vector<uint8_t> out;
  putText4(out, "csc1");
  putText4(out, t.version);
  put8(out, t.inputs);
  put8(out, t.outputs);
  put8(out, t.n);
  put8(out, t.encoding);
  for (const auto& axis : t.axes) {
    // Axis values are always 16 bits, whatever the node encoding.
    for (uint16_t v : axis) put16(out, v);
  }
  BitWriter bw(out);
  switch (t.encoding) {
    // Values of 16 and 8 bits fill whole bytes, so these encodings need no grouping.
    case 0:
    case 3:
      for (const auto& node : t.nodes) {
        for (uint16_t v : node) bw.put(v, bits);
      }
      break;
    case 1:
    case 2: {
      // Whole groups (two nodes of 12-bit values, four of 10-bit values)
      // fill whole bytes; a short last group takes 6 (12-bit) or 4 (10-bit)
      // bytes a node, its values first.
      const size_t group = t.encoding == 1 ? 2 : 4;
      const size_t tailBytesPerNode = t.encoding == 1 ? 6 : 4;
      // E.g. n = 3 gives 27 nodes; with encoding 1, 26 are packed as whole groups and the last
      // node takes 6 bytes.
      const size_t whole = count / group * group;
      for (size_t i = 0; i < whole; ++i) {
        for (uint16_t v : t.nodes[i]) bw.put(v, bits);
      }
      // The tail size is measured from here, so the resize below pads only the tail.
      const size_t tailStart = out.size();
      for (size_t i = whole; i < count; ++i) {
        for (uint16_t v : t.nodes[i]) bw.put(v, bits);
      }
      // The pending bits must be in out before the resize, so that the zero bytes follow them.
      bw.flush();
      out.resize(tailStart + (count - whole) * tailBytesPerNode, 0);
      break;
    }
    case 7: {
      // Padding is counted from the start of the delta stream.
      const size_t start = out.size();
      // Channel-major: each of the three components runs through all the nodes before the next one
      // starts.
      for (size_t c = 0; c < 3; ++c) {
        bw.put(t.nodes[0][c], 8);
        for (size_t i = 1; i < count; ++i) {
          // Deltas work modulo 256; take the representative in -128..127.
          int delta = (int{t.nodes[i - 1][c]} - int{t.nodes[i][c]}) & 0xFF;
          if (delta >= 128) delta -= 256;
          // Any value in -128..127 is covered, since the "001" case spans -256..255.
          const DeltaRule& r = ruleFor(kCsc1DeltaCases, delta);
          putPrefix(bw, r.prefixZeros);
          bw.put(static_cast<uint32_t>(delta + r.bias), r.valueBits);
        }
      }
      bw.padToWord(start);
      break;
    }
    default:
      throw std::invalid_argument("node encoding");
  }
  bw.flush();
  return out;
}

// Writes only the tag and a type, which must be four characters or the call throws.
std::vector<uint8_t> writeCsc1Typed(const std::string& type) {
  std::vector<uint8_t> out;
  putText4(out, "csc1");
  putText4(out, type);
  return out;
}

}  // namespace zv::colour::writers
