#include "layout/force_layout.h"

namespace {

// The square of a 32-bit difference as the 32-bit product the potential uses.
uint32_t wrappedSquare(int32_t value) { return uint32_t(value) * uint32_t(value); }

// K / d² for a wall distance; a square that wraps to 0 stands for 2^32, whose
// truncated quotient is 0, rather than a division by zero.
uint32_t wallTerm(int32_t distance) {
  const uint32_t square = wrappedSquare(distance == 0 ? 1 : distance);
  return square == 0 ? 0 : kForceConstant / square;
}

}  // namespace

uint32_t pairTerm(Point a, Point b) {
  const uint32_t squared = wrappedSquare(int32_t(uint32_t(a.x) - uint32_t(b.x))) +
                           wrappedSquare(int32_t(uint32_t(a.y) - uint32_t(b.y)));
  return squared == 0 ? kForceConstant + 1 : kForceConstant / squared;
}

uint32_t wallTerms(Point p, int32_t W, int32_t H) {
  return wallTerm(p.x) + wallTerm(p.y) + wallTerm(W - p.x) + wallTerm(H - p.y);
}

Point centreOf(Rect rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }
