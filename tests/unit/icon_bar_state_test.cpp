// The icon bar's hover, press, drag and repeat states, event by event, over the
// application's real button layout: the steps each event asks of the window
// layer and the state it leaves.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "iconbar/bar_commands.h"
#include "iconbar/icon_bar.h"

namespace {

using Steps = std::vector<BarAction>;

BarAction draw(int32_t button, int32_t strip) { return {BarAction::DrawButton, button, strip}; }
BarAction timer(int32_t milliseconds) { return {BarAction::SetTimer, milliseconds, 0}; }
BarAction fire(int32_t button) { return {BarAction::Fire, button, 0}; }
BarAction move(int32_t left, int32_t top) { return {BarAction::MoveWindow, left, top}; }
const BarAction stopTimer = {BarAction::KillTimer, 0, 0};
const BarAction captureMouse = {BarAction::Capture, 0, 0};
const BarAction releaseMouse = {BarAction::ReleaseCapture, 0, 0};

Steps steps(const BarActions& actions) { return Steps(actions.begin(), actions.end()); }

void ignoreCommand(void*, int32_t, uint32_t, uint32_t, uint32_t) {}

// The bar sits at (465, 0) on the screen; client points map by that offset.
constexpr Point kBarOrigin = {465, 0};
constexpr int32_t kRepel = 0, kAttract = 1, kStack = 4, kSink = 6, kFactor4 = 11;
constexpr Point kGrip = {300, 8}, kSeparator = {18, 8}, kFrame = {5, 0}, kOffBar = {-40, 60};

class IconBarStateTest : public testing::Test {
 protected:
  IconBarStateTest() {
    bar.bar = newRasterImage();
    bar.bar->header.biWidth = 349;
    bar.bar->height = 16;
    layOutBarButtons(bar);
    bar.setHandler(this, ignoreCommand);
  }

  static Point centreOf(const Rect& rect) { return {(rect.left + rect.right) / 2, 8}; }
  Point on(int32_t button) const { return centreOf(bar.buttons[button]); }
  static Point screen(Point client) { return {client.x + kBarOrigin.x, client.y + kBarOrigin.y}; }

  Steps moveTo(Point client) { return steps(bar.planMouseMove(client, screen(client))); }
  Steps press(Point client) { return steps(bar.planButtonDown(client, screen(client))); }
  Steps lift(Point client) { return steps(bar.planButtonUp(client)); }
  Steps tick() { return steps(bar.planTimer()); }

  IconBar bar;
};

}  // namespace

TEST_F(IconBarStateTest, HoverHighlightsOneButtonAtATime) {
  EXPECT_EQ(moveTo(on(kStack)), (Steps{draw(kStack, kStripMouseOver), timer(1500)}));
  EXPECT_EQ(bar.hover, kStack);
  EXPECT_EQ(moveTo({on(kStack).x + 3, 2}), Steps{});  // within the same button
  EXPECT_EQ(moveTo(on(kSink)),
            (Steps{draw(kStack, kStripNormal), draw(kSink, kStripMouseOver), timer(1500)}));
  EXPECT_EQ(bar.hover, kSink);
  EXPECT_EQ(moveTo(kSeparator), (Steps{draw(kSink, kStripNormal), stopTimer}));
  EXPECT_EQ(bar.hover, -1);
  EXPECT_EQ(moveTo(kGrip), Steps{});  // idle stays idle off the buttons
}

TEST_F(IconBarStateTest, HighlightEndsWithTheTimer) {
  moveTo(on(kStack));
  EXPECT_EQ(tick(), (Steps{draw(kStack, kStripNormal), stopTimer}));
  EXPECT_EQ(bar.hover, -1);
  EXPECT_EQ(tick(), Steps{});  // a stray tick in idle does nothing
}

TEST_F(IconBarStateTest, ClickFiresOnReleaseOverTheSameButton) {
  moveTo(on(kSink));
  EXPECT_EQ(press(on(kStack)),
            (Steps{captureMouse, stopTimer, draw(kSink, kStripNormal), draw(kStack, kStripMouseDown)}));
  EXPECT_EQ(bar.pressed, kStack);
  EXPECT_EQ(bar.hover, -1);
  // While held, nothing moves or highlights, and a tick of a non-repeating button does nothing.
  EXPECT_EQ(moveTo(on(kSink)), Steps{});
  EXPECT_EQ(moveTo(kGrip), Steps{});
  EXPECT_EQ(tick(), Steps{});
  EXPECT_EQ(lift(on(kStack)), (Steps{releaseMouse, fire(kStack), draw(kStack, kStripNormal), stopTimer}));
  EXPECT_EQ(bar.pressed, -1);
}

TEST_F(IconBarStateTest, ReleaseElsewhereFiresNothing) {
  const Point elsewhere[] = {on(kFactor4), kGrip, kSeparator, kOffBar};
  for (const Point point : elsewhere) {
    EXPECT_EQ(press(on(kStack)), (Steps{captureMouse, stopTimer, draw(kStack, kStripMouseDown)}));
    EXPECT_EQ(lift(point), (Steps{releaseMouse, draw(kStack, kStripNormal), stopTimer})) << point.x;
    EXPECT_EQ(bar.pressed, -1);
  }
}

TEST_F(IconBarStateTest, DoubleClickFiresOnce) {
  press(on(kFactor4));
  EXPECT_EQ(lift(on(kFactor4)), (Steps{releaseMouse, fire(kFactor4), draw(kFactor4, kStripNormal), stopTimer}));
  // The second press arrives as a double click, which the bar leaves to the
  // system: only its releaseMouse reaches the bar.
  EXPECT_EQ(lift(on(kFactor4)), (Steps{releaseMouse, stopTimer}));
}

TEST_F(IconBarStateTest, RepeatingButtonFiresOnPressAndEveryTickUntilReleased) {
  EXPECT_EQ(press(on(kAttract)),
            (Steps{captureMouse, stopTimer, draw(kAttract, kStripMouseDown), fire(kAttract), timer(1)}));
  EXPECT_EQ(tick(), Steps{fire(kAttract)});
  // Leaving the button, even the bar, does not stop the repeat.
  EXPECT_EQ(moveTo(kOffBar), Steps{});
  EXPECT_EQ(tick(), Steps{fire(kAttract)});
  EXPECT_EQ(tick(), Steps{fire(kAttract)});
  EXPECT_EQ(lift(kOffBar), (Steps{releaseMouse, draw(kAttract, kStripNormal), stopTimer}));
  EXPECT_EQ(tick(), Steps{});
  // Released on itself, a repeating button fires nothing more either.
  press(on(kRepel));
  EXPECT_EQ(lift(on(kRepel)), (Steps{releaseMouse, draw(kRepel, kStripNormal), stopTimer}));
}

TEST_F(IconBarStateTest, WithoutAHandlerNothingFires) {
  bar.setHandler(nullptr, nullptr);
  EXPECT_EQ(press(on(kRepel)), (Steps{captureMouse, stopTimer, draw(kRepel, kStripMouseDown)}));
  EXPECT_EQ(tick(), Steps{});
  lift(on(kRepel));
  press(on(kStack));
  EXPECT_EQ(lift(on(kStack)), (Steps{releaseMouse, draw(kStack, kStripNormal), stopTimer}));
}

TEST_F(IconBarStateTest, PressOffTheButtonsDragsTheBar) {
  for (const Point grab : {kGrip, kSeparator, kFrame}) {
    EXPECT_EQ(press(grab), Steps{captureMouse});
    EXPECT_EQ(bar.dragging, 1);
    EXPECT_EQ(bar.pressed, -1);
    const Point to = {grab.x + 500, grab.y + 200};
    EXPECT_EQ(moveTo(to), Steps{move(500 + kBarOrigin.x, 200 + kBarOrigin.y)}) << grab.x;
    EXPECT_EQ(bar.lastCursor, screen(to));
    EXPECT_EQ(moveTo(to), Steps{});  // the cursor has not moved
    EXPECT_EQ(lift(to), (Steps{releaseMouse, stopTimer}));
    EXPECT_EQ(bar.dragging, 0);
  }
}

TEST_F(IconBarStateTest, DragSnapsTheTopToTheScreenEdge) {
  // Grabbed at client row 8 of a bar at the screen's top: a cursor at screen
  // row 8 + t asks for top t.
  press(kGrip);
  const struct {
    int32_t asked, placed;
  } cases[] = {{40, 40}, {5, 5}, {4, 0}, {1, 0}, {0, 0}, {-1, 0}, {-300, 0}, {6, 6}};
  for (const auto& c : cases) {
    const Steps taken = steps(bar.planMouseMove({}, {kBarOrigin.x + kGrip.x + 7, kGrip.y + c.asked}));
    EXPECT_EQ(taken, Steps{move(kBarOrigin.x + 7, c.placed)}) << c.asked;
  }
}

TEST_F(IconBarStateTest, DragWhileHighlightedKeepsTheHighlightUntilItsTimer) {
  moveTo(on(kStack));
  EXPECT_EQ(press(kGrip), Steps{captureMouse});
  EXPECT_EQ(bar.hover, kStack);
  // Moves drag the bar, even across buttons, and leave the highlight alone.
  EXPECT_EQ(moveTo(on(kSink)), Steps{move(on(kSink).x - kGrip.x + kBarOrigin.x, 0)});
  EXPECT_EQ(bar.hover, kStack);
  EXPECT_EQ(tick(), (Steps{draw(kStack, kStripNormal), stopTimer}));
  EXPECT_EQ(bar.dragging, 1);
  EXPECT_EQ(bar.hover, -1);
  lift(kGrip);

  // Released before the timer: the highlight outlives the drag.
  moveTo(on(kSink));
  press(kGrip);
  EXPECT_EQ(lift(kGrip), (Steps{releaseMouse, stopTimer}));
  EXPECT_EQ(bar.hover, kSink);
  EXPECT_EQ(moveTo(kGrip), (Steps{draw(kSink, kStripNormal), stopTimer}));
}

TEST_F(IconBarStateTest, RandomSessionsKeepTheInvariants) {
  std::mt19937 random(20240611);
  const Point places[] = {on(kRepel), on(kAttract), on(kStack), on(kSink), on(17), kGrip, kSeparator, kOffBar};
  std::uniform_int_distribution<int> pick(0, int(std::size(places)) - 1), event(0, 2);
  bool down = false;
  int firedByClicks = 0, clicks = 0;
  for (int i = 0; i < 5000; ++i) {
    const Point at = places[pick(random)];
    Steps taken;
    switch (event(random)) {
      case 0: taken = moveTo(at); break;
      case 1: taken = tick(); break;
      default: {
        const int32_t pressedBefore = bar.pressed;
        taken = down ? lift(at) : press(at);
        if (down && pressedBefore != -1 && !bar.repeats(pressedBefore) && bar.hitTest(at) == pressedBefore)
          ++clicks;
        down = !down;
      }
    }
    for (const BarAction& action : taken)
      if (action.kind == BarAction::Fire && !bar.repeats(action.first)) ++firedByClicks;
    ASSERT_FALSE(bar.hover != -1 && bar.pressed != -1) << i;
    ASSERT_FALSE(bar.dragging && bar.pressed != -1) << i;
  }
  EXPECT_EQ(firedByClicks, clicks);
  EXPECT_GT(clicks, 0);
}
