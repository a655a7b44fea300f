// Loader: builds the memory image from the main file and its companion.
#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <unordered_map>
#include <utility>

#include "internal.h"

using namespace clip3;

namespace {

// Sections of a set in image order. Those after sections 1 and 2 are
// copied as they stand, after the media records.
constexpr uint32_t kImageOrder[] = {1, 2, 17, 18, 13, 15, 16, 19};
constexpr auto kCopiedAfterList = std::span(kImageOrder).subspan<2>();

// Output of one pass. Without a buffer it only counts; with one it writes
// and refuses anything beyond the capacity the caller gave.
class ImageWriter {
 public:
  ImageWriter(uint8_t* buffer, uint64_t capacity) : buf_(buffer), cap_(capacity) {}

  [[nodiscard]] bool filling() const { return buf_ != nullptr; }
  [[nodiscard]] uint64_t pos() const { return pos_; }

  [[nodiscard]] uint8_t* reserve(uint64_t n) {
    if (pos_ + n > UINT32_MAX) return nullptr;
    if (buf_ == nullptr) {
      pos_ += n;
      return reinterpret_cast<uint8_t*>(this);  // non-null marker, never written
    }
    // pos_ never passes cap_: it only moves past what fitted.
    if (n > cap_ - pos_) return nullptr;
    uint8_t* p = buf_ + pos_;
    pos_ += n;
    return p;
  }

  [[nodiscard]] bool put(const void* src, uint64_t n) {
    uint8_t* p = reserve(n);
    if (p == nullptr) return false;
    if (buf_ != nullptr && n > 0) std::memcpy(p, src, n);
    return true;
  }

  // Copies n file bytes at `offset`; the size pass checks the range only.
  [[nodiscard]] bool putFile(Clip3FileCursor& file, uint64_t offset, uint64_t n) {
    if (offset > file.fileSize || n > file.fileSize - offset) return false;
    if (n == 0) return true;
    uint8_t* p = reserve(n);
    if (p == nullptr) return false;
    return buf_ == nullptr || readAt(file, offset, p, n);
  }

  [[nodiscard]] uint8_t* at(uint64_t offset) { return buf_ + offset; }

 private:
  uint8_t* buf_;
  uint64_t cap_;
  uint64_t pos_ = 0;
};

bool copySection(ImageWriter& w, Clip3FileCursor& c, uint32_t n) {
  return w.putFile(c, clip3SectionFileOffset(&c, n), tableSize(c.table, n));
}

// The sections copied after the media records, in image order. In the file
// they lie in two stretches, section 13 and sections 15 to 19 (section 14
// between them holds table items, which the image never holds), so the fill
// reads each stretch with one read.
bool copyAfterList(ImageWriter& w, Clip3FileCursor& c) {
  const uint64_t at13 = clip3SectionFileOffset(&c, 13);
  const uint64_t size13 = tableSize(c.table, 13);
  const uint64_t at15 = clip3SectionFileOffset(&c, 15);
  const uint64_t size15to19 = clip3SectionFileOffset(&c, 20) - at15;
  const auto inFile = [&](uint64_t at, uint64_t n) { return at <= c.fileSize && n <= c.fileSize - at; };
  if (!inFile(at13, size13) || !inFile(at15, size15to19)) return false;
  std::unique_ptr<uint8_t[]> stretch;
  if (w.filling()) {
    stretch.reset(new (std::nothrow) uint8_t[size13 + size15to19 + 1]);
    if (!stretch || (size13 > 0 && !readAt(c, at13, stretch.get(), size13)) ||
        (size15to19 > 0 && !readAt(c, at15, stretch.get() + size13, size15to19)))
      return false;
  }
  for (uint32_t n : kCopiedAfterList) {
    const uint64_t from = n == 13 ? 0 : size13 + clip3SectionFileOffset(&c, n) - at15;
    if (!w.put(stretch ? stretch.get() + from : nullptr, tableSize(c.table, n))) return false;
  }
  return true;
}

// Section 2 of one file, read with one read. The records are taken from
// this copy, so the load reads each file's record list once, however many
// media it holds.
class RecordSection {
 public:
  [[nodiscard]] bool read(Clip3FileCursor& c) {
    count_ = tableCount(c.table, 2);
    size_ = tableSize(c.table, 2);
    if (count_ == 0 || size_ < 4) return false;
    const uint64_t start = clip3SectionFileOffset(&c, 2);
    // The read refuses a section beyond the file before anything is
    // allocated for it, so its size is bounded by the file's.
    if (start > c.fileSize || size_ > c.fileSize - start) return false;
    bytes_.reset(new (std::nothrow) uint8_t[size_]);
    return bytes_ != nullptr && readAt(c, start, bytes_.get(), size_);
  }
  [[nodiscard]] uint32_t count() const { return count_; }
  [[nodiscard]] uint64_t size() const { return size_; }
  [[nodiscard]] const uint8_t* at(uint64_t off) const { return bytes_.get() + off; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  uint32_t count_ = 0;
  uint64_t size_ = 0;
};

struct DirEntry {
  const uint8_t* record = nullptr;  // the record's bytes in its file's section copy
  uint16_t id = 0;
  uint32_t attributes = 0;
  uint32_t length = 0;
  int partner = -1;  // index into the main file's directory
};

// The records of section 2: every one must lie inside the section.
bool readDirectory(const RecordSection& sec, std::vector<DirEntry>& out) {
  uint64_t p = 4;
  out.clear();
  out.reserve(sec.count());
  for (uint32_t i = 0; i < sec.count(); ++i) {
    if (p + 4 > sec.size()) return false;
    const uint32_t len = rd32(sec.at(p));
    if (len < kClip3FixedRecordSize || p + 4 + len > sec.size()) return false;
    const uint8_t* rec = sec.at(p + 4);
    out.push_back({rec, rd16(rec + kClip3MediaId), rd32(rec + kClip3Attributes), len, -1});
    p += 4 + uint64_t{len};
  }
  return true;
}

// Scratch blocks reused from record to record.
struct PackScratch {
  std::vector<uint8_t> record;
  std::vector<uint8_t> packed;
};

bool packRecord(ImageWriter& w, const DirEntry& e, const std::vector<DirEntry>& mainDir, PackScratch& scratch) {
  const uint8_t* rec = e.record;
  if (e.partner >= 0) {
    const DirEntry& partner = mainDir[static_cast<size_t>(e.partner)];
    // The record keeps its mode entries and takes the partner's names and
    // attributes; both must hold the fields involved.
    if (e.length < kClip3ModeEntriesOffset || partner.length < kClip3NamesEnd) return false;
    scratch.record.assign(e.record, e.record + e.length);
    wr32(scratch.record.data() + kClip3Attributes, partner.attributes);
    std::memcpy(scratch.record.data() + kClip3Names, partner.record + kClip3Names, kClip3NamesEnd - kClip3Names);
    rec = scratch.record.data();
  }
  const uint32_t rest = e.length - kClip3FixedRecordSize;
  const uint64_t cap = 3 * uint64_t{rest} + 1;
  if (cap > UINT32_MAX) return false;
  scratch.packed.resize(cap);
  const uint32_t result = rlePack(rec + kClip3FixedRecordSize, rest, scratch.packed.data(),
                                  static_cast<uint32_t>(cap));
  if (result == 0) return false;
  uint8_t head[8];
  wr32(head, kClip3FixedRecordSize + result);
  wr32(head + 4, e.length);
  const uint8_t zero = 0;
  return w.put(head, 8) && w.put(rec, kClip3FixedRecordSize) && w.put(scratch.packed.data(), result - 1) &&
         w.put(&zero, 1);
}

bool mergeMediaRecords(ImageWriter& w, Clip3FileCursor& a, Clip3FileCursor* b, uint32_t& tails) {
  RecordSection mainSec;
  std::vector<DirEntry> mainDir;
  if (!mainSec.read(a) || !readDirectory(mainSec, mainDir)) return false;
  RecordSection medSec;
  std::vector<DirEntry> list;
  if (b == nullptr) {
    list = mainDir;
  } else {
    std::vector<DirEntry> medDir;
    if (!medSec.read(*b) || !readDirectory(medSec, medDir)) return false;
    // First main-file entry of each id. An exchange below keeps the id of
    // the entry it changes, so the first entry of an id stays the first.
    std::unordered_map<uint16_t, size_t> firstOfId;
    for (size_t i = 0; i < mainDir.size(); ++i) firstOfId.try_emplace(mainDir[i].id, i);
    for (DirEntry& e : medDir) {
      if (e.attributes & kClip3AttrOwnTables) {
        list.push_back(e);
        continue;
      }
      const auto found = firstOfId.find(e.id);
      if (found == firstOfId.end()) continue;
      std::swap(mainDir[found->second], e);
      e.partner = static_cast<int>(found->second);
      list.push_back(e);
    }
  }
  // Queries read the record count as a signed 16-bit number; a longer list
  // would make them and the image walkers disagree with this loader.
  if (list.size() > 0x7FFF) return false;

  const uint64_t sec2 = w.pos();
  uint8_t head[8];
  uint64_t listSize = mainSec.size();
  if (b != nullptr) {
    listSize = 4;
    for (const DirEntry& e : list) listSize += 4 + uint64_t{e.length};
    if (listSize > UINT32_MAX) return false;
  }
  wr32(head, static_cast<uint32_t>(listSize));
  std::memcpy(head + 4, mainSec.at(0), 4);
  if (!w.put(head, 8)) return false;

  // Tail records are counted from the attributes the records end up with in
  // the image, as the image walkers count them.
  TailCounter counter;
  PackScratch scratch;
  for (const DirEntry& e : list) {
    if (!packRecord(w, e, mainDir, scratch)) return false;
    counter.add(e.id, e.partner >= 0 ? mainDir[static_cast<size_t>(e.partner)].attributes : e.attributes);
  }
  tails = counter.count();
  if (w.filling()) {
    wr16(w.at(32 + 8), static_cast<uint16_t>(list.size()));
    wr32(w.at(32 + 12), static_cast<uint32_t>(w.pos() - sec2));
  }
  return true;
}

bool buildImage(ImageWriter& w, Clip3FileCursor& a, Clip3FileCursor* b) {
  if (!w.put(a.table, kClip3TableSize)) return false;
  if (!copySection(w, a, 1)) return false;
  uint32_t tails = 0;
  if (!mergeMediaRecords(w, a, b, tails)) return false;
  if (!copyAfterList(w, a)) return false;
  Clip3FileCursor& source = b != nullptr ? *b : a;
  for (uint32_t t = 0; t < tails; ++t) {
    if (!clip3NextTail(&source)) return false;
    // Head, table and section 1 follow one another in the file as in the
    // image: one read.
    if (!w.putFile(source, source.setStart, kClip3TailHeadSize + kClip3TableSize + uint64_t{tableSize(source.table, 1)}))
      return false;
    if (!copyAfterList(w, source)) return false;
  }
  return true;
}

}  // namespace

uint32_t clip3Load(const char* path, void* buffer, uint32_t capacity) {
  if (path == nullptr) return 0;
  Clip3FileCursor a;
  if (!clip3OpenCip(path, &a)) return 0;
  Clip3FileCursor b;
  bool withMed = clip3OpenMed(path, &b) != 0;
  ImageWriter w(static_cast<uint8_t*>(buffer), buffer != nullptr ? capacity : 0);
  uint8_t* header = w.reserve(kClip3HeaderSize);
  if (header == nullptr || clip3CheckHeader(&a, w.filling() ? header : nullptr) == 0) return 0;
  if (withMed && clip3CheckHeader(&b, nullptr) == 0) {
    clip3Close(&b);
    withMed = false;
  }
  if (!buildImage(w, a, withMed ? &b : nullptr)) return 0;
  const uint8_t zero = 0;
  if (!w.put(path, std::strlen(path)) || !w.put(&zero, 1)) return 0;
  if (w.filling()) {
    stampImage(w.at(0));
    (void)indexOf(w.at(0));
  }
  return static_cast<uint32_t>(w.pos());
}

// ---------------------------------------------------------------------------
// Image walkers.

namespace clip3 {

int recordCount(const uint8_t* image) {
  return static_cast<int16_t>(rd16(image + 32 + 8));
}

uint32_t recordOffset(const uint8_t* image, int k) {
  if (k < 1 || k > recordCount(image)) return 0;
  const auto index = indexOf(image);
  return static_cast<size_t>(k) <= index->records.size() ? index->records[static_cast<size_t>(k - 1)] : 0;
}

namespace {

// Blocks not in use. A few are kept (as many as queries ran at once, up to
// the limit); a block grown by one large record is given back rather than
// kept.
constexpr size_t kKeptBlocks = 4;
constexpr size_t kKeptBlockBytes = 1 << 20;

struct BlockPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<RecordBuffer::Block>> free;  // most recently returned last
};

// Released when the plug-in is freed, as the index registry is.
BlockPool& blockPool() {
  static BlockPool pool;
  return pool;
}

// A free block, the one holding record k of the image when there is one.
std::unique_ptr<RecordBuffer::Block> takeBlock(const uint8_t* image, uint64_t stamp, int k) {
  BlockPool& pool = blockPool();
  std::lock_guard lock(pool.mutex);
  if (pool.free.empty()) return std::make_unique<RecordBuffer::Block>();
  size_t chosen = pool.free.size() - 1;
  for (size_t i = pool.free.size(); i-- > 0;) {
    const RecordBuffer::Block& b = *pool.free[i];
    if (b.image == image && b.stamp == stamp && b.record == k) {
      chosen = i;
      break;
    }
  }
  std::unique_ptr<RecordBuffer::Block> block = std::move(pool.free[chosen]);
  pool.free.erase(pool.free.begin() + static_cast<ptrdiff_t>(chosen));
  return block;
}

}  // namespace

RecordBuffer::~RecordBuffer() {
  if (!block_ || block_->bytes.capacity() > kKeptBlockBytes) return;
  BlockPool& pool = blockPool();
  std::lock_guard lock(pool.mutex);
  if (pool.free.size() >= kKeptBlocks) pool.free.erase(pool.free.begin());
  pool.free.push_back(std::move(block_));
}

const std::vector<uint8_t>& RecordBuffer::bytes() const { return block_->bytes; }

bool RecordBuffer::unpack(const uint8_t* image, int k) {
  const uint32_t off = recordOffset(image, k);
  if (off == 0) return false;
  const uint32_t packedSize = rd32(image + off);
  const uint32_t length = rd32(image + off + 4);
  if (packedSize <= kClip3FixedRecordSize || length < kClip3FixedRecordSize) return false;
  const uint64_t stamp = imageStamp(image);
  if (!block_) block_ = takeBlock(image, stamp, k);
  Block& b = *block_;
  // The packed rest of a record never changes once loaded; its fixed fields
  // may (marks, the selected mode), so they always come from the image.
  if (b.image == image && b.stamp == stamp && b.record == k && b.bytes.size() == length) {
    std::memcpy(b.bytes.data(), image + off + 8, kClip3FixedRecordSize);
    return true;
  }
  b.image = nullptr;
  // Every byte is written below (or the unpack fails), so the block need
  // not be cleared first.
  b.bytes.resize(length);
  std::memcpy(b.bytes.data(), image + off + 8, kClip3FixedRecordSize);
  const int64_t got = rleUnpack(image + off + 8 + kClip3FixedRecordSize,
                                packedSize - kClip3FixedRecordSize,
                                b.bytes.data() + kClip3FixedRecordSize, length - kClip3FixedRecordSize);
  if (got != int64_t{length} - kClip3FixedRecordSize) return false;
  b.image = image;
  b.stamp = stamp;
  b.record = k;
  return true;
}

int findRecord(const uint8_t* image, uint16_t id) { return indexOf(image)->firstActive(image, id); }

uint32_t tailImageSize(const uint8_t* image, uint32_t tailOffset) {
  const uint8_t* table = image + tailOffset + kClip3TailHeadSize;
  uint32_t size = kClip3TailHeadSize + kClip3TableSize + tableSize(table, 1);
  for (uint32_t n : kCopiedAfterList) size += tableSize(table, n);
  return size;
}

}  // namespace clip3

uint32_t clip3ImageSectionOffset(const void* image, uint32_t tablePos, uint32_t section) {
  if (image == nullptr) return 0;
  const uint8_t* table = static_cast<const uint8_t*>(image) + tablePos;
  uint64_t off = uint64_t{tablePos} + kClip3TableSize;
  for (uint32_t n : kImageOrder) {
    if (n == section) return static_cast<uint32_t>(off);
    off += tableSize(table, n);
  }
  return section == 99 ? static_cast<uint32_t>(off) : 0;
}

uint32_t clip3CountTails(const void* image) {
  if (image == nullptr) return 0;
  return static_cast<uint32_t>(indexOf(static_cast<const uint8_t*>(image))->tailsById.size());
}

const char* clip3SourcePath(const void* image) {
  if (image == nullptr) return nullptr;
  const auto* img = static_cast<const uint8_t*>(image);
  return reinterpret_cast<const char*>(img + indexOf(img)->pathOffset);
}

uint32_t clip3FindImageTail(const void* image, uint16_t mediaId) {
  if (image == nullptr) return 0;
  return indexOf(static_cast<const uint8_t*>(image))->firstTail(mediaId);
}
