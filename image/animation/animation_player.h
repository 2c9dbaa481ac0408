// What an animation window shows when: its frames on their clock, looping as
// the file says, paused and stepped by the window's keys, held while the
// window is minimised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/animation/animation_clock.h"
#include "image/animation/animation_frames.h"

class AnimationPlayer {
 public:
  explicit AnimationPlayer(std::unique_ptr<AnimationFrames> frames);

  // The first frame, shown from now; nothing when it cannot be made.
  const RasterImage* start(int64_t now);

  // The next frame when its time has come, to be shown now; nothing while
  // the shown frame stays.  After the last pass the last frame stays.
  const RasterImage* advance(int64_t now);

  // Milliseconds from now until advance may give a frame; −1 while paused,
  // held or stopped.
  int64_t wait(int64_t now) const;

  // The keys: pausing keeps what is left of the shown frame's time.  An
  // animation that has played its passes plays them again from the first
  // frame, which is returned to be shown; otherwise nothing.
  const RasterImage* togglePause(int64_t now);
  bool paused() const { return paused_; }
  // Pauses, and gives the frame after or before the shown one, going round
  // at either end; nothing when it cannot be made (the shown one stays).
  const RasterImage* step(int64_t now, bool forward);

  // A minimised window's animation waits, whether paused or not, and goes
  // on from where it was when the window shows again.
  void hold(int64_t now, bool held);

  // The frames to come turned or mirrored, as the window's keys ask.
  void turn(Orientation turn) { frames_->turn(turn); }

  size_t frameIndex() const { return index_; }

 private:
  void updateClock(int64_t now);

  std::unique_ptr<AnimationFrames> frames_;
  AnimationClock clock_;
  size_t index_ = 0;
  bool paused_ = false, held_ = false;
};
