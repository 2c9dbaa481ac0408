// Screen geometry shared by the window placement and the arrangements: plain
// 32-bit signed integers in screen pixels, as the window system gives them.
#pragma once

#include <cstdint>

struct Point {
  int32_t x, y;
  bool operator==(const Point& other) const { return x == other.x && y == other.y; }
};

struct Size {
  int32_t width, height;
};

// Left and top inside, right and bottom just outside, as a window rectangle.
struct Rect {
  int32_t left, top, right, bottom;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const Rect& other) const {
    return left == other.left && top == other.top && right == other.right &&
           bottom == other.bottom;
  }
};
