// Index of a loaded image: where each record starts, the records of each
// media id, the records active when it was built, and the tail records.
//
// Callers query an image many times (a paper list asks every media for its
// id, name and default print mode), and walking the records from the first
// one on every query makes such a list cost the square of the media count.
// The image's layout is fixed, so the index lives beside it: a small table of
// recently used images, each entry keyed by the image's address and the load
// stamp that the loader writes into a byte range the reader never uses (entry
// 28 of the main section table). An image freed and another loaded at the
// same address carry different stamps, so no query can use the index of an
// image that is gone.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>

#include "internal.h"

namespace clip3 {

namespace {

std::shared_ptr<const ImageIndex> buildIndex(const uint8_t* image) {
  auto index = std::make_shared<ImageIndex>();
  TailCounter tails;
  const int count = recordCount(image);
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  index->records.reserve(n);
  index->byId.reserve(n);
  index->active.reserve(n);
  forEachRecord(image, [&](const uint8_t* fields) {
    const uint16_t id = rd16(fields + kClip3MediaId);
    const int k = static_cast<int>(index->records.size()) + 1;
    index->records.push_back(static_cast<uint32_t>(fields - image) - 8);
    index->byId.push_back({id, k});
    if (fields[kClip3Status] == 0) index->active.push_back(k);
    tails.add(id, rd32(fields + kClip3Attributes));
  });
  // Stable: the records of one id stay in image order, so the first one
  // found is the first in the image.
  std::stable_sort(index->byId.begin(), index->byId.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  uint32_t off = clip3ImageSectionOffset(image, 32, 99);
  index->tailsById.reserve(tails.count());
  for (uint32_t t = 0; t < tails.count(); ++t) {
    index->tailsById.push_back({rd16(image + off), off});
    off += tailImageSize(image, off);
  }
  std::stable_sort(index->tailsById.begin(), index->tailsById.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  index->pathOffset = off;
  return index;
}

struct Kept {
  const uint8_t* image;
  uint64_t stamp;
  std::shared_ptr<const ImageIndex> index;
};

// A caller holds few images at a time (the plug-in one or two); older
// entries make room for new ones and are rebuilt when asked for again.
constexpr size_t kKeptImages = 16;

struct Registry {
  std::mutex mutex;
  std::vector<Kept> kept;  // most recently used last
};

// A static object rather than a leaked one: the reader lives inside the
// plug-in, and when the host frees the plug-in its destructor releases the
// indexes still kept.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

uint64_t imageStamp(const uint8_t* image) {
  return uint64_t{rd32(image + kStampOffset)} | (uint64_t{rd32(image + kStampOffset + 4)} << 32);
}

void stampImage(uint8_t* image) {
  // Start from a random value so that stamps never repeat across loads in
  // one process, whatever the addresses the caller's blocks get.
  static std::atomic<uint64_t> next{(uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
  const uint64_t stamp = next.fetch_add(1, std::memory_order_relaxed);
  wr32(image + kStampOffset, static_cast<uint32_t>(stamp));
  wr32(image + kStampOffset + 4, static_cast<uint32_t>(stamp >> 32));
}

std::shared_ptr<const ImageIndex> indexOf(const uint8_t* image) {
  const uint64_t stamp = imageStamp(image);
  std::shared_ptr<const ImageIndex> index;
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    // Most recently used last, so the search starts there; a list asks
    // about one image many times in a row, and finds it at once.
    for (size_t i = r.kept.size(); i-- > 0;) {
      if (r.kept[i].image != image || r.kept[i].stamp != stamp) continue;
      if (i + 1 != r.kept.size()) std::rotate(r.kept.begin() + static_cast<ptrdiff_t>(i),
                                              r.kept.begin() + static_cast<ptrdiff_t>(i) + 1, r.kept.end());
      index = r.kept.back().index;
      break;
    }
  }
  if (index == nullptr) {
    // Built outside the lock: it walks the whole image.
    index = buildIndex(image);
    std::lock_guard lock(r.mutex);
    std::erase_if(r.kept, [&](const Kept& k) { return k.image == image; });
    if (r.kept.size() >= kKeptImages) r.kept.erase(r.kept.begin());
    r.kept.push_back({image, stamp, index});
  }
  return index;
}

void forgetIndex(const uint8_t* image) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.kept, [&](const Kept& k) { return k.image == image; });
}

int ImageIndex::firstActive(const uint8_t* image, uint16_t id) const {
  auto it = std::lower_bound(byId.begin(), byId.end(), id,
                             [](const auto& entry, uint16_t wanted) { return entry.first < wanted; });
  for (; it != byId.end() && it->first == id; ++it) {
    const uint8_t* fields = image + records[static_cast<size_t>(it->second - 1)] + 8;
    if (fields[kClip3Status] == 0) return it->second;
  }
  return 0;
}

uint32_t ImageIndex::firstTail(uint16_t id) const {
  auto it = std::lower_bound(tailsById.begin(), tailsById.end(), id,
                             [](const auto& entry, uint16_t wanted) { return entry.first < wanted; });
  return it != tailsById.end() && it->first == id ? it->second : 0;
}

}  // namespace clip3
