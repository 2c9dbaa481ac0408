// The image windows on Win32: the window-system ports over a window handle,
// and the window procedure of the class "vemlo".
#pragma once

#include <windows.h>

#include <memory>

#include "window/image_window.h"
#include "window/window_port.h"

class Win32WindowPort : public WindowPort {
 public:
  explicit Win32WindowPort(HWND window) : window_(window) {}
  void attach(HWND window) { window_ = window; }
  HWND handle() const { return window_; }

  Rect windowRect() const override;
  Rect workArea() const override;
  Rect helpDialogRect() const override;
  void show(int showCommand) override;
  void destroy() override;
  void showHelpDialog() override;
  void moveWindow(Point origin, Size size) override;
  void placeOnTop(Point origin, Size size) override;
  void sinkToBottom() override;
  void repaintNow() override;
  void removeRegion(bool redraw) override;
  void applyRegion(WRegion& shape) override;
  void paintNow(RasterImage* image) override;
  void bringToForeground() override;
  void setCursor(Cursor cursor) override;
  const DisplayColour& displayColour() override;
  void wakeAfter(int64_t milliseconds) override;
  void cancelWake() override;
  int64_t steadyMilliseconds() const override;
  RasterImage* decodeWithSystemCodecs(const char* path) override;

 private:
  HWND window_;
};

// Creates image windows of the class "vemlo" for the program's instance.
class Win32AppPort : public AppPort {
 public:
  explicit Win32AppPort(HINSTANCE instance) : instance_(instance) {}
  std::unique_ptr<WindowPort> createWindowPort(ImageWindow& record) override;
  void postQuit() override;
  bool shiftHeld() const override;
  Rect workArea() const override;
  bool paintPending() const override;
  bool keyHeld(uint32_t virtualKey) const override;
  ClockReading now() const override;

 private:
  HINSTANCE instance_;
};

// The timer that wakes an image window for its animation's next frame.
constexpr UINT_PTR kAnimationTimer = 1;

// The window handle of an image window created by Win32AppPort.
HWND windowHandle(ImageWindow& window);

// The reading of the window system's rectangles that every placement does afresh.
Rect readWindowRect(HWND window);
Rect readWorkArea();
