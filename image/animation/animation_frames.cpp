#include "image/animation/animation_frames.h"

#include <cstring>
#include <new>

namespace {

uint64_t heldBytes(const RasterImage& image) {
  const uint64_t height = uint64_t(image.height);
  uint64_t bytes = sizeof(RasterImage) + height * sizeof(uint8_t*) +
                   height * uint64_t(rowStride(image.header.biWidth, image.header.biBitCount));
  if (image.alpha) bytes += height * uint64_t(rowStride(image.header.biWidth, 8));
  return bytes;
}

bool coversOpaquely(const RasterImage& canvas) {
  const size_t stride = size_t(rowStride(canvas.header.biWidth, 8));
  const size_t width = size_t(canvas.header.biWidth);
  for (int32_t y = 0; y < canvas.height; ++y) {
    const uint8_t* alpha = canvas.alpha + size_t(y) * stride;
    for (size_t x = 0; x < width; ++x)
      if (alpha[x] != 255) return false;
  }
  return true;
}

}  // namespace

AnimationFrames::AnimationFrames(std::unique_ptr<FrameSource> source, Orientation orientation,
                                 std::unique_ptr<ColourConversion> colour, size_t budget)
    : source_(std::move(source)), orientation_(orientation), colour_(std::move(colour)), budget_(budget) {}

// The source's canvas as shown.  A frame that covers the whole canvas with
// opaque pixels is shown as an opaque picture is: without the checkerboard,
// and shaped by its colours rather than by an alpha that cuts nothing.
RasterImageOwner AnimationFrames::showable() const {
  const RasterImage& canvas = source_->canvas();
  const int32_t width = canvas.header.biWidth, height = canvas.height;
  const bool alpha = !coversOpaquely(canvas);
  const bool swapped = swapsSides(orientation_);
  RasterImageOwner image(newPicture(swapped ? height : width, swapped ? width : height, 24, alpha));
  if (!image) return nullptr;
  const StoredRows rows{canvas.bits, size_t(rowStride(width, 24)), alpha ? canvas.alpha : nullptr,
                        size_t(rowStride(width, 8)), 0, height};
  if (!placeOrientedRows(image.get(), orientation_, rows)) return nullptr;
  if (colour_ && colour_->converts()) colour_->convertPicture(image.get());
  return image;
}

// Keeps the frame just composed while all of them may still fit the budget;
// the first that does not fit (or finds no memory) ends the keeping and
// releases what was kept, so that a long animation holds one frame at a time.
void AnimationFrames::keep(RasterImageOwner image) {
  const int32_t delay = source_->delay();
  if (image && keptBytes_ + heldBytes(*image) <= budget_) {
    try {
      keptBytes_ += heldBytes(*image);
      kept_.push_back({std::move(image), delay});
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  keeping_ = false;
  kept_.clear();
  kept_.shrink_to_fit();
  keptBytes_ = 0;
  made_ = std::move(image);
  madeIndex_ = made_ ? next_ - 1 : SIZE_MAX;
  madeDelay_ = delay;
}

bool AnimationFrames::moveSourceTo(size_t index) {
  if (sourceEnded_ || next_ > index + 1) {
    if (!source_->rewind()) return false;
    next_ = 0;
    sourceEnded_ = false;
  }
  while (next_ <= index) {
    if (source_->next() != FrameStep::Frame) {
      sourceEnded_ = countKnown_ = true;
      count_ = next_;
      return false;
    }
    ++next_;
    if (keeping_ && next_ - 1 == kept_.size()) keep(showable());
  }
  return true;
}

ShownFrame AnimationFrames::frame(size_t index) {
  if (ended(index)) return {nullptr, 0};
  if (index < kept_.size()) return {kept_[index].image.get(), kept_[index].delay};
  if (index != madeIndex_) {
    if (!moveSourceTo(index)) return {nullptr, 0};
    if (index < kept_.size()) return {kept_[index].image.get(), kept_[index].delay};
    if (index != madeIndex_) {
      made_ = showable();
      madeIndex_ = made_ ? index : SIZE_MAX;
      madeDelay_ = source_->delay();
    }
  }
  return {made_.get(), madeDelay_};
}

size_t AnimationFrames::count() {
  if (!countKnown_) moveSourceTo(SIZE_MAX - 1);
  return countKnown_ ? count_ : 0;
}

void AnimationFrames::turn(Orientation turn) {
  orientation_ = composed(orientation_, turn);
  kept_.clear();
  keptBytes_ = 0;
  keeping_ = true;
  made_.reset();
  madeIndex_ = SIZE_MAX;
}
