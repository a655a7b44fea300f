// A reader of job-attribute packet streams for tests, written from the packet
// format (head layout, op codes, value layouts), independent of the library's
// writers. Every read is bounds-checked; a malformed stream is reported, not
// read past.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jobattr_test {

using Bytes = std::vector<std::uint8_t>;

struct Packet {
  std::size_t offset = 0;   // of the head in the stream
  std::uint8_t flags = 0;   // head byte 3
  std::uint16_t op = 0;
  Bytes body;
};

constexpr std::size_t kPacketHead = 20;
constexpr std::uint16_t kDataOp = 26;

// What a packet's head says.
struct PacketHead {
  std::uint8_t flags = 0;
  std::uint16_t op = 0;
  std::size_t length = 0;  // of the body
};

// The head of the packet at `offset`, from the stream's bytes there (up to
// kPacketHead of them; fewer when the stream ends sooner). Nothing (and
// *error set) when they are too few or do not read as a head.
[[nodiscard]] std::optional<PacketHead> readHead(std::span<const std::uint8_t> head,
                                                 std::size_t offset, std::string* error = nullptr);

// The fault of a body that runs past the end of the stream.
[[nodiscard]] std::string bodyPastEnd(std::size_t offset, std::size_t length);

// Whether a data packet is well formed: its body (of which `body` holds at
// least the first byte when there is one) starts with the lead byte 01, and
// its flags are 00 or 02 (02: more data follows).
[[nodiscard]] bool dataPacketSound(std::uint8_t flags, std::span<const std::uint8_t> body);

// Splits a stream into packets. Nothing (and *error set) when a head is
// malformed or a body runs past the end.
[[nodiscard]] std::optional<std::vector<Packet>> decodePackets(std::span<const std::uint8_t> stream,
                                                               std::string* error = nullptr);

// Attribute packet (op 18, 21, 24): id and value.
struct Attribute {
  std::uint16_t id = 0;
  Bytes value;
};
[[nodiscard]] std::optional<Attribute> readAttribute(const Packet& p);

// Extended attribute (op 29): four zero bytes, sub-id, value; the value length
// must match the sub-id's fixed body length.
struct Extended {
  std::uint16_t subId = 0;
  Bytes value;
};
[[nodiscard]] std::optional<Extended> readExtended(const Packet& p);

// Job information (op 107): counted list of tag/length/data entries.
struct InfoEntry {
  std::uint16_t tag = 0;
  Bytes data;
};
[[nodiscard]] std::optional<std::vector<InfoEntry>> readJobInfo(const Packet& p);

// Counted text with charset: u16 charset, u8 n, n bytes.
struct CountedText {
  std::uint16_t charset = 0;
  Bytes text;
};
[[nodiscard]] std::optional<CountedText> readCountedText(std::span<const std::uint8_t> value);

// Date-time value (8 bytes).
struct Date {
  int year = 0, month = 0, day = 0, weekday = 0, hour = 0, minute = 0, millis = 0;
};
[[nodiscard]] std::optional<Date> readDate(std::span<const std::uint8_t> value);

// The data packets (op 26) of a stream, in order: their joined payload and
// each packet's more-data flag. Nothing when a data body lacks its lead byte
// 01 or a flag byte is neither 00 nor 02.
struct DataStream {
  Bytes payload;
  std::vector<bool> moreFlags;
  std::size_t packets = 0;
};
[[nodiscard]] std::optional<DataStream> joinData(const std::vector<Packet>& packets);

// One line per packet, e.g. "107 {0004:0003 00}", "24/2214 01 FF FE",
// "29/4006 01 01 05", "20 00 00 00 00": op, then id or sub-id, then value
// bytes in hex; used to compare whole sequences in tests.
[[nodiscard]] std::string describe(const Packet& p);
[[nodiscard]] std::vector<std::string> describeAll(std::span<const std::uint8_t> stream);

[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);

}  // namespace jobattr_test
