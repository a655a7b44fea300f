// Packet writers of the job-attribute library (internal).
#pragma once

#include "zv/jobattr.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zv::jobattr {

// Op codes of the packet head.
enum class Op : std::uint16_t {
  Attribute = 0x12,
  TrailerEnd = 0x13,
  HeaderStart = 0x14,
  Attribute21 = 0x15,
  TrailerMid = 0x16,
  HeaderMid = 0x17,
  Attribute24 = 0x18,
  TrailerStart = 0x19,
  Data = 0x1A,
  Extended = 0x1D,
  JobInfo = 0x6B,
};

inline constexpr std::size_t kHeadSize = 20;
inline constexpr std::uint8_t kFlagMoreData = 0x02;

// A record field's value for "absent, send nothing"; identValue's is all ones.
inline constexpr std::int16_t kAbsent = -1;
inline constexpr std::uint32_t kAbsentIdent = 0xFFFFFFFFu;
// The low byte of formatType that sends the format attribute's short form.
inline constexpr std::uint8_t kFormatShort = 123;

// Broken-down date and time as the packets carry it.
struct DateTime {
  int year = 0;
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int weekday = 0;  // Monday 1 .. Sunday 7
  int hour = 0;
  int minute = 0;
  int second = 0;   // 0..60
};

// The 8-byte date-time value.
[[nodiscard]] std::array<std::uint8_t, 8> encodeDateTime(const DateTime& dt);

// Appends big-endian values to a growing byte vector; it can never write past
// its storage.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(unsigned v) { out_.push_back(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v >> 8);
    u8(v);
  }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFFu);
  }
  void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Writes a 20-byte packet head at head[0..19].
void writeHead(std::uint8_t* head, Op op, std::uint16_t bodyLength, std::uint8_t flags);

// Reference packet builder: head and body into `out` (replacing its content).
// Throws std::length_error when the body does not fit the 16-bit length.
void buildPacket(std::vector<std::uint8_t>& out, Op op, std::span<const std::uint8_t> body,
                 std::uint8_t flags = 0);

// The packets of a header or trailer, collected before any of them reaches
// the caller, so that a failure half-way leaves the caller's buffer untouched.
class PacketList {
 public:
  void append(std::span<const std::uint8_t> packet);
  [[nodiscard]] std::uint32_t total() const { return static_cast<std::uint32_t>(bytes_.size()); }

  // Appends the packets one after the other into the caller's buffer; a packet
  // that does not fit entirely is skipped whole (and so is everything after
  // it), so the buffer holds a prefix of whole packets. True when all fitted.
  // Capacity 0 is a size query and writes nothing.
  [[nodiscard]] bool deliver(std::uint8_t* buffer, std::uint32_t capacity) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> ends_;
};

// Length of a record text by its charset: for UCS-2 the bytes before the first
// zero 2-byte unit, otherwise the bytes before the first NUL; never more than
// the field holds.
[[nodiscard]] std::size_t textLength(std::int16_t charset, std::span<const char, 40> field);

// Count modes a record may hold: none, 1, 2 (count sent in the trailer).
[[nodiscard]] constexpr bool validCountMode(std::int16_t mode) {
  return mode == kAbsent || mode == 1 || mode == 2;
}

// Checks of the header operation in their order; 0 or the first failing code.
[[nodiscard]] int validateRecord(const JobAttrRecordM2& record);

// The header packets of an opened, validated record. 0 or 1014 (the date and
// time cannot be turned into a calendar time). Throws std::bad_alloc.
[[nodiscard]] int buildHeader(const JobAttrRecordM2& record, PacketList& out);

// The trailer packets (countMode already checked).
void buildTrailer(const JobAttrRecordM2& record, PacketList& out);

// The job-information body (op 107). False when the record's date and time
// cannot be turned into a calendar time.
[[nodiscard]] bool buildJobInfo(const JobAttrRecordM2& record, std::vector<std::uint8_t>& body);

}  // namespace zv::jobattr
