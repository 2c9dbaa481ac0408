/*
 * Keeps due_ as an absolute time and moves it frame by frame from the previous due time. pause
 * stores the time left and resume gives it back from the new now.
 */
#include "image/animation/animation_clock.h"

namespace {

constexpr int32_t kBrowsersFloor = 10;     // delays up to this ...
constexpr int32_t kBrowsersDefault = 100;  // ... play as this

}  // namespace

// For example, 0 and 10 play as 100, while 20 stays 20.
int32_t playedDelay(int32_t fileDelay) { return fileDelay <= kBrowsersFloor ? kBrowsersDefault : fileDelay; }

void AnimationClock::start(int64_t now, int32_t fileDelay) {
  playsDone_ = 0;
  paused_ = stopped_ = false;
  due_ = now + playedDelay(fileDelay);
}

void AnimationClock::showNext(int64_t now, int32_t fileDelay) {
  const int32_t delay = playedDelay(fileDelay);
  // With due 1000 and delay 100: at now 1050 the next due time is 1100, but at now 1200 it is
  // 1300.
  due_ = due_ + delay > now ? due_ + delay : now + delay;
}

bool AnimationClock::passEnded() {
  ++playsDone_;
  if (plays_ != 0 && playsDone_ >= plays_) stopped_ = true;
  return !stopped_;
}

void AnimationClock::pause(int64_t now) {
  if (paused_ || stopped_) return;
  paused_ = true;
  leftWhenPaused_ = due_ > now ? due_ - now : 0;
}

void AnimationClock::resume(int64_t now) {
  if (!paused_) return;
  paused_ = false;
  due_ = now + leftWhenPaused_;
}
