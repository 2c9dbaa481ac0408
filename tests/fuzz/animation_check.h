// The checks the animation fuzz targets make of a frame source: every frame
// a whole canvas of the source's size, a bounded walk that ends and stays
// ended, and a rewind that composes the first frames again exactly (unless
// memory was refused on the way).  Header-only, like record_check.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/animation/frame_source.h"
#include "image/decode/file_bytes.h"
#include "record_check.h"

constexpr size_t kFuzzFrameCap = 48;   // frames composed per input
constexpr size_t kFuzzFramesAgain = 3;  // frames compared after the rewind
constexpr int64_t kFuzzHashedPixels = int64_t{1} << 20;  // larger canvases are not hashed, for speed

// The input as the bytes a source takes; nothing when memory is short.
inline FileBytes fuzzFileBytes(const uint8_t* data, size_t size) {
  FileBytes bytes(static_cast<uint8_t*>(allocateBlock(size)));
  if (bytes && size) std::memcpy(bytes.get(), data, size);
  return bytes;
}

inline uint64_t canvasHash(const RasterImage& canvas) {
  uint64_t hash = 1469598103934665603u;
  const int32_t width = canvas.header.biWidth;
  if (int64_t{width} * canvas.height > kFuzzHashedPixels) return 0;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t k = 0; k < 3 * width; ++k) hash = (hash ^ canvas.rows[y][k]) * 1099511628211u;
    for (int32_t x = 0; x < width; ++x) hash = (hash ^ alphaRow(&canvas, y)[x]) * 1099511628211u;
  }
  return hash;
}

inline void exerciseAnimation(FrameSource& source) {
  require(source.width() > 0 && source.height() > 0);
  const uint64_t failures = allocationFailureCount();
  uint64_t first[kFuzzFramesAgain] = {};
  size_t frames = 0;
  FrameStep step = FrameStep::Frame;
  for (; frames < kFuzzFrameCap && (step = source.next()) == FrameStep::Frame; ++frames) {
    const RasterImage& canvas = source.canvas();
    requireWellFormed(canvas, 24);
    require(canvas.alpha && canvas.header.biWidth == source.width() && canvas.height == source.height());
    require(source.delay() >= 0);
    if (frames < kFuzzFramesAgain) first[frames] = canvasHash(canvas);
  }
  if (step != FrameStep::Frame) require(source.next() == FrameStep::End);
  if (!source.rewind()) {
    require(source.next() == FrameStep::End);
    return;
  }
  for (size_t index = 0; index < frames && index < kFuzzFramesAgain; ++index) {
    const FrameStep again = source.next();
    if (allocationFailureCount() != failures) return;
    require(again == FrameStep::Frame && canvasHash(source.canvas()) == first[index]);
  }
}
