// libFuzzer target for the animated GIF's frame source (openGifAnimation):
// no crash, leak or undefined behaviour on any input, and the promises
// exerciseAnimation checks.
#include "animation_check.h"
#include "image/animation/gif_frame_source.h"

// Large screens must take the allocation-failure path rather than abort:
// blocks above 64 MiB are refused.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileBytes bytes = fuzzFileBytes(data, size);
  if (!bytes) return 0;
  const std::unique_ptr<FrameSource> source = openGifAnimation(bytes, size);
  if (source) exerciseAnimation(*source);
  return 0;
}
