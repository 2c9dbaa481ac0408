#include "image/animation/gif_frame_source.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "image/animation/frame_compositor.h"
#include "image/animation/gif_frames.h"
#include "image/allocation.h"

namespace {

using WalkerOwner = std::unique_ptr<GifFrameWalker, decltype(&closeGifFrames)>;

FrameDisposal disposalOf(int32_t gifDisposal) {
  switch (gifDisposal) {
    case 2: return FrameDisposal::Clear;
    case 3: return FrameDisposal::Restore;
    default: return FrameDisposal::Keep;
  }
}

class GifFrameSource : public FrameSource {
 public:
  explicit GifFrameSource(WalkerOwner walker) : walker_(std::move(walker)), frame_(emptyGifFrame()) {}
  ~GifFrameSource() override { releaseGifFrame(frame_); }

  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }
  uint32_t plays() const override {
    const int32_t loops = gifLoopCount(*walker_);
    if (loops < 0) return 1;
    return uint32_t(loops) == 0 ? 0 : uint32_t(loops) + 1;
  }
  const RasterImage& canvas() const override { return *compositor_.canvas(); }
  int32_t delay() const override { return delay_; }

  // The screen's size is known only once the first frame is read: it is the
  // walker's, and the canvas is made then.
  FrameStep next() override {
    if (ended_) return FrameStep::End;
    const GifFrameStep step = nextGifFrame(*walker_, frame_);
    if (step != GifFrameStep::Frame) return end(step == GifFrameStep::End ? FrameStep::End : FrameStep::Damaged);
    if (!compositor_.canvas() && !compositor_.start(frame_.screenWidth, frame_.screenHeight)) return end(FrameStep::Damaged);
    if (!colourFrame()) return end(FrameStep::Damaged);
    compositor_.draw({frame_.left, frame_.top, frame_.width, frame_.height, pixels_.get(), 4 * size_t(frame_.width)},
                     disposalOf(frame_.disposal), FrameBlend::Over);
    delay_ = frame_.delay * 10;
    return FrameStep::Frame;
  }

  bool rewind() override {
    rewindGifFrames(*walker_);
    ended_ = !compositor_.start(width_, height_);
    return !ended_;
  }

  // Reads the first frame, which gives the screen's size; false when there is
  // none or no second one, or the screen has no area to show them on (the
  // still picture's decoder shows the first image at its own size).
  bool hasTwoFrames() {
    if (next() != FrameStep::Frame) return false;
    width_ = compositor_.canvas()->header.biWidth;
    height_ = compositor_.canvas()->height;
    return width_ > 0 && height_ > 0 && nextGifFrame(*walker_, frame_) == GifFrameStep::Frame && rewind();
  }

  // The walker reads the bytes where they lie, which a move does not change.
  void keep(FileBytes bytes) { bytes_ = std::move(bytes); }

 private:
  FrameStep end(FrameStep step) {
    ended_ = true;
    return step;
  }

  // The frame's indices as straight blue, green, red and alpha, the
  // transparent index clear.  A frame may reach far beyond the screen, so its
  // colours pass the decode bound themselves.
  bool colourFrame() {
    const size_t count = size_t(frame_.width) * size_t(frame_.height);
    if (count > pixelsCapacity_) {
      if (!decodeFitsLimit({frame_.width, frame_.height, 32, false, 0})) return false;
      pixels_.reset(static_cast<uint8_t*>(allocateBlock(4 * count)));
      pixelsCapacity_ = pixels_ ? count : 0;
      if (!pixels_) return false;
    }
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& c = frame_.colours[i];
      const uint8_t bgra[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, uint8_t(i == frame_.transparentIndex ? 0 : 255)};
      std::memcpy(&palette[i], bgra, 4);
    }
    uint8_t* out = pixels_.get();
    for (size_t k = 0; k < count; ++k) std::memcpy(out + 4 * k, &palette[frame_.indices[k]], 4);
    return true;
  }

  FileBytes bytes_;
  WalkerOwner walker_;
  GifFrame frame_;
  FrameCompositor compositor_;
  std::unique_ptr<uint8_t, BlockRelease> pixels_;
  size_t pixelsCapacity_ = 0;
  int32_t width_ = 0, height_ = 0, delay_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<FrameSource> openGifAnimation(FileBytes& bytes, size_t size) {
  WalkerOwner walker(openGifFrames(bytes.get(), size), &closeGifFrames);
  if (!walker || !gifHoldsSeveralImages(*walker)) return nullptr;
  std::unique_ptr<GifFrameSource> source(new (std::nothrow) GifFrameSource(std::move(walker)));
  if (!source || !source->hasTwoFrames()) return nullptr;
  source->keep(std::move(bytes));
  return source;
}
