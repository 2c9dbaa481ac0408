#include "support/counted_new.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "image/allocation.h"

namespace {

std::atomic<int64_t> liveObjects{0};
int uncountedScopes = 0;
// Set before main runs, on the thread that runs it; requests made before
// (static constructors) pass uncounted.
const std::thread::id mainThread = std::this_thread::get_id();

bool counted() { return uncountedScopes == 0 && std::this_thread::get_id() == mainThread; }

void* allocateObject(size_t size) noexcept {
  if (counted() && !allocationPermitted()) return nullptr;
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

UncountedNew::UncountedNew() { ++uncountedScopes; }
UncountedNew::~UncountedNew() { --uncountedScopes; }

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
