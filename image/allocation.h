// The one door through which decoding, reduction, shaping and the window
// records take memory.  It is plain malloc, calloc and free, with a counter in
// front: a test can refuse the k-th request and so walk every out-of-memory
// path on purpose instead of hoping one is ever reached.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the next request may be served; counts it either way.  Every
// allocation below asks this first, and so do the JPEG library's (jpeg_loader.cpp).
bool allocationPermitted();

// malloc(bytes), or nothing when refused or short.  A request for 0 bytes
// gets a 1-byte block, so that nothing always means failure.
void* allocateBlock(size_t bytes);

// calloc(count, size) with the same rules.
void* allocateZeroedBlock(size_t count, size_t size);

// realloc(block, bytes) with the same rules; on failure block stays as it was.
void* reallocateBlock(void* block, size_t bytes);

// free(block); accepts nothing.
void releaseBlock(void* block);

// The deleter of owners of such blocks (std::unique_ptr).
struct BlockRelease {
  void operator()(void* block) const { releaseBlock(block); }
};

// Requests that came back with nothing, here or in code that takes memory
// elsewhere and reports its failures with noteAllocationFailure.  A build of
// many parts compares it before and after: some part missing means the whole
// result is unsound.
uint64_t allocationFailureCount();
void noteAllocationFailure();

// For tests: counts the requests from now on and refuses the one numbered
// refuse (1 is the first); 0 refuses none.
void startAllocationCount(uint64_t refuse);

// The requests counted since startAllocationCount.
uint64_t allocationCount();

// Blocks taken here and not yet released: what a test compares before and
// after an operation to see that nothing leaked.
int64_t liveBlockCount();
