/*
 * Drives an AnimationFrames through an AnimationClock. advance fetches the next frame when it is
 * due and goes round to frame 0 at the end of a pass, while pause, hold and step steer the clock.
 * index_ is the frame last returned for showing. The clock pauses whenever the user's pause or the
 * window's hold is set.
 */
#include "image/animation/animation_player.h"

AnimationPlayer::AnimationPlayer(std::unique_ptr<AnimationFrames> frames)
    : frames_(std::move(frames)), clock_(frames_->plays()) {}

const RasterImage* AnimationPlayer::start(int64_t now) {
  const ShownFrame first = frames_->frame(0);
  index_ = 0;
  clock_.start(now, first.delay);
  return first.image;
}

const RasterImage* AnimationPlayer::advance(int64_t now) {
  if (!clock_.isDue(now)) return nullptr;
  ShownFrame next = frames_->frame(index_ + 1);
  size_t nextIndex = index_ + 1;
  // A null image with the end known means the pass is over; a null image otherwise means memory
  // was short.
  if (!next.image && frames_->ended(nextIndex)) {
    if (!clock_.passEnded()) return nullptr;
    next = frames_->frame(0);
    nextIndex = 0;
  }
  // Without memory for the frame, the shown one stays for a frame's time
  // and the frame is asked for again then.
  clock_.showNext(now, next.delay);
  if (!next.image) return nullptr;
  index_ = nextIndex;
  return next.image;
}

int64_t AnimationPlayer::wait(int64_t now) const {
  if (clock_.paused() || clock_.stopped()) return -1;
  return clock_.due() > now ? clock_.due() - now : 0;
}

void AnimationPlayer::updateClock(int64_t now) {
  if (paused_ || held_) clock_.pause(now);
  else clock_.resume(now);
}

const RasterImage* AnimationPlayer::togglePause(int64_t now) {
  paused_ = !paused_;
  // Unpausing a stopped animation restarts it on a fresh clock instead of resuming the old one.
  if (!paused_ && clock_.stopped()) {
    const uint32_t plays = frames_->plays();
    clock_ = AnimationClock(plays);
    return start(now);
  }
  updateClock(now);
  return nullptr;
}

void AnimationPlayer::hold(int64_t now, bool held) {
  held_ = held;
  updateClock(now);
}

const RasterImage* AnimationPlayer::step(int64_t now, bool forward) {
  paused_ = true;
  updateClock(now);
  size_t target = index_ + 1;
  if (!forward) {
    if (index_ == 0 && frames_->count() == 0) return nullptr;
    // Stepping back from frame 0 goes to the last frame, which count() may read the whole file to
    // find; with 5 frames, index 0 steps to 4.
    target = (index_ > 0 ? index_ : frames_->count()) - 1;
  }
  ShownFrame shown = frames_->frame(target);
  // Stepping forward past the last frame goes round to frame 0.
  if (!shown.image && frames_->ended(target)) shown = frames_->frame(target = 0);
  if (shown.image) index_ = target;
  return shown.image;
}
