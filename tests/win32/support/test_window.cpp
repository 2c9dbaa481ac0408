/*
 * TestWindow wraps a frameless popup window at the screen's top-left and holds its DC for its
 * whole life, so tests can draw into it and read pixels back with GetPixel. Free helpers read a
 * pixel of any window, drain the thread's message queue, and retire a window by detaching its user
 * data and moving it out of sight.
 */
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace {

const char* testWindowClass() {
  // The lambda runs once, so the class is registered once per process however many test windows
  // are made.
  static const char* name = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "vemlo-test";
    RegisterClassA(&windowClass);
    return "vemlo-test";
  }();
  return name;
}

}  // namespace

TestWindow::TestWindow(int width, int height) : width_(width), height_(height) {
  // WS_POPUP has no frame, so window coordinates match the requested width and height exactly.
  window_ = CreateWindowA(testWindowClass(), "vemlo test", WS_POPUP, 0, 0, width, height, nullptr,
                          nullptr, GetModuleHandleA(nullptr), nullptr);
  EXPECT_NE(window_, nullptr);
  // Not activated: Wine then leaves the window to itself instead of treating it
  // as managed, whose destruction waits 2 s for a window manager that isn't there.
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  pumpMessages();
  dc_ = GetDC(window_);
}

TestWindow::~TestWindow() {
  // The DC is released before the window is destroyed, and pumping afterwards lets the destruction
  // messages be handled.
  ReleaseDC(window_, dc_);
  DestroyWindow(window_);
  pumpMessages();
}

void TestWindow::fill(COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all = {0, 0, width_, height_};
  FillRect(dc_, &all, brush);
  DeleteObject(brush);
}

COLORREF TestWindow::pixel(int x, int y) const { return GetPixel(dc_, x, y); }

int TestWindow::countPixelsNot(COLORREF colour) const {
  return countPixelsNot(colour, RECT{0, 0, width_, height_});
}

int TestWindow::countPixelsNot(COLORREF colour, RECT area) const {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += pixel(x, y) != colour;
  return count;
}

bool TestWindow::samePixelsAs(const TestWindow& other) const {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (pixel(x, y) != other.pixel(x, y)) return false;
  return true;
}

COLORREF windowPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void retireWindow(HWND window) {
  // Zeroing the user-data slot detaches the window from any record stored there; it is then sent
  // to the bottom of the z-order far off screen without being activated.
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  SetWindowTextA(window, "");
  SetWindowPos(window, HWND_BOTTOM, -30000, -30000, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
