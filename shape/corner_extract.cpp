#include <cstdio>
#include <cstdlib>

#include "shape/lineutil.h"
#include "shape/point_block.h"

namespace {

int32_t distance(uint16_t a, uint16_t b) { return a > b ? a - b : b - a; }

// Outlines from traceContour never trigger these; they are reported and ignored.
void checkStep(const ContourPoint* prev, const ContourPoint* point) {
  const int32_t dx = distance(prev->x, point->x);
  const int32_t dy = distance(prev->y, point->y);
  if (dx == 0 && dy == 0) {
    std::fputs("\n** Redundant points in lineutil:extractCorners **\n", stderr);
    return;
  }
  if (dx != 0 && dy != 0) std::fputs("\n** Diagonal points in lineutil:extractCorners **\n", stderr);
  if (dx > 1) std::fputs("\n** x split in lineutil:extractCorners **\n", stderr);
  if (dy > 1) std::fputs("\n** y split in lineutil:extractCorners **\n", stderr);
}

uint8_t cornerType(const ContourPoint* prev, const ContourPoint* point, const ContourPoint* next) {
  if (prev->x == point->x && point->x == next->x) return kOutlinePoint;
  if (point->y != next->y) return point->y < next->y ? kUpperCorner : kLowerCorner;
  if (point->y != prev->y) return point->y < prev->y ? kUpperCorner : kLowerCorner;
  return kOutlinePoint;
}

}  // namespace

ContourPoint* extractCorners(const ContourPoint* outline, int32_t* count) {
  *count = 0;
  if (!outline) return nullptr;
  PointBlock corners;
  // One pass over the cycle: each point once, from the second to the first.
  const ContourPoint* prev = outline;
  const ContourPoint* point = outline->next ? nextPoint(outline) : outline;
  bool atEnd = false;
  while (!atEnd) {
    atEnd = point == outline;
    const ContourPoint* next = point->next ? nextPoint(point) : outline;
    checkStep(prev, point);
    const uint8_t type = cornerType(prev, point, next);
    if (type != kOutlinePoint && !appendPoint(corners, point->x, point->y, type)) {
      discardBlock(corners);
      return nullptr;
    }
    prev = point;
    point = next;
  }
  // As many corners as outline points at most, and those fit 32 bits.
  *count = static_cast<int32_t>(corners.count);
  return finishList(corners);
}
