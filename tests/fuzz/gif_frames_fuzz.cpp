// libFuzzer target for the GIF frame walker: no crash, leak or undefined
// behaviour on any input, frames inside their indices block, the first frame
// the size decodeGif gives, and a rewound walk that repeats the first exactly.
#include <cstdint>
#include <cstring>

#include "image/animation/gif_frames.h"
#include "image/decode/gif_decoder.h"
#include "record_check.h"

// Large declared frames must take the walker's allocation-failure path
// rather than abort: blocks above 64 MiB are refused.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

// The frames' records and indices folded into one number.
struct WalkSummary {
  uint64_t hash = 1469598103934665603u;
  size_t frames = 0;
  GifFrameStep last = GifFrameStep::End;

  void add(uint64_t value) { hash = (hash ^ value) * 1099511628211u; }
};

WalkSummary walk(GifFrameWalker& walker, GifFrame& frame, int32_t& firstWidth, int32_t& firstHeight) {
  WalkSummary summary;
  // Bounded: every frame takes at least ten bytes of the input.
  while ((summary.last = nextGifFrame(walker, frame)) == GifFrameStep::Frame) {
    const size_t bytes = size_t(frame.width) * size_t(frame.height);
    require(frame.width >= 0 && frame.height >= 0 && bytes <= frame.indicesCapacity);
    require(frame.disposal >= 0 && frame.disposal <= 3 && frame.transparentIndex >= -1 &&
            frame.transparentIndex <= 255 && frame.delay >= 0 && frame.delay <= 65535);
    if (summary.frames == 0) {
      firstWidth = frame.width;
      firstHeight = frame.height;
    }
    summary.add(uint64_t(frame.left) << 48 | uint64_t(frame.top) << 32 | uint64_t(frame.width) << 16 |
                uint64_t(frame.height));
    summary.add(uint64_t(frame.delay) << 16 | uint64_t(frame.disposal) << 8 | uint64_t(frame.transparentIndex + 1));
    for (size_t i = 0; i < bytes; ++i) summary.add(frame.indices[i]);
    ++summary.frames;
  }
  return summary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GifFrameWalker* walker = openGifFrames(data, size);
  if (!walker) return 0;
  require(gifLoopCount(*walker) >= -1 && gifLoopCount(*walker) <= 65535);
  GifFrame frame = emptyGifFrame();
  int32_t width = -1, height = -1;
  const WalkSummary first = walk(*walker, frame, width, height);
  rewindGifFrames(*walker);
  int32_t again = -1;
  const WalkSummary second = walk(*walker, frame, again, again);
  // A refused allocation may end either walk early; otherwise they agree.
  if (first.last != GifFrameStep::Damaged && second.last != GifFrameStep::Damaged) {
    require(first.frames == second.frames && first.hash == second.hash);
  }
  releaseGifFrame(frame);
  closeGifFrames(walker);

  if (first.frames > 0) {
    RasterImage* image = decodeGif(data, size);
    if (image) require(image->header.biWidth == width && image->height == height);
    freeRasterImage(image);
  }
  return 0;
}
