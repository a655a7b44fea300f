/*
 * Splits a byte stream into 20-byte heads and their bodies, then reads single packet kinds
 * (attributes, extended attributes, job information, data) from those bodies and renders packets
 * as text lines for comparing sequences in tests. decodePackets calls readHead for each head and
 * copies each body into a Packet. The per-kind readers and describe work only from a Packet's op
 * and body. Multi-byte fields are read big-endian, through Reader or explicit shifts, and each
 * reader answers nullopt instead of reading past its bytes.
 */
#include "packet_decoder.h"

#include <algorithm>
#include <cstdio>

namespace jobattr_test {

namespace {

// Bounds-checked big-endian reader.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  // Compares n with the remaining count instead of adding n to pos_, so a huge n cannot wrap
  // around. pos_ never passes the span's size, so the subtraction cannot underflow.
  [[nodiscard]] bool has(std::size_t n) const { return n <= b_.size() - pos_; }
  [[nodiscard]] std::size_t left() const { return b_.size() - pos_; }
  std::optional<std::uint8_t> u8() {
    if (!has(1)) return std::nullopt;
    return b_[pos_++];
  }
  std::optional<std::uint16_t> u16() {
    if (!has(2)) return std::nullopt;
    // High byte first: bytes 12 34 give 0x1234.
    const auto v = static_cast<std::uint16_t>((b_[pos_] << 8) | b_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  std::optional<Bytes> take(std::size_t n) {
    if (!has(n)) return std::nullopt;
    // Copies the n bytes out, so the result outlives the span it was read from.
    Bytes out(b_.begin() + static_cast<std::ptrdiff_t>(pos_),
              b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
  }

 private:
  std::span<const std::uint8_t> b_;
  // Offset of the next unread byte; it moves only after a bounds check passes.
  std::size_t pos_ = 0;
};

// Value length of each extended attribute, from the body-length column
// (body = 4 zero bytes + 2-byte sub-id + value).
struct ExtendedSize {
  std::uint16_t subId;
  std::size_t bodyLength;
};
// readExtended looks sub-ids up here, and a sub-id missing from the table rejects the packet.
// Example: 0x4006 with body length 9 leaves 9 - 4 - 2 = 3 value bytes.
constexpr ExtendedSize kExtendedSizes[] = {
    {0x4006, 9}, {0x400B, 7}, {0x4011, 10}, {0x4014, 7},
    {0x4017, 8}, {0x4018, 8}, {0x401D, 7},
};

// The error output is optional; with a null pointer the message is dropped.
void fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

// Upper-case two-digit bytes joined by single spaces, so {0x01, 0xFF} gives "01 FF" and an empty
// span gives "". buf holds two digits and the terminator.
std::string hex(std::span<const std::uint8_t> bytes) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    if (i != 0) s += ' ';
    s += buf;
  }
  return s;
}

std::optional<PacketHead> readHead(std::span<const std::uint8_t> head, std::size_t offset,
                                   std::string* error) {
  const std::string where = "packet at " + std::to_string(offset) + ": ";
  // Checked first so the fixed-index reads below stay inside the span. decodePackets hands over
  // fewer bytes when the stream ends early.
  if (head.size() < kPacketHead) {
    fail(error, where + "truncated head");
    return std::nullopt;
  }
  const std::uint8_t* h = head.data();
  // Head layout as read here: 0-2 mark, 3 flags, 4-5 op, 6-7 fixed 00 01, 8-9 body length, 10
  // onward zero.
  if (h[0] != 0xCD || h[1] != 0xCA || h[2] != 0x10) {
    fail(error, where + "bad mark " + hex({h, 3}));
    return std::nullopt;
  }
  if (h[6] != 0x00 || h[7] != 0x01) {
    fail(error, where + "bytes 6-7 are " + hex({h + 6, 2}));
    return std::nullopt;
  }
  for (std::size_t i = 10; i < kPacketHead; ++i) {
    if (h[i] != 0) {
      fail(error, where + "head byte " + std::to_string(i) + " not zero");
      return std::nullopt;
    }
  }
  // Example: bytes 4-5 = 00 6B and 8-9 = 00 04 give op 107 and a 4-byte body.
  return PacketHead{h[3], static_cast<std::uint16_t>((h[4] << 8) | h[5]),
                    static_cast<std::size_t>((h[8] << 8) | h[9])};
}

std::string bodyPastEnd(std::size_t offset, std::size_t length) {
  return "packet at " + std::to_string(offset) + ": body of " + std::to_string(length) +
         " bytes runs past the end";
}

bool dataPacketSound(std::uint8_t flags, std::span<const std::uint8_t> body) {
  // The empty check comes first, so body[0] is never read from an empty span.
  return !body.empty() && body[0] == 0x01 && (flags == 0x00 || flags == 0x02);
}

std::optional<std::vector<Packet>> decodePackets(std::span<const std::uint8_t> stream,
                                                 std::string* error) {
  std::vector<Packet> out;
  std::size_t pos = 0;
  // An empty stream gives an empty vector. A stream that ends exactly on a packet boundary ends
  // the loop cleanly.
  while (pos < stream.size()) {
    const auto head = readHead(stream.subspan(pos, std::min(kPacketHead, stream.size() - pos)),
                               pos, error);
    if (!head) return std::nullopt;
    // readHead accepted a full head, so at least kPacketHead bytes remain and the subtraction
    // cannot underflow. Comparing against the remaining bytes also avoids computing pos plus
    // length.
    if (stream.size() - pos - kPacketHead < head->length) {
      fail(error, bodyPastEnd(pos, head->length));
      return std::nullopt;
    }
    const std::uint8_t* body = stream.data() + pos + kPacketHead;
    Packet p;
    p.offset = pos;
    p.flags = head->flags;
    p.op = head->op;
    p.body.assign(body, body + head->length);
    out.push_back(std::move(p));
    pos += kPacketHead + head->length;
  }
  return out;
}

std::optional<Attribute> readAttribute(const Packet& p) {
  // Only these three ops carry attributes; any other op answers nothing.
  if (p.op != 18 && p.op != 21 && p.op != 24) return std::nullopt;
  Reader r(p.body);
  const auto id = r.u16();
  // A body shorter than 2 bytes, or a value longer than 255 bytes, rejects the packet. A 2-byte
  // body gives an empty value, and taking everything left cannot fail.
  if (!id || r.left() > 255) return std::nullopt;
  return Attribute{*id, *r.take(r.left())};
}

std::optional<Extended> readExtended(const Packet& p) {
  if (p.op != 29) return std::nullopt;
  Reader r(p.body);
  for (int i = 0; i < 4; ++i) {
    const auto z = r.u8();
    if (!z || *z != 0) return std::nullopt;
  }
  const auto subId = r.u16();
  if (!subId) return std::nullopt;
  for (const ExtendedSize& s : kExtendedSizes) {
    if (s.subId == *subId) {
      // Compares the whole body, not the value, with the table.
      if (p.body.size() != s.bodyLength) return std::nullopt;
      return Extended{*subId, *r.take(r.left())};
    }
  }
  return std::nullopt;
}

std::optional<std::vector<InfoEntry>> readJobInfo(const Packet& p) {
  if (p.op != 107) return std::nullopt;
  Reader r(p.body);
  const auto count = r.u16();
  if (!count) return std::nullopt;
  std::vector<InfoEntry> entries;
  // Each entry is tag, length, then that many bytes; any short read rejects the whole packet.
  for (unsigned i = 0; i < *count; ++i) {
    const auto tag = r.u16();
    const auto length = r.u16();
    if (!tag || !length) return std::nullopt;
    auto data = r.take(*length);
    if (!data) return std::nullopt;
    entries.push_back({*tag, std::move(*data)});
  }
  if (r.left() != 0) return std::nullopt;  // the count covers the whole body
  return entries;
}

std::optional<CountedText> readCountedText(std::span<const std::uint8_t> value) {
  Reader r(value);
  const auto charset = r.u16();
  const auto n = r.u8();
  // n must match the rest exactly: charset 00 01, n 03 and three bytes pass, while one byte more
  // or fewer fails.
  if (!charset || !n || r.left() != *n) return std::nullopt;
  return CountedText{*charset, *r.take(*n)};
}

std::optional<Date> readDate(std::span<const std::uint8_t> v) {
  // Byte 0 and the high nibble of byte 1 form a 12-bit year, and the low nibble is the month. Byte
  // 2 holds the day in its top five bits and the weekday in its low three. Example: 7E 75 0C gives
  // year 0x7E7 = 2023, month 5, day 1, weekday 4.
  if (v.size() != 8 || v[3] != 0) return std::nullopt;
  Date d;
  d.year = (v[0] << 4) | (v[1] >> 4);
  d.month = v[1] & 0x0F;
  d.day = v[2] >> 3;
  d.weekday = v[2] & 0x07;
  d.hour = v[4];
  d.minute = v[5];
  d.millis = (v[6] << 8) | v[7];
  return d;
}

std::optional<DataStream> joinData(const std::vector<Packet>& packets) {
  DataStream out;
  for (const Packet& p : packets) {
    // Other packets are skipped, so packets interleaved between data packets do not break the
    // join.
    if (p.op != kDataOp) continue;
    if (!dataPacketSound(p.flags, p.body)) return std::nullopt;
    // Drops the lead byte, so a body 01 AA BB adds AA BB.
    out.payload.insert(out.payload.end(), p.body.begin() + 1, p.body.end());
    // One entry per data packet, true where the flags are 02.
    out.moreFlags.push_back(p.flags == 0x02);
    ++out.packets;
  }
  return out;
}

std::string describe(const Packet& p) {
  std::string s = std::to_string(p.op);
  if (p.flags != 0) s += " flags=" + hex({&p.flags, 1});
  // Tried in order: attribute, extended, job information. Their ops do not overlap, and a packet
  // its reader rejects falls through to raw hex.
  if (auto a = readAttribute(p)) {
    s += "/" + std::to_string(a->id);
    if (!a->value.empty()) s += " " + hex(a->value);
    return s;
  }
  if (auto e = readExtended(p)) {
    char id[8];
    std::snprintf(id, sizeof id, "%04X", e->subId);
    return s + "/" + id + " " + hex(e->value);
  }
  if (auto info = readJobInfo(p)) {
    s += " {";
    for (std::size_t i = 0; i < info->size(); ++i) {
      char tag[8];
      std::snprintf(tag, sizeof tag, "%04X", (*info)[i].tag);
      if (i != 0) s += ", ";
      s += tag;
      s += ":";
      s += hex((*info)[i].data);
    }
    return s + "}";
  }
  if (!p.body.empty()) s += " " + hex(p.body);
  return s;
}

std::vector<std::string> describeAll(std::span<const std::uint8_t> stream) {
  std::vector<std::string> out;
  std::string error;
  const auto packets = decodePackets(stream, &error);
  // A malformed stream yields one line carrying the error, so a comparison of whole sequences
  // shows the fault instead of an empty list.
  if (!packets) return {"malformed: " + error};
  for (const Packet& p : *packets) out.push_back(describe(p));
  return out;
}

}  // namespace jobattr_test
