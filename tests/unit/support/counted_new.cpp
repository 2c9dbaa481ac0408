#include "support/counted_new.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "image/allocation.h"

namespace {

// Libraries' worker threads (libde265's, libheif's tile decoders) take
// objects too: the count is shared, but only the thread that runs the tests
// passes the door, whose counters belong to one thread.
std::atomic<int64_t> liveObjects{0};
bool objectsRefusable = true;
const std::thread::id testThread = std::this_thread::get_id();

void* allocateObject(size_t size) noexcept {
  if (objectsRefusable && std::this_thread::get_id() == testThread && !allocationPermitted()) return nullptr;
  void* block = std::malloc(size ? size : 1);
  if (block) ++liveObjects;
  return block;
}

void releaseObject(void* block) noexcept {
  if (block) --liveObjects;
  std::free(block);
}

}  // namespace

int64_t liveObjectCount() { return liveObjects; }

void setObjectsRefusable(bool refusable) { objectsRefusable = refusable; }

void* operator new(size_t size) {
  if (void* block = allocateObject(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocateObject(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocateObject(size); }
void operator delete(void* block) noexcept { releaseObject(block); }
void operator delete[](void* block) noexcept { releaseObject(block); }
void operator delete(void* block, size_t) noexcept { releaseObject(block); }
void operator delete[](void* block, size_t) noexcept { releaseObject(block); }
