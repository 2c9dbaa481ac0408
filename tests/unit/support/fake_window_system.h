// A window system made of plain records for the native tests of the image
// window and the application: it keeps each window's rectangle and shape and
// counts what it was asked to do.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shape/pixel_region.h"
#include "support/box_gif.h"
#include "window/image_window.h"
#include "window/window_port.h"

struct FakeScreen {
  Rect workArea = {0, 0, 1280, 1024};
  Rect helpDialog = {400, 100, 760, 600};
  int helpShown = 0;
  int quitPosted = 0;
  bool shiftHeld = false;
  bool failCreation = false;
  bool paintPending = false;
  // Whether the watched key is down, asked before every pass of the force layout.
  std::vector<bool> keyStates;  // consumed front first; empty: up
  AppPort::ClockReading clock = {1700000000, 250};
  int64_t steadyClock = 5000;  // milliseconds
  std::vector<const class FakeWindowPort*> foregroundHistory;
  std::vector<const class FakeWindowPort*> raiseHistory;
  // The system codecs' picture for a path (the window takes it); unset: nothing.
  std::function<RasterImage*(const char* path)> systemCodecs;
  std::vector<std::string> systemCodecPaths;  // every path they were asked for
  DisplayColour display;  // the monitor's colours, sRGB unless a test sets a profile
  int displayReads = 0;
};

class FakeWindowPort : public WindowPort {
 public:
  explicit FakeWindowPort(FakeScreen& screen) : screen_(screen) {}
  ~FakeWindowPort() override;

  Rect windowRect() const override { return rect; }
  Rect workArea() const override { return screen_.workArea; }
  Rect helpDialogRect() const override { return screen_.helpDialog; }
  void show(int showCommand) override { shownWith = showCommand; }
  void destroy() override { destroyed = true; }
  void showHelpDialog() override { ++screen_.helpShown; }
  void moveWindow(Point origin, Size size) override;
  void placeOnTop(Point origin, Size size) override;
  void sinkToBottom() override { ++sunk; }
  void repaintNow() override { ++repaints; }
  void removeRegion(bool redraw) override;
  void applyRegion(WRegion& shape) override;
  void paintNow(RasterImage* image) override;
  void bringToForeground() override { screen_.foregroundHistory.push_back(this); }
  void setCursor(Cursor cursor) override { this->cursor = cursor; }
  const DisplayColour& displayColour() override {
    ++screen_.displayReads;
    return screen_.display;
  }
  void wakeAfter(int64_t milliseconds) override { wakeIn = milliseconds; }
  void cancelWake() override { wakeIn = -1; }
  int64_t steadyMilliseconds() const override { return screen_.steadyClock; }
  RasterImage* decodeWithSystemCodecs(const char* path) override;

  Rect rect = {100, 100, 300, 300};
  int64_t wakeIn = -1;  // the timer: −1 when none is set  // where a new window starts, as created
  int shownWith = -1;
  bool destroyed = false;
  int sunk = 0;
  int repaints = 0;
  int raised = 0;
  int paintedNow = 0;
  uint8_t firstPaintedByte = 0;
  Cursor cursor = Cursor::OpenHand;
  ShapedSurface surface;

 private:
  FakeScreen& screen_;
};

class FakeAppPort : public AppPort {
 public:
  explicit FakeAppPort(FakeScreen& screen) : screen_(screen) {}
  std::unique_ptr<WindowPort> createWindowPort(ImageWindow&) override;
  void postQuit() override { ++screen_.quitPosted; }
  bool shiftHeld() const override { return screen_.shiftHeld; }
  Rect workArea() const override { return screen_.workArea; }
  bool paintPending() const override { return screen_.paintPending; }
  bool keyHeld(uint32_t) const override;
  ClockReading now() const override { return screen_.clock; }

 private:
  FakeScreen& screen_;
};

// The built-in pictures from the resource folder, loaded once.
const BuiltInImages& builtInImagesFromResources();
