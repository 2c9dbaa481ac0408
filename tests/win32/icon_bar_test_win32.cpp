// The icon bar as a real window: its place and style, the strip pixels each
// state shows, the timer, the commands its buttons run and the keys it hands
// on to the top image window.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/program_resources_win32.h"
#include "app/viewer_app.h"
#include "iconbar/icon_bar.h"
#include "support/box_gif.h"
#include "support/app_fixture.h"
#include "support/test_window.h"
#include "window/image_window_win32.h"

namespace {

constexpr int32_t kRepel = 0, kAttract = 1, kStack = 4, kSink = 6, kTransparency = 7,
                  kFactor4 = 11, kMinimise = 17;
constexpr Point kGrip = {300, 8};

std::string writePicture(const std::string& name) {
  return writeBoxGif(name, 400, 240, {100, 60, 300, 180});
}

RECT rectOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

LPARAM at(Point client) { return MAKELPARAM(client.x, client.y); }

// True when window a lies above window b in the Z order.
bool isAbove(HWND a, HWND b) {
  // Each step goes one window down the Z order, so the walk ends with the windows.
  for (HWND below = GetWindow(a, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT))
    if (below == b) return true;
  return false;
}

COLORREF stripPixel(const RasterImage* strip, int x, int y) {
  const RGBQUAD& colour = strip->colours[strip->rows[y][x]];
  return RGB(colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
}

// Image windows of this process that earlier tests left behind would count as
// image windows on top; their records are gone.
void retireStrayImageWindows() {
  // Each pass retires one window, so the loop ends with the windows.
  while (HWND stray = FindWindowA("vemlo", "vemlo")) {
    DWORD process = 0;
    GetWindowThreadProcessId(stray, &process);
    if (process != GetCurrentProcessId()) return;
    retireWindow(stray);
  }
}

void countCommand(void* context, int32_t kind, uint32_t, uint32_t, uint32_t) {
  if (kind == kBarButton) ++*static_cast<int*>(context);
}

// The ticks of the thread timer that IconBarWin32::pumpTwoTicksOf sets.
int timerTicks = 0;
void CALLBACK countTimerTick(HWND, UINT, UINT_PTR, DWORD) { ++timerTicks; }

class IconBarWin32 : public AppFixture<> {
 protected:
  IconBarWin32() {
    retireStrayImageWindows();
    app.setupIconBar(GetModuleHandleA(nullptr));
    bar = app.iconBar.hwnd;
    pumpMessages();
  }

  ~IconBarWin32() override {
    KillTimer(bar, 1);
    retireWindow(bar);
  }

  ImageWindow* open(const char* name) {
    ImageWindow* window = app.openWindow(writePicture(name).c_str(), SW_SHOW);
    pumpMessages();
    return window;
  }

  // Opens two pictures and returns them lower first.  The later opens above the
  // earlier, but on a loaded machine Wine has once been seen to leave them the
  // other way round; what the bar acts on is the one on top, whichever it is.
  std::pair<ImageWindow*, ImageWindow*> openTwo(const char* name1, const char* name2) {
    ImageWindow* lower = open(name1);
    ImageWindow* upper = open(name2);
    if (isAbove(windowHandle(*lower), windowHandle(*upper))) std::swap(lower, upper);
    return {lower, upper};
  }

  Point on(int32_t button) const {
    const Rect& rect = app.iconBar.buttons[button];
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }

  void click(Point client) {
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at(client));
    SendMessageA(bar, WM_LBUTTONUP, 0, at(client));
    pumpMessages();
  }

  // Pixels of the bar that differ from the normal strip outside `area` and
  // from `strip` inside it.
  int pixelsUnlike(const RasterImage* strip, Rect area) const {
    const IconBar& record = app.iconBar;
    HDC dc = GetDC(bar);
    int differing = 0;
    for (int y = 0; y < record.bar->height; ++y)
      for (int x = 0; x < record.bar->header.biWidth; ++x) {
        const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
        differing += GetPixel(dc, x, y) != stripPixel(inside ? strip : record.bar, x, y);
      }
    ReleaseDC(bar, dc);
    return differing;
  }
  int pixelsUnlikeNormal() const { return pixelsUnlike(app.iconBar.bar, {0, 0, 0, 0}); }

  // Lets messages, timers included, run until done() or 60 s have passed: it
  // returns as soon as done() holds, and a loaded machine may be slow to get there.
  template <typename Done>
  static void pumpUntil(Done done) {
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < 60000) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      pumpMessages();
    }
  }

  // Lets messages run until a timer of the given period, set now, has ticked
  // twice: by then a timer of that period set earlier would have fired too,
  // however slowly the machine runs.
  static void pumpTwoTicksOf(UINT milliseconds) {
    timerTicks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, countTimerTick);
    pumpUntil([] { return timerTicks >= 2; });
    KillTimer(nullptr, timer);
  }

  HWND bar = nullptr;
};

}  // namespace

TEST_F(IconBarWin32, BarIsATopmostStripAtTheTopCentre) {
  ASSERT_NE(bar, nullptr);
  char name[32];
  GetClassNameA(bar, name, sizeof name);
  EXPECT_STREQ(name, "iconbar");
  GetWindowTextA(bar, name, sizeof name);
  EXPECT_STREQ(name, "vemlo icon bar");
  EXPECT_TRUE(GetWindowLongA(bar, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongA(bar, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowLongA(bar, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_BORDER), WS_POPUP);
  EXPECT_TRUE(GetClassLongA(bar, GCL_STYLE) & CS_DBLCLKS);
  EXPECT_TRUE(IsWindowVisible(bar));
  const RECT rect = rectOf(bar);
  EXPECT_EQ(rect.left, (workArea.right - 349) / 2);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right - rect.left, 349);
  EXPECT_EQ(rect.bottom - rect.top, 16);
  EXPECT_EQ(pixelsUnlikeNormal(), 0);
  EXPECT_EQ(app.iconBar.buttonCount, 18);
  EXPECT_TRUE(app.iconBar.repeats(kRepel));
  EXPECT_TRUE(app.iconBar.repeats(kAttract));
}

TEST_F(IconBarWin32, HoverHighlightsTheButtonUntilItsTimer) {
  SendMessageA(bar, WM_MOUSEMOVE, 0, at(on(kStack)));
  EXPECT_EQ(app.iconBar.hover, kStack);
  EXPECT_EQ(pixelsUnlike(app.iconBar.barmo, app.iconBar.buttons[kStack]), 0);
  // A repaint shows the normal strip whatever the state.
  RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(pixelsUnlikeNormal(), 0);
  SendMessageA(bar, WM_MOUSEMOVE, 0, at(on(kSink)));
  EXPECT_EQ(pixelsUnlike(app.iconBar.barmo, app.iconBar.buttons[kSink]), 0);

  pumpUntil([&] { return app.iconBar.hover == -1; });
  EXPECT_EQ(app.iconBar.hover, -1);
  EXPECT_EQ(pixelsUnlikeNormal(), 0);
}

TEST_F(IconBarWin32, PressShowsMouseDownAndReleaseRunsTheCommand) {
  ImageWindow* picture = open("vemlo-bar-press.gif");
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at(on(kFactor4)));
  EXPECT_EQ(GetCapture(), bar);
  EXPECT_EQ(pixelsUnlike(app.iconBar.barmd, app.iconBar.buttons[kFactor4]), 0);
  EXPECT_EQ(app.reductionFactor, 8);  // nothing runs before the release
  SendMessageA(bar, WM_LBUTTONUP, 0, at(on(kFactor4)));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(app.reductionFactor, 4);
  const RECT rect = rectOf(windowHandle(*picture));
  EXPECT_EQ(rect.right - rect.left, 100);
  EXPECT_EQ(rect.bottom - rect.top, 60);
  EXPECT_EQ(pixelsUnlikeNormal(), 0);

  click(on(kStack));
  const RECT stacked = rectOf(windowHandle(*picture));
  EXPECT_EQ(stacked.left, (workArea.right - 100) / 2);
  EXPECT_EQ(stacked.top, (workArea.bottom - 60) / 2);
}

TEST_F(IconBarWin32, HeldRepeatingButtonFiresOnEveryTickUntilReleased) {
  int fired = 0;
  app.iconBar.setHandler(&fired, countCommand);
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at(on(kAttract)));
  EXPECT_EQ(fired, 1);
  SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, at({-50, 200}));
  pumpUntil([&] { return fired >= 4; });
  EXPECT_GE(fired, 4);
  SendMessageA(bar, WM_LBUTTONUP, 0, at({-50, 200}));
  const int atRelease = fired;
  pumpTwoTicksOf(kRepeatMilliseconds);
  EXPECT_EQ(fired, atRelease);
  EXPECT_EQ(pixelsUnlikeNormal(), 0);

  click(on(kStack));  // a plain button fires once per click
  EXPECT_EQ(fired, atRelease + 1);
}

TEST_F(IconBarWin32, DragMovesTheBarAndSnapsItsTopToTheScreenEdge) {
  const RECT start = rectOf(bar);
  SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at(kGrip));
  SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, at({kGrip.x - 100, kGrip.y + 200}));
  RECT rect = rectOf(bar);
  EXPECT_EQ(rect.left, start.left - 100);
  EXPECT_EQ(rect.top, 200);
  // The client point is now 200 rows lower on the screen: ask for tops 3 and 5.
  SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, at({kGrip.x, kGrip.y - 197}));
  EXPECT_EQ(rectOf(bar).top, 0);
  SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, at({kGrip.x, kGrip.y + 5}));
  rect = rectOf(bar);
  EXPECT_EQ(rect.top, 5);
  EXPECT_EQ(rect.right - rect.left, 349);
  SendMessageA(bar, WM_LBUTTONUP, 0, at(kGrip));
  EXPECT_EQ(app.iconBar.dragging, 0);
  EXPECT_EQ(app.reductionFactor, 8);  // a drag runs no command
}

TEST_F(IconBarWin32, RightClickAndTheMinimiseButtonMinimiseTheBar) {
  SendMessageA(bar, WM_RBUTTONUP, 0, at(on(kStack)));
  EXPECT_TRUE(IsIconic(bar));
  ShowWindow(bar, SW_RESTORE);
  ASSERT_FALSE(IsIconic(bar));
  click(on(kMinimise));
  EXPECT_TRUE(IsIconic(bar));
}

TEST_F(IconBarWin32, SinkAndTransparencyActOnTheTopImageWindow) {
  EXPECT_EQ(app.findTopImageWindow(), nullptr);
  click(on(kSink));  // no image window: nothing happens
  click(on(kTransparency));

  const auto [lower, upper] = openTwo("vemlo-bar-first.gif", "vemlo-bar-second.gif");
  MoveWindow(windowHandle(*lower), 10, 300, 400, 240, TRUE);
  const RECT lowerRect = rectOf(windowHandle(*lower)), upperRect = rectOf(windowHandle(*upper));
  ASSERT_EQ(app.findTopImageWindow(), windowHandle(*upper));

  click(on(kTransparency));
  EXPECT_TRUE(upper->hasRegion);
  EXPECT_FALSE(lower->hasRegion);
  click(on(kSink));
  EXPECT_EQ(app.findTopImageWindow(), windowHandle(*lower));
  EXPECT_EQ(GetWindow(windowHandle(*upper), GW_HWNDNEXT), nullptr);  // the very bottom
  click(on(kTransparency));
  EXPECT_TRUE(lower->hasRegion);
  click(on(kSink));  // pressed again, it sinks the window now on top
  EXPECT_EQ(app.findTopImageWindow(), windowHandle(*upper));
  // Sinking moves no window.
  const RECT lowerNow = rectOf(windowHandle(*lower)), upperNow = rectOf(windowHandle(*upper));
  EXPECT_TRUE(EqualRect(&lowerRect, &lowerNow));
  EXPECT_TRUE(EqualRect(&upperRect, &upperNow));
}

TEST_F(IconBarWin32, KeysTypedOnTheBarGoToTheTopImageWindow) {
  // A key typed on the bar arrives as the system delivers it: the key, then
  // the character its translation made.
  const auto type = [&](WPARAM key, WPARAM character, LPARAM data) {
    SendMessageA(bar, WM_KEYDOWN, key, data);
    SendMessageA(bar, WM_CHAR, character, data);
  };
  type('T', 't', 0x00140001);  // no image window: dropped
  pumpMessages();
  const auto [lower, upper] = openTwo("vemlo-bar-key1.gif", "vemlo-bar-key2.gif");
  type('T', 't', 0x00140001);
  EXPECT_FALSE(upper->hasRegion);  // posted: handled after the bar's message
  pumpMessages();
  EXPECT_TRUE(upper->hasRegion);  // toggled once, not twice
  EXPECT_FALSE(lower->hasRegion);
  type('3', '3', 0x00040001);
  pumpMessages();
  EXPECT_EQ(app.reductionFactor, 3);
  const RECT rect = rectOf(windowHandle(*lower));
  EXPECT_EQ(rect.right - rect.left, 134);
}
