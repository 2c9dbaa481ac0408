/*
 * Computes window sizes and top-left corners with integer arithmetic over Rect values that the
 * caller reads from the window system, so none of it needs a window. keepPointOver is the shared
 * step: it scales a point's offset from the window's start by the ratio of the new extent to the
 * old, so the picture point under the cursor stays under it. Each origin function then applies its
 * own rule for negative points and for keeping the result on the work area.
 */
#include "window/placement.h"

#include <algorithm>

namespace {

// The coordinate that keeps `point` over the same fraction of the new extent as
// of the old one: point − (point − start) · newExtent / oldExtent.  The product
// is formed in 64 bits; window sides are small, so the result fits 32 bits.
int32_t keepPointOver(int32_t point, int32_t start, int32_t oldExtent, int32_t newExtent) {
  // A zero old extent would divide by zero, so the window's start is kept.
  if (oldExtent == 0) return start;
  // Example: point 150, start 100, old 200, new 400 gives 150 − 50·400/200 = 50; the point was a
  // quarter of the way in and still is.
  return point - int32_t(int64_t{point - start} * newExtent / oldExtent);
}

}  // namespace

Size windowSizeFor(int32_t imageWidth, int32_t imageHeight) {
  return {std::max(kMinimumWindowSide, imageWidth), std::max(kMinimumWindowSide, imageHeight)};
}

Point fullSizeOrigin(Point point, Rect window, Rect workArea, Size size) {
  Point origin = {keepPointOver(point.x, window.left, window.width(), size.width),
                  keepPointOver(point.y, window.top, window.height(), size.height)};
  // Each coordinate is replaced on its own, so x can be centred while y keeps the point; with a
  // work-area right of 1000 and width 600, x becomes 200.
  if (point.x < 0) origin.x = (workArea.right - size.width) / 2;
  if (point.y < 0) origin.y = (workArea.bottom - size.height) / 2;
  return origin;
}

Point logoOrigin(Point fullSizeOrigin, int32_t helpDialogRight, Size size) {
  // Example: help dialog right 500 and width 300 give x 232, so the logo's right edge is at 532.
  return {helpDialogRight - size.width + 32, fullSizeOrigin.y};
}

Point reducedOrigin(Point point, Rect window, Rect workArea, Size size) {
  Point origin;
  // Only x decides centring; a negative y with a non-negative x still goes through keepPointOver.
  if (point.x < 0) {
    origin = {(window.left + window.right) / 2 - size.width / 2,
              (window.top + window.bottom) / 2 - size.height / 2};
  } else {
    origin = {keepPointOver(point.x, window.left, window.width(), size.width),
              keepPointOver(point.y, window.top, window.height(), size.height)};
  }
  // Example: origin.x −10 with width 20 leaves a right edge of 10, below 16, so x snaps to 0.
  if (origin.x + size.width < kMinimumWindowSide) origin.x = 0;
  if (origin.y + size.height < kMinimumWindowSide) origin.y = 0;
  origin.x = std::min(origin.x, workArea.right - kMinimumWindowSide);
  origin.y = std::min(origin.y, workArea.bottom - kMinimumWindowSide);
  return origin;
}

Point replacedOrigin(Point drop, Rect window, Rect workArea, Size size) {
  // Example: a window from 100 to 300 and a drop at 250 give 150 > 100, so the right edge at 300
  // stays put.
  const bool rightHalf = drop.x - window.left > window.width() / 2;
  const bool lowerHalf = drop.y - window.top > window.height() / 2;
  Point origin = {rightHalf ? window.right - size.width : window.left,
                  lowerHalf ? window.bottom - size.height : window.top};
  constexpr int32_t kSnap = 8;
  // Snapping to 0 when almost off the left or top, or flush with the work area's right or bottom
  // edge when less than 8 pixels remain visible there.
  if (origin.x + size.width < kSnap) origin.x = 0;
  else if (origin.x > workArea.right - kSnap) origin.x = workArea.right - size.width;
  if (origin.y + size.height < kSnap) origin.y = 0;
  else if (origin.y > workArea.bottom - kSnap) origin.y = workArea.bottom - size.height;
  return origin;
}

Point clampClick(Point click, Rect workArea) {
  // Clamping is max first, then min; with a work-area right of 1000, x 2000 becomes 984 and x 5
  // becomes 16.
  return {std::min(std::max(kMinimumWindowSide, click.x), workArea.right - kMinimumWindowSide),
          std::min(std::max(kMinimumWindowSide, click.y), workArea.bottom - kMinimumWindowSide)};
}
