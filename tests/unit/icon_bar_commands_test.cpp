// The application's icon bar: which button every pixel of the strip belongs to,
// which buttons repeat, and that each button runs exactly its own command.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/viewer_app.h"
#include "iconbar/bar_commands.h"
#include "iconbar/icon_bar.h"
#include "support/fake_window_system.h"

namespace {

// The button table as the strip's artwork draws it: x from, x to (exclusive).
struct ButtonColumns {
  int32_t from, to;
};
// The table matches a strip 349 pixels wide. Columns 18 and 280 to 325 belong to no button. The
// last entry, 326 to 347, ends two pixels short of the strip's right edge, so it holds only at
// width 349 (see the 400-wide test below).
constexpr ButtonColumns kButtonColumns[kBarButtonCount] = {
    {0, 18},    {19, 43},   {44, 66},   {67, 84},   {85, 100},  {101, 127},
    {128, 158}, {159, 182}, {183, 197}, {198, 207}, {208, 217}, {218, 227},
    {228, 237}, {238, 247}, {248, 257}, {258, 267}, {268, 280}, {326, 347}};

// Only rows 1 to 14 of the 16-row strip hit a button. For example, (18, 5) gives -1 because column
// 18 is a gap, while (19, 5) gives button 1.
int32_t expectedButton(int32_t x, int32_t y) {
  if (y < 1 || y >= 15) return -1;
  for (int32_t i = 0; i < kBarButtonCount; ++i)
    if (x >= kButtonColumns[i].from && x < kButtonColumns[i].to) return i;
  return -1;
}

// Only the strip's width and height are set, which is all the layout tests here rely on.
void stripOfSize(IconBar& bar, int32_t width, int32_t height) {
  bar.bar = newRasterImage();
  bar.bar->header.biWidth = width;
  bar.bar->height = height;
}

// The total lets a test check that a button ran its own action and no other.
class CountingWindowActions : public BarWindowActions {
 public:
  void sinkTopImageWindow() override { ++sunk; }
  void toggleTopImageWindowTransparency() override { ++toggled; }
  void minimiseBar() override { ++minimised; }
  int total() const { return sunk + toggled + minimised; }
  int sunk = 0, toggled = 0, minimised = 0;
};

class BarCommandTest : public testing::Test {
 protected:
  // Three windows of the same 400 x 240 picture, each placed 150 pixels right and 40 down from the
  // one before it.
  BarCommandTest() {
    for (int i = 0; i < 3; ++i) {
      ImageWindow* window = app.openWindow(picture.c_str(), 1);
      fake(window).rect = {100 + 150 * i, 300 + 40 * i, 500 + 150 * i, 540 + 40 * i};
    }
  }

  // The cast holds because every window here is made by the FakeAppPort.
  static FakeWindowPort& fake(ImageWindow* window) {
    return static_cast<FakeWindowPort&>(window->port());
  }
  std::vector<Rect> rects() const {
    std::vector<Rect> all;
    for (ImageWindow* window : app.windows) all.push_back(fake(window).rect);
    return all;
  }
  // The squared distances between window centres, summed over all pairs.
  int64_t spread() const {
    int64_t sum = 0;
    for (size_t i = 0; i < app.windows.size(); ++i)
      for (size_t j = i + 1; j < app.windows.size(); ++j) {
        const Point a = centreOf(fake(app.windows[i]).rect), b = centreOf(fake(app.windows[j]).rect);
        // Casting the first factor makes each product and the sum 64-bit.
        sum += int64_t(a.x - b.x) * (a.x - b.x) + int64_t(a.y - b.y) * (a.y - b.y);
      }
    return sum;
  }

  FakeScreen screen;
  FakeAppPort windowSystem{screen};
  // Members are initialised in declaration order, so the screen exists before windowSystem takes a
  // reference to it, and windowSystem before the app.
  ViewerApp app{windowSystem, builtInImagesFromResources(), 1234};
  CountingWindowActions window;
  // This is initialised after the app, but the constructor body that opens the picture runs after
  // every member is ready.
  const std::string picture = writeBoxGif("vemlo-bar-commands.gif", 400, 240, {100, 60, 300, 180});
};

}  // namespace

TEST(IconBarLayout, EveryPixelOfTheStripHitsItsButton) {
  IconBar bar;
  stripOfSize(bar, 349, 16);
  layOutBarButtons(bar);
  ASSERT_EQ(bar.buttonCount, kBarButtonCount);
  // The scan goes one pixel past each edge, so positions outside the strip must give -1 too.
  for (int32_t y = -1; y <= 16; ++y)
    for (int32_t x = -1; x <= 349; ++x) ASSERT_EQ(bar.hitTest({x, y}), expectedButton(x, y)) << x << "," << y;
}

TEST(IconBarLayout, OnlyTheForceLayoutButtonsRepeat) {
  IconBar bar;
  stripOfSize(bar, 349, 16);
  layOutBarButtons(bar);
  // Indices -1 and kBarButtonCount lie outside the table and must report no repeat.
  for (int32_t i = -1; i <= kBarButtonCount; ++i) EXPECT_EQ(bar.repeats(i), i == 0 || i == 1) << i;
}

TEST(IconBarLayout, MinimiseButtonFollowsTheStripWidth) {
  IconBar bar;
  stripOfSize(bar, 400, 20);
  layOutBarButtons(bar);
  // The bottom is one less than the strip's height. The minimise button's right edge follows the
  // width (400 - 2 = 398), while button 0 keeps its fixed column.
  EXPECT_EQ(bar.buttons[17], (Rect{326, 1, 398, 19}));
  EXPECT_EQ(bar.buttons[0], (Rect{0, 1, 18, 19}));
}

TEST(IconBarLayout, NoStripNoButtons) {
  IconBar bar;
  layOutBarButtons(bar);
  EXPECT_EQ(bar.buttonCount, 0);
  EXPECT_EQ(bar.hitTest({5, 5}), -1);
}

TEST(IconBarRecord, SetButtonsCopiesAndRepeatFlagsStayInBounds) {
  IconBar bar;
  bar.setRepeat(0);  // no buttons yet: nothing to mark
  EXPECT_FALSE(bar.repeats(0));
  Rect rects[2] = {{0, 0, 10, 10}, {10, 0, 20, 10}};
  bar.setButtons(2, rects);
  // Changing the caller's array after setButtons leaves the hit test unchanged, which shows the
  // rectangles were copied.
  rects[0] = {50, 50, 60, 60};
  EXPECT_EQ(bar.hitTest({5, 5}), 0);
  bar.setRepeat(1);
  bar.setRepeat(2);   // past the last button: ignored
  bar.setRepeat(-1);  // ignored
  EXPECT_FALSE(bar.repeats(0));
  EXPECT_TRUE(bar.repeats(1));
  // More buttons later: the flags made for two never cover the third.
  Rect more[3] = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}};
  bar.setButtons(3, more);
  bar.setRepeat(2);
  EXPECT_TRUE(bar.repeats(1));
  EXPECT_FALSE(bar.repeats(2));
  bar.setButtons(0, nullptr);
  EXPECT_EQ(bar.buttonCount, 0);
  EXPECT_FALSE(bar.repeats(1));
}

TEST(IconBarRecord, SnapTopKeepsFiveAndBelowGoesToZero) {
  const struct {
    int32_t top, snapped;
  } cases[] = {{-1000, 0}, {-1, 0}, {0, 0}, {4, 0}, {5, 5}, {6, 6}, {900, 900}};
  // Tops below 5, negative ones included, snap to 0; 5 and above stay as they are.
  for (const auto& c : cases) EXPECT_EQ(snapTop(c.top), c.snapped) << c.top;
}

TEST_F(BarCommandTest, WindowBoundButtonsDoOnlyTheirOwnAction) {
  const std::vector<Rect> before = rects();
  const struct {
    uint32_t index;
    // A pointer to member picks which counter the case expects to be 1.
    int CountingWindowActions::*counter;
  } cases[] = {{6, &CountingWindowActions::sunk},
               {7, &CountingWindowActions::toggled},
               {17, &CountingWindowActions::minimised}};
  for (const auto& c : cases) {
    CountingWindowActions counting;
    runBarButton(app, c.index, counting);
    EXPECT_EQ(counting.*c.counter, 1) << c.index;
    EXPECT_EQ(counting.total(), 1) << c.index;
  }
  EXPECT_EQ(rects(), before);
  // 8 is the factor the fixture's app has before any factor button runs.
  EXPECT_EQ(app.reductionFactor, 8);
}

TEST_F(BarCommandTest, IndicesPastTheLastButtonAreIgnored) {
  const std::vector<Rect> before = rects();
  // These include indices with the top bit set, which would be negative if taken as signed.
  for (const uint32_t index : {18u, 19u, 0x80000000u, 0xFFFFFFFFu}) runBarButton(app, index, window);
  EXPECT_EQ(rects(), before);
  EXPECT_EQ(window.total(), 0);
  EXPECT_EQ(app.reductionFactor, 8);
}

TEST_F(BarCommandTest, FactorButtonsReduceAllAtTwoToNineAndFullSizeReturns) {
  for (uint32_t index = 9; index <= 16; ++index) {
    runBarButton(app, index, window);
    // Buttons 9 to 16 give factors 2 to 9. Sizes round up: at factor 3, 400 gives 134 and 240
    // gives 80.
    const int32_t factor = int32_t(index) - 7;
    EXPECT_EQ(app.reductionFactor, factor);
    for (const Rect& rect : rects()) {
      EXPECT_EQ(rect.width(), (400 + factor - 1) / factor) << index;
      EXPECT_EQ(rect.height(), (240 + factor - 1) / factor) << index;
    }
  }
  runBarButton(app, 8, window);
  for (const Rect& rect : rects()) {
    EXPECT_EQ(rect.width(), 400);
    EXPECT_EQ(rect.height(), 240);
  }
  EXPECT_EQ(app.reductionFactor, 9);  // full size keeps the factor
  EXPECT_EQ(window.total(), 0);
}

TEST_F(BarCommandTest, StackCentresEveryWindow) {
  runBarButton(app, 4, window);
  // Every window is centred at (640, 512), the middle of the 1280 x 1024 fake screen.
  for (const Rect& rect : rects()) EXPECT_EQ(rect, (Rect{440, 392, 840, 632}));
}

TEST_F(BarCommandTest, SpreadsPutCentresInTheirAreas) {
  for (int round = 0; round < 4; ++round) {
    // Each round sets a different clock reading, so the bounds are checked over several spreads.
    screen.clock.milliseconds = uint16_t(100 * round);
    runBarButton(app, 3, window);
    for (const Rect& rect : rects()) {
      const Point centre = centreOf(rect);
      // Centres stay at least 16 pixels inside the screen, with one pixel of slack at the low
      // side.
      EXPECT_GE(centre.x, 16 - 1);
      EXPECT_LE(centre.x, 1280 - 16);
      EXPECT_GE(centre.y, 16 - 1);
      EXPECT_LE(centre.y, 1024 - 16);
    }
    // The top-right square: side 1024 / 4 − 16 from (1280 − 256, 16).
    runBarButton(app, 2, window);
    for (const Rect& rect : rects()) {
      const Point centre = centreOf(rect);
      EXPECT_GE(centre.x, 1024 - 1);
      EXPECT_LE(centre.x, 1024 + 240);
      EXPECT_GE(centre.y, 16 - 1);
      EXPECT_LE(centre.y, 16 + 240);
    }
  }
}

TEST_F(BarCommandTest, ShrinkReducesAtEightAroundTheTopRightCorner) {
  app.reductionFactor = 3;
  // Shrink sets the factor to 8 whatever it was before, so 400 x 240 becomes 50 x 30. Centres sit
  // 32 pixels in from the top-right corner.
  runBarButton(app, 5, window);
  EXPECT_EQ(app.reductionFactor, 8);
  for (const Rect& rect : rects()) {
    EXPECT_EQ(rect.width(), 50);
    EXPECT_EQ(rect.height(), 30);
    EXPECT_NEAR(centreOf(rect).x, 1280 - 32, 1);
    EXPECT_NEAR(centreOf(rect).y, 32, 1);
  }
}

TEST_F(BarCommandTest, RepelPushesApartAndAttractPullsTogetherWithNoKeyWatched) {
  const int64_t start = spread();
  // Button 0 repels and button 1 attracts. Two attracts bring the summed distance below its value
  // after one repel.
  runBarButton(app, 0, window);
  const int64_t apart = spread();
  EXPECT_GT(apart, start);
  runBarButton(app, 1, window);
  runBarButton(app, 1, window);
  EXPECT_LT(spread(), apart);
  // Nothing moves while a repaint is pending.
  screen.paintPending = true;
  const std::vector<Rect> before = rects();
  // A repel run while a repaint is pending must leave every rectangle in place.
  runBarButton(app, 0, window);
  EXPECT_EQ(rects(), before);
}
