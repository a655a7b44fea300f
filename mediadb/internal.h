// Helpers shared by the loader, the queries and the fetchers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "zv/clip3.h"

namespace clip3 {

[[nodiscard]] inline uint16_t rd16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
[[nodiscard]] inline uint32_t rd32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void wr16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void wr32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Entry n (1 to 28) of a section table.
[[nodiscard]] inline uint16_t tableCount(const uint8_t* table, uint32_t n) {
  return rd16(table + 8 * (n - 1));
}
[[nodiscard]] inline uint32_t tableSize(const uint8_t* table, uint32_t n) {
  return rd32(table + 8 * (n - 1) + 4);
}
// Sum of the sizes of sections 1 to 27, in 64 bits so that no table can wrap.
[[nodiscard]] uint64_t setDataSize(const uint8_t* table);

// Reads exactly n bytes at `offset`; false when any of them lies outside the
// file or the read comes up short.
[[nodiscard]] bool readAt(Clip3FileCursor& cursor, uint64_t offset, void* dst, uint64_t n);
[[nodiscard]] bool openFile(Clip3FileCursor& cursor, const char* path);

// Companion file opened and its header checked, so that nothing reads a
// companion the loader would have ignored.
[[nodiscard]] bool openCheckedMed(const char* cipPath, Clip3FileCursor& cursor);

// Image access. The image is built by the loader, which checked every size
// it wrote; these helpers walk it with that knowledge.
[[nodiscard]] int recordCount(const uint8_t* image);
// Image offset of record k (1 to count); 0 when k is out of range.
[[nodiscard]] uint32_t recordOffset(const uint8_t* image, int k);
// Offset of the fixed fields of record k (record offset + 8), 0 when out of range.
[[nodiscard]] inline uint32_t recordFields(const uint8_t* image, int k) {
  const uint32_t off = recordOffset(image, k);
  return off == 0 ? 0 : off + 8;
}
// Walks the records 1 to count once, in order, calling fn with the fixed
// fields of each (record offset + 8; const or not as the image is). When fn
// answers a bool, true stops the walk and the record's number is returned;
// otherwise, and when nothing stops it, the result is 0.
template <class Byte, class Fn>
int forEachRecord(Byte* image, Fn&& fn) {
  static_assert(std::is_same_v<std::remove_const_t<Byte>, uint8_t>);
  const int count = recordCount(image);
  uint32_t off = count > 0 ? clip3ImageSectionOffset(image, 32, 2) + 8 : 0;
  for (int k = 1; k <= count; ++k) {
    const uint32_t next = off + 8 + rd32(image + off);
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, Byte*>>) {
      fn(image + off + 8);
    } else {
      if (fn(image + off + 8)) return k;
    }
    off = next;
  }
  return 0;
}
// Tail records in the image: one for each record with its own tables whose
// media id differs from that of the previous such record (the first is
// compared with id 0). The loader counts them while it writes the records and
// the image walkers count them again from the image; both use this rule, so
// they agree on where the tail records and the path lie.
class TailCounter {
 public:
  void add(uint16_t id, uint32_t attributes) {
    if ((attributes & kClip3AttrOwnTables) && id != previous_) {
      ++count_;
      previous_ = id;
    }
  }
  [[nodiscard]] uint32_t count() const { return count_; }

 private:
  uint16_t previous_ = 0;
  uint32_t count_ = 0;
};

// Where the loader stamps each image it fills: entry 28 of the main section
// table, which no query reads.
inline constexpr uint32_t kStampOffset = 32 + 8 * (kClip3SectionCount - 1);

// What the queries look up instead of walking the image (index.cpp). It
// holds offsets only; fields are read from the image itself.
struct ImageIndex {
  std::vector<uint32_t> records;                  // image offset of record k at k - 1
  std::vector<std::pair<uint16_t, int>> byId;     // (media id, record number), by id, then image order
  std::vector<int> active;                        // records whose status was 0, in order
  std::vector<std::pair<uint16_t, uint32_t>> tailsById;  // (media id, image offset), by id, then image order
  uint32_t pathOffset = 0;                        // the source path after the tail records

  // First record with the id whose status is 0 now; 0 when there is none.
  [[nodiscard]] int firstActive(const uint8_t* image, uint16_t id) const;
  // Image offset of the first tail record with the id; 0 when there is none.
  [[nodiscard]] uint32_t firstTail(uint16_t id) const;
};
void stampImage(uint8_t* image);
// The index of the image, built on first use after its load. Media ids,
// statuses and attributes are written through the reader's own calls only,
// and those that change what the index holds call forgetIndex.
[[nodiscard]] std::shared_ptr<const ImageIndex> indexOf(const uint8_t* image);
void forgetIndex(const uint8_t* image);

// The load stamp of an image (see kStampOffset).
[[nodiscard]] uint64_t imageStamp(const uint8_t* image);

// A record unpacked for one query. Its block comes from a small pool shared
// by all threads and goes back there afterwards, so that a query allocates
// nothing once the blocks have grown to the records' size; and a block
// remembers which record of which loaded image it holds, so that the next
// query on the same record (a list asks each media several things) takes the
// unpacked bytes as they are and only refreshes the fixed fields, the one part
// that changes in an image. (No thread-local storage: a thread-local with a
// destructor would keep the plug-in loaded after the host frees it.)
class RecordBuffer {
 public:
  RecordBuffer() = default;
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // Unpacks record k whole (U bytes); bytes() then holds exactly the record.
  [[nodiscard]] bool unpack(const uint8_t* image, int k);
  // Valid after a successful unpack.
  [[nodiscard]] const std::vector<uint8_t>& bytes() const;

  struct Block {
    std::vector<uint8_t> bytes;
    // The record the bytes hold: image address, its load stamp, record number.
    const uint8_t* image = nullptr;
    uint64_t stamp = 0;
    int record = 0;
  };

 private:
  std::unique_ptr<Block> block_;
};
// Section 7 item number that the selected mode entry of record k gives for a
// print method it offers; false when there is no such entry or method.
[[nodiscard]] bool section7Item(const uint8_t* image, int k, uint16_t method, uint16_t& item);
// First active record with the id; 0 when there is none.
[[nodiscard]] int findRecord(const uint8_t* image, uint16_t id);
[[nodiscard]] uint32_t tailImageSize(const uint8_t* image, uint32_t tailOffset);

}  // namespace clip3
