// A visible top-level window for drawing tests: paint into its DC, then read
// its pixels back.
#pragma once

#include <windows.h>

class TestWindow {
 public:
  TestWindow(int width, int height);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }
  HDC dc() const { return dc_; }
  void fill(COLORREF colour);
  COLORREF pixel(int x, int y) const;
  // Pixels inside the area (the whole window by default) that differ from colour.
  int countPixelsNot(COLORREF colour) const;
  int countPixelsNot(COLORREF colour, RECT area) const;
  bool samePixelsAs(const TestWindow& other) const;

 private:
  HWND window_;
  HDC dc_;
  int width_, height_;
};

// The colour of a window's client pixel as it is on screen now.
COLORREF windowPixel(HWND window, int x, int y);

// Lets the window system process what is queued for this thread.
void pumpMessages();

// Takes a window out of later tests' way without destroying it (destroying a
// window that was once active makes Wine wait 2 s for a window manager):
// detached from its record, untitled, off-screen at the bottom of the Z order.
void retireWindow(HWND window);
