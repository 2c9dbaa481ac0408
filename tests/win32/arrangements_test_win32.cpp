// The arrangements and the force layout moving real windows.
#include <gtest/gtest.h>

#include "layout/arrangement_positions.h"
#include "support/app_fixture.h"

namespace {

// The real window system with the clock held still, so the random order is known.
class FixedClockPort : public Win32AppPort {
 public:
  using Win32AppPort::Win32AppPort;
  // Returns the same clock reading on every call, the numbers expectedOrder below passes to
  // randomOrderAt.
  ClockReading now() const override { return {1700000000, 321}; }
};

Rect rectOf(ImageWindow* window) { return readWindowRect(windowHandle(*window)); }

// Our windows from the top of the Z order down.
std::vector<HWND> zOrder(const std::vector<ImageWindow*>& windows) {
  // Walks every top-level window from the top of the Z order down and keeps only the handles of
  // the given windows, so the result is ordered top first.
  std::vector<HWND> order;
  for (HWND walk = GetTopWindow(nullptr); walk; walk = GetWindow(walk, GW_HWNDNEXT))
    for (ImageWindow* window : windows)
      if (windowHandle(*window) == walk) order.push_back(walk);
  return order;
}

class ArrangementsWin32 : public AppFixture<FixedClockPort> {
 protected:
  void openLogos(int count) {
    // Opens every window before pumping messages once, so all of them exist and are shown before
    // an arrangement runs.
    for (int i = 0; i < count; ++i) app.openWindow("", SW_SHOW);
    pumpMessages();
  }

  std::vector<int32_t> expectedOrder() {
    // A fresh generator and the clock reading from FixedClockPort::now are expected to give the
    // same order the app derives when it arranges.
    RandomGenerator random;
    return randomOrderAt(app.windows.size(), 1700000000, 321, random);
  }
};

}  // namespace

TEST_F(ArrangementsWin32, StackCentreLeavesTheLastOfTheOrderOnTopAndActive) {
  openLogos(3);
  app.stackCentre();
  for (ImageWindow* window : app.windows)
    EXPECT_EQ(rectOf(window).left, (workArea.right - 156) / 2);
  const std::vector<int32_t> order = expectedOrder();
  // The last window in the order should end on top and active, and the first at the bottom.
  HWND last = windowHandle(*app.windows[size_t(order.back())]);
  EXPECT_EQ(zOrder(app.windows).front(), last);
  EXPECT_EQ(GetForegroundWindow(), last);
  EXPECT_EQ(zOrder(app.windows).back(), windowHandle(*app.windows[size_t(order.front())]));
}

TEST_F(ArrangementsWin32, SpreadsPlaceEachWindowFromTheDrawsAfterTheOrder) {
  openLogos(3);
  for (bool topRight : {false, true}) {
    topRight ? app.spreadTopRight() : app.spreadAcross();
    // The draws are taken after the order and two per window in order, so this generator has to be
    // consumed in that same sequence.
    RandomGenerator random;
    const std::vector<int32_t> order = randomOrderAt(3, 1700000000, 321, random);
    for (const int32_t index : order) {
      const int32_t draw1 = random.draw(), draw2 = random.draw();
      const Point expected =
          topRight ? spreadTopRightOrigin(draw1, draw2, {156, 156}, workArea.right, workArea.bottom)
                   : spreadAcrossOrigin(draw1, draw2, {156, 156}, workArea.right, workArea.bottom);
      EXPECT_EQ(rectOf(app.windows[size_t(index)]).left, expected.x);
      EXPECT_EQ(rectOf(app.windows[size_t(index)]).top, expected.y);
    }
    EXPECT_EQ(GetForegroundWindow(), windowHandle(*app.windows[size_t(order.back())]));
  }
}

TEST_F(ArrangementsWin32, ShrinkStackKeepsTheLogoAtItsSizeAndSetsFactor8) {
  openLogos(2);
  app.reductionFactor = 2;
  app.shrinkStackTopRight();
  EXPECT_EQ(app.reductionFactor, 8);
  for (ImageWindow* window : app.windows) {
    const Rect rect = rectOf(window);
    EXPECT_EQ(rect.width(), 156);
    // The window keeps its 156 width, so 78 is half of it: its centre sits 32 pixels in from the
    // right edge, and its top, 32 - 78 = -46, lies above the screen.
    EXPECT_EQ(rect.left, workArea.right - 32 - 78);
    EXPECT_EQ(rect.top, 32 - 78);
  }
}

TEST_F(ArrangementsWin32, ForceLayoutWaitsForPendingPaintsAndTheWatchedKey) {
  openLogos(2);
  HWND first = windowHandle(*app.windows[0]);
  HWND second = windowHandle(*app.windows[1]);
  MoveWindow(first, 400, 400, 156, 156, TRUE);
  MoveWindow(second, 420, 400, 156, 156, TRUE);
  pumpMessages();

  InvalidateRect(first, nullptr, TRUE);  // a repaint is pending: nothing moves
  app.forceLayout(0, LayoutMode::Repel);
  EXPECT_EQ(readWindowRect(first).left, 400);
  pumpMessages();

  app.forceLayout(VK_SPACE, LayoutMode::Repel);  // the space bar is up
  EXPECT_EQ(readWindowRect(first).left, 400);

  // The two windows overlap and repel: five one-pixel passes move them apart from 400 and 420 to
  // 395 and 425.
  app.forceLayout(0, LayoutMode::Repel);  // no key watched: five passes, one pixel each
  EXPECT_EQ(readWindowRect(first).left, 395);
  EXPECT_EQ(readWindowRect(second).left, 425);
}
