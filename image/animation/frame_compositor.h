// An animation's canvas, on which each frame is drawn over what the frames
// before it left, as GIF's, APNG's and WebP's rules say.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/raster_image.h"

// What becomes of a frame's rectangle once the frame has been shown, before
// the next is drawn.
enum class FrameDisposal : uint8_t {
  Keep,     // left as drawn (GIF 0 and 1, APNG none, WebP none)
  Clear,    // cleared to transparent (GIF 2, APNG background, WebP background)
  Restore,  // put back as it was before the frame (GIF 3, APNG previous)
};

// How a frame's pixels meet the canvas under them.
enum class FrameBlend : uint8_t {
  Replace,  // the frame's pixels, alpha included, replace the canvas's
  Over,     // drawn over the canvas by their alpha (a GIF's transparent index: alpha 0)
};

// A frame's own pixels: width x height of blue, green, red, straight alpha,
// placed at (left, top) on the canvas.  The rectangle may pass the canvas's
// edges; only what lies on it is drawn.
struct FramePixels {
  int32_t left, top, width, height;
  const uint8_t* bgra;
  size_t stride;
};

class FrameCompositor {
 public:
  FrameCompositor() = default;
  FrameCompositor(const FrameCompositor&) = delete;
  FrameCompositor& operator=(const FrameCompositor&) = delete;

  // A fully transparent canvas of the size (24 bits and an alpha plane), with
  // nothing pending.  False, with a line on stderr, when the size passes the
  // decode bound or memory is short.
  bool start(int32_t width, int32_t height);

  // Disposes of the previous frame as it asked, then draws this one.  A frame
  // that will be restored has the canvas under it kept first, its rectangle
  // only; on the first frame that is transparent, so Restore there acts as
  // Clear, as APNG asks.  False when memory is short for that copy (the frame
  // is drawn and will then be cleared instead).
  bool draw(const FramePixels& frame, FrameDisposal disposal, FrameBlend blend);

  // The canvas as the last frame left it, or nothing before start.
  const RasterImage* canvas() const { return canvas_.get(); }

 private:
  struct Rect {
    int32_t left, top, right, bottom;  // right and bottom excluded
  };
  Rect onCanvas(const FramePixels& frame) const;
  void disposePrevious();

  RasterImageOwner canvas_;
  Rect pendingRect_{};
  FrameDisposal pending_ = FrameDisposal::Keep;
  RasterImageOwner kept_;  // the canvas under pendingRect_ when it is to be restored
};
