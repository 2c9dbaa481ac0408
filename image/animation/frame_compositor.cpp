/*
 * Keeps one canvas, 24-bit colour with a separate alpha plane, onto which frames are clipped and
 * drawn one by one. start must come first; each draw applies the disposal the previous draw left
 * in pending_ and pendingRect_, then, for Restore, copies the canvas under its own rectangle into
 * kept_ before drawing, so the next draw can put it back.
 */
#include "image/animation/frame_compositor.h"

#include <algorithm>
#include <cstring>

namespace {

// A pixel of straight colour drawn over another by its alpha: the colours
// weighted by how much of each shows, divided by the alpha they make together.
void blendOver(const uint8_t* source, uint8_t* colour, uint8_t* alpha) {
  const uint32_t a = source[3];
  // An opaque source, or a clear canvas pixel, takes the source's colour and alpha as they are.
  if (a == 255 || *alpha == 0) {
    std::memcpy(colour, source, 3);
    *alpha = uint8_t(a);
    return;
  }
  if (a == 0) return;
  const uint32_t under = uint32_t(*alpha) * (255 - a);  // the canvas's share, in 255ths
  // together is the resulting alpha in 255ths of 255ths: alpha 128 over an opaque pixel gives
  // 32640 + 32385 = 65025, so alpha 255, and white over black gives colour 128.
  const uint32_t together = a * 255 + under;
  for (int s = 0; s < 3; ++s) colour[s] = uint8_t((source[s] * a * 255 + colour[s] * under + together / 2) / together);
  *alpha = uint8_t((together + 127) / 255);
}

}  // namespace

bool FrameCompositor::start(int32_t width, int32_t height) {
  kept_.reset();
  pending_ = FrameDisposal::Keep;
  canvas_.reset();
  // The canvas is dropped before the check, so a failed start leaves draw refusing.
  if (!decodeFitsLimit({width, height, 24, true, 0})) return false;
  canvas_.reset(newPicture(width, height, 24, true));
  return canvas_ != nullptr;
}

FrameCompositor::Rect FrameCompositor::onCanvas(const FramePixels& frame) const {
  // A frame at left -10, 30 wide, on a canvas 15 wide gives left 0, right 15; a frame wholly off
  // the canvas gives an empty rectangle.
  const int64_t right = int64_t(frame.left) + frame.width, bottom = int64_t(frame.top) + frame.height;
  Rect rect{std::max(frame.left, 0), std::max(frame.top, 0),
            int32_t(std::min<int64_t>(right, canvas_->header.biWidth)), int32_t(std::min<int64_t>(bottom, canvas_->height))};
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  return rect;
}

void FrameCompositor::disposePrevious() {
  const Rect& r = pendingRect_;
  const int32_t width = r.right - r.left;
  for (int32_t y = r.top; y < r.bottom && width > 0; ++y) {
    uint8_t* colour = canvas_->rows[y] + 3 * size_t(r.left);
    uint8_t* alpha = canvas_->alpha + size_t(y) * size_t(rowStride(canvas_->header.biWidth, 8)) + size_t(r.left);
    // Kept rows count from the rectangle's top, with the kept picture's own alpha stride.
    if (pending_ == FrameDisposal::Restore && kept_) {
      const int32_t k = y - r.top;
      std::memcpy(colour, kept_->rows[k], 3 * size_t(width));
      std::memcpy(alpha, kept_->alpha + size_t(k) * size_t(rowStride(width, 8)), size_t(width));
    } else if (pending_ != FrameDisposal::Keep) {
      std::memset(colour, 0, 3 * size_t(width));
      std::memset(alpha, 0, size_t(width));
    }
  }
  kept_.reset();
  pending_ = FrameDisposal::Keep;
}

bool FrameCompositor::draw(const FramePixels& frame, FrameDisposal disposal, FrameBlend blend) {
  if (!canvas_) return false;
  // Disposing first makes the copy for Restore hold the canvas as this frame finds it.
  disposePrevious();
  const Rect r = onCanvas(frame);
  const int32_t width = r.right - r.left;
  const size_t alphaStride = size_t(rowStride(canvas_->header.biWidth, 8));
  bool keptWell = true;
  if (disposal == FrameDisposal::Restore && width > 0 && r.bottom > r.top) {
    kept_.reset(newPicture(width, r.bottom - r.top, 24, true));
    keptWell = kept_ != nullptr;
    for (int32_t y = r.top; y < r.bottom && kept_; ++y) {
      const int32_t k = y - r.top;
      std::memcpy(kept_->rows[k], canvas_->rows[y] + 3 * size_t(r.left), 3 * size_t(width));
      std::memcpy(kept_->alpha + size_t(k) * size_t(rowStride(width, 8)),
                  canvas_->alpha + size_t(y) * alphaStride + size_t(r.left), size_t(width));
    }
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // A clipped rectangle starts inside the frame's pixels, offset by its distance from the
    // frame's own corner.
    const uint8_t* source = frame.bgra + size_t(y - frame.top) * frame.stride + 4 * size_t(r.left - frame.left);
    uint8_t* colour = canvas_->rows[y] + 3 * size_t(r.left);
    uint8_t* alpha = canvas_->alpha + size_t(y) * alphaStride + size_t(r.left);
    for (int32_t x = 0; x < width; ++x, source += 4, colour += 3, ++alpha) {
      if (blend == FrameBlend::Over) {
        blendOver(source, colour, alpha);
      } else {
        std::memcpy(colour, source, 3);
        *alpha = source[3];
      }
    }
  }
  pendingRect_ = r;
  // Without the copy a frame to be restored is cleared instead: the nearest
  // the canvas can come to what was under it.
  pending_ = disposal == FrameDisposal::Restore && !keptWell ? FrameDisposal::Clear : disposal;
  return keptWell;
}
