/*
 * Checks an opened record and turns it into the packets of a job header and trailer. Each packet
 * is a 20-byte head from writeHead followed by a body. Sequencer assembles bodies with ByteWriter,
 * frames them with buildPacket and appends each one to a PacketList. The PacketList records where
 * every packet ends, so deliver hands out whole packets only. buildHeader builds the
 * job-information body, whose date can fail, before any packet is appended, and fields holding
 * kAbsent produce no packet.
 */
#include "packets.h"

#include "clock.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zv::jobattr {

namespace {

// Attribute ids.
constexpr std::uint16_t kAttrFormat = 46;
constexpr std::uint16_t kAttrCount = 275;
constexpr std::uint16_t kAttrTrailer2006 = 2006;
constexpr std::uint16_t kAttr2007 = 2007;
constexpr std::uint16_t kAttr2015 = 2015;
constexpr std::uint16_t kAttrMediaType = 2029;
constexpr std::uint16_t kAttrPrintMethod = 2042;
constexpr std::uint16_t kAttrDocName = 2140;
constexpr std::uint16_t kAttrMediaSource = 2158;
constexpr std::uint16_t kAttrMediaClass = 2214;
constexpr std::uint16_t kAttr2217 = 2217;
constexpr std::uint16_t kAttr2303 = 2303;
constexpr std::uint16_t kAttrOptMode = 2343;
constexpr std::uint16_t kAttr2355 = 2355;

// Extended attribute sub-ids.
constexpr std::uint16_t kExtSetting = 0x4006;
constexpr std::uint16_t kExt400B = 0x400B;
constexpr std::uint16_t kExtIdent = 0x4011;
constexpr std::uint16_t kExtEco = 0x4014;
constexpr std::uint16_t kExt4017 = 0x4017;
constexpr std::uint16_t kExt4018 = 0x4018;
constexpr std::uint16_t kExtColor = 0x401D;

// Job-information tags.
constexpr std::uint16_t kInfoJobName = 0x0004;
constexpr std::uint16_t kInfoJobOwner = 0x0006;
constexpr std::uint16_t kInfoDate = 0x0009;
constexpr std::uint16_t kInfoSaveMode = 0x000D;
constexpr std::uint16_t kInfoOutputMode = 0x00F0;
constexpr std::uint16_t kInfoSender = 0x0118;
constexpr std::uint16_t kInfoBoxList = 0x0130;

// The machine-setting extended attributes, in the order they are sent.
struct SettingField {
  // A pointer to one of the record's int16 fields. Its low byte is the last value byte, after 01
  // and the selector.
  std::int16_t JobAttrRecordM2::*field;
  std::uint8_t selector;
};
// The selectors go out as 1, 2, 3, 7, 9, 4.
constexpr SettingField kSettingFields[] = {
    {&JobAttrRecordM2::dryPageCode, 1},  {&JobAttrRecordM2::dryScanCode, 2},
    {&JobAttrRecordM2::leadMarginCode, 3}, {&JobAttrRecordM2::ext4006Sel7, 7},
    {&JobAttrRecordM2::cutSpeedCode, 9}, {&JobAttrRecordM2::ext4006Sel4, 4},
};

std::uint8_t low(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Fixed-width values as the packets carry them, big-endian.
std::array<std::uint8_t, 2> be16(unsigned v) {
  return {low(static_cast<int>(v >> 8)), low(static_cast<int>(v))};
}
std::array<std::uint8_t, 4> be32(std::uint32_t v) {
  const auto hi = be16(v >> 16);
  const auto lo = be16(v & 0xFFFFu);
  return {hi[0], hi[1], lo[0], lo[1]};
}

// Builds packets in one reusable scratch vector and hands them to the output.
class Sequencer {
 public:
  // Only a reference to out is kept, so the PacketList must outlive the Sequencer. packet_ is
  // overwritten by each buildPacket, and append copies its bytes into the list.
  explicit Sequencer(PacketList& out) : out_(out) { packet_.reserve(256); }

  void packet(Op op, std::span<const std::uint8_t> body) {
    buildPacket(packet_, op, body);
    out_.append(packet_);
  }

  // Attribute packet (op 18, 21 or 24): id, then the value.
  void attribute(Op op, std::uint16_t id, std::span<const std::uint8_t> value) {
    body_.clear();
    ByteWriter w(body_);
    w.u16(id);
    w.bytes(value);
    packet(op, body_);
  }
  void attributeByte(Op op, std::uint16_t id, int v) {
    const std::uint8_t b = low(v);
    attribute(op, id, {&b, 1});
  }
  void attributeU16(Op op, std::uint16_t id, unsigned v) { attribute(op, id, be16(v)); }
  void attributeU32(Op op, std::uint16_t id, std::uint32_t v) { attribute(op, id, be32(v)); }

  // Extended attribute (op 29): four zero bytes, the sub-id, the value.
  void extended(std::uint16_t subId, std::span<const std::uint8_t> value) {
    body_.clear();
    ByteWriter w(body_);
    w.u32(0);  // four zero bytes
    w.u16(subId);
    w.bytes(value);
    packet(Op::Extended, body_);
  }
  void extendedByte(std::uint16_t subId, int v) {
    const std::uint8_t b = low(v);
    extended(subId, {&b, 1});
  }
  void extendedU16(std::uint16_t subId, unsigned v) { extended(subId, be16(v)); }

 private:
  PacketList& out_;
  std::vector<std::uint8_t> packet_;
  std::vector<std::uint8_t> body_;
};

// Counted text with charset: u16 charset, u8 byte count, the bytes.
void countedText(ByteWriter& w, std::int16_t charset, const char (&field)[40]) {
  // n is at most 40, so the byte count fits its one byte. For UCS-2 it counts bytes, two per unit.
  const std::size_t n = textLength(charset, std::span<const char, 40>(field));
  w.u16(static_cast<std::uint16_t>(charset));
  w.u8(static_cast<unsigned>(n));
  w.bytes({reinterpret_cast<const std::uint8_t*>(field), n});
}

// This must equal what countedText writes, because it becomes the entry length: two charset bytes,
// one count byte and the text.
std::size_t countedTextSize(std::int16_t charset, const char (&field)[40]) {
  return 3 + textLength(charset, std::span<const char, 40>(field));
}

std::optional<DateTime> headerDate(const JobAttrRecordM2& r) {
  // dateMode 1 takes the current UTC time and ignores the calendar fields. Otherwise those fields
  // are converted, with dateMode 3 passed on as the flag. An empty result makes buildJobInfo fail.
  if (r.dateMode == 1) return currentTimeUtc();
  return fromLocalFields(r.year, r.month, r.day, r.hour, r.minute, r.second, r.dateMode == 3);
}

}  // namespace

// Example for 2024-03-15 10:20:30 with weekday 5. Year 0x7E8 gives 7E, then 8 beside month 3 gives
// 83, day 15 shifted left three plus 5 gives 7D, then 00, 0A, 14. 30000 milliseconds are sent as
// 75 30.
std::array<std::uint8_t, 8> encodeDateTime(const DateTime& dt) {
  const unsigned ms = static_cast<unsigned>(dt.second) * 1000u;
  return {
      low(dt.year >> 4),
      static_cast<std::uint8_t>(((dt.year & 0x0F) << 4) | (dt.month & 0x0F)),
      static_cast<std::uint8_t>(((dt.day << 3) | (dt.weekday & 0x07)) & 0xFF),
      0,
      low(dt.hour),
      low(dt.minute),
      low(static_cast<int>(ms >> 8)),
      low(static_cast<int>(ms)),
  };
}

// Layout: three fixed bytes, the flags, the op code big-endian, two fixed bytes, the body length
// big-endian, then zeros up to kHeadSize.
void writeHead(std::uint8_t* head, Op op, std::uint16_t bodyLength, std::uint8_t flags) {
  const auto code = static_cast<std::uint16_t>(op);
  head[0] = 0xCD;
  head[1] = 0xCA;
  head[2] = 0x10;
  head[3] = flags;
  head[4] = static_cast<std::uint8_t>(code >> 8);
  head[5] = static_cast<std::uint8_t>(code);
  head[6] = 0x00;
  head[7] = 0x01;
  head[8] = static_cast<std::uint8_t>(bodyLength >> 8);
  head[9] = static_cast<std::uint8_t>(bodyLength);
  std::memset(head + 10, 0, kHeadSize - 10);
}

void buildPacket(std::vector<std::uint8_t>& out, Op op, std::span<const std::uint8_t> body,
                 std::uint8_t flags) {
  // A longer body cannot be expressed in the two length bytes. The exception reaches
  // collectAndDeliver, which turns it into a result code.
  if (body.size() > 0xFFFF) throw std::length_error("packet body too long");
  // Resizing to the head size drops any earlier packet, and writeHead then overwrites all 20 bytes
  // before the body is appended.
  out.resize(kHeadSize);
  writeHead(out.data(), op, static_cast<std::uint16_t>(body.size()), flags);
  out.insert(out.end(), body.begin(), body.end());
}

void PacketList::append(std::span<const std::uint8_t> packet) {
  bytes_.insert(bytes_.end(), packet.begin(), packet.end());
  // ends_ holds the running end offset of each packet in increasing order, and deliver uses these
  // offsets as packet boundaries.
  ends_.push_back(bytes_.size());
}

bool PacketList::deliver(std::uint8_t* buffer, std::uint32_t capacity) const {
  if (capacity == 0 || buffer == nullptr) return false;
  std::size_t fitted = 0;
  for (const std::size_t end : ends_) {
    // The loop stops at the first packet that overflows. With ends 30, 55 and 90 and capacity 60,
    // the first 55 bytes are copied and false is returned.
    if (end > capacity) break;
    fitted = end;
  }
  if (fitted != 0) std::memcpy(buffer, bytes_.data(), fitted);
  return fitted == bytes_.size();
}

std::size_t textLength(std::int16_t charset, std::span<const char, 40> field) {
  if (charset == kJobAttrCharsetUcs2) {
    // Scans aligned two-byte units, so the field 00 41 00 42 00 00 gives 4. With no zero unit, all
    // 40 bytes count.
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
      if (field[i] == 0 && field[i + 1] == 0) return i;
    }
    return field.size();
  }
  const auto nul = std::find(field.begin(), field.end(), '\0');
  return static_cast<std::size_t>(nul - field.begin());
}

int validateRecord(const JobAttrRecordM2& r) {
  constexpr std::size_t kMaxText = 32;
  if (textLength(r.nameCharset, r.jobName) > kMaxText) return JTAX_ERR_JOB_NAME;
  if (textLength(r.nameCharset, r.jobOwner) > kMaxText) return JTAX_ERR_JOB_OWNER;
  if (textLength(r.docCharset, r.docName) > kMaxText) return JTAX_ERR_DOC_NAME;
  if (!validCountMode(r.countMode)) return JTAX_ERR_COUNT_MODE;
  // The record holds one box item; a larger count would describe items that
  // do not exist.
  if (r.boxListKind != kAbsent && r.boxListCount > 1) return JTAX_ERR_BOX_COUNT;

  // Absent sends no date and mode 1 uses the clock, so neither needs the calendar fields checked.
  if (r.dateMode == kAbsent || r.dateMode == 1) return JTAX_OK;
  if (r.dateMode != 2 && r.dateMode != 3) return JTAX_ERR_DATE_MODE;

  // The broad ranges come first, and the day is checked against the month's length only at the
  // end.
  if (r.day < 1 || r.day > 31) return JTAX_ERR_DAY;
  if (r.month < 1 || r.month > 12) return JTAX_ERR_MONTH;
  if (r.year < 1970 || r.year > 2036) return JTAX_ERR_DATE_RANGE;
  if (r.hour > 23) return JTAX_ERR_HOUR;
  if (r.minute > 59) return JTAX_ERR_MINUTE;
  if (r.second > 59) return JTAX_ERR_SECOND;

  // The representable range runs from 1970-01-02 00:00:00 to 2036-02-07
  // 00:00:00 local time.
  if (r.year == 1970 && r.month == 1 && r.day == 1) return JTAX_ERR_DATE_RANGE;
  // 2036-02-07 00:00:00 passes, but 2036-02-07 00:00:01 fails, as does any later month of 2036.
  if (r.year == 2036) {
    if (r.month > 2) return JTAX_ERR_DATE_RANGE;
    if (r.month == 2) {
      if (r.day > 7) return JTAX_ERR_DATE_RANGE;
      if (r.day == 7 && (r.hour != 0 || r.minute != 0 || r.second != 0)) {
        return JTAX_ERR_DATE_RANGE;
      }
    }
  }

  // Within 1970 to 2036 this makes every fourth year a leap year, 2000 included, so 2000-02-29
  // passes and 1999-02-29 fails.
  const bool leap = (r.year % 4 == 0 && r.year % 100 != 0) || r.year % 400 == 0;
  switch (r.month) {
    case 2:
      if (r.day > (leap ? 29 : 28)) return JTAX_ERR_DAY;
      break;
    case 4:
    case 6:
    case 9:
    case 11:
      if (r.day > 30) return JTAX_ERR_DAY;
      break;
    default:
      break;
  }
  return JTAX_OK;
}

bool buildJobInfo(const JobAttrRecordM2& r, std::vector<std::uint8_t>& body) {
  body.assign(2, 0);  // room for the entry count
  ByteWriter w(body);
  unsigned count = 0;
  // Writes an entry's tag and length and counts it. The caller must follow it with exactly length
  // value bytes.
  const auto entry = [&](std::uint16_t tag, std::size_t length) {
    w.u16(tag);
    w.u16(static_cast<unsigned>(length));
    ++count;
  };

  if (r.outputMode != kAbsent) {
    entry(kInfoOutputMode, 1);
    w.u8(low(r.outputMode));
  }
  if (r.boxListKind != kAbsent) {
    // Validation keeps the count at 0 or 1; the clamp keeps the entry within
    // what the record holds even if this is reached some other way.
    const unsigned items = std::min<unsigned>(r.boxListCount, 1);
    // The length is the kind byte, the two-byte item count and ten bytes per item (4 + 2 + 4), so
    // 13 for one item and 3 for none.
    entry(kInfoBoxList, 3 + 10 * items);
    w.u8(low(r.boxListKind));
    w.u16(items);
    for (unsigned i = 0; i < items; ++i) {
      w.u32(r.boxListValue1);
      w.u16(r.boxNumber);
      w.u32(r.boxListValue2);
    }
  }
  entry(kInfoJobName, countedTextSize(r.nameCharset, r.jobName));
  countedText(w, r.nameCharset, r.jobName);
  // The owner is left out only when it is an empty UCS-2 text. An empty owner in another charset
  // still goes out with a zero count.
  const bool ownerEmptyUcs2 =
      r.nameCharset == kJobAttrCharsetUcs2 && r.jobOwner[0] == 0 && r.jobOwner[1] == 0;
  if (!ownerEmptyUcs2) {
    entry(kInfoJobOwner, countedTextSize(r.nameCharset, r.jobOwner));
    countedText(w, r.nameCharset, r.jobOwner);
  }
  if (r.saveMode != kAbsent) {
    entry(kInfoSaveMode, 1);
    w.u8(low(r.saveMode));
  }
  if (r.senderBlockFlag == 1) {
    entry(kInfoSender, sizeof r.senderBlock);
    w.bytes(r.senderBlock);
  }
  if (r.dateMode != kAbsent) {
    // On failure the body is half written and its count is not stored. buildHeader discards it and
    // returns before appending anything.
    const std::optional<DateTime> dt = headerDate(r);
    if (!dt) return false;
    entry(kInfoDate, 8);
    w.bytes(encodeDateTime(*dt));
  }
  body[0] = static_cast<std::uint8_t>(count >> 8);
  body[1] = static_cast<std::uint8_t>(count);
  return true;
}

int buildHeader(const JobAttrRecordM2& r, PacketList& out) {
  std::vector<std::uint8_t> info;
  if (!buildJobInfo(r, info)) return JTAX_ERR_DATE_RANGE;

  Sequencer s(out);
  // Order: the job-information packet, the optional op 0x12 and extended packets, three fixed
  // packets, then the op 0x18 attributes.
  s.packet(Op::JobInfo, info);
  if (r.attr2007 != 0) s.attributeU16(Op::Attribute, kAttr2007, r.attr2007);
  if (r.identValue != kAbsentIdent) s.extended(kExtIdent, be32(r.identValue));
  if (r.ext4017 != 0) s.extendedU16(kExt4017, static_cast<std::uint16_t>(r.ext4017));
  if (r.ext4018 != 0) s.extendedU16(kExt4018, static_cast<std::uint16_t>(r.ext4018));
  if (r.colorMode != kAbsent) s.extendedByte(kExtColor, r.colorMode);

  constexpr std::uint8_t kZero4[4] = {0, 0, 0, 0};
  constexpr std::uint8_t kOne[2] = {0x00, 0x01};
  s.packet(Op::HeaderStart, kZero4);
  s.attribute(Op::Attribute21, kAttr2007, kOne);
  s.packet(Op::HeaderMid, kZero4);

  {
    std::vector<std::uint8_t> v;
    ByteWriter w(v);
    countedText(w, r.docCharset, r.docName);
    s.attribute(Op::Attribute24, kAttrDocName, v);
  }
  // Only the low byte of formatType is compared and sent, so 123 plus any multiple of 256 also
  // picks the short form.
  if (low(r.formatType) == kFormatShort) {
    constexpr std::uint8_t kShort[3] = {kFormatShort, 0, 0};
    s.attribute(Op::Attribute24, kAttrFormat, kShort);
  } else {
    const std::uint8_t kLong[7] = {low(r.formatType), 0x04, 'J', 'T', 'A', 'X', 0x00};
    s.attribute(Op::Attribute24, kAttrFormat, kLong);
  }
  s.attribute(Op::Attribute24, kAttr2007, kOne);
  if (r.printMethod != kAbsent) s.attributeByte(Op::Attribute24, kAttrPrintMethod, r.printMethod);
  if (r.attr2217 != kAbsent) s.attributeByte(Op::Attribute24, kAttr2217, r.attr2217);
  if (r.mediaSource != kAbsent) {
    const std::uint8_t v[4] = {0x01, low(r.mediaSource), 0x00, 0x00};
    s.attribute(Op::Attribute24, kAttrMediaSource, v);
  }
  // plainMediaCode wins over mediaCode, so at most one media type attribute is sent. Both forms
  // carry 13 value bytes.
  if (r.plainMediaCode != kAbsent) {
    const std::uint8_t v[13] = {low(r.plainMediaCode), 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0,
                                0x01};
    s.attribute(Op::Attribute24, kAttrMediaType, v);
  } else if (r.mediaCode != kAbsent) {
    std::vector<std::uint8_t> v;
    ByteWriter w(v);
    w.u8(low(r.mediaCode));
    w.u8(low(r.mediaAux));
    w.u16(static_cast<std::uint16_t>(r.paperSizeCode));
    w.u32(r.paperWidth);
    w.u32(r.paperHeight);
    w.u8(low(r.mediaFlag));
    s.attribute(Op::Attribute24, kAttrMediaType, v);
  }
  {
    // The media class goes out every time, and the default -2 is sent as 01 FF FE.
    const auto cls = be16(static_cast<std::uint16_t>(r.mediaClass));
    const std::uint8_t v[3] = {0x01, cls[0], cls[1]};
    s.attribute(Op::Attribute24, kAttrMediaClass, v);
  }
  if (r.jobOptMode != kAbsent) s.attributeByte(Op::Attribute24, kAttrOptMode, r.jobOptMode);
  if (r.attr2355 != kAbsent) s.attributeByte(Op::Attribute24, kAttr2355, r.attr2355);
  for (const SettingField& f : kSettingFields) {
    const std::int16_t v = r.*f.field;
    if (v == kAbsent) continue;
    const std::uint8_t value[3] = {0x01, f.selector, low(v)};
    s.extended(kExtSetting, value);
  }
  if (r.ext400B != kAbsent) s.extendedByte(kExt400B, r.ext400B);
  if (r.ecoMode != kAbsent) s.extendedByte(kExtEco, r.ecoMode);
  if (r.attr2015 != kAbsent) s.attributeByte(Op::Attribute24, kAttr2015, r.attr2015);
  if (r.attr2303 != kAbsent) s.attributeByte(Op::Attribute24, kAttr2303, r.attr2303);
  return JTAX_OK;
}

void buildTrailer(const JobAttrRecordM2& r, PacketList& out) {
  Sequencer s(out);
  s.packet(Op::TrailerStart, {});
  s.packet(Op::TrailerMid, {});
  if (r.countMode == 2) {
    s.attributeU32(Op::Attribute, kAttrCount, static_cast<std::uint32_t>(r.countValue));
  }
  if (r.attr2006 != 0) s.attributeU32(Op::Attribute, kAttrTrailer2006, r.attr2006);
  constexpr std::uint8_t kEnd[1] = {0x00};
  // The trailer always ends with this one-byte packet, so a trailer with no optional fields is
  // three packets of 20 + 20 + 21 = 61 bytes.
  s.packet(Op::TrailerEnd, kEnd);
}

}  // namespace zv::jobattr
