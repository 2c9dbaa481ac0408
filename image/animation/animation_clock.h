// When an animation's frames are shown: as browsers play them, against a
// clock rather than by adding up timer periods, so that a long animation
// keeps its pace whatever the timer's lateness.
#pragma once

#include <cstdint>

// The time a frame is shown for, from the delay its file gives in
// milliseconds: browsers show a delay of 10 ms or less (0 included, which
// many files carry meaning "as fast as you can") as 100 ms.
int32_t playedDelay(int32_t fileDelay);

// The schedule of one animation window.  Times are milliseconds on any
// steady clock; the caller reads the clock and shows the frames.
class AnimationClock {
 public:
  // plays: how many times the animation runs through its frames, 0 for ever.
  explicit AnimationClock(uint32_t plays) : plays_(plays) {}

  // The first frame is shown from now for its file delay.
  void start(int64_t now, int32_t fileDelay);

  // When the shown frame gives way to the next; meaningless while paused or
  // once the animation has stopped.
  int64_t due() const { return due_; }

  // True when the next frame is to be shown now: playing, not stopped, and
  // its time has come.
  bool isDue(int64_t now) const { return !paused_ && !stopped_ && now >= due_; }

  // The next frame is shown, for its file delay, from the time the last one
  // was due, so that lateness does not accumulate.  A frame shown so late
  // that its own time has already passed is given its whole delay from now:
  // a late frame is shown, never skipped over in a burst of catching up.
  void showNext(int64_t now, int32_t fileDelay);

  // The frames have all been shown once more.  True when another run through
  // them begins (the caller rewinds to the first frame and shows it with
  // showNext); false when the plays are done and the last frame stays.
  bool passEnded();

  // Pausing keeps what is left of the shown frame's time; resuming gives it.
  void pause(int64_t now);
  void resume(int64_t now);
  bool paused() const { return paused_; }
  bool stopped() const { return stopped_; }

 private:
  uint32_t plays_;
  uint32_t playsDone_ = 0;
  int64_t due_ = 0;
  int64_t leftWhenPaused_ = 0;
  bool paused_ = false;
  bool stopped_ = false;
};
