// Job-attribute library. The printer accepts a job only wrapped in
// job-attribute packets, so the driver describes the job in a JobAttrRecordM2,
// takes the header packets, passes its print data through JTAXLib_GetData
// (each call wraps at most 65534 bytes in one data packet) and takes the
// trailer, writing the three parts one after the other.
//
// Every call works only on the record and buffers it is handed and remembers
// nothing, so records can be used side by side and a size query (capacity 0)
// answers the length the following call with a buffer of that size fills.
// Failures are integer codes (JTAX_*); the library shows and prints nothing,
// the caller decides what a failure means.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The version-2 job-attribute record. Its layout is the interface between the
// caller and the library and is kept byte for byte, reserved fields included.
// Values are in the machine's little-endian order; the packets carry them
// big-endian. For most 16-bit fields -1 means "absent, send nothing".
//
// Allocate the block zero-filled (calloc, or value-initialise it) before
// JTAXLib_Open: opening looks at the version tag slot to refuse a version-1
// record, and raw heap memory would make that look at garbage.
struct JobAttrRecordM2 {
  std::uint32_t identValue;      // extended 0x4011 when not -1
  std::int16_t ext4017;          // extended 0x4017 when not 0
  std::int16_t ext4018;          // extended 0x4018 when not 0
  std::int16_t outputMode;       // job-information 0x00F0 when not -1
  std::uint8_t reserved10[2];
  std::int16_t boxListKind;      // job-information 0x0130 when not -1
  std::uint16_t boxListCount;    // items in 0x0130: 0 or 1
  std::uint32_t boxListValue1;
  std::uint16_t boxNumber;
  std::uint8_t reserved22[2];
  std::uint32_t boxListValue2;
  std::int16_t nameCharset;      // charset of jobName and jobOwner
  std::int16_t docCharset;       // charset of docName
  char jobName[40];
  char jobOwner[40];
  std::int16_t senderBlockFlag;  // sender block sent only when exactly 1
  std::uint8_t senderBlock[64];
  std::int16_t saveMode;         // job-information 0x000D when not -1
  std::uint16_t attr2007;        // header attribute 2007 when not 0
  char docName[40];
  std::int16_t mediaSource;
  std::int16_t plainMediaCode;   // short form of attribute 2029
  std::int16_t mediaClass;       // attribute 2214, always sent
  std::int16_t printMethod;
  std::int16_t jobOptMode;
  std::int16_t attr2217;
  std::int16_t attr2355;
  std::int16_t countMode;        // 1, 2 or -1; 2 sends countValue in the trailer
  std::uint8_t reserved238[2];
  std::int32_t countValue;
  std::uint32_t attr2006;        // trailer attribute 2006 when not 0
  std::int16_t dateMode;         // -1 none, 1 now, 2 local fields, 3 local fields as UTC
  std::uint16_t day;
  std::uint16_t month;
  std::uint16_t year;
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::int16_t dryPageCode;      // extended 0x4006 selector 1
  std::int16_t dryScanCode;      // selector 2
  std::int16_t leadMarginCode;   // selector 3
  std::int16_t ext4006Sel7;      // selector 7
  std::int16_t cutSpeedCode;     // selector 9
  std::int16_t ext4006Sel4;      // selector 4
  std::int16_t ext400B;
  std::int16_t ecoMode;          // extended 0x4014
  std::int16_t attr2015;
  std::int16_t attr2303;
  std::int16_t formatType;       // attribute 46; low byte 123 is the short form
  std::int16_t colorMode;        // extended 0x401D
  std::uint8_t reserved286[2];
  std::int16_t mediaCode;        // long form of attribute 2029
  std::int16_t mediaAux;
  std::int16_t paperSizeCode;
  std::uint8_t reserved294[2];
  std::uint32_t paperWidth;
  std::uint32_t paperHeight;
  std::int16_t mediaFlag;
  std::uint8_t reserved306[2];
  std::uint32_t signature;       // version tag; all ones once closed
  std::int32_t openMark;
};

static_assert(std::endian::native == std::endian::little,
              "the record is laid out in little-endian order");
static_assert(sizeof(JobAttrRecordM2) == 316);
static_assert(offsetof(JobAttrRecordM2, identValue) == 0);
static_assert(offsetof(JobAttrRecordM2, ext4017) == 4);
static_assert(offsetof(JobAttrRecordM2, ext4018) == 6);
static_assert(offsetof(JobAttrRecordM2, outputMode) == 8);
static_assert(offsetof(JobAttrRecordM2, reserved10) == 10);
static_assert(offsetof(JobAttrRecordM2, boxListKind) == 12);
static_assert(offsetof(JobAttrRecordM2, boxListCount) == 14);
static_assert(offsetof(JobAttrRecordM2, boxListValue1) == 16);
static_assert(offsetof(JobAttrRecordM2, boxNumber) == 20);
static_assert(offsetof(JobAttrRecordM2, reserved22) == 22);
static_assert(offsetof(JobAttrRecordM2, boxListValue2) == 24);
static_assert(offsetof(JobAttrRecordM2, nameCharset) == 28);
static_assert(offsetof(JobAttrRecordM2, docCharset) == 30);
static_assert(offsetof(JobAttrRecordM2, jobName) == 32);
static_assert(offsetof(JobAttrRecordM2, jobOwner) == 72);
static_assert(offsetof(JobAttrRecordM2, senderBlockFlag) == 112);
static_assert(offsetof(JobAttrRecordM2, senderBlock) == 114);
static_assert(offsetof(JobAttrRecordM2, saveMode) == 178);
static_assert(offsetof(JobAttrRecordM2, attr2007) == 180);
static_assert(offsetof(JobAttrRecordM2, docName) == 182);
static_assert(offsetof(JobAttrRecordM2, mediaSource) == 222);
static_assert(offsetof(JobAttrRecordM2, plainMediaCode) == 224);
static_assert(offsetof(JobAttrRecordM2, mediaClass) == 226);
static_assert(offsetof(JobAttrRecordM2, printMethod) == 228);
static_assert(offsetof(JobAttrRecordM2, jobOptMode) == 230);
static_assert(offsetof(JobAttrRecordM2, attr2217) == 232);
static_assert(offsetof(JobAttrRecordM2, attr2355) == 234);
static_assert(offsetof(JobAttrRecordM2, countMode) == 236);
static_assert(offsetof(JobAttrRecordM2, reserved238) == 238);
static_assert(offsetof(JobAttrRecordM2, countValue) == 240);
static_assert(offsetof(JobAttrRecordM2, attr2006) == 244);
static_assert(offsetof(JobAttrRecordM2, dateMode) == 248);
static_assert(offsetof(JobAttrRecordM2, day) == 250);
static_assert(offsetof(JobAttrRecordM2, month) == 252);
static_assert(offsetof(JobAttrRecordM2, year) == 254);
static_assert(offsetof(JobAttrRecordM2, hour) == 256);
static_assert(offsetof(JobAttrRecordM2, minute) == 258);
static_assert(offsetof(JobAttrRecordM2, second) == 260);
static_assert(offsetof(JobAttrRecordM2, dryPageCode) == 262);
static_assert(offsetof(JobAttrRecordM2, dryScanCode) == 264);
static_assert(offsetof(JobAttrRecordM2, leadMarginCode) == 266);
static_assert(offsetof(JobAttrRecordM2, ext4006Sel7) == 268);
static_assert(offsetof(JobAttrRecordM2, cutSpeedCode) == 270);
static_assert(offsetof(JobAttrRecordM2, ext4006Sel4) == 272);
static_assert(offsetof(JobAttrRecordM2, ext400B) == 274);
static_assert(offsetof(JobAttrRecordM2, ecoMode) == 276);
static_assert(offsetof(JobAttrRecordM2, attr2015) == 278);
static_assert(offsetof(JobAttrRecordM2, attr2303) == 280);
static_assert(offsetof(JobAttrRecordM2, formatType) == 282);
static_assert(offsetof(JobAttrRecordM2, colorMode) == 284);
static_assert(offsetof(JobAttrRecordM2, reserved286) == 286);
static_assert(offsetof(JobAttrRecordM2, mediaCode) == 288);
static_assert(offsetof(JobAttrRecordM2, mediaAux) == 290);
static_assert(offsetof(JobAttrRecordM2, paperSizeCode) == 292);
static_assert(offsetof(JobAttrRecordM2, reserved294) == 294);
static_assert(offsetof(JobAttrRecordM2, paperWidth) == 296);
static_assert(offsetof(JobAttrRecordM2, paperHeight) == 300);
static_assert(offsetof(JobAttrRecordM2, mediaFlag) == 304);
static_assert(offsetof(JobAttrRecordM2, reserved306) == 306);
static_assert(offsetof(JobAttrRecordM2, signature) == 308);
static_assert(offsetof(JobAttrRecordM2, openMark) == 312);

// Version tags as the 32-bit value of the tag slot: the bytes "  M2" and
// "  M1" in memory order.
inline constexpr std::uint32_t kJobAttrTagM2 = 0x324D2020u;
inline constexpr std::uint32_t kJobAttrTagM1 = 0x314D2020u;
inline constexpr std::uint32_t kJobAttrTagClosed = 0xFFFFFFFFu;

// Record charset numbers.
inline constexpr std::int16_t kJobAttrCharsetAscii = 3;
inline constexpr std::int16_t kJobAttrCharsetShiftJis = 17;
inline constexpr std::int16_t kJobAttrCharsetUcs2 = 1000;

// The largest data packet: a 20-byte head, the byte 01, 65534 payload bytes.
inline constexpr std::uint32_t kJobAttrMaxDataPacket = 65555;
inline constexpr std::uint32_t kJobAttrMaxDataPayload = 65534;

// Result codes.
enum : int {
  JTAX_OK = 0,
  JTAX_ERR_NOT_OPEN = 101,         // the tag is not this version's
  JTAX_ERR_NO_MEMORY = 102,
  JTAX_ERR_BUFFER_SMALL = 103,     // the size needed is returned
  JTAX_ERR_NULL_ARG = 104,
  JTAX_ERR_OTHER_VERSION = 105,
  JTAX_ERR_JOB_NAME = 1001,
  JTAX_ERR_JOB_OWNER = 1002,
  JTAX_ERR_THIRD_TEXT = 1003,      // version-1 records only
  JTAX_ERR_DOC_NAME = 1004,
  JTAX_ERR_COUNT_MODE = 1005,
  JTAX_ERR_BOX_COUNT = 1006,       // boxListCount above 1
  JTAX_ERR_DATE_MODE = 1011,
  JTAX_ERR_DAY = 1012,
  JTAX_ERR_MONTH = 1013,
  JTAX_ERR_DATE_RANGE = 1014,
  JTAX_ERR_HOUR = 1015,
  JTAX_ERR_MINUTE = 1016,
  JTAX_ERR_SECOND = 1017,
  JTAX_ERR_CONV_PARAMETER = 2001,
  JTAX_ERR_CONV_NO_TRANSLATION = 2002,
  JTAX_ERR_CONV_OTHER = 2003,
  JTAX_MORE_DATA = 9001,           // packet written; unread data remain
};

extern "C" {

// Writes the defaults and the version-2 tag. 105 when the tag slot holds the
// version-1 tag (nothing written then).
[[nodiscard]] int JTAXLib_Open(JobAttrRecordM2* record);

// Validates the record and lays the header packets into buffer. *size holds
// the capacity on entry and the header's full length on return (also for 103).
// Capacity 0 is the size query. Only whole packets are written.
[[nodiscard]] int JTAXLib_CreateHeader(const JobAttrRecordM2* record,
                                       std::uint8_t* buffer, std::uint32_t* size);

// Wraps the next piece of *data (*dataSize unread bytes) into one data packet.
// *packetSize holds the capacity on entry and the packet's length on return;
// capacity 0 (or 21 and less) answers 103 with the largest packet size.
// Advances *data and lowers *dataSize; answers 0 when nothing is left unread,
// 9001 when more calls are needed. last is nonzero when the unread bytes are
// the last of the job: then the packet that takes the final byte (or the
// empty packet of an empty remainder) clears the more-data flag.
[[nodiscard]] int JTAXLib_GetData(const JobAttrRecordM2* record,
                                  const std::uint8_t** data, std::uint32_t* dataSize,
                                  std::uint8_t* packet, std::uint32_t* packetSize,
                                  std::uint8_t last);

// The trailer packets, with the same size protocol as the header.
[[nodiscard]] int JTAXLib_CreateTrailer(const JobAttrRecordM2* record,
                                        std::uint8_t* buffer, std::uint32_t* size);

// Marks the record closed; the caller frees it.
[[nodiscard]] int JTAXLib_Close(JobAttrRecordM2* record);

// Converts a NUL-terminated multibyte string into big-endian UTF-16 without a
// terminator. codePage selects: 936, 949 or 1251 that code page; anything else
// the system's ANSI code page. *outSize is a byte count: capacity on entry,
// the converted length on return.
[[nodiscard]] int JTAXLib_ToUnicode(int codePage, const char* text,
                                    std::uint8_t* out, std::int32_t* outSize);

}  // extern "C"
