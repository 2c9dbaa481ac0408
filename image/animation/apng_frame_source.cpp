/*
 * Plays an animated PNG by rebuilding each frame as a standalone PNG in memory and decoding it
 * with libspng through the counted allocator. The decoded pixels are handed to a FrameCompositor.
 * open reads the frame table once and rejects files that are not animated or hold fewer than two
 * frames. next then takes frames in order until End or Damaged, and rewind restarts from the
 * first. Two Scratch blocks, one for the built PNG and one for the pixels, are reused from frame
 * to frame.
 */
#include "image/animation/apng_frame_source.h"

#include <spng.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "image/allocation.h"
#include "image/animation/apng_frames.h"
#include "image/animation/frame_compositor.h"
#include "image/checked_size.h"

namespace {

// Writes value big-endian, as PNG lengths and sizes are stored.
void writeBig32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

FrameDisposal disposalOf(ApngDispose dispose) {
  switch (dispose) {
    case ApngDispose::Background: return FrameDisposal::Clear;
    case ApngDispose::Previous: return FrameDisposal::Restore;
    default: return FrameDisposal::Keep;
  }
}

struct ContextFree {
  void operator()(spng_ctx* png) const { spng_ctx_free(png); }
};

// libspng's memory goes through the allocation door in its malloc, realloc, calloc, free order, so
// tests can refuse and count its requests.
spng_alloc kDoorAllocator = {allocateBlock, reallocateBlock, allocateZeroedBlock, releaseBlock};

// A growing block through the allocation door, kept from frame to frame.
class Scratch {
 public:
  uint8_t* reserve(size_t bytes) {
    // The block only grows, and a smaller request reuses it. A larger request replaces it without
    // keeping its contents. On failure the old block is released, capacity becomes 0 and null is
    // returned.
    if (bytes > capacity_) {
      block_.reset(static_cast<uint8_t*>(allocateBlock(bytes)));
      capacity_ = block_ ? bytes : 0;
    }
    return block_.get();
  }

 private:
  std::unique_ptr<uint8_t, BlockRelease> block_;
  size_t capacity_ = 0;
};

class ApngFrameSource : public FrameSource {
 public:
  explicit ApngFrameSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool open() {
    if (!readApngFrames(data_, size_, frames_) || !frames_.animated || frames_.frameCount < 2) return false;
    // The frames' pixels and the copy a restoring frame keeps are at most the
    // canvas's size each, beside the canvas.
    const int32_t width = int32_t(frames_.canvasWidth), height = int32_t(frames_.canvasHeight);
    // Eight bytes per canvas pixel, one RGBA frame and one restore copy; a 100×50 canvas asks for
    // 40000. An overflow gives no value, and open fails.
    const auto scratch = checkedProduct(8, int64_t(width) * int64_t(height));
    return scratch && width > 0 && height > 0 &&
           decodeFitsLimit({width, height, 24, true, uint64_t(*scratch)}) && rewind();
  }

  // Called only after open succeeds, so a rejected file's bytes stay with the caller.
  void keep(FileBytes bytes) { bytes_ = std::move(bytes); }

  int32_t width() const override { return int32_t(frames_.canvasWidth); }
  int32_t height() const override { return int32_t(frames_.canvasHeight); }
  uint32_t plays() const override { return frames_.plays; }
  const RasterImage& canvas() const override { return *compositor_.canvas(); }
  int32_t delay() const override { return delay_; }

  FrameStep next() override {
    if (ended_) return FrameStep::End;
    // Once ended_ is set, every later call gives End, so Damaged is reported at most once per
    // pass.
    ended_ = nextFrame_ >= frames_.frameCount;
    // Damage the reader met is the frame after its last good one.
    if (ended_) return frames_.damaged ? FrameStep::Damaged : FrameStep::End;
    const ApngFrame& frame = frames_.frames[nextFrame_++];
    const uint8_t* pixels = decompress(frame);
    if (!pixels) {
      ended_ = true;
      return FrameStep::Damaged;
    }
    // Rows are 4 bytes per pixel with no padding, as decompress leaves them.
    compositor_.draw({int32_t(frame.x), int32_t(frame.y), int32_t(frame.width), int32_t(frame.height), pixels,
                      4 * size_t(frame.width)},
                     disposalOf(frame.dispose), frame.blend == ApngBlend::Over ? FrameBlend::Over : FrameBlend::Replace);
    delay_ = int32_t(frame.delayMilliseconds);
    return FrameStep::Frame;
  }

  bool rewind() override {
    // A compositor that cannot start leaves the source ended, so next gives End.
    ended_ = !compositor_.start(width(), height());
    nextFrame_ = 0;
    return !ended_;
  }

 private:
  // The frame as its own PNG: the file's header with the frame's size, the
  // palette and transparency, an image data chunk per span and the end.
  // Every chunk's CRC was checked as the frames were read; these are left 0
  // and the library told to pass over them.
  const uint8_t* framePng(const ApngFrame& frame, size_t& pngSize) {
    uint64_t total = sizeof kPngSignature + 3 * kPngChunkFraming + kPngHeaderBytes;
    for (const ApngDataSpan& chunk : {frames_.palette, frames_.transparency})
      if (chunk.size) total += kPngChunkFraming + chunk.size;
    for (size_t s = 0; s < frame.spanCount; ++s) total += kPngChunkFraming + frames_.spans[frame.firstSpan + s].size;
    // Guards the cast where size_t is narrower than 64 bits.
    if (total > SIZE_MAX) return nullptr;
    uint8_t* png = png_.reserve(size_t(total));
    if (!png) return nullptr;
    uint8_t* at = png;
    // Writes length, type, data and a zero CRC, then steps at past the whole chunk.
    auto chunk = [&at](const char* type, const uint8_t* data, size_t length) {
      writeBig32(at, uint32_t(length));
      std::memcpy(at + 4, type, 4);
      if (length) std::memcpy(at + 8, data, length);
      std::memset(at + 8 + length, 0, 4);
      at += kPngChunkFraming + length;
    };
    std::memcpy(at, kPngSignature, sizeof kPngSignature);
    at += sizeof kPngSignature;
    uint8_t header[kPngHeaderBytes];
    // The file's own IHDR body is copied and only width and height are overwritten, so the other
    // header fields carry over unchanged.
    std::memcpy(header, data_ + frames_.header.offset, kPngHeaderBytes);
    writeBig32(header, frame.width);
    writeBig32(header + 4, frame.height);
    chunk("IHDR", header, kPngHeaderBytes);
    if (frames_.palette.size) chunk("PLTE", data_ + frames_.palette.offset, frames_.palette.size);
    if (frames_.transparency.size) chunk("tRNS", data_ + frames_.transparency.offset, frames_.transparency.size);
    for (size_t s = 0; s < frame.spanCount; ++s) {
      const ApngDataSpan& span = frames_.spans[frame.firstSpan + s];
      chunk("IDAT", data_ + span.offset, span.size);
    }
    chunk("IEND", nullptr, 0);
    pngSize = size_t(at - png);
    return png;
  }

  // The frame's pixels as straight blue, green, red and alpha; nothing when
  // they do not decompress whole.
  const uint8_t* decompress(const ApngFrame& frame) {
    size_t pngSize = 0;
    const uint8_t* png = framePng(frame, pngSize);
    // The context is made even when png is null and is freed on every return.
    std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new2(&kDoorAllocator, 0));
    if (!png || !context) return nullptr;
    // Set on both chunk kinds so the zero CRCs written above are not rejected.
    spng_set_crc_action(context.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    size_t bytes = 0;
    if (spng_set_png_buffer(context.get(), png, pngSize) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &bytes) != 0 ||
        bytes != 4 * size_t(frame.width) * frame.height)
      return nullptr;
    uint8_t* pixels = pixels_.reserve(bytes);
    if (!pixels || spng_decode_image(context.get(), pixels, bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return nullptr;
    // Swaps red and blue in place, turning RGBA into BGRA.
    for (size_t k = 0; k < bytes; k += 4) std::swap(pixels[k], pixels[k + 2]);
    return pixels;
  }

  const uint8_t* data_;
  size_t size_;
  FileBytes bytes_;
  ApngFrames frames_{};
  FrameCompositor compositor_;
  Scratch png_, pixels_;
  size_t nextFrame_ = 0;
  bool ended_ = false;  // next gives End until a rewind
  int32_t delay_ = 0;
};

}  // namespace

// open reads through the raw pointer before the bytes are taken. On failure they stay with the
// caller, which loadWindowPicture relies on for its still fallback.
std::unique_ptr<FrameSource> openApngAnimation(FileBytes& bytes, size_t size) {
  std::unique_ptr<ApngFrameSource> source(new (std::nothrow) ApngFrameSource(bytes.get(), size));
  if (!source || !source->open()) return nullptr;
  source->keep(std::move(bytes));
  return source;
}
