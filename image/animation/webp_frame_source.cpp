#include "image/animation/webp_frame_source.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "image/animation/pixel_split.h"
#include "image/decode/little_endian.h"
#include "image/raster_image.h"

namespace {

constexpr size_t kRiffHeaderBytes = 12;  // "RIFF", the size of what follows, "WEBP"
constexpr size_t kChunkHeaderBytes = 8;  // the tag and the payload's size
// The demuxer's record of one frame, with the allocator's own bytes.
constexpr uint64_t kIndexBytesPerFrame = 128;

struct AnimDecoderDelete {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
using AnimDecoderOwner = std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete>;

void report(const char* reason) { std::fprintf(stderr, "WebP: %s\n", reason); }

// The top-level chunks after the RIFF header, as far as end: how many whole
// ones hold a frame, and where the last to lie whole (with its pad byte) ends.
struct ChunkWalk {
  uint64_t frameChunks = 0;
  size_t wholeEnd = kRiffHeaderBytes;
};

ChunkWalk walkChunks(const uint8_t* data, size_t end) {
  ChunkWalk walk;
  // Each step passes a chunk header at least, so the walk ends within end / 8 steps.
  for (size_t at = kRiffHeaderBytes; at <= end && end - at >= kChunkHeaderBytes;) {
    const uint64_t payload = readLittle32(data + at + 4);
    const uint64_t next = at + kChunkHeaderBytes + payload + (payload & 1);
    if (next > end) break;
    walk.frameChunks += std::memcmp(data + at, "ANMF", 4) == 0;
    walk.wholeEnd = at = size_t(next);
  }
  return walk;
}

// What libwebp holds beside our canvas: its own canvas and the previous one
// disposed, four bytes a pixel each; a frame's decoding scratch, at worst (a
// lossy frame with alpha as large as the canvas) its alpha plane and the
// alpha's lossless pixels with 17 rows more; and the demuxer's frame index.
// libwebp takes its memory from malloc with no hook, so none of it passes the
// counted door.
uint64_t libraryBytes(int32_t width, int32_t height, uint64_t frames) {
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  return 2 * 4 * pixels + pixels + 4 * (pixels + 17 * uint64_t(width)) + frames * kIndexBytesPerFrame;
}

struct Area {
  int32_t x, y, width, height;
};

class WebpFrameSource final : public FrameSource {
 public:
  WebpFrameSource(FileBytes bytes, AnimDecoderOwner decoder, RasterImageOwner canvas, const WebPAnimInfo& info,
                  bool cut)
      : bytes_(std::move(bytes)),
        decoder_(std::move(decoder)),
        canvas_(std::move(canvas)),
        plays_(info.loop_count),
        cut_(cut) {}

  int32_t width() const override { return canvas_->header.biWidth; }
  int32_t height() const override { return canvas_->height; }
  uint32_t plays() const override { return plays_; }
  const RasterImage& canvas() const override { return *canvas_; }
  int32_t delay() const override { return delay_; }

  FrameStep next() override {
    if (ended_) return FrameStep::End;
    if (!WebPAnimDecoderHasMoreFrames(decoder_.get())) {
      ended_ = true;
      return cut_ ? FrameStep::Damaged : FrameStep::End;
    }
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    WebPIterator frame;
    if (!WebPAnimDecoderGetNext(decoder_.get(), &pixels, &timestamp) ||
        !WebPDemuxGetFrame(WebPAnimDecoderGetDemuxer(decoder_.get()), frameNumber_ + 1, &frame)) {
      report("a frame does not decode; the animation ends before it");
      ended_ = true;
      return FrameStep::Damaged;
    }
    ++frameNumber_;
    // The frame's own duration: the difference of the decoder's timestamps,
    // which a long animation could overflow.
    delay_ = frame.duration;
    copyChanges(pixels, {frame.x_offset, frame.y_offset, frame.width, frame.height});
    disposed_ = frame.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND
                    ? Area{frame.x_offset, frame.y_offset, frame.width, frame.height}
                    : Area{};
    WebPDemuxReleaseIterator(&frame);
    return FrameStep::Frame;
  }

  bool rewind() override {
    WebPAnimDecoderReset(decoder_.get());
    ended_ = false;
    frameNumber_ = 0;
    disposed_ = {};
    return true;
  }

 private:
  // The library's canvas differs from the last one only where the frame just
  // drawn lies and where the one before it was disposed: elsewhere it copied
  // the canvas forward or, at a key frame, cleared what the previous frame
  // had left clear already.  So only those rectangles are copied over.
  void copyChanges(const uint8_t* pixels, const Area& drawn) {
    if (frameNumber_ == 1) return copyArea(pixels, {0, 0, width(), height()});
    copyArea(pixels, disposed_);
    copyArea(pixels, drawn);
  }

  // The demuxer keeps every frame's rectangle within the canvas.
  void copyArea(const uint8_t* pixels, const Area& area) {
    const size_t canvasWidth = size_t(width());
    for (int32_t y = area.y; y < area.y + area.height; ++y)
      splitBgra(pixels + 4 * (size_t(y) * canvasWidth + size_t(area.x)), canvas_->rows[y] + 3 * size_t(area.x),
                  alphaRow(canvas_.get(), y) + area.x, area.width);
  }

  FileBytes bytes_;  // the decoder reads them: they go after it
  AnimDecoderOwner decoder_;
  RasterImageOwner canvas_;
  uint32_t plays_;
  bool cut_;  // the file ends before its RIFF header says: frames may be lost after those played
  int frameNumber_ = 0;  // frames composed since the start, the last one's number from 1
  int32_t delay_ = 0;
  Area disposed_ = {};  // where the last frame is cleared before the next
  bool ended_ = false;
};

// The RIFF size field, set to end the file at end for as long as it lives,
// and put back unless kept.
class RiffSizeEdit {
 public:
  RiffSizeEdit(uint8_t* data, size_t end) : field_(data + 4) {
    std::memcpy(saved_, field_, sizeof saved_);
    const auto size = uint32_t(end - kChunkHeaderBytes);
    const uint8_t edited[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    std::memcpy(field_, edited, sizeof edited);
  }
  ~RiffSizeEdit() {
    if (!kept_) std::memcpy(field_, saved_, sizeof saved_);
  }
  RiffSizeEdit(const RiffSizeEdit&) = delete;
  RiffSizeEdit& operator=(const RiffSizeEdit&) = delete;
  void keep() { kept_ = true; }

 private:
  uint8_t* field_;
  uint8_t saved_[4];
  bool kept_ = false;
};

}  // namespace

std::unique_ptr<FrameSource> openWebpAnimation(FileBytes& bytes, size_t size) {
  uint8_t* data = bytes.get();
  WebPBitstreamFeatures features;
  if (!data || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || !features.has_animation) return nullptr;
  // A valid header makes the RIFF header whole; the walk goes no further than it claims.
  const uint64_t riffEnd = kChunkHeaderBytes + uint64_t(readLittle32(data + 4));
  const bool cut = riffEnd > size;
  const ChunkWalk walk = walkChunks(data, cut ? size : size_t(riffEnd));
  if (walk.frameChunks < 2) return nullptr;
  if (!decodeFitsLimit({features.width, features.height, 24, true,
                        libraryBytes(features.width, features.height, walk.frameChunks)}))
    return nullptr;
  RasterImageOwner canvas(newPicture(features.width, features.height, 24, true));
  if (!canvas) {
    report("out of memory for the animation's canvas");
    return nullptr;
  }
  std::optional<RiffSizeEdit> edit;
  if (cut) edit.emplace(data, walk.wholeEnd);
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return nullptr;
  options.color_mode = MODE_BGRA;  // straight alpha; MODE_bgrA would premultiply
  // A lossy frame's filtering runs on a worker thread of the library's that
  // lives only within each frame's decode: a large animation's first frame
  // comes sooner wherever a second core is free.
  options.use_threads = 1;
  const WebPData whole = {data, cut ? walk.wholeEnd : size};
  AnimDecoderOwner decoder(WebPAnimDecoderNew(&whole, &options));
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
    report("the animation's chunks are damaged, or memory is short");
    return nullptr;
  }
  if (info.frame_count < 2) return nullptr;
  // FileBytes moves without moving the bytes the decoder reads.
  std::unique_ptr<FrameSource> source(
      new (std::nothrow) WebpFrameSource(std::move(bytes), std::move(decoder), std::move(canvas), info, cut));
  if (!source) {
    // Nothing moved: new(nothrow) gave up before the constructor took the owners.
    report("out of memory");
    return nullptr;
  }
  if (edit) edit->keep();
  return source;
}
