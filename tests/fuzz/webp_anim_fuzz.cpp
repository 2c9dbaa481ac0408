// libFuzzer target for openWebpAnimation: no crash, leak or undefined
// behaviour on any input; the bytes stay the caller's, unchanged, when no
// source comes back; a source's canvas is well formed after every frame, its
// steps end in End or Damaged and stay End, and a rewind plays the same
// number of frames again.
#include <cstdint>
#include <cstring>

#include "image/animation/webp_frame_source.h"
#include "record_check.h"

// Large declared canvases must take the allocation-failure paths rather than
// abort: blocks above 64 MiB are refused, libwebp's too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

namespace {

// The demuxer indexes no more frames than the input holds; this bounds a run besides.
constexpr int kMostFrames = 4000;

// Frames until the first step that is not one, each canvas checked.
int play(FrameSource& source, FrameStep& last) {
  int frames = 0;
  while (frames < kMostFrames && (last = source.next()) == FrameStep::Frame) {
    requireWellFormed(source.canvas(), 24);
    require(source.canvas().alpha != nullptr && source.delay() >= 0);
    ++frames;
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileBytes bytes(static_cast<uint8_t*>(allocateBlock(size)));
  if (!bytes) return 0;
  if (size) std::memcpy(bytes.get(), data, size);
  const std::unique_ptr<FrameSource> source = openWebpAnimation(bytes, size);
  if (!source) {
    require(bytes && (size == 0 || std::memcmp(bytes.get(), data, size) == 0));
    return 0;
  }
  require(!bytes && source->width() > 0 && source->height() > 0);
  FrameStep last = FrameStep::Frame;
  const int frames = play(*source, last);
  if (frames == kMostFrames) return 0;
  require(last != FrameStep::Frame && source->next() == FrameStep::End);
  require(source->rewind());
  FrameStep again = FrameStep::Frame;
  require(play(*source, again) == frames && again == last);
  return 0;
}
