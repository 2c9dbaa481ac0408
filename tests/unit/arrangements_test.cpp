/*
 * Covers the window arrangements' randomness and geometry: a generator that repeats the C
 * runtime's rand() sequence, randomOrderAt that seeds it from the clock and sorts indices by their
 * draws, and the pure origin functions checked against worked numbers. A fixture then drives
 * ViewerApp on a fake screen and window system and replays the same draws, the order first and
 * then two draws per window, to predict each window's place and raise order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "app/viewer_app.h"
#include "layout/arrangement_positions.h"
#include "layout/random_order.h"
#include "support/fake_window_system.h"

TEST(RandomGenerator, FollowsTheCRuntimeSequence) {
  RandomGenerator random;
  random.seed(1);
  // The C runtime's rand() after srand(1).
  for (int32_t expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358})
    EXPECT_EQ(random.draw(), expected);
}

TEST(RandomOrder, IsAPermutationFixedByTheClock) {
  RandomGenerator random;
  const std::vector<int32_t> first = randomOrderAt(40, 1700000000, 123, random);
  std::vector<int32_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int32_t> identity(40);
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_EQ(sorted, identity);
  // Same arguments, same order, even with the generator already used, so the result depends only
  // on the count and the clock.
  EXPECT_EQ(randomOrderAt(40, 1700000000, 123, random), first);
  EXPECT_NE(randomOrderAt(40, 1700000000, 124, random), first);
  // Seconds and milliseconds only matter through their XOR.
  EXPECT_EQ(randomOrderAt(40, 1700000000 ^ 123, 0, random), first);
  // One window and none are edge cases that still return a whole permutation.
  EXPECT_EQ(randomOrderAt(1, 5, 6, random), std::vector<int32_t>{0});
  EXPECT_TRUE(randomOrderAt(0, 5, 6, random).empty());
}

TEST(RandomOrder, SortsByTheDrawsWithTheIndexBreakingTies) {
  RandomGenerator random, reference;
  reference.seed(uint32_t(77 ^ 5));
  // randomOrderAt discards the first draw after seeding, so the reference does too before its six
  // keys.
  reference.draw();
  std::vector<std::pair<int32_t, int32_t>> keys;
  for (int32_t i = 0; i < 6; ++i) keys.push_back({reference.draw(), i});
  // Pairs sort by draw, then by index, so equal draws keep the lower index first.
  std::sort(keys.begin(), keys.end());
  std::vector<int32_t> expected;
  for (const auto& key : keys) expected.push_back(key.second);
  EXPECT_EQ(randomOrderAt(6, 77, 5, random), expected);
  // The positions' draws continue the same sequence.
  EXPECT_EQ(random.draw(), reference.draw());
}

TEST(ArrangementPositions, WorkedExamples) {
  // (1024 − 101) / 2 = 461 and (738 − 51) / 2 = 343, with integer division.
  EXPECT_EQ(stackCentreOrigin({101, 51}, 1024, 738), (Point{461, 343}));
  const Size size = {101, 51};
  // Draw 0 puts the centre 16 pixels from the top-left, draw 32767 16 pixels from the
  // bottom-right; 50 and 25 are half of 101 and 51.
  EXPECT_EQ(spreadAcrossOrigin(0, 0, size, 1024, 738), (Point{16 - 50, 16 - 25}));
  EXPECT_EQ(spreadAcrossOrigin(32767, 32767, size, 1024, 738), (Point{1024 - 16 - 50, 738 - 16 - 25}));
  // H = 738: Q = 184, S = 168.
  EXPECT_EQ(spreadTopRightOrigin(0, 0, size, 1024, 738), (Point{1024 - 184 - 50, 16 - 25}));
  EXPECT_EQ(spreadTopRightOrigin(32767, 32767, size, 1024, 738), (Point{1024 - 16 - 50, 184 - 25}));
  // x = 1024 − 184 + 16383 × 168 / 32767 − 50 = 840 + 83 − 50; y = 16 − 25 = −9.
  EXPECT_EQ(spreadTopRightOrigin(16383, 0, size, 1024, 738), (Point{1024 - 184 + 16383 * 168 / 32767 - 50, -9}));
  EXPECT_EQ(shrinkStackOrigin({101, 51}, 1024), (Point{1024 - 32 - 50, 32 - 25}));
  // A work area wider than 65,567 pixels must not overflow the product.
  EXPECT_EQ(spreadAcrossOrigin(32767, 0, {0, 0}, 100032, 100), (Point{100016, 16}));
}

namespace {

class ArrangementTest : public testing::Test {
 protected:
  // Members start in declaration order, so the screen and the window system exist before app takes
  // them.
  FakeScreen screen;
  FakeAppPort windowSystem{screen};
  ViewerApp app{windowSystem, builtInImagesFromResources(), 1};

  // The rect is set after opening, replacing whatever size the app gave the window; the cast holds
  // because the fake window system makes FakeWindowPort ports.
  FakeWindowPort& add(Rect rect, const std::string& path = "") {
    ImageWindow* window = app.openWindow(path.c_str(), 1);
    auto& port = static_cast<FakeWindowPort&>(window->port());
    port.rect = rect;
    return port;
  }
};

}  // namespace

TEST_F(ArrangementTest, StackCentreRaisesEveryWindowInRandomOrder) {
  screen.workArea = {0, 0, 1024, 738};
  FakeWindowPort& a = add({0, 0, 101, 51});
  FakeWindowPort& b = add({500, 500, 700, 600});
  FakeWindowPort& c = add({10, 10, 20, 20});
  app.stackCentre();
  EXPECT_EQ(a.rect, (Rect{461, 343, 562, 394}));
  // A 200 × 100 window: (1024 − 200) / 2 = 412 and (738 − 100) / 2 = 319.
  EXPECT_EQ(b.rect, (Rect{412, 319, 612, 419}));
  EXPECT_EQ(c.rect, (Rect{507, 364, 517, 374}));
  RandomGenerator random;
  // The order is rebuilt from the fake clock's reading, as the app drew it.
  const std::vector<int32_t> order = randomOrderAt(3, screen.clock.seconds, screen.clock.milliseconds, random);
  const FakeWindowPort* ports[] = {&a, &b, &c};
  ASSERT_EQ(screen.raiseHistory.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(screen.raiseHistory[i], ports[order[i]]);
}

TEST_F(ArrangementTest, SpreadsUseTwoDrawsPerWindowAfterTheOrder) {
  screen.workArea = {0, 0, 1024, 738};
  FakeWindowPort& a = add({0, 0, 100, 50});
  FakeWindowPort& b = add({0, 0, 60, 40});
  for (bool topRight : {false, true}) {
    // Cleared so that each pass checks only its own raises.
    screen.raiseHistory.clear();
    topRight ? app.spreadTopRight() : app.spreadAcross();
    RandomGenerator random;
    const std::vector<int32_t> order = randomOrderAt(2, screen.clock.seconds, screen.clock.milliseconds, random);
    const FakeWindowPort* ports[] = {&a, &b};
    for (const int32_t index : order) {
      const Size size = index == 0 ? Size{100, 50} : Size{60, 40};
      // After the order, each window in that order takes two draws, the first for x and the second
      // for y.
      const int32_t draw1 = random.draw(), draw2 = random.draw();
      const Point expected = topRight ? spreadTopRightOrigin(draw1, draw2, size, 1024, 738)
                                      : spreadAcrossOrigin(draw1, draw2, size, 1024, 738);
      EXPECT_EQ(ports[index]->rect.left, expected.x);
      EXPECT_EQ(ports[index]->rect.top, expected.y);
    }
    EXPECT_EQ(screen.raiseHistory.back(), ports[order.back()]);
  }
}

TEST_F(ArrangementTest, ShrinkStackSetsFactor8AndLeavesBuiltInImagesAtTheirSize) {
  app.reductionFactor = 3;
  FakeWindowPort& logo = add({0, 0, 156, 156});
  FakeWindowPort& picture = add({0, 0, 100, 100}, writeBoxGif("shrink.gif", 400, 240, {0, 0, 40, 40}));
  app.shrinkStackTopRight();
  EXPECT_EQ(app.reductionFactor, 8);
  // The 156 × 156 built-in image keeps its size, centred on (1280 − 32, 32).
  EXPECT_EQ(logo.rect, (Rect{1280 - 32 - 78, 32 - 78, 1280 - 32 + 78, 32 + 78}));
  // The picture was centred on (W − 32, 32), then reduced keeping that centre,
  // and kept 16 pixels inside the right edge.
  EXPECT_EQ(picture.rect.width(), 50);
  EXPECT_EQ(picture.rect.height(), 30);
  // A 400 × 240 picture at factor 8 is 50 × 30; min(1223, 1264) gives 1223.
  EXPECT_EQ(picture.rect.left, std::min(1280 - 32 - 25, 1280 - 16));
  EXPECT_EQ(picture.rect.top, 32 - 15);
}

TEST_F(ArrangementTest, ReduceAllAndFullSizeAllKeepCentres) {
  FakeWindowPort& picture = add({0, 0, 0, 0}, writeBoxGif("zoom.gif", 400, 240, {0, 0, 40, 40}));
  picture.rect = {300, 200, 700, 440};
  app.reductionFactor = 4;
  app.reduceAll();
  // At factor 4 the 400 × 240 picture becomes 100 × 60 around its centre (500, 320).
  EXPECT_EQ(picture.rect, (Rect{500 - 50, 320 - 30, 500 + 50, 320 + 30}));
  app.fullSizeAll();
  EXPECT_EQ(picture.rect, (Rect{300, 200, 700, 440}));
}

// With no windows, none of the arrangements raises anything.
TEST_F(ArrangementTest, NothingToArrangeIsFine) {
  app.stackCentre();
  app.spreadAcross();
  app.spreadTopRight();
  app.shrinkStackTopRight();
  app.forceLayout(0, LayoutMode::Repel);
  EXPECT_TRUE(screen.raiseHistory.empty());
}
