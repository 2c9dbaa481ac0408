// An animation's frames as its window shows them: composed, standing upright
// and in the display's colours.  When every frame fits the budget they are
// all kept after the first pass, and the file is not read again; otherwise
// none is kept and each is made afresh from the source as it is played, so
// that a long animation of a large canvas plays in bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/animation/frame_source.h"
#include "image/colour/colour_conversion.h"
#include "image/orientation.h"
#include "image/raster_image.h"

// What one animation window may keep of its frames.
constexpr size_t kFrameCacheBudget = size_t{64} << 20;

struct ShownFrame {
  const RasterImage* image;  // nothing: there is no such frame
  int32_t delay;             // milliseconds, as the file gives it
};

class AnimationFrames {
 public:
  // orientation stands the file's frames upright; colour converts them to the
  // display's (nothing to convert when it has not been prepared).
  AnimationFrames(std::unique_ptr<FrameSource> source, Orientation orientation,
                  std::unique_ptr<ColourConversion> colour, size_t budget = kFrameCacheBudget);

  // The frame at index, which stays valid until the next call.  Nothing
  // when the animation ends before it (its last frames damaged among the
  // reasons) or memory is short for it.  Going back to a frame not kept
  // makes the frames from the first again.
  ShownFrame frame(size_t index);

  // How many frames there are, reading the file to its end when that is not
  // yet known; 0 when the first frame cannot be made.
  size_t count();

  uint32_t plays() const { return source_->plays(); }

  // True when the animation is known to end before index: every frame
  // before it has been read and there is no more.
  bool ended(size_t index) const { return countKnown_ && index >= count_; }

  // Turns or mirrors every frame from now on, as the window's keys ask;
  // frames kept for the old view are made afresh.
  void turn(Orientation turn);

 private:
  bool moveSourceTo(size_t index);
  RasterImageOwner showable() const;
  void keep(RasterImageOwner image);

  struct KeptFrame {
    RasterImageOwner image;
    int32_t delay;
  };

  std::unique_ptr<FrameSource> source_;
  Orientation orientation_;
  std::unique_ptr<ColourConversion> colour_;
  size_t budget_;
  std::vector<KeptFrame> kept_;  // frames [0, kept_.size()) while keeping_
  uint64_t keptBytes_ = 0;
  bool keeping_ = true;
  bool countKnown_ = false;
  size_t count_ = 0;
  size_t next_ = 0;            // the frame the source composes next; the one before is on its canvas
  bool sourceEnded_ = false;   // its canvas is undefined until it is rewound
  RasterImageOwner made_;      // the frame made last, when it is not kept
  size_t madeIndex_ = SIZE_MAX;
  int32_t madeDelay_ = 0;
};
