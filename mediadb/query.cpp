// Queries over a loaded image: record fields, mode entries, print modes.
#include <algorithm>
#include <bit>

#include "internal.h"

using namespace clip3;

namespace {

// Offset and width in bytes of one field; widthOf gives 0 for an offset that is not listed, and
// every caller treats 0 as a refusal.
struct FieldKind {
  uint32_t offset;
  uint32_t width;
};
// Offsets are relative to a record's fixed fields (record offset + 8). Each width is 1, 2 or 4.
// For example, offset 6 reads four bytes, and offset 5 has width 0 and is refused by both the get
// and the set call.
constexpr FieldKind kRecordFields[] = {
    {0, 2},  {2, 1},  {3, 1},  {4, 2},  {6, 4},  {10, 4}, {14, 2}, {16, 2}, {18, 2},
    {20, 2}, {22, 2}, {24, 2}, {26, 4}, {30, 2}, {32, 2}, {34, 4}, {38, 4}, {42, 4},
};
// Offsets are relative to the selected mode entry. No field here is one byte wide, so
// clip3GetModeField passes no byte output to readField.
constexpr FieldKind kModeFields[] = {
    {4, 4},  {8, 4},  {12, 2}, {14, 2}, {16, 2}, {18, 2},
    {20, 2}, {22, 2}, {32, 2}, {34, 2}, {44, 2}, {46, 2},
};

uint32_t widthOf(const FieldKind* begin, const FieldKind* end, uint32_t offset) {
  // Linear search over a dozen or so entries; the first entry with the offset decides the width.
  const auto it = std::find_if(begin, end, [&](const FieldKind& f) { return f.offset == offset; });
  return it == end ? 0 : it->width;
}

const uint8_t* bytes(const void* image) { return static_cast<const uint8_t*>(image); }

// Index 0..2 of a print method (1, 2, 4), 0..3 of a resolution entry (1, 2,
// 4, 8); -1 for anything else, also for combinations of bits.
int methodIndex(uint32_t method) {
  switch (method) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
  }
}
int resolutionIndex(uint32_t res) {
  switch (res) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

// True when mode entry e (counted from 0) lies whole in the record. The sum is taken in 64 bits so
// that a large e cannot wrap. For example, e = 0 needs kClip3ModeEntriesOffset +
// kClip3ModeEntrySize bytes.
bool entryFits(const std::vector<uint8_t>& rec, uint32_t e) {
  return uint64_t{kClip3ModeEntriesOffset} + (uint64_t{e} + 1) * kClip3ModeEntrySize <= rec.size();
}

// Offset in the unpacked record of the first of its mode entries for the
// optimisation mode, among the entries that lie whole in the record; 0 when
// there is none.
uint32_t findModeEntry(const std::vector<uint8_t>& rec, uint32_t optMode) {
  // The stored count is not trusted on its own: the loop also stops at the first entry that does
  // not fit, so a count larger than the record holds can never read past it.
  const uint16_t count = rd16(rec.data() + kClip3ModeCount);
  for (uint32_t e = 0; e < count && entryFits(rec, e); ++e) {
    const uint32_t at = kClip3ModeEntriesOffset + e * kClip3ModeEntrySize;
    // An entry's optimisation mode is the 32-bit word at +4 of the entry. The match must be exact;
    // a mode with extra bits finds nothing.
    if (rd32(rec.data() + at + 4) == optMode) return at;
  }
  return 0;
}

// A record unpacked with its selected mode entry. Every offset it hands out
// lies inside the unpacked record.
struct ModeView {
  // Owns the unpacked record. When the view is destroyed, its block goes back to the shared pool.
  RecordBuffer buffer;
  uint32_t entry = 0;  // offset of the selected mode entry in the record

  bool select(const uint8_t* image, int k) {
    if (!buffer.unpack(image, k)) return false;
    const std::vector<uint8_t>& rec = buffer.bytes();
    // With two or more entries, the entry for the selected mode must exist, or the whole view
    // fails. The selected mode is a fixed field, so it is re-read from the image on every unpack.
    if (rd16(rec.data() + kClip3ModeCount) >= 2) {
      entry = findModeEntry(rec, rd32(rec.data() + kClip3SelectedOptMode));
      return entry != 0;
    }
    // With fewer than two entries the first answers, whatever mode is selected.
    if (!entryFits(rec, 0)) return false;
    entry = kClip3ModeEntriesOffset;
    return true;
  }

  // Raw pointer into the unpacked bytes. It stays valid only while the view lives and until its
  // buffer unpacks again.
  const uint8_t* at(uint32_t off) const { return buffer.bytes().data() + off; }

  // Method block of an offered print method.
  bool block(uint16_t method, uint32_t& out) const {
    const int m = methodIndex(method);
    // The method must be exactly one of 1, 2 or 4 and must be set in the entry's print-method mask
    // at +12. For example, with mask 5, method 2 fails, while method 4 gives m = 2 and the third
    // method block.
    if (m < 0 || (rd16(at(entry + 12)) & method) == 0) return false;
    out = entry + kClip3MethodBlockOffset + static_cast<uint32_t>(m) * kClip3MethodBlockSize;
    return true;
  }

  // Print-mode entry base (fields at +t) and table index entry of an offered
  // print mode.
  bool printMode(uint16_t method, uint16_t res, uint32_t& pm, uint32_t& ti) const {
    uint32_t b = 0;
    const int r = resolutionIndex(res);
    // Same single-bit rule for the resolution, which is checked against the method block's
    // resolution mask at +4.
    if (!block(method, b) || r < 0 || (rd16(at(b + 4)) & res) == 0) return false;
    // Print-mode entries lie 60 bytes apart from the block start, and table-index entries lie 96
    // bytes apart from block + 306. For example, resolution 4 gives r = 2, pm = b + 120 and ti = b
    // + 498.
    pm = b + 60 * static_cast<uint32_t>(r);
    ti = b + 306 + 96 * static_cast<uint32_t>(r);
    return true;
  }
};

// The width picks which output receives the value. That output must be non-null, and width 0 from
// an unlisted offset fails. Only one output is ever written.
bool readField(const uint8_t* base, uint32_t width, uint8_t* b, uint16_t* w, uint32_t* d) {
  switch (width) {
    case 1:
      if (b == nullptr) return false;
      *b = base[0];
      return true;
    case 2:
      if (w == nullptr) return false;
      *w = rd16(base);
      return true;
    case 4:
      if (d == nullptr) return false;
      *d = rd32(base);
      return true;
    default:
      return false;
  }
}

// Fixed field of the first active record with the id.
template <typename T>
bool fieldById(const void* image, uint16_t id, uint32_t offset, T& out) {
  if (image == nullptr) return false;
  const int k = findRecord(bytes(image), id);
  if (k == 0) return false;
  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t d = 0;
  // Going through clip3GetRecordField keeps its range and width checks. All three outputs are
  // supplied, so any listed width succeeds, and the width lookup below picks which temporary holds
  // the value.
  if (!clip3GetRecordField(image, k, offset, &b, &w, &d)) return false;
  const uint32_t width = widthOf(std::begin(kRecordFields), std::end(kRecordFields), offset);
  out = static_cast<T>(width == 1 ? b : width == 2 ? w : d);
  return true;
}

bool modeViewById(const void* image, uint16_t id, ModeView& v) {
  if (image == nullptr) return false;
  // findRecord gives the first active record with the id, using the index; 0 means there is none.
  const int k = findRecord(bytes(image), id);
  return k != 0 && v.select(bytes(image), k);
}

bool printModeU32(const void* image, uint16_t id, const Clip3TableSelector* sel, uint32_t t,
                  uint32_t* out) {
  // Reads the 32-bit word at offset t of the print-mode entry chosen by the selector. The callers
  // use t = 30, 34 and 38 to 54.
  if (sel == nullptr || out == nullptr) return false;
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (!modeViewById(image, id, v) || !v.printMode(sel->printMethod, sel->resolution, pm, ti))
    return false;
  *out = rd32(v.at(pm + t));
  return true;
}

// Image offset of the section table of the set a media reads its small
// sections from: its own tail record's when its attributes say it has one,
// else the main set's. 0 when that tail record is missing.
uint32_t mediaSetTable(const void* image, uint16_t id, uint32_t attributes) {
  // 32 is where the main section table lies in the image, as kStampOffset also assumes. A media
  // with its own tables uses the table that follows its tail record's head.
  if ((attributes & kClip3AttrOwnTables) == 0) return 32;
  const uint32_t tail = clip3FindImageTail(image, id);
  return tail == 0 ? 0 : tail + kClip3TailHeadSize;
}

// Language list of a set: section 19 of the set whose table is at tablePos.
const uint8_t* languageList(const uint8_t* image, uint32_t tablePos) {
  const uint8_t* table = image + tablePos;
  // Section 19 must be non-empty and exactly the language section size; otherwise there is no
  // list.
  if (tableCount(table, 19) == 0 || tableSize(table, 19) != kClip3LanguageSectionSize) return nullptr;
  return image + clip3ImageSectionOffset(image, tablePos, 19);
}

// Entry of section 15 or 16 in the media's own set or the main set.
uint32_t tableEntry(const void* image, uint16_t id, const Clip3TableSelector* sel, uint32_t section,
                    uint32_t indexOffset, uint32_t* value, uint8_t rest[13]) {
  if (image == nullptr || sel == nullptr || value == nullptr || rest == nullptr) return 0;
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (!modeViewById(image, id, v) || !v.printMode(sel->printMethod, sel->resolution, pm, ti))
    return 0;
  // Item numbers count from 1, and 0 means the print mode names no entry. indexOffset selects the
  // word: 8 for section 15, 10 for section 16.
  const uint32_t item = rd16(v.at(ti + indexOffset));
  if (item == 0) return 0;
  const uint32_t tablePos = mediaSetTable(image, id, rd32(v.at(kClip3Attributes)));
  if (tablePos == 0) return 0;
  const uint8_t* img = bytes(image);
  const uint8_t* table = img + tablePos;
  const uint32_t count = tableCount(table, section);
  const uint64_t size = tableSize(table, section);
  // The count only has to be non-zero; the entry itself must lie in the
  // section's bytes.
  if (count == 0 || 4 + 21 * uint64_t{item} > size) return 0;
  const uint8_t* e = img + clip3ImageSectionOffset(image, tablePos, section) + 4 + 21 * (item - 1);
  *value = rd32(e + 4);
  std::memcpy(rest, e + 8, 13);
  // Entry layout: a returned 32-bit word, the 32-bit value, then 13 further bytes, 21 bytes in
  // all.
  return rd32(e);
}

// True only when the mode is non-zero and every one of its bits is in the mask. For example, with
// mask 6, mode 4 is offered, mode 5 is not, and mode 0 never is.
bool modeOffered(uint32_t mask, uint32_t mode) { return mode != 0 && (mask & mode) == mode; }

}  // namespace

namespace clip3 {

bool section7Item(const uint8_t* image, int k, uint16_t method, uint16_t& item) {
  ModeView v;
  uint32_t b = 0;
  if (!v.select(image, k) || !v.block(method, b)) return false;
  // One item word per method, at 22, 34 and 46 of the mode entry.
  item = rd16(v.at(v.entry + 22 + 12 * static_cast<uint32_t>(methodIndex(method))));
  return true;
}

}  // namespace clip3

// ---------------------------------------------------------------------------
// Record access.

int clip3GetRecordField(const void* image, int record, uint32_t offset, uint8_t* byteOut,
                        uint16_t* u16Out, uint32_t* u32Out) {
  if (image == nullptr) return 0;
  // 0 when the record number is outside 1 to count, so such numbers fail before any read.
  const uint32_t fields = recordFields(bytes(image), record);
  if (fields == 0) return 0;
  // For names, *u16Out is an input (the name number), and byteOut receives kClip3NameSize bytes
  // taken from the unpacked record rather than from the image's fixed fields.
  if (offset == kClip3Names) {
    if (byteOut == nullptr || u16Out == nullptr || *u16Out >= kClip3NameCount) return 0;
    RecordBuffer buffer;
    if (!buffer.unpack(bytes(image), record)) return 0;
    const std::vector<uint8_t>& rec = buffer.bytes();
    // Name n lies at kClip3Names + n × kClip3NameSize.
    const uint32_t at = kClip3Names + kClip3NameSize * *u16Out;
    // A record too short to hold the name has none to give.
    if (at + kClip3NameSize > rec.size()) return 0;
    std::memcpy(byteOut, rec.data() + at, kClip3NameSize);
    return 1;
  }
  const uint32_t width = widthOf(std::begin(kRecordFields), std::end(kRecordFields), offset);
  // An offset missing from kRecordFields gives width 0, which readField refuses.
  return readField(bytes(image) + fields + offset, width, byteOut, u16Out, u32Out) ? 1 : 0;
}

int clip3SetRecordField(void* image, int record, uint32_t offset, uint32_t value) {
  if (image == nullptr) return 0;
  auto* img = static_cast<uint8_t*>(image);
  const uint32_t fields = recordFields(img, record);
  const uint32_t width = widthOf(std::begin(kRecordFields), std::end(kRecordFields), offset);
  if (fields == 0 || width == 0) return 0;
  // Written in place in the image. Fields other than id, status and attributes leave the index as
  // it is.
  uint8_t* p = img + fields + offset;
  if (width == 1) *p = static_cast<uint8_t>(value);
  if (width == 2) wr16(p, static_cast<uint16_t>(value));
  if (width == 4) wr32(p, value);
  // The index holds which records have which id, which are active and which
  // have tail records.
  if (offset == kClip3MediaId || offset == kClip3Status || offset == kClip3Attributes) forgetIndex(img);
  return 1;
}

int clip3FindActiveRecord(const void* image, int n) {
  if (image == nullptr || n < 1) return 0;
  // n counts from 1 among the records that were active when the index was last built.
  const auto index = indexOf(bytes(image));
  return static_cast<size_t>(n) <= index->active.size() ? index->active[static_cast<size_t>(n - 1)] : 0;
}

int clip3GetModeField(const void* image, int record, uint32_t offset, uint16_t* u16Out, uint32_t* u32Out) {
  if (image == nullptr) return 0;
  // Offset is relative to the selected mode entry and must be listed in kModeFields.
  const uint32_t width = widthOf(std::begin(kModeFields), std::end(kModeFields), offset);
  ModeView v;
  if (width == 0 || !v.select(bytes(image), record)) return 0;
  return readField(v.at(v.entry + offset), width, nullptr, u16Out, u32Out) ? 1 : 0;
}

int clip3GetPrintModeField(const void* image, int record, uint16_t method, uint16_t resolution,
                           uint32_t t, uint16_t* u16Out, uint32_t* u32Out) {
  if (image == nullptr) return 0;
  uint32_t width = 0;
  // Print-mode widths follow the offset: even offsets 6 to 28 are 16-bit, and 30 to 54 in steps of
  // 4 are 32-bit. For example, t = 20 gives 2, t = 34 gives 4, and t = 31 is refused.
  if (t >= 6 && t <= 28 && t % 2 == 0) width = 2;
  if (t >= 30 && t <= 54 && (t - 30) % 4 == 0) width = 4;
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (width == 0 || !v.select(bytes(image), record) || !v.printMode(method, resolution, pm, ti))
    return 0;
  return readField(v.at(pm + t), width, nullptr, u16Out, u32Out) ? 1 : 0;
}

uint16_t clip3GetMethodResMask(const void* image, int record, uint16_t method) {
  ModeView v;
  uint32_t b = 0;
  if (image == nullptr || !v.select(bytes(image), record) || !v.block(method, b)) return 0;
  // 0 is returned both on failure and for an empty mask, so callers cannot tell the two apart.
  return rd16(v.at(b + 4));
}

uint16_t clip3GetTableSetField(const void* image, int record, uint16_t method, uint16_t resolution) {
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (image == nullptr || !v.select(bytes(image), record) || !v.printMode(method, resolution, pm, ti))
    return 0;
  // The table-set word sits at +4 of the table-index entry.
  return rd16(v.at(ti + 4));
}

int clip3GetTableIndexField(const void* image, int record, const Clip3TableSelector* selector,
                            uint32_t offset, uint16_t* u16Out) {
  if (image == nullptr || selector == nullptr || u16Out == nullptr) return 0;
  // Table-index fields are 16-bit words at even offsets 6 to 24.
  if (offset < 6 || offset > 24 || offset % 2 != 0) return 0;
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (!v.select(bytes(image), record) ||
      !v.printMode(selector->printMethod, selector->resolution, pm, ti))
    return 0;
  *u16Out = rd16(v.at(ti + offset));
  return 1;
}

// ---------------------------------------------------------------------------
// Queries used by the plug-in.

int clip3GetDbInfo(const void* image, Clip3DbInfo* info) {
  if (info == nullptr) return 0;
  // info is zeroed before the image is checked, so even a null image leaves it blank.
  std::memset(info, 0, sizeof *info);
  if (image == nullptr) return 0;
  const uint8_t* h = bytes(image);
  // Header layout: text fields packed from 0 to 27, then the 16-bit database code at 28. The text
  // is copied as it stands, with no terminator added here.
  std::memcpy(info->dbSignature, h, 9);
  std::memcpy(info->formatVersion, h + 9, 3);
  std::memcpy(info->dataVersion, h + 12, 3);
  std::memcpy(info->releaseText, h + 15, 8);
  std::memcpy(info->shortText, h + 23, 2);
  std::memcpy(info->revisionText, h + 25, 3);
  info->databaseCode = rd16(h + 28);
  return 1;
}

int clip3CountMedia(const void* image) {
  if (image == nullptr) return 0;
  // Counts the records that were active when the index was built; a filter that calls forgetIndex
  // makes the next call rebuild it.
  return static_cast<int>(indexOf(bytes(image))->active.size());
}

int clip3GetMediaId(const void* image, int n, uint16_t* id) {
  if (id == nullptr) return 0;
  // n counts from 1 among the active records.
  const int k = clip3FindActiveRecord(image, n);
  return k != 0 && clip3GetRecordField(image, k, kClip3MediaId, nullptr, id, nullptr) ? 1 : 0;
}

int clip3GetMediaType(const void* image, uint16_t id, uint16_t* type, uint16_t* mediaClass) {
  if (type == nullptr || mediaClass == nullptr) return 0;
  *type = 0;
  uint16_t t = 0, c = 0;
  // Each fieldById looks the id up again; both fields come from the same first active record. On
  // failure *type stays 0 and mediaClass is untouched.
  if (!fieldById(image, id, kClip3MediaType, t) || !fieldById(image, id, kClip3MediaClass, c)) return 0;
  *type = t;
  *mediaClass = c;
  return 1;
}

int clip3GetMediaFlags(const void* image, uint16_t id, uint32_t* attributes) {
  return attributes != nullptr && fieldById(image, id, kClip3Attributes, *attributes) ? 1 : 0;
}

uint16_t clip3GetSupportMask(const void* image, uint16_t id, int selector) {
  // Only selectors 0 and 1 name a mask, and any other selector answers 0, the same as an empty
  // mask.
  if (selector != 0 && selector != 1) return 0;
  uint16_t mask = 0;
  return fieldById(image, id, selector == 0 ? kClip3SupportMask0 : kClip3SupportMask1, mask) ? mask : 0;
}

int clip3GetMediaName(const void* image, uint16_t id, const char* language, char* text) {
  if (image == nullptr || language == nullptr || text == nullptr) return 0;
  const uint8_t* img = bytes(image);
  const int k = findRecord(img, id);
  uint32_t attributes = 0;
  if (k == 0 || !clip3GetRecordField(image, k, kClip3Attributes, nullptr, nullptr, &attributes)) return 0;
  // Without the tail record there is no set of its own to take the
  // languages from.
  const uint32_t tablePos = mediaSetTable(image, id, attributes);
  if (tablePos == 0) return 0;
  const uint8_t* list = languageList(img, tablePos);
  if (list == nullptr) return 0;
  // Language codes are 2-byte entries padded with 0. The entry's length is compared first, so "en"
  // matches 'e','n', "x" matches 'x',0, and "" matches an entry that starts with 0.
  const size_t codeLen = std::strlen(language);
  uint16_t j = 0;
  for (; j < kClip3NameCount; ++j) {
    const uint8_t* code = list + 4 + 2 * j;
    const size_t entryLen = code[0] == 0 ? 0 : code[1] == 0 ? 1 : 2;
    if (entryLen == codeLen && std::memcmp(code, language, entryLen) == 0) break;
  }
  // -1 tells "language not listed" apart from the other failures, which return 0.
  if (j == kClip3NameCount) return -1;
  uint8_t name[kClip3NameSize];
  // j is passed as the name number through the u16Out slot.
  if (!clip3GetRecordField(image, k, kClip3Names, name, &j, nullptr)) return 0;
  std::memcpy(text, name, kClip3NameSize);
  // text always receives all kClip3NameSize bytes. The result is the length up to the first zero
  // byte, or the full size when the name has no zero.
  const void* zero = std::memchr(name, 0, kClip3NameSize);
  return zero == nullptr ? static_cast<int>(kClip3NameSize)
                         : static_cast<int>(static_cast<const uint8_t*>(zero) - name);
}

uint16_t clip3GetOptModeMask(const void* image, uint16_t id, int selector, uint32_t* mask) {
  if (mask == nullptr) return 0;
  *mask = 0;
  if (selector != 0 && selector != 1) return 0;
  uint32_t m = 0;
  uint16_t count = 0;
  // Selector 0 reads kClip3OptModeMask2 and selector 1 reads kClip3OptModeMask. The result is the
  // record's mode count, and it is 0 on failure.
  if (!fieldById(image, id, selector == 0 ? kClip3OptModeMask2 : kClip3OptModeMask, m) ||
      !fieldById(image, id, kClip3ModeCount, count))
    return 0;
  *mask = m;
  return count;
}

int clip3SetOptMode(void* image, uint16_t id, uint32_t optMode) {
  if (image == nullptr) return 0;
  const int k = findRecord(bytes(image), id);
  uint32_t mask = 0;
  // Only a mode the record offers (see modeOffered) is accepted.
  if (k == 0 || !clip3GetRecordField(image, k, kClip3OptModeMask, nullptr, nullptr, &mask) ||
      !modeOffered(mask, optMode))
    return 0;
  // Stored in the first active record with the id only; the selected mode is not held by the
  // index, so the index is kept.
  return clip3SetRecordField(image, k, kClip3SelectedOptMode, optMode);
}

int clip3GetDefaultPrintMode(const void* image, uint16_t id, uint32_t optMode, uint16_t out[3]) {
  if (image == nullptr || out == nullptr) return 0;
  const int k = findRecord(bytes(image), id);
  RecordBuffer buffer;
  if (k == 0 || !buffer.unpack(bytes(image), k)) return 0;
  const std::vector<uint8_t>& rec = buffer.bytes();
  // The entry is looked up for the given mode, not for the selected one, and there is no
  // single-entry fallback as in ModeView::select. out gets the three words at +14.
  const uint32_t entry = findModeEntry(rec, optMode);
  if (entry == 0) return 0;
  for (uint32_t i = 0; i < 3; ++i) out[i] = rd16(rec.data() + entry + 14 + 2 * i);
  return 1;
}

int clip3GetQualityFlags(const void* image, uint16_t id, uint32_t* flags) {
  ModeView v;
  if (flags == nullptr || !modeViewById(image, id, v)) return 0;
  *flags = rd32(v.at(v.entry + 8));
  return 1;
}

uint16_t clip3GetPrintMethodMask(const void* image, uint16_t id) {
  ModeView v;
  return modeViewById(image, id, v) ? rd16(v.at(v.entry + 12)) : 0;
}

uint16_t clip3GetResMask(const void* image, uint16_t id, uint16_t method) {
  ModeView v;
  uint32_t b = 0;
  return modeViewById(image, id, v) && v.block(method, b) ? rd16(v.at(b + 4)) : 0;
}

uint16_t clip3GetModeTableSet(const void* image, uint16_t id, uint16_t method, uint16_t resolution) {
  ModeView v;
  uint32_t pm = 0, ti = 0;
  return modeViewById(image, id, v) && v.printMode(method, resolution, pm, ti) ? rd16(v.at(ti + 4)) : 0;
}

int clip3GetPrintModeParams(const void* image, uint16_t id, uint16_t method, uint16_t resolution,
                            uint16_t out[6]) {
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (out == nullptr || !modeViewById(image, id, v) || !v.printMode(method, resolution, pm, ti)) return 0;
  // Six 16-bit parameters at pm + 8 to pm + 18.
  for (uint32_t i = 0; i < 6; ++i) out[i] = rd16(v.at(pm + 8 + 2 * i));
  return 1;
}

int clip3GetPrintModeFlags(const void* image, uint16_t id, uint16_t method, uint16_t resolution,
                           uint16_t* flags) {
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (flags == nullptr || !modeViewById(image, id, v) || !v.printMode(method, resolution, pm, ti)) return 0;
  *flags = rd16(v.at(pm + 20));
  return 1;
}

int clip3PreprocHint(const void* image, uint16_t id, const Clip3TableSelector* selector, uint32_t* hint) {
  return printModeU32(image, id, selector, 30, hint) ? 1 : 0;
}

int clip3Csc1Hint(const void* image, uint16_t id, const Clip3TableSelector* selector, uint32_t* hint) {
  return printModeU32(image, id, selector, 34, hint) ? 1 : 0;
}

int clip3FilterByMask(void* image, uint32_t mask, int mode) {
  if (image == nullptr) return 0;
  // Statuses change below, so the index is dropped first; the next query rebuilds it from the new
  // statuses.
  forgetIndex(bytes(image));
  int kept = 0;
  forEachRecord(static_cast<uint8_t*>(image), [&](uint8_t* fields) {
    // Each record's mark and this filter's status bit are cleared first, so a new call replaces
    // the previous filter rather than adding to it.
    wr32(fields + kClip3FilterMark, 0);
    fields[kClip3Status] &= static_cast<uint8_t>(~kClip3StatusMask);
    // Records still inactive because of other status bits are neither counted nor marked.
    if (fields[kClip3Status] != 0) return;
    const bool shares = (rd32(fields + kClip3Attributes) & mask) != 0;
    if (mode != 1 && mode != 2) return;
    // Mode 1 keeps records sharing no bit with the mask, and mode 2 keeps those sharing one. For
    // example, with mask 4 and attributes 6, mode 2 keeps the record and mode 1 marks it. Other
    // modes only clear.
    if (shares == (mode == 2)) {
      ++kept;
    } else {
      wr32(fields + kClip3FilterMark, mask);
      fields[kClip3Status] |= kClip3StatusMask;
    }
  });
  return kept;
}

// ---------------------------------------------------------------------------
// Operations the plug-in does not call.

int clip3ReadFileDbInfo(const char* path, Clip3DbInfo* info) {
  if (info == nullptr) return 0;
  std::memset(info, 0, sizeof *info);
  Clip3FileCursor c;
  uint8_t header[kClip3HeaderSize];
  if (!openFile(c, path) || !readAt(c, 0, header, sizeof header)) return 0;
  const int ok = clip3GetDbInfo(header, info);
  // info is filled even when the signature does not match, but the result is 0.
  return ok && std::memcmp(header, "clip\0", 5) == 0 ? 1 : 0;
}

int clip3ListGroupValues(const void* image, uint32_t* values) {
  if (image == nullptr) return 0;
  uint32_t distinct[kClip3MaxGroupValues];
  uint32_t nDistinct = 0;
  int zeros = 0;
  // Counts active records only. Each zero value counts once per record, and each distinct non-zero
  // value counts once. For example, values 5, 0, 5, 7, 0 give n = 4 and values 5, 7, 0, 0, with
  // distinct values in first-seen order.
  forEachRecord(bytes(image), [&](const uint8_t* fields) {
    if (fields[kClip3Status] != 0) return;
    const uint32_t g = rd32(fields + kClip3GroupValue);
    if (g == 0) {
      ++zeros;
    } else if (std::find(distinct, distinct + nDistinct, g) == distinct + nDistinct &&
               nDistinct < kClip3MaxGroupValues) {
      // Values beyond the twentieth distinct one are not kept.
      distinct[nDistinct++] = g;
    }
  });
  const int n = static_cast<int>(nDistinct) + zeros;
  // values must hold n entries; a null pointer only asks for the count.
  if (values != nullptr) {
    std::copy(distinct, distinct + nDistinct, values);
    std::fill(values + nDistinct, values + n, 0u);
  }
  return n;
}

int clip3SelectByGroup(void* image, uint32_t value, int mode) {
  if (image == nullptr || (mode != 1 && mode != 2)) return 0;
  // This status bit is not cleared first, unlike in the filters, so successive selections narrow
  // the list further.
  forgetIndex(bytes(image));
  std::vector<uint8_t*> active;
  forEachRecord(static_cast<uint8_t*>(image), [&](uint8_t* fields) {
    if (fields[kClip3Status] == 0) active.push_back(fields);
  });
  int matched = 0;
  if (mode == 1) {
    for (uint8_t* f : active) {
      if (rd32(f + kClip3GroupValue) == value)
        ++matched;
      else
        f[kClip3Status] |= kClip3StatusGroup;
    }
    return matched;
  }
  // Mode 2 keeps one active record per media id: the first with the value, or else the first with
  // the id. For example, with value 2 and records (id 3, g 1), (id 3, g 2), (id 4, g 1), the
  // second and third are kept and matched = 1.
  std::vector<bool> done(active.size(), false);
  for (size_t i = 0; i < active.size(); ++i) {
    if (done[i]) continue;
    const uint16_t id = rd16(active[i] + kClip3MediaId);
    size_t keep = i;
    for (size_t j = i; j < active.size(); ++j) {
      if (rd16(active[j] + kClip3MediaId) == id && rd32(active[j] + kClip3GroupValue) == value) {
        keep = j;
        break;
      }
    }
    // matched counts the ids that have a record with the value, not the records kept.
    if (rd32(active[keep] + kClip3GroupValue) == value) ++matched;
    for (size_t j = i; j < active.size(); ++j) {
      if (rd16(active[j] + kClip3MediaId) != id) continue;
      done[j] = true;
      if (j != keep) active[j][kClip3Status] |= kClip3StatusGroup;
    }
  }
  return matched;
}

int clip3GetOptModeUnion(const void* image, uint32_t* mask) {
  if (image == nullptr || mask == nullptr) return 0;
  uint32_t all = 0;
  forEachRecord(bytes(image), [&](const uint8_t* fields) {
    if (fields[kClip3Status] == 0) all |= rd32(fields + kClip3OptModeMask);
  });
  *mask |= all;
  // The union is ORed into the bits *mask already holds, and the count covers the combined mask.
  return std::popcount(*mask);
}

int clip3FilterByOptMode(void* image, uint32_t optMode) {
  if (image == nullptr) return 0;
  forgetIndex(bytes(image));
  int kept = 0;
  forEachRecord(static_cast<uint8_t*>(image), [&](uint8_t* fields) {
    // This filter's bit is cleared first, as in clip3FilterByMask. Records left active that offer
    // the mode get it selected, and the rest are marked; optMode 0 marks every active record.
    fields[kClip3Status] &= static_cast<uint8_t>(~kClip3StatusOptMode);
    if (fields[kClip3Status] != 0) return;
    if (modeOffered(rd32(fields + kClip3OptModeMask), optMode)) {
      wr32(fields + kClip3SelectedOptMode, optMode);
      ++kept;
    } else {
      fields[kClip3Status] |= kClip3StatusOptMode;
    }
  });
  return kept;
}

uint16_t clip3GetAuxMask(const void* image, uint16_t id, int selector) {
  if (selector != 0 && selector != 1) return 0;
  uint16_t mask = 0;
  return fieldById(image, id, selector == 0 ? kClip3AuxMask0 : kClip3AuxMask1, mask) ? mask : 0;
}

uint16_t clip3GetAuxValue(const void* image, uint16_t id) {
  uint16_t v = 0;
  return fieldById(image, id, kClip3AuxValue, v) ? v : 0;
}

uint32_t clip3GetGroupValue(const void* image, uint16_t id) {
  uint32_t v = 0;
  return fieldById(image, id, kClip3GroupValue, v) ? v : 0;
}

int clip3GetAuxWord(const void* image, uint16_t id, uint16_t* word) {
  return word != nullptr && fieldById(image, id, kClip3AuxWord, *word) ? 1 : 0;
}

uint16_t clip3GetPrintModeWord(const void* image, uint16_t id, uint16_t method, uint16_t resolution) {
  ModeView v;
  uint32_t pm = 0, ti = 0;
  return modeViewById(image, id, v) && v.printMode(method, resolution, pm, ti) ? rd16(v.at(pm + 22)) : 0;
}

int clip3GetExtraHint(const void* image, uint16_t id, int which, const Clip3TableSelector* selector,
                      uint32_t* hint) {
  if (which < 1 || which > 5) return 0;
  // which 1 to 5 maps to print-mode offsets 38 to 54 in steps of 4.
  return printModeU32(image, id, selector, 34 + 4 * static_cast<uint32_t>(which), hint) ? 1 : 0;
}

uint16_t clip3GetTableIndexWord(const void* image, uint16_t id, int kind, const Clip3TableSelector* selector) {
  if ((kind != 1 && kind != 2) || selector == nullptr) return 0;
  ModeView v;
  uint32_t pm = 0, ti = 0;
  if (!modeViewById(image, id, v) || !v.printMode(selector->printMethod, selector->resolution, pm, ti))
    return 0;
  // Kind 1 reads the table-index word at +16 and kind 2 the word at +18.
  return rd16(v.at(ti + (kind == 1 ? 16 : 18)));
}

uint32_t clip3GetSection15Entry(const void* image, uint16_t id, const Clip3TableSelector* selector,
                                uint32_t* value, uint8_t rest[13]) {
  // Section 15 items come from the table-index word at +8.
  return tableEntry(image, id, selector, 15, 8, value, rest);
}

uint32_t clip3GetSection16Entry(const void* image, uint16_t id, const Clip3TableSelector* selector,
                                uint32_t* value, uint8_t rest[13]) {
  // Section 16 items come from the table-index word at +10.
  return tableEntry(image, id, selector, 16, 10, value, rest);
}

int clip3GetSection13Value(const void* image, uint32_t* value) {
  if (image == nullptr || value == nullptr) return 0;
  const uint8_t* img = bytes(image);
  // Main section 13 must be exactly 12 bytes; the value is its last 32-bit word, at byte 8.
  if (tableSize(img + 32, 13) != 12) return 0;
  *value = rd32(img + clip3ImageSectionOffset(img, 32, 13) + 8);
  return 1;
}
