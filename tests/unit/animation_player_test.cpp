// An animation's frames as played: kept whole within the budget or made
// afresh from the source, turned with the window, ended by damage; and the
// player's loops, pause, steps and hold over them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "image/animation/animation_player.h"

namespace {

// A scripted source of solid frames: frame k is grey level 10 * (k + 1) over
// the whole canvas, or only its left half (the right half clear) when the
// script says so, each shown for delay milliseconds.  It counts what it is
// asked to do.
struct Script {
  int32_t width = 8, height = 4;
  size_t frames = 3;
  size_t damagedAt = SIZE_MAX;  // next gives Damaged for this frame
  bool halfClear = false;
  int32_t delay = 50;
  uint32_t plays = 0;
  int composed = 0, rewinds = 0;
};

class ScriptedSource : public FrameSource {
 public:
  explicit ScriptedSource(Script& script)
      : script_(script), canvas_(newPicture(script.width, script.height, 24, true)) {}
  int32_t width() const override { return script_.width; }
  int32_t height() const override { return script_.height; }
  uint32_t plays() const override { return script_.plays; }
  const RasterImage& canvas() const override { return *canvas_; }
  int32_t delay() const override { return script_.delay; }
  FrameStep next() override {
    if (next_ == script_.damagedAt) return FrameStep::Damaged;
    if (next_ >= script_.frames) return FrameStep::End;
    ++script_.composed;
    const auto level = uint8_t(10 * (next_ + 1));
    for (int32_t y = 0; y < script_.height; ++y)
      for (int32_t x = 0; x < script_.width; ++x) {
        const bool clear = script_.halfClear && x >= script_.width / 2;
        for (int s = 0; s < 3; ++s) canvas_->rows[y][3 * x + s] = clear ? 0 : level;
        alphaRow(canvas_.get(), y)[x] = clear ? 0 : 255;
      }
    ++next_;
    return FrameStep::Frame;
  }
  bool rewind() override {
    ++script_.rewinds;
    next_ = 0;
    return true;
  }

 private:
  Script& script_;
  RasterImageOwner canvas_;
  size_t next_ = 0;
};

std::unique_ptr<AnimationFrames> framesOf(Script& script, size_t budget = kFrameCacheBudget,
                                          Orientation orientation = Orientation::AsStored) {
  return std::make_unique<AnimationFrames>(std::make_unique<ScriptedSource>(script), orientation, nullptr, budget);
}

// The grey level of a shown frame's top-left pixel: which frame it is.
int levelOf(const RasterImage* frame) { return frame ? frame->rows[0][0] : -1; }

TEST(AnimationFrames, AllFramesFittingTheBudgetAreKeptAndTheSourceIsNotReadAgain) {
  Script script;
  auto frames = framesOf(script);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(levelOf(frames->frame(k).image), int(10 * (k + 1)));
  EXPECT_EQ(frames->frame(3).image, nullptr);
  EXPECT_TRUE(frames->ended(3));
  EXPECT_EQ(frames->count(), 3u);
  const int composed = script.composed;
  for (size_t k : {0, 2, 1, 0}) EXPECT_EQ(levelOf(frames->frame(k).image), int(10 * (k + 1)));
  EXPECT_EQ(script.composed, composed);
  EXPECT_EQ(frames->frame(1).delay, 50);
}

// Past the budget nothing is kept: the frames come from the source as they
// are played, a step back rewinding it, and still show the right frames.
TEST(AnimationFrames, PastTheBudgetEachFrameIsMadeAfreshFromTheSource) {
  Script script;
  script.frames = 5;
  const size_t frameBytes = sizeof(RasterImage) + 4 * (sizeof(uint8_t*) + 24);  // an opaque 8 × 4 frame held
  auto frames = framesOf(script, 2 * frameBytes + frameBytes / 2);
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(levelOf(frames->frame(k).image), int(10 * (k + 1)));
  EXPECT_EQ(frames->frame(5).image, nullptr);
  const int rewinds = script.rewinds;
  EXPECT_EQ(levelOf(frames->frame(0).image), 10);
  EXPECT_EQ(script.rewinds, rewinds + 1);
  EXPECT_EQ(levelOf(frames->frame(3).image), 40);
  EXPECT_EQ(levelOf(frames->frame(3).image), 40);  // the frame made last is kept until the next
  EXPECT_EQ(levelOf(frames->frame(1).image), 20);
  EXPECT_EQ(script.rewinds, rewinds + 2);
}

TEST(AnimationFrames, ADamagedFrameEndsTheAnimationBeforeIt) {
  Script script;
  script.frames = 5;
  script.damagedAt = 2;
  auto frames = framesOf(script);
  EXPECT_EQ(levelOf(frames->frame(1).image), 20);
  EXPECT_EQ(frames->frame(2).image, nullptr);
  EXPECT_TRUE(frames->ended(2));
  EXPECT_EQ(frames->count(), 2u);
  EXPECT_EQ(levelOf(frames->frame(0).image), 10);
}

// A frame covering its canvas opaquely shows as an opaque picture; one with
// clear parts keeps its alpha.  The file's orientation and the window's turns
// stand every frame as shown.
TEST(AnimationFrames, FramesShowUprightWithAlphaOnlyWhereSomethingIsClear) {
  Script opaque;
  EXPECT_EQ(framesOf(opaque)->frame(0).image->alpha, nullptr);

  Script half;
  half.halfClear = true;
  auto frames = framesOf(half, kFrameCacheBudget, Orientation::TurnClockwise);
  const RasterImage* turned = frames->frame(0).image;
  ASSERT_NE(turned, nullptr);
  ASSERT_NE(turned->alpha, nullptr);
  EXPECT_EQ(turned->header.biWidth, 4);
  EXPECT_EQ(turned->height, 8);
  // A quarter turn clockwise puts the stored left half at the top.
  EXPECT_EQ(alphaRow(turned, 0)[0], 255);
  EXPECT_EQ(alphaRow(turned, 7)[0], 0);
  frames->turn(Orientation::TurnAnticlockwise);
  const RasterImage* upright = frames->frame(1).image;
  EXPECT_EQ(upright->header.biWidth, 8);
  EXPECT_EQ(alphaRow(upright, 0)[0], 255);
  EXPECT_EQ(alphaRow(upright, 0)[7], 0);
  EXPECT_EQ(levelOf(upright), 20);
}

// The frames shown by a timer that asks at every millisecond from `from` to
// `to`, as "time:level" for each.
std::vector<std::pair<int64_t, int>> played(AnimationPlayer& player, int64_t from, int64_t to) {
  std::vector<std::pair<int64_t, int>> shown;
  for (int64_t now = from; now <= to; ++now)
    if (const RasterImage* frame = player.advance(now)) shown.emplace_back(now, levelOf(frame));
  return shown;
}

using Shown = std::vector<std::pair<int64_t, int>>;

TEST(AnimationPlayer, FramesFollowTheirDelaysAndTheLastStaysAfterThePlays) {
  Script script;
  script.plays = 2;
  AnimationPlayer player(framesOf(script));
  EXPECT_EQ(levelOf(player.start(1000)), 10);
  EXPECT_EQ(player.wait(1000), 50);
  EXPECT_EQ(played(player, 1000, 2000), (Shown{{1050, 20}, {1100, 30}, {1150, 10}, {1200, 20}, {1250, 30}}));
  EXPECT_EQ(player.frameIndex(), 2u);
  EXPECT_EQ(player.wait(2000), -1);
}

TEST(AnimationPlayer, PauseKeepsTheFrameAndItsTimeLeft) {
  Script script;
  AnimationPlayer player(framesOf(script));
  player.start(0);
  EXPECT_EQ(played(player, 0, 20), Shown{});
  EXPECT_EQ(player.togglePause(20), nullptr);
  EXPECT_EQ(player.wait(500), -1);
  EXPECT_EQ(played(player, 20, 500), Shown{});
  player.togglePause(500);
  EXPECT_EQ(player.wait(500), 30);
  EXPECT_EQ(played(player, 500, 580), (Shown{{530, 20}, {580, 30}}));
}

TEST(AnimationPlayer, StepsPauseAndGoRoundAtEitherEnd) {
  Script script;
  AnimationPlayer player(framesOf(script));
  player.start(0);
  EXPECT_EQ(levelOf(player.step(10, false)), 30);  // back from the first: the last
  EXPECT_TRUE(player.paused());
  EXPECT_EQ(player.wait(10), -1);
  EXPECT_EQ(levelOf(player.step(11, true)), 10);  // on from the last: the first
  EXPECT_EQ(levelOf(player.step(12, true)), 20);
  EXPECT_EQ(levelOf(player.step(13, false)), 10);
  EXPECT_EQ(played(player, 13, 1000), Shown{});
}

TEST(AnimationPlayer, AFinishedAnimationPlaysAgainFromItsFirstFrame) {
  Script script;
  script.plays = 1;
  AnimationPlayer player(framesOf(script));
  player.start(0);
  EXPECT_EQ(played(player, 0, 1000), (Shown{{50, 20}, {100, 30}}));
  player.togglePause(1000);
  EXPECT_EQ(levelOf(player.togglePause(1001)), 10);
  EXPECT_EQ(played(player, 1001, 1200), (Shown{{1051, 20}, {1101, 30}}));
}

// A minimised window's animation waits, and a paused one stays paused when
// the window shows again.
TEST(AnimationPlayer, AHeldAnimationWaitsAndGoesOnWhereItWas) {
  Script script;
  AnimationPlayer player(framesOf(script));
  player.start(0);
  player.hold(30, true);
  EXPECT_EQ(played(player, 30, 400), Shown{});
  player.hold(400, false);
  EXPECT_EQ(played(player, 400, 470), (Shown{{420, 20}, {470, 30}}));
  player.togglePause(480);
  player.hold(490, true);
  player.hold(500, false);
  EXPECT_TRUE(player.paused());
  EXPECT_EQ(played(player, 500, 1000), Shown{});
}

}  // namespace
