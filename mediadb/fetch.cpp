// Table fetchers: read one item of an item section straight from the files.
#include <memory>
#include <new>

#include "internal.h"

using namespace clip3;

namespace {

// Where a fetcher takes its item number from.
enum class ItemSource { TableIndex, PrintMode, ModeEntry, Record };

// Describes one fetcher: the section its item lives in, where the item number comes from, and the
// field offset handed to that source. requiredTableSet is checked only for TableIndex and
// PrintMode sources, because only those carry a selector.
struct FetchKind {
  uint32_t section;
  ItemSource source;
  uint32_t offset;          // field offset within its source
  uint16_t requiredTableSet;  // 0: no condition
};

// Example: kCsc1 reads the item number from table-index field 12 of the selected record, then
// fetches that item of section 3.
constexpr FetchKind kCsc1{3, ItemSource::TableIndex, 12, 0};
constexpr FetchKind kCsc2{4, ItemSource::TableIndex, 14, 0};
constexpr FetchKind kOutGamma{5, ItemSource::TableIndex, 20, 0};
constexpr FetchKind kIndex{6, ItemSource::TableIndex, 22, 0};
constexpr FetchKind kSection12{12, ItemSource::TableIndex, 24, 0};
constexpr FetchKind kResoParam{8, ItemSource::PrintMode, 24, 0};
// kEd answers only when the selector's tableSet is 1, and kSection10 only when it is 16. Any other
// set makes fetch return 0 before the image is read.
constexpr FetchKind kEd{9, ItemSource::PrintMode, 26, 1};
constexpr FetchKind kSection10{10, ItemSource::PrintMode, 28, 16};
constexpr FetchKind kSection7{7, ItemSource::ModeEntry, 0, 0};
// The item number is the record's own u16 field at offset 24, so this fetcher needs no selector.
constexpr FetchKind kSection11{11, ItemSource::Record, kClip3Section11Item, 0};

// Item number of the first active record with the id, and its attributes.
bool itemNumber(const void* image, uint16_t id, const FetchKind& kind, const Clip3TableSelector* sel,
                uint16_t method, uint16_t& item, uint32_t& attributes) {
  // k is the 1-based record number; 0 means no active record has this id.
  const int k = findRecord(static_cast<const uint8_t*>(image), id);
  if (k == 0) return false;
  switch (kind.source) {
    case ItemSource::TableIndex:
      if (!clip3GetTableIndexField(image, k, sel, kind.offset, &item)) return false;
      break;
    case ItemSource::PrintMode:
      // sel is non-null here, because fetch refuses a null selector for this source.
      if (!clip3GetPrintModeField(image, k, sel->printMethod, sel->resolution, kind.offset, &item, nullptr))
        return false;
      break;
    case ItemSource::ModeEntry:
      // This source takes the method argument instead of the selector, which may be null.
      if (!section7Item(static_cast<const uint8_t*>(image), k, method, item)) return false;
      break;
    case ItemSource::Record:
      if (!clip3GetRecordField(image, k, kind.offset, nullptr, &item, nullptr)) return false;
      break;
  }
  // An item number of 0 means the media has no such table. The attributes are read only after
  // that, and decide which file holds the item.
  return item != 0 && clip3GetRecordField(image, k, kClip3Attributes, nullptr, nullptr, &attributes);
}

uint32_t fetch(const void* image, uint16_t id, const FetchKind& kind, const Clip3TableSelector* sel,
               uint16_t method, void* buffer, uint32_t capacity) {
  if (image == nullptr) return 0;
  // Only these two sources read the selector, so only they need one.
  if (kind.source == ItemSource::TableIndex || kind.source == ItemSource::PrintMode) {
    if (sel == nullptr) return 0;
    if (kind.requiredTableSet != 0 && sel->tableSet != kind.requiredTableSet) return 0;
  }
  uint16_t item = 0;
  uint32_t attributes = 0;
  if (!itemNumber(image, id, kind, sel, method, item, attributes)) return 0;
  const char* path = clip3SourcePath(image);
  Clip3FileCursor file;
  // A media with its own tables keeps its items in a tail record. The checked .med file is tried
  // first and the main .CIP file second. The tail search starts at nextTail, which enterSet left
  // just past the main set.
  if (attributes & kClip3AttrOwnTables) {
    if (!openCheckedMed(path, file) && !clip3OpenCip(path, &file)) return 0;
    if (!clip3FindTail(&file, id)) return 0;
  } else if (!clip3OpenCip(path, &file)) {
    return 0;
  }
  // The offset and count come from the table the cursor now holds: the tail's table after
  // clip3FindTail, the main set's otherwise. The item number therefore refers to that set.
  return clip3GetBlob(&file, clip3SectionFileOffset(&file, kind.section), tableCount(file.table, kind.section),
                      item, buffer, capacity);
}

}  // namespace

// Each item starts with a 32-bit word: bits 0 to 30 give the stored length and bit 31 marks
// compression. Items lie back to back, so reaching item n means walking the n-1 items before it.
uint32_t clip3GetBlob(Clip3FileCursor* file, uint64_t sectionOffset, uint32_t count, uint32_t item,
                      void* buffer, uint32_t capacity) {
  if (file == nullptr || file->fd < 0) return 0;
  // Item numbers are 1-based. Because item cannot exceed count, the walk always reaches it.
  if (item == 0 || item > count || count > 0xFFFF) return 0;
  const uint64_t fileSize = file->fileSize;
  // Skips the 4-byte word at the start of the section.
  uint64_t p = sectionOffset + 4;
  // Counters are 32-bit: a section may hold 65535 items.
  for (uint32_t i = 1; i <= count; ++i) {
    uint8_t word[4];
    if (!readAt(*file, p, word, 4)) return 0;
    const uint32_t length = rd32(word) & 0x7FFFFFFFu;
    const bool compressed = (rd32(word) & 0x80000000u) != 0;
    if (i != item) {
      // Skipped items are not bounds-checked here. Once p passes the end of the file, the next
      // readAt refuses the read. The 64-bit sum cannot overflow.
      p += 4 + uint64_t{length};
      continue;
    }
    // The whole item must lie in the file, in the size call too.
    if (p + 4 + length > fileSize) return 0;
    uint32_t size = length;
    if (compressed) {
      // Unpacked size, a word not interpreted, then the stream.
      if (length < 6 || !readAt(*file, p + 4, word, 4)) return 0;
      size = rd32(word);
    }
    // A size query is answered before capacity is checked, so it works with any capacity.
    if (buffer == nullptr) return size;
    if (size > capacity) return 0;
    if (!compressed) return readAt(*file, p + 4, buffer, length) ? size : 0;
    const uint32_t streamLen = length - 6;
    // At least one byte is allocated, so an empty stream still gets a real pointer. A failed
    // allocation returns 0 instead of throwing.
    std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[streamLen == 0 ? 1 : streamLen]);
    if (!stream || !readAt(*file, p + 10, stream.get(), streamLen)) return 0;
    return clip3Decompress(stream.get(), streamLen, static_cast<uint8_t*>(buffer), size) ? size : 0;
  }
  return 0;
}

// Method 0 is passed because only the ModeEntry source reads it.
uint32_t clip3GetCsc1Table(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                           uint32_t capacity) {
  return fetch(image, id, kCsc1, sel, 0, buffer, capacity);
}
uint32_t clip3GetCsc2Table(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                           uint32_t capacity) {
  return fetch(image, id, kCsc2, sel, 0, buffer, capacity);
}
uint32_t clip3GetOutGammaTable(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                               uint32_t capacity) {
  return fetch(image, id, kOutGamma, sel, 0, buffer, capacity);
}
uint32_t clip3GetIndexTable(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                            uint32_t capacity) {
  return fetch(image, id, kIndex, sel, 0, buffer, capacity);
}
uint32_t clip3GetResoParamTable(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                                uint32_t capacity) {
  return fetch(image, id, kResoParam, sel, 0, buffer, capacity);
}
uint32_t clip3GetEdTable(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                         uint32_t capacity) {
  return fetch(image, id, kEd, sel, 0, buffer, capacity);
}
uint32_t clip3GetSection12Table(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                                uint32_t capacity) {
  return fetch(image, id, kSection12, sel, 0, buffer, capacity);
}
uint32_t clip3GetSection10Table(const void* image, uint16_t id, const Clip3TableSelector* sel, void* buffer,
                                uint32_t capacity) {
  return fetch(image, id, kSection10, sel, 0, buffer, capacity);
}
uint32_t clip3GetSection7Table(const void* image, uint16_t id, uint16_t method, void* buffer,
                               uint32_t capacity) {
  // A null selector is accepted, since fetch asks for one only for TableIndex and PrintMode kinds.
  return fetch(image, id, kSection7, nullptr, method, buffer, capacity);
}
uint32_t clip3GetSection11Table(const void* image, uint16_t id, void* buffer, uint32_t capacity) {
  return fetch(image, id, kSection11, nullptr, 0, buffer, capacity);
}

// There is no media id: this is always item 1 of section 14 in the main .CIP set, and tails are
// never searched.
uint32_t clip3GetInGammaTable(const void* image, void* buffer, uint32_t capacity) {
  if (image == nullptr) return 0;
  Clip3FileCursor file;
  if (!clip3OpenCip(clip3SourcePath(image), &file)) return 0;
  return clip3GetBlob(&file, clip3SectionFileOffset(&file, 14), tableCount(file.table, 14), 1, buffer,
                      capacity);
}
