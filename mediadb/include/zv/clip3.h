// Media database reader: loads the printer's media database (main .CIP file
// and its optional companion .med file) into one caller-owned memory image and
// answers queries on it by media id.
//
// Boundary conventions: integer results (0 = failure), caller-owned buffers,
// two-call size protocol (null buffer answers the size, the second call
// fills). Every buffer the reader writes into comes with its capacity.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// File layout constants.
inline constexpr uint32_t kClip3HeaderSize = 32;
inline constexpr uint32_t kClip3TableSize = 224;       // 28 entries of 8 bytes
inline constexpr uint32_t kClip3SectionCount = 28;
inline constexpr uint32_t kClip3FixedRecordSize = 46;  // fixed fields of a media record
inline constexpr uint32_t kClip3NameSize = 64;
inline constexpr uint32_t kClip3NameCount = 20;
inline constexpr uint32_t kClip3NamesEnd = 46 + 20 * 64;  // 1326
inline constexpr uint32_t kClip3ModeEntriesOffset = 1342;
inline constexpr uint32_t kClip3ModeEntrySize = 2138;
inline constexpr uint32_t kClip3MethodBlockOffset = 68;
inline constexpr uint32_t kClip3MethodBlockSize = 690;
inline constexpr uint32_t kClip3LanguageSectionSize = 44;
inline constexpr uint32_t kClip3TailHeadSize = 6;
inline constexpr uint32_t kClip3MedVersionOffset = 39;
inline constexpr uint32_t kClip3MedHeaderOffsetField = 65;

// Offsets of the fixed fields of a media record.
enum Clip3RecordField : uint32_t {
  kClip3MediaId = 0,
  kClip3Status = 2,
  kClip3MediaType = 3,
  kClip3MediaClass = 4,
  kClip3Attributes = 6,
  kClip3FilterMark = 10,
  kClip3SupportMask0 = 14,
  kClip3SupportMask1 = 16,
  kClip3AuxMask0 = 18,
  kClip3AuxMask1 = 20,
  kClip3AuxValue = 22,
  kClip3Section11Item = 24,
  kClip3GroupValue = 26,
  kClip3AuxWord = 30,
  kClip3ModeCount = 32,
  kClip3OptModeMask = 34,
  kClip3OptModeMask2 = 38,
  kClip3SelectedOptMode = 42,
  kClip3Names = 46,
};

inline constexpr uint32_t kClip3AttrOwnTables = 0x8;  // media has a tail record
inline constexpr uint32_t kClip3AttrHidden = 0x10;    // not listed, not printed

// Status bits of a record in the image.
inline constexpr uint8_t kClip3StatusGroup = 0x1;
inline constexpr uint8_t kClip3StatusMask = 0x2;
inline constexpr uint8_t kClip3StatusOptMode = 0x4;

// ---------------------------------------------------------------------------
// Shared types.

// Header information; every text is followed by a zero byte.
struct Clip3DbInfo {
  char dbSignature[10];
  char formatVersion[4];
  char dataVersion[4];
  char releaseText[9];
  char shortText[3];
  char revisionText[4];
  uint16_t databaseCode;
};

// Selects a print mode of the media's selected mode entry: print method
// (1, 2, 4), resolution entry (1, 2, 4, 8), and the table set (only the ed
// and section-10 fetchers read it).
struct Clip3TableSelector {
  uint16_t printMethod;
  uint16_t resolution;
  uint16_t tableSet;
};

// One opened database file positioned on one section set. Owns its file
// handle; the destructor closes it, so no failure path can leave it open.
struct Clip3FileCursor {
  Clip3FileCursor() = default;
  ~Clip3FileCursor();
  Clip3FileCursor(const Clip3FileCursor&) = delete;
  Clip3FileCursor& operator=(const Clip3FileCursor&) = delete;

  int fd = -1;             // file handle, -1 when nothing is open
  uint64_t fileSize = 0;   // size of the opened file
  uint8_t table[kClip3TableSize] = {};  // copy of the set's section table
  uint64_t setStart = 0;
  uint64_t tableOffset = 0;
  uint64_t dataStart = 0;
  uint64_t nextTail = 0;   // where the next tail record is to be read
};

// ---------------------------------------------------------------------------
// Loader.

// Loads the database whose main file is `path` (narrow text; "\" and "/" are
// both separators). With a null buffer answers the image size; with a buffer
// of `capacity` bytes (zero-filled by the caller) fills it and answers the
// same size. 0 on any failure, also when the image would not fit `capacity`.
[[nodiscard]] uint32_t clip3Load(const char* path, void* buffer, uint32_t capacity);

[[nodiscard]] int clip3OpenCip(const char* path, Clip3FileCursor* cursor);
[[nodiscard]] int clip3OpenMed(const char* cipPath, Clip3FileCursor* cursor);
// Reads the 32-byte header at the cursor's set start and checks signature and
// format version; copies it to `dest` when given. 32, or 0 on failure.
[[nodiscard]] uint32_t clip3CheckHeader(Clip3FileCursor* cursor, void* dest);
[[nodiscard]] int clip3NextTail(Clip3FileCursor* cursor);
[[nodiscard]] int clip3FindTail(Clip3FileCursor* cursor, uint16_t mediaId);
void clip3Close(Clip3FileCursor* cursor);
// File offset of section n (1 to 28) of the cursor's set; 0 for another n.
[[nodiscard]] uint64_t clip3SectionFileOffset(const Clip3FileCursor* cursor, uint32_t section);

// Image layout helpers. `tablePos` is the image offset of a section table
// (32 for the main set, tail offset + 6 for a tail record).
[[nodiscard]] uint32_t clip3ImageSectionOffset(const void* image, uint32_t tablePos, uint32_t section);
[[nodiscard]] const char* clip3SourcePath(const void* image);
[[nodiscard]] uint32_t clip3CountTails(const void* image);
[[nodiscard]] uint32_t clip3FindImageTail(const void* image, uint16_t mediaId);

// ---------------------------------------------------------------------------
// Record access.

// Reads a fixed field (u8 at 2, 3; u16 at 0, 4, 14..24, 30, 32; u32 at 6, 10,
// 26, 34, 38, 42). Offset 46 reads name number *u16Out (0 to 19) into the
// 64-byte buffer `byteOut`.
[[nodiscard]] int clip3GetRecordField(const void* image, int record, uint32_t offset,
                                      uint8_t* byteOut, uint16_t* u16Out, uint32_t* u32Out);
[[nodiscard]] int clip3SetRecordField(void* image, int record, uint32_t offset, uint32_t value);
[[nodiscard]] int clip3FindActiveRecord(const void* image, int n);
[[nodiscard]] int clip3GetModeField(const void* image, int record, uint32_t offset,
                                    uint16_t* u16Out, uint32_t* u32Out);
[[nodiscard]] int clip3GetPrintModeField(const void* image, int record, uint16_t method,
                                         uint16_t resolution, uint32_t t, uint16_t* u16Out,
                                         uint32_t* u32Out);
[[nodiscard]] uint16_t clip3GetMethodResMask(const void* image, int record, uint16_t method);
[[nodiscard]] uint16_t clip3GetTableSetField(const void* image, int record, uint16_t method,
                                             uint16_t resolution);
[[nodiscard]] int clip3GetTableIndexField(const void* image, int record,
                                          const Clip3TableSelector* selector, uint32_t offset,
                                          uint16_t* u16Out);

// ---------------------------------------------------------------------------
// Queries (first active record with the media id).
[[nodiscard]] int clip3GetDbInfo(const void* image, Clip3DbInfo* info);
[[nodiscard]] int clip3CountMedia(const void* image);
[[nodiscard]] int clip3GetMediaId(const void* image, int n, uint16_t* id);
[[nodiscard]] int clip3GetMediaType(const void* image, uint16_t id, uint16_t* type, uint16_t* mediaClass);
[[nodiscard]] int clip3GetMediaFlags(const void* image, uint16_t id, uint32_t* attributes);
[[nodiscard]] uint16_t clip3GetSupportMask(const void* image, uint16_t id, int selector);
// Length of the name (0 to 64), -1 when the language is not listed, 0 on
// failure. `text` receives 64 bytes (not terminated when the name fills them).
[[nodiscard]] int clip3GetMediaName(const void* image, uint16_t id, const char* language, char* text);
[[nodiscard]] uint16_t clip3GetOptModeMask(const void* image, uint16_t id, int selector, uint32_t* mask);
[[nodiscard]] int clip3SetOptMode(void* image, uint16_t id, uint32_t optMode);
[[nodiscard]] int clip3GetDefaultPrintMode(const void* image, uint16_t id, uint32_t optMode,
                                           uint16_t out[3]);
[[nodiscard]] int clip3GetQualityFlags(const void* image, uint16_t id, uint32_t* flags);
[[nodiscard]] uint16_t clip3GetPrintMethodMask(const void* image, uint16_t id);
[[nodiscard]] uint16_t clip3GetResMask(const void* image, uint16_t id, uint16_t method);
[[nodiscard]] uint16_t clip3GetModeTableSet(const void* image, uint16_t id, uint16_t method,
                                            uint16_t resolution);
[[nodiscard]] int clip3GetPrintModeParams(const void* image, uint16_t id, uint16_t method,
                                          uint16_t resolution, uint16_t out[6]);
[[nodiscard]] int clip3GetPrintModeFlags(const void* image, uint16_t id, uint16_t method,
                                         uint16_t resolution, uint16_t* flags);
[[nodiscard]] int clip3PreprocHint(const void* image, uint16_t id, const Clip3TableSelector* selector,
                                   uint32_t* hint);
[[nodiscard]] int clip3Csc1Hint(const void* image, uint16_t id, const Clip3TableSelector* selector,
                                uint32_t* hint);
[[nodiscard]] int clip3FilterByMask(void* image, uint32_t mask, int mode);

// Operations the plug-in does not call.
[[nodiscard]] int clip3ReadFileDbInfo(const char* path, Clip3DbInfo* info);
inline constexpr uint32_t kClip3MaxGroupValues = 20;
[[nodiscard]] int clip3ListGroupValues(const void* image, uint32_t* values);
[[nodiscard]] int clip3SelectByGroup(void* image, uint32_t value, int mode);
[[nodiscard]] int clip3GetOptModeUnion(const void* image, uint32_t* mask);
[[nodiscard]] int clip3FilterByOptMode(void* image, uint32_t optMode);
[[nodiscard]] uint16_t clip3GetAuxMask(const void* image, uint16_t id, int selector);
[[nodiscard]] uint16_t clip3GetAuxValue(const void* image, uint16_t id);
[[nodiscard]] uint32_t clip3GetGroupValue(const void* image, uint16_t id);
[[nodiscard]] int clip3GetAuxWord(const void* image, uint16_t id, uint16_t* word);
[[nodiscard]] uint16_t clip3GetPrintModeWord(const void* image, uint16_t id, uint16_t method,
                                             uint16_t resolution);
// `which` 1 to 5 selects the hint at t = 38, 42, 46, 50, 54.
[[nodiscard]] int clip3GetExtraHint(const void* image, uint16_t id, int which,
                                    const Clip3TableSelector* selector, uint32_t* hint);
[[nodiscard]] uint16_t clip3GetTableIndexWord(const void* image, uint16_t id, int kind,
                                              const Clip3TableSelector* selector);
[[nodiscard]] uint32_t clip3GetSection15Entry(const void* image, uint16_t id,
                                              const Clip3TableSelector* selector, uint32_t* value,
                                              uint8_t rest[13]);
[[nodiscard]] uint32_t clip3GetSection16Entry(const void* image, uint16_t id,
                                              const Clip3TableSelector* selector, uint32_t* value,
                                              uint8_t rest[13]);
[[nodiscard]] int clip3GetSection13Value(const void* image, uint32_t* value);

// ---------------------------------------------------------------------------
// Table fetchers. Null buffer: answer the item's size (unpacked size of a
// compressed item). With a buffer of `capacity` bytes: fill it, answer the
// same size. 0 on failure, also when the item does not fit `capacity`.
[[nodiscard]] uint32_t clip3GetCsc1Table(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                         void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetCsc2Table(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                         void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetOutGammaTable(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                             void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetIndexTable(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                          void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetResoParamTable(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                              void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetEdTable(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                       void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetInGammaTable(const void* image, void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetSection12Table(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                              void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetSection10Table(const void* image, uint16_t id, const Clip3TableSelector* sel,
                                              void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetSection7Table(const void* image, uint16_t id, uint16_t method,
                                             void* buffer, uint32_t capacity);
[[nodiscard]] uint32_t clip3GetSection11Table(const void* image, uint16_t id, void* buffer,
                                              uint32_t capacity);
// Reads item n of the section at file offset `sectionOffset` holding `count`
// items.
[[nodiscard]] uint32_t clip3GetBlob(Clip3FileCursor* file, uint64_t sectionOffset, uint32_t count,
                                    uint32_t item, void* buffer, uint32_t capacity);

// ---------------------------------------------------------------------------
// Codecs.

// Decodes an LZ stream of `srcLen` bytes into exactly `dstLen` bytes. An end
// marker stops it early and zero-fills the rest of `dst`. 1 on success; 0
// when the stream would read past its end before the marker or `dstLen`
// bytes, or copies from distance 0 or from before the output start.
[[nodiscard]] int clip3Decompress(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen);

// Packs `n` bytes into `dst` (capacity `cap`; 3n always suffices). Answers the
// number of bytes written plus one, 0 when `dst` is too small.
[[nodiscard]] uint32_t rlePack(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t cap);
// Unpacks the packed form whose `rlePack` result was `count`. Answers the
// number of bytes written into `dst`, or -1 when the input ends inside an
// escape or the output would exceed `cap`.
[[nodiscard]] int64_t rleUnpack(const uint8_t* src, uint32_t count, uint8_t* dst, uint32_t cap);
