// Loader: builds the memory image from the main file and its companion.
#include <algorithm>
#include <memory>
#include <span>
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

struct DirEntry {
  Clip3FileCursor* file = nullptr;
  uint16_t id = 0;
  uint32_t attributes = 0;
  uint64_t pos = 0;  // offset of the record's length word
  uint32_t length = 0;
  int partner = -1;  // index into the main file's directory
};

// The records of section 2: every one must lie inside the section.
bool readDirectory(Clip3FileCursor& c, std::vector<DirEntry>& out) {
  const uint32_t count = tableCount(c.table, 2);
  const uint64_t size = tableSize(c.table, 2);
  if (count == 0 || size < 4) return false;
  const uint64_t start = clip3SectionFileOffset(&c, 2);
  const uint64_t end = start + size;
  uint64_t p = start + 4;
  out.clear();
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t head[14];
    if (p + 4 > end || !readAt(c, p, head, 4)) return false;
    const uint32_t len = rd32(head);
    if (len < kClip3FixedRecordSize || p + 4 + len > end) return false;
    if (!readAt(c, p + 4, head + 4, 10)) return false;
    out.push_back({&c, rd16(head + 4), rd32(head + 10), p, len, -1});
    p += 4 + uint64_t{len};
  }
  return true;
}

bool packRecord(ImageWriter& w, const DirEntry& e, const std::vector<DirEntry>& mainDir) {
  std::vector<uint8_t> rec(e.length);
  if (!readAt(*e.file, e.pos + 4, rec.data(), e.length)) return false;
  if (e.partner >= 0) {
    const DirEntry& partner = mainDir[static_cast<size_t>(e.partner)];
    // The record keeps its mode entries and takes the partner's names and
    // attributes; both must hold the fields involved.
    if (e.length < kClip3ModeEntriesOffset || partner.length < kClip3NamesEnd) return false;
    wr32(rec.data() + kClip3Attributes, partner.attributes);
    if (!readAt(*partner.file, partner.pos + 4 + kClip3Names, rec.data() + kClip3Names,
                kClip3NamesEnd - kClip3Names))
      return false;
  }
  const uint32_t rest = e.length - kClip3FixedRecordSize;
  const uint64_t cap = 3 * uint64_t{rest} + 1;
  if (cap > UINT32_MAX) return false;
  std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[cap]);
  if (!packed) return false;
  const uint32_t result = rlePack(rec.data() + kClip3FixedRecordSize, rest, packed.get(),
                                  static_cast<uint32_t>(cap));
  if (result == 0) return false;
  uint8_t head[8];
  wr32(head, kClip3FixedRecordSize + result);
  wr32(head + 4, e.length);
  const uint8_t zero = 0;
  return w.put(head, 8) && w.put(rec.data(), kClip3FixedRecordSize) &&
         w.put(packed.get(), result - 1) && w.put(&zero, 1);
}

bool mergeMediaRecords(ImageWriter& w, Clip3FileCursor& a, Clip3FileCursor* b, uint32_t& tails) {
  std::vector<DirEntry> mainDir;
  if (!readDirectory(a, mainDir)) return false;
  std::vector<DirEntry> list;
  if (b == nullptr) {
    list = mainDir;
  } else {
    std::vector<DirEntry> medDir;
    if (!readDirectory(*b, medDir)) return false;
    for (DirEntry& e : medDir) {
      if (e.attributes & kClip3AttrOwnTables) {
        list.push_back(e);
        continue;
      }
      auto it = std::find_if(mainDir.begin(), mainDir.end(),
                             [&](const DirEntry& m) { return m.id == e.id; });
      if (it == mainDir.end()) continue;
      std::swap(*it, e);
      e.partner = static_cast<int>(it - mainDir.begin());
      list.push_back(e);
    }
  }
  // Queries read the record count as a signed 16-bit number; a longer list
  // would make them and the image walkers disagree with this loader.
  if (list.size() > 0x7FFF) return false;

  const uint64_t sec2 = w.pos();
  uint8_t head[8];
  uint64_t listSize = tableSize(a.table, 2);
  if (b != nullptr) {
    listSize = 4;
    for (const DirEntry& e : list) listSize += 4 + uint64_t{e.length};
    if (listSize > UINT32_MAX) return false;
  }
  wr32(head, static_cast<uint32_t>(listSize));
  if (!readAt(a, clip3SectionFileOffset(&a, 2), head + 4, 4)) return false;
  if (!w.put(head, 8)) return false;

  // Tail records are counted from the attributes the records end up with in
  // the image, as the image walkers count them.
  TailCounter counter;
  for (const DirEntry& e : list) {
    if (!packRecord(w, e, mainDir)) return false;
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
  for (uint32_t n : kCopiedAfterList)
    if (!copySection(w, a, n)) return false;
  Clip3FileCursor& source = b != nullptr ? *b : a;
  for (uint32_t t = 0; t < tails; ++t) {
    if (!clip3NextTail(&source)) return false;
    if (!w.putFile(source, source.setStart, kClip3TailHeadSize + kClip3TableSize)) return false;
    if (!copySection(w, source, 1)) return false;
    for (uint32_t n : kCopiedAfterList)
      if (!copySection(w, source, n)) return false;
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
  uint32_t off = clip3ImageSectionOffset(image, 32, 2) + 8;
  for (int i = 1; i < k; ++i) off += 8 + rd32(image + off);
  return off;
}

bool unpackRecord(const uint8_t* image, int k, std::vector<uint8_t>& out) {
  const uint32_t off = recordOffset(image, k);
  if (off == 0) return false;
  const uint32_t packedSize = rd32(image + off);
  const uint32_t length = rd32(image + off + 4);
  if (packedSize <= kClip3FixedRecordSize || length < kClip3FixedRecordSize) return false;
  out.assign(length, 0);
  std::memcpy(out.data(), image + off + 8, kClip3FixedRecordSize);
  const int64_t got = rleUnpack(image + off + 8 + kClip3FixedRecordSize,
                                packedSize - kClip3FixedRecordSize,
                                out.data() + kClip3FixedRecordSize, length - kClip3FixedRecordSize);
  return got == int64_t{length} - kClip3FixedRecordSize;
}

int findRecord(const uint8_t* image, uint16_t id) {
  return forEachRecord(image, [id](const uint8_t* fields) {
    return rd16(fields + kClip3MediaId) == id && fields[kClip3Status] == 0;
  });
}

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
  TailCounter counter;
  forEachRecord(static_cast<const uint8_t*>(image), [&](const uint8_t* fields) {
    counter.add(rd16(fields + kClip3MediaId), rd32(fields + kClip3Attributes));
  });
  return counter.count();
}

const char* clip3SourcePath(const void* image) {
  if (image == nullptr) return nullptr;
  const auto* img = static_cast<const uint8_t*>(image);
  uint32_t off = clip3ImageSectionOffset(img, 32, 99);
  const uint32_t tails = clip3CountTails(img);
  for (uint32_t t = 0; t < tails; ++t) off += tailImageSize(img, off);
  return reinterpret_cast<const char*>(img + off);
}

uint32_t clip3FindImageTail(const void* image, uint16_t mediaId) {
  if (image == nullptr) return 0;
  const auto* img = static_cast<const uint8_t*>(image);
  // The tail records follow the main set, whatever size its language
  // section has.
  uint32_t off = clip3ImageSectionOffset(img, 32, 99);
  const uint32_t tails = clip3CountTails(img);
  for (uint32_t t = 0; t < tails; ++t) {
    if (rd16(img + off) == mediaId) return off;
    off += tailImageSize(img, off);
  }
  return 0;
}
