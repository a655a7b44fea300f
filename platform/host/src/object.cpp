// Host object allocator, counted objects and the reference pool.
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "htctl.h"
#include "zenfa.h"

namespace {

std::atomic<long> gAllocations{0};
std::atomic<long> gFailAt{0};  // absolute allocation number that fails; 0 = none
std::atomic<bool> gFailAll{false};
std::atomic<long> gLiveBlocks{0};
std::atomic<long> gLiveObjects{0};

void* allocate(std::size_t size) noexcept {
  // Every call takes a number, including calls that then fail, so FailAllocation counts failed
  // attempts as well.
  const long n = ++gAllocations;
  if (gFailAll.load()) return nullptr;
  long target = gFailAt.load();
  if (target != 0 && n == target) {
    // The compare-exchange clears the target only if it has not been changed meanwhile, so one
    // FailAllocation makes a single allocation fail.
    gFailAt.compare_exchange_strong(target, 0);
    return nullptr;
  }
  // A zero-byte request asks for one byte, so a successful allocation returns a distinct non-null
  // block.
  void* block = std::malloc(size == 0 ? 1 : size);
  // Only successful allocations count as live, matching the decrement in deallocate.
  if (block) ++gLiveBlocks;
  return block;
}

void deallocate(void* block) noexcept {
  if (!block) return;
  --gLiveBlocks;
  std::free(block);
}

}  // namespace

namespace htctl {
// The count is relative to now. With 10 allocations made, FailAllocation(3) makes allocation 13
// fail. Zero or less turns the failure off.
void FailAllocation(long nth) { gFailAt = nth <= 0 ? 0 : gAllocations.load() + nth; }
void FailAllAllocations(bool on) { gFailAll = on; }
long AllocationCount() { return gAllocations.load(); }
long LiveBlocks() { return gLiveBlocks.load(); }
long LiveObjects() { return gLiveObjects.load(); }
}  // namespace htctl

HT_Object::HT_Object() : m_object_flags(0) { ++gLiveObjects; }
HT_Object::HT_Object(const HT_Object& other) : m_object_flags(other.m_object_flags) {
  ++gLiveObjects;
}
HT_Object& HT_Object::operator=(const HT_Object& other) {
  // Assignment copies the flags but creates no object, so the live count is unchanged.
  m_object_flags = other.m_object_flags;
  return *this;
}
HT_Object::~HT_Object() { --gLiveObjects; }

void* HT_Object::operator new(std::size_t size) noexcept { return allocate(size); }
void* HT_Object::operator new[](std::size_t size) noexcept { return allocate(size); }
void HT_Object::operator delete(void* block) noexcept { deallocate(block); }
void HT_Object::operator delete[](void* block) noexcept { deallocate(block); }

HT_Counted::~HT_Counted() = default;

long HT_Counted::reference() const noexcept { return ++m_ref_count; }

long HT_Counted::release() const noexcept {
  // The object is deleted when the count reaches zero, so a caller that gets 0 back must not touch
  // the object again.
  const long left = --m_ref_count;
  if (left == 0) delete this;
  return left;
}

void HT_Reference_Pool::reference(const HT_Counted* object) noexcept {
  if (object) object->reference();
}
void HT_Reference_Pool::release(const HT_Counted* object) noexcept {
  if (object) object->release();
}

HT_Reference_Pool* SPMP() {
  // Created on first call and shared by every caller.
  static HT_Reference_Pool pool;
  return &pool;
}

// Framework memory comes from the same allocator as host objects, so the
// failure and leak controls of htctl cover it too.
void* HD_AllocateMemory(std::size_t size, void* /*heap*/) { return allocate(size); }
void HD_ReleaseMemory(void* block) { deallocate(block); }
