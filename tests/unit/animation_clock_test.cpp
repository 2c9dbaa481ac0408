// The animation clock: browsers' delays, a pace kept against the clock under
// a coarse and late timer, no burst after a stall, loops, pause and resume.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/animation/animation_clock.h"

namespace {

TEST(AnimationClock, DelaysOfTenMillisecondsOrLessPlayAsAHundred) {
  const struct {
    int32_t file, played;
  } cases[] = {{0, 100}, {1, 100}, {10, 100}, {11, 11}, {20, 20}, {100, 100}, {-5, 100}, {65535, 65535}};
  for (const auto& c : cases) EXPECT_EQ(playedDelay(c.file), c.played) << c.file;
}

// When each frame appeared, played by a timer that fires every `period` ms
// (a 15.6 ms system tick, say) and shows at most one frame a tick.
std::vector<int64_t> shownTimes(int32_t fileDelay, int frames, int64_t period) {
  AnimationClock clock(0);
  std::vector<int64_t> shown{0};
  clock.start(0, fileDelay);
  for (int64_t now = 0; int(shown.size()) < frames; now += period) {
    if (!clock.isDue(now)) continue;
    clock.showNext(now, fileDelay);
    shown.push_back(now);
  }
  return shown;
}

// Frame k appears within one tick of k delays after the start, however many
// frames have gone: the lateness of each tick is not added up.
TEST(AnimationClock, ACoarseTimerKeepsThePaceOfTheFile) {
  const struct {
    int32_t delay;
    int64_t period;
  } cases[] = {{30, 16}, {40, 15}, {100, 16}, {11, 5}, {70, 33}};
  for (const auto& c : cases) {
    const std::vector<int64_t> shown = shownTimes(c.delay, 2000, c.period);
    for (size_t k = 0; k < shown.size(); ++k) {
      const int64_t planned = int64_t(k) * c.delay;
      ASSERT_GE(shown[k], planned) << "delay " << c.delay << ", frame " << k;
      ASSERT_LT(shown[k], planned + c.period) << "delay " << c.delay << ", frame " << k;
    }
  }
}

// After a stall the due frame is shown at once and the next gets its whole
// delay from then: the frames missed are not shown in a burst.
TEST(AnimationClock, AStallIsNotCaughtUpInABurst) {
  AnimationClock clock(0);
  clock.start(0, 50);
  EXPECT_FALSE(clock.isDue(49));
  ASSERT_TRUE(clock.isDue(50));
  clock.showNext(50, 50);
  EXPECT_EQ(clock.due(), 100);
  // The program was busy for a second.
  ASSERT_TRUE(clock.isDue(1100));
  clock.showNext(1100, 50);
  EXPECT_EQ(clock.due(), 1150);
  EXPECT_FALSE(clock.isDue(1149));
  // Slightly late: the next keeps the file's pace.
  clock.showNext(1160, 50);
  EXPECT_EQ(clock.due(), 1200);
}

TEST(AnimationClock, PlaysAsManyTimesAsTheFileSaysThenStays) {
  for (const uint32_t plays : {1u, 2u, 5u}) {
    AnimationClock clock(plays);
    clock.start(0, 100);
    uint32_t passes = 1;
    while (clock.passEnded()) ++passes;
    EXPECT_EQ(passes, plays);
    EXPECT_TRUE(clock.stopped());
    EXPECT_FALSE(clock.isDue(1000000));
  }
  AnimationClock forever(0);
  forever.start(0, 100);
  for (int pass = 0; pass < 10000; ++pass) ASSERT_TRUE(forever.passEnded());
  EXPECT_FALSE(forever.stopped());
}

// A paused frame keeps what was left of its time and is never due; resumed,
// it is shown for that long.
TEST(AnimationClock, PauseKeepsTheFramesTimeLeft) {
  AnimationClock clock(0);
  clock.start(1000, 100);
  clock.pause(1060);
  EXPECT_TRUE(clock.paused());
  EXPECT_FALSE(clock.isDue(5000));
  clock.resume(5000);
  EXPECT_FALSE(clock.isDue(5039));
  EXPECT_TRUE(clock.isDue(5040));
  // Paused when already due: due again as soon as it resumes.
  clock.pause(6000);
  clock.resume(7000);
  EXPECT_TRUE(clock.isDue(7000));
}

}  // namespace
