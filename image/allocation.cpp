/*
 * Counts every allocation request and can refuse one chosen request, so that tests can force each
 * out-of-memory path. Live blocks and failures are tallied alongside.
 */
#include "image/allocation.h"

#include <cstdlib>

namespace {

// One thread: plain counters are enough.
uint64_t requests = 0;
uint64_t refused = 0;
int64_t liveBlocks = 0;
uint64_t failures = 0;

void* counted(void* block) {
  if (block) ++liveBlocks;
  else ++failures;
  return block;
}

}  // namespace

// With refused 0 the pre-incremented count never equals it, so nothing is refused. With refused 3,
// the third request gets false.
bool allocationPermitted() { return ++requests != refused; }

void* allocateBlock(size_t bytes) {
  return counted(allocationPermitted() ? std::malloc(bytes ? bytes : 1) : nullptr);
}

void* allocateZeroedBlock(size_t count, size_t size) {
  if (!allocationPermitted()) return counted(nullptr);
  return counted(count && size ? std::calloc(count, size) : std::calloc(1, 1));
}

void* reallocateBlock(void* block, size_t bytes) {
  if (!allocationPermitted()) return counted(nullptr);
  void* moved = std::realloc(block, bytes ? bytes : 1);
  // A block that moves or grows stays one block; only a new one counts again.
  if (!moved || !block) return counted(moved);
  return moved;
}

// Releasing null changes no count.
void releaseBlock(void* block) {
  if (block) --liveBlocks;
  std::free(block);
}

uint64_t allocationFailureCount() { return failures; }
void noteAllocationFailure() { ++failures; }

void startAllocationCount(uint64_t refuse) {
  requests = 0;
  refused = refuse;
}

uint64_t allocationCount() { return requests; }

int64_t liveBlockCount() { return liveBlocks; }
