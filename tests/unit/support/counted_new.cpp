#include "support/counted_new.h"

#include <cstdlib>
#include <new>

#include "image/allocation.h"

namespace {

int64_t liveObjects = 0;
bool objectsRefusable = true;

void* allocateObject(size_t size) noexcept {
  if (objectsRefusable && !allocationPermitted()) return nullptr;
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
