// libFuzzer target for readApngFrames: no crash, leak or undefined behaviour
// on any input, and frames that keep the reader's promises: only in an
// animation and never more than it declares, every rectangle non-empty and on
// the canvas, known dispose and blend operations, and each frame's data some
// bytes in one run of spans that lie in the input, in file order.
#include <cstdint>

#include "image/animation/apng_frames.h"
#include "record_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ApngFrames read;
  if (!readApngFrames(data, size, read)) return 0;
  require(read.animated || (read.frameCount == 0 && !read.damaged));
  require(read.frameCount <= read.declaredFrames);
  size_t nextSpan = 0, lastEnd = 0;
  for (size_t index = 0; index < read.frameCount; ++index) {
    const ApngFrame& frame = read.frames[index];
    require(frame.width > 0 && frame.height > 0);
    require(uint64_t{frame.x} + frame.width <= read.canvasWidth);
    require(uint64_t{frame.y} + frame.height <= read.canvasHeight);
    require(uint8_t(frame.dispose) <= 2 && uint8_t(frame.blend) <= 1);
    require(frame.firstSpan == nextSpan && frame.spanCount > 0);
    size_t bytes = 0;
    for (size_t span = frame.firstSpan; span < frame.firstSpan + frame.spanCount; ++span) {
      const ApngDataSpan& at = read.spans[span];
      require(at.offset >= lastEnd && at.offset <= size && at.size <= size - at.offset);
      if (at.size > 0) {
        volatile uint8_t last = data[at.offset + at.size - 1];
        (void)last;
      }
      lastEnd = at.offset + at.size;
      bytes += at.size;
    }
    require(bytes > 0);
    nextSpan = frame.firstSpan + frame.spanCount;
  }
  require(read.spanCount == nextSpan);
  return 0;
}
