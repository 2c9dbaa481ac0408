/*
 * Walks a PNG's chunks once, checking each one's length and CRC, and records where an animation's
 * frames and their compressed data lie. readApngFrames checks the signature and IHDR, then hands
 * the rest to Reader, whose chunk method dispatches by type. acTL switches the animation on; each
 * fcTL commits the frame before it and opens a pending one; IDAT or fdAT chunks add data spans to
 * that pending frame. A frame joins result.frames only through commitPending, so a walk that ends
 * on damage or a cut leaves the pending frame out, and its spans are trimmed afterwards.
 */
#include "image/animation/apng_frames.h"

#include <zlib.h>

#include <cstring>

#include "image/checked_size.h"

namespace {

// PNG's bound on a chunk's length, also applied to IHDR's width and height.
constexpr uint32_t kLongestChunk = 0x7fffffff;
constexpr size_t kAnimationControlBytes = 8;
constexpr size_t kFrameControlBytes = 26;
constexpr size_t kSequenceBytes = 4;

uint32_t readBig32(const uint8_t* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}
uint16_t readBig16(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }

bool isType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Appends item, doubling the array's room when it is full.
template <typename T>
bool append(std::unique_ptr<T[], BlockRelease>& array, size_t& count, size_t& capacity, const T& item) {
  if (count == capacity) {
    // Room runs 8, 16, 32 and so on; an overflowing byte count fails like a refused allocation,
    // leaving the array, count and capacity as they were.
    const size_t grown = capacity == 0 ? 8 : capacity * 2;
    const auto bytes = checkedProduct(int64_t(grown), int64_t(sizeof(T)));
    void* block = bytes ? reallocateBlock(array.get(), *bytes) : nullptr;
    if (!block) return false;
    (void)array.release();  // reallocateBlock took it over
    array.reset(static_cast<T*>(block));
    capacity = grown;
  }
  array[count++] = item;
  return true;
}

enum class Step { Next, Done, Damaged, OutOfMemory };

struct Reader {
  ApngFrames& result;
  size_t frameCapacity = 0, spanCapacity = 0;
  uint32_t nextSequence = 0;
  bool controlSeen = false;  // the first acTL counts; later ones are passed over
  bool imageDataSeen = false;
  bool framePending = false;
  bool pendingUsesImageData = false;  // its data is the IDAT chunks
  size_t pendingBytes = 0;
  ApngFrame pending{};

  // Only while this holds does damage mark the result damaged.
  bool collecting() const { return result.animated && result.frameCount < result.declaredFrames; }

  // fcTL and fdAT share this counter; it moves on even on a mismatch, but a mismatch ends the walk
  // as Damaged.
  bool takeSequence(const uint8_t* chunkData) { return readBig32(chunkData) == nextSequence++; }

  // The pending frame is whole once the next control or IEND follows it.
  Step commitPending() {
    if (!framePending) return Step::Next;
    framePending = false;
    // A control with no IDAT or fdAT bytes after it is damage, not an empty frame.
    if (pendingBytes == 0) return Step::Damaged;
    return append(result.frames, result.frameCount, frameCapacity, pending) ? Step::Next : Step::OutOfMemory;
  }

  Step animationControl(const uint8_t* chunkData, size_t length) {
    // A repeated acTL, one after image data or one of the wrong length is passed over without
    // damage.
    if (controlSeen || imageDataSeen || length != kAnimationControlBytes) return Step::Next;
    controlSeen = true;
    result.declaredFrames = readBig32(chunkData);
    result.plays = readBig32(chunkData + 4);
    // A declared count of 0 leaves the file a still, so later fcTL and fdAT chunks are passed
    // over.
    result.animated = result.declaredFrames >= 1;
    return Step::Next;
  }

  Step frameControl(const uint8_t* chunkData, size_t length) {
    if (!result.animated) return Step::Next;
    const Step committed = commitPending();
    if (committed != Step::Next) return committed;
    // Once the declared count is committed the walk ends cleanly and extra frames are never read.
    if (result.frameCount == result.declaredFrames) return Step::Done;
    if (!imageDataSeen) result.defaultImageIsFrame = true;
    if (length != kFrameControlBytes || !takeSequence(chunkData)) return Step::Damaged;
    ApngFrame frame{};
    frame.width = readBig32(chunkData + 4);
    frame.height = readBig32(chunkData + 8);
    frame.x = readBig32(chunkData + 12);
    frame.y = readBig32(chunkData + 16);
    frame.delayNumerator = readBig16(chunkData + 20);
    frame.delayDenominator = readBig16(chunkData + 22);
    const uint8_t dispose = chunkData[24], blend = chunkData[25];
    // The sums are taken in 64 bits: x = 4294967295 with width 2 would wrap to 1 in 32 bits and
    // pass.
    const bool fits = frame.width > 0 && frame.height > 0 &&
                      uint64_t{frame.x} + frame.width <= result.canvasWidth &&
                      uint64_t{frame.y} + frame.height <= result.canvasHeight;
    // The frame shown as the still image is that image, so it covers the canvas.
    const bool coversCanvas = frame.x == 0 && frame.y == 0 && frame.width == result.canvasWidth &&
                              frame.height == result.canvasHeight;
    if (!fits || dispose > 2 || blend > 1 || (!imageDataSeen && !coversCanvas)) return Step::Damaged;
    frame.dispose = ApngDispose(dispose);
    frame.blend = ApngBlend(blend);
    // 1/3 second gives (1000 + 1) / 3 = 333 ms; 5/0 reads as 5/100 and gives (5000 + 50) / 100 =
    // 50 ms.
    const uint32_t denominator = frame.delayDenominator == 0 ? 100 : frame.delayDenominator;
    frame.delayMilliseconds = uint32_t((uint64_t{frame.delayNumerator} * 1000 + denominator / 2) / denominator);
    // Spans are appended in file order and a frame's spans follow one another, so a first index
    // and a count locate them.
    frame.firstSpan = result.spanCount;
    pending = frame;
    framePending = true;
    pendingUsesImageData = !imageDataSeen;
    pendingBytes = 0;
    return Step::Next;
  }

  Step frameData(size_t offset, size_t length) {
    if (!append(result.spans, result.spanCount, spanCapacity, ApngDataSpan{offset, length})) return Step::OutOfMemory;
    pending.spanCount++;
    pendingBytes += length;
    return Step::Next;
  }

  Step imageData(size_t offset, size_t length) {
    imageDataSeen = true;
    if (!result.animated) return Step::Done;  // a still: nothing more to find
    if (!framePending) return Step::Next;     // the default image, outside the animation
    // A frame whose control came after IDAT takes its data from fdAT, so further IDAT chunks are
    // damage.
    return pendingUsesImageData ? frameData(offset, length) : Step::Damaged;
  }

  Step animationData(const uint8_t* chunkData, size_t offset, size_t length) {
    if (!result.animated) return Step::Next;
    // The sequence number is checked first, so it is consumed even when the chunk has no frame to
    // belong to.
    if (length < kSequenceBytes || !takeSequence(chunkData) || !framePending || pendingUsesImageData)
      return Step::Damaged;
    return frameData(offset + kSequenceBytes, length - kSequenceBytes);
  }

  Step chunk(const uint8_t* data, size_t at, size_t length) {
    const uint8_t* type = data + at + 4;
    const uint8_t* chunkData = data + at + 8;
    if (isType(type, "acTL")) return animationControl(chunkData, length);
    if (isType(type, "fcTL")) return frameControl(chunkData, length);
    // A later PLTE or tRNS replaces the earlier span; the spans point at chunk data, 8 bytes past
    // the chunk's start.
    if (!imageDataSeen && isType(type, "PLTE")) result.palette = {at + 8, length};
    if (!imageDataSeen && isType(type, "tRNS")) result.transparency = {at + 8, length};
    if (isType(type, "IDAT")) return imageData(at + 8, length);
    if (isType(type, "fdAT")) return animationData(chunkData, at + 8, length);
    if (isType(type, "IEND")) {
      const Step committed = commitPending();
      return committed == Step::Next ? Step::Done : committed;
    }
    return Step::Next;
  }

  // Walks the chunks after the header at data[at, size).
  Step walk(const uint8_t* data, size_t size, size_t at) {
    // Every round passes one whole chunk or ends.
    while (size - at >= kPngChunkFraming) {
      const uint32_t length = readBig32(data + at);
      // Both checks keep the 4 CRC bytes at at + 8 + length inside the input before they are read.
      if (length > kLongestChunk || length > size - at - kPngChunkFraming) return Step::Damaged;
      const uint32_t stored = readBig32(data + at + 8 + length);
      if (crc32(0, data + at + 4, length + 4) != stored) return Step::Damaged;
      const Step step = chunk(data, at, length);
      if (step != Step::Next) return step;
      at += kPngChunkFraming + length;
    }
    return Step::Damaged;  // cut before IEND
  }
};

}  // namespace

bool readApngFrames(const uint8_t* data, size_t size, ApngFrames& result) {
  // A non-PNG or bad header returns true with this empty result: canvasWidth 0 and no frames.
  result = ApngFrames{};
  const size_t afterHeader = sizeof kPngSignature + kPngChunkFraming + kPngHeaderBytes;
  if (size < afterHeader || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) return true;
  const uint8_t* header = data + sizeof kPngSignature;
  if (readBig32(header) != kPngHeaderBytes || !isType(header + 4, "IHDR") ||
      crc32(0, header + 4, 4 + kPngHeaderBytes) != readBig32(header + 8 + kPngHeaderBytes))
    return true;
  const uint32_t width = readBig32(header + 8), height = readBig32(header + 12);
  if (width == 0 || height == 0 || width > kLongestChunk || height > kLongestChunk) return true;
  result.canvasWidth = width;
  result.canvasHeight = height;
  result.header = {sizeof kPngSignature + 8, kPngHeaderBytes};

  Reader reader{result};
  const Step end = reader.walk(data, size, afterHeader);
  if (end == Step::OutOfMemory) {
    // Out of memory empties the result rather than keep a partial one.
    result = ApngFrames{};
    return false;
  }
  // Damage with no animation, or after the declared count was met, is not flagged. With frames[0]
  // at spans 0 and 1 and a dropped frame at 2 and 3, spanCount below becomes 0 + 2.
  result.damaged = end == Step::Damaged && reader.collecting();
  // Spans of a frame that was dropped go with it.
  result.spanCount = result.frameCount == 0 ? 0
                                            : result.frames[result.frameCount - 1].firstSpan +
                                                  result.frames[result.frameCount - 1].spanCount;
  return true;
}
