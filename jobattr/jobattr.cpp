// The library's operations on version-2 records.
#include "zv/jobattr.h"

#include "packets.h"

#include <cstring>
#include <new>
#include <stdexcept>

using namespace zv::jobattr;

namespace {

// The signature field doubles as the record's state: kJobAttrTagM2 after JTAXLib_Open,
// kJobAttrTagClosed after JTAXLib_Close, and kJobAttrTagM1 for a record of the other version.
[[nodiscard]] bool hasTag(const JobAttrRecordM2& r, std::uint32_t tag) {
  return r.signature == tag;
}

// Checks shared by the header and trailer operations: 0 or the code to give.
[[nodiscard]] int checkBufferCall(const JobAttrRecordM2* record, const std::uint8_t* buffer,
                                  const std::uint32_t* size) {
  // Pointers are checked before anything is dereferenced. A null buffer is allowed only with *size
  // 0, which is the size query. The version-1 tag is tested before the open tag, so such a record
  // gets its own code.
  if (record == nullptr || size == nullptr) return JTAX_ERR_NULL_ARG;
  if (*size != 0 && buffer == nullptr) return JTAX_ERR_NULL_ARG;
  if (hasTag(*record, kJobAttrTagM1)) return JTAX_ERR_OTHER_VERSION;
  if (!hasTag(*record, kJobAttrTagM2)) return JTAX_ERR_NOT_OPEN;
  return JTAX_OK;
}

// Collects the packets build(packets) gives and hands them to the caller's
// buffer under the size protocol. Running out of memory is a result code,
// never an exception through the C interface.
template <typename Build>
[[nodiscard]] int collectAndDeliver(Build build, std::uint8_t* buffer, std::uint32_t* size) {
  try {
    PacketList packets;
    // A build failure returns before deliver runs, so the caller's buffer and *size stay as they
    // were.
    if (const int rc = build(packets); rc != JTAX_OK) return rc;
    const bool all = packets.deliver(buffer, *size);
    *size = packets.total();
    return all ? JTAX_OK : JTAX_ERR_BUFFER_SMALL;
  } catch (const std::bad_alloc&) {
    return JTAX_ERR_NO_MEMORY;
  } catch (const std::length_error&) {
    // buildPacket throws length_error for a body over 0xFFFF bytes, and it is reported with the
    // same code as an allocation failure.
    return JTAX_ERR_NO_MEMORY;
  }
}

}  // namespace

extern "C" {

int JTAXLib_Open(JobAttrRecordM2* record) {
  if (record == nullptr) return JTAX_ERR_NULL_ARG;
  // Only a version-1 record is refused. Any other signature, including an open or closed record,
  // is reset to the defaults below.
  if (hasTag(*record, kJobAttrTagM1)) return JTAX_ERR_OTHER_VERSION;

  JobAttrRecordM2& r = *record;
  // Most fields default to kAbsent or zero, which buildHeader skips. With dateMode 1 the header
  // carries the current time, so the calendar fields are unused until dateMode becomes 2 or 3.
  r.identValue = kAbsentIdent;
  r.ext4017 = 0;
  r.ext4018 = 0;
  r.outputMode = kAbsent;
  r.boxListKind = kAbsent;
  r.boxListCount = 0;
  r.boxListValue1 = 0;
  r.boxNumber = 0;
  std::memset(r.reserved22, 0, sizeof r.reserved22);
  r.boxListValue2 = 0;
  r.nameCharset = kJobAttrCharsetAscii;
  r.docCharset = kJobAttrCharsetAscii;
  std::memset(r.jobName, 0, sizeof r.jobName);
  std::memset(r.jobOwner, 0, sizeof r.jobOwner);
  r.senderBlockFlag = kAbsent;
  std::memset(r.senderBlock, 0, sizeof r.senderBlock);
  r.saveMode = kAbsent;
  r.attr2007 = 0;
  std::memset(r.docName, 0, sizeof r.docName);
  r.mediaSource = kAbsent;
  r.plainMediaCode = kAbsent;
  r.mediaClass = -2;
  r.printMethod = kAbsent;
  r.jobOptMode = kAbsent;
  r.attr2217 = kAbsent;
  r.attr2355 = kAbsent;
  r.countMode = kAbsent;
  r.countValue = 1;
  r.attr2006 = 0;
  r.dateMode = 1;
  r.day = 2;
  r.month = 1;
  r.year = 1970;
  r.hour = 0;
  r.minute = 0;
  r.second = 0;
  r.dryPageCode = kAbsent;
  r.dryScanCode = kAbsent;
  r.leadMarginCode = kAbsent;
  r.ext4006Sel7 = kAbsent;
  r.cutSpeedCode = kAbsent;
  r.ext4006Sel4 = kAbsent;
  r.ext400B = kAbsent;
  r.ecoMode = kAbsent;
  r.attr2015 = kAbsent;
  r.attr2303 = kAbsent;
  r.formatType = kFormatShort;
  r.colorMode = kAbsent;
  r.mediaCode = kAbsent;
  r.mediaAux = -2;
  r.paperSizeCode = -2;
  r.paperWidth = 0;
  r.paperHeight = 0;
  r.mediaFlag = 1;
  r.signature = kJobAttrTagM2;
  r.openMark = -1;
  return JTAX_OK;
}

int JTAXLib_CreateHeader(const JobAttrRecordM2* record, std::uint8_t* buffer,
                         std::uint32_t* size) {
  if (const int rc = checkBufferCall(record, buffer, size); rc != JTAX_OK) return rc;
  // The header checks the whole record, while the trailer below checks only countMode.
  if (const int rc = validateRecord(*record); rc != JTAX_OK) return rc;
  return collectAndDeliver(
      [record](PacketList& packets) { return buildHeader(*record, packets); }, buffer, size);
}

int JTAXLib_CreateTrailer(const JobAttrRecordM2* record, std::uint8_t* buffer,
                          std::uint32_t* size) {
  if (const int rc = checkBufferCall(record, buffer, size); rc != JTAX_OK) return rc;
  if (!validCountMode(record->countMode)) return JTAX_ERR_COUNT_MODE;
  return collectAndDeliver(
      [record](PacketList& packets) {
        buildTrailer(*record, packets);
        return JTAX_OK;
      },
      buffer, size);
}

int JTAXLib_GetData(const JobAttrRecordM2* record, const std::uint8_t** data,
                    std::uint32_t* dataSize, std::uint8_t* packet, std::uint32_t* packetSize,
                    std::uint8_t last) {
  constexpr std::uint32_t kOverhead = kHeadSize + 1;  // head and the byte 01
  if (record == nullptr) return JTAX_ERR_NULL_ARG;
  if (!hasTag(*record, kJobAttrTagM2)) return JTAX_ERR_NOT_OPEN;
  if (packetSize == nullptr) return JTAX_ERR_NULL_ARG;
  // *packetSize 0 is a size query that answers the largest data packet before the other pointers
  // are checked.
  if (*packetSize == 0) {
    *packetSize = kJobAttrMaxDataPacket;
    return JTAX_ERR_BUFFER_SMALL;
  }
  if (data == nullptr || *data == nullptr || dataSize == nullptr || packet == nullptr) {
    return JTAX_ERR_NULL_ARG;
  }
  // The packet must hold the head, the 01 byte and at least one data byte, so 21 bytes or fewer
  // are refused.
  if (*packetSize <= kOverhead) {
    *packetSize = kJobAttrMaxDataPacket;
    return JTAX_ERR_BUFFER_SMALL;
  }

  const std::uint32_t capacity =
      *packetSize > kJobAttrMaxDataPacket ? kJobAttrMaxDataPacket : *packetSize;
  const std::uint32_t unread = *dataSize;
  const std::uint32_t room = capacity - kOverhead;
  const std::uint32_t payload = unread < room ? unread : room;
  // A packet is final only when the caller marks the data as last and all of it fits. With
  // *packetSize 100 and *dataSize 200, 79 bytes go out with kFlagMoreData set, *dataSize becomes
  // 121 and JTAX_MORE_DATA is returned.
  const bool final = last != 0 && payload == unread;

  writeHead(packet, Op::Data, static_cast<std::uint16_t>(payload + 1),
            final ? 0 : kFlagMoreData);
  packet[kHeadSize] = 0x01;
  // With *dataSize 0 the packet is just the head and the 01 byte, and the call returns JTAX_OK.
  if (payload != 0) std::memcpy(packet + kOverhead, *data, payload);

  *packetSize = payload + kOverhead;
  if (payload != 0) *data += payload;
  *dataSize = unread - payload;
  return *dataSize == 0 ? JTAX_OK : JTAX_MORE_DATA;
}

int JTAXLib_Close(JobAttrRecordM2* record) {
  if (record == nullptr) return JTAX_ERR_NULL_ARG;
  if (!hasTag(*record, kJobAttrTagM2)) return JTAX_ERR_NOT_OPEN;
  // Only the signature changes, so later calls answer JTAX_ERR_NOT_OPEN until the record is opened
  // again.
  record->signature = kJobAttrTagClosed;
  return JTAX_OK;
}

}  // extern "C"
