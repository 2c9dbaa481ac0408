#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "shape/lineutil.h"
#include "shape/point_block.h"

namespace {

// Directions count counter-clockwise on the screen from 0 = right.
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// After a move in direction d the search starts at kSearchStart[d], and the
// first corner emitted is the corner with that same number.
constexpr int kSearchStart[8] = {7, 7, 1, 1, 3, 3, 5, 5};
// Emission for a move in direction d stops before this corner.
constexpr int kStopCorner[8] = {1, 3, 3, 5, 5, 7, 7, 1};
// Offsets of the odd corner numbers 1, 3, 5, 7 from the pixel's top-left corner.
constexpr int kCornerX[8] = {0, 1, 0, 0, 0, 0, 0, 1};
constexpr int kCornerY[8] = {0, 0, 0, 0, 0, 1, 0, 1};
constexpr int kStartDirection = 5;
// How far ahead of the walk rows are fetched into the cache.
constexpr int32_t kRowsAhead = 6;
// Corner coordinates are 16-bit.
constexpr int32_t kLargestSide = UINT16_MAX;

enum class Emitted { Appended, Closed, OutOfMemory };

Emitted emit(PointBlock& outline, int32_t x, int32_t y) {
  if (outline.count > 0 && outline.nodes[0].x == x && outline.nodes[0].y == y) return Emitted::Closed;
  if (!appendPoint(outline, static_cast<uint16_t>(x), static_cast<uint16_t>(y), kOutlinePoint))
    return Emitted::OutOfMemory;
  return Emitted::Appended;
}

bool inRegion(const RasterImage* mask, int32_t x, int32_t y, int32_t value) {
  return x >= 0 && y >= 0 && x < mask->header.biWidth && y < mask->height &&
         mask->rows[y][x] == value;
}

// The first direction, counting on from search, whose neighbour inRegion
// (dx, dy) accepts; −1 when none does.
template <typename InRegion>
int firstNeighbour(int search, InRegion inRegion) {
  for (int k = 0; k < 8; ++k) {
    const int direction = (search + k) % 8;
    if (inRegion(kStepX[direction], kStepY[direction])) return direction;
  }
  return -1;
}

// Replaces what outline holds with the four corners of pixel (x, y).
ContourPoint* loneOutline(PointBlock& outline, int32_t x, int32_t y) {
  outline.count = 0;
  const int32_t cornersX[4] = {x, x + 1, x + 1, x};
  const int32_t cornersY[4] = {y, y, y + 1, y + 1};
  for (int i = 0; i < 4; ++i) {
    if (emit(outline, cornersX[i], cornersY[i]) == Emitted::OutOfMemory) {
      discardBlock(outline);
      return nullptr;
    }
  }
  return finishList(outline);
}

}  // namespace

ContourPoint* traceContour(const RasterImage* mask, int32_t x, int32_t y, int32_t value) {
  const int32_t width = mask->header.biWidth;
  const int32_t height = mask->height;
  if (x >= width || y >= height || x < 0 || y < 0) return nullptr;
  // Larger masks would wrap the 16-bit corner coordinates.
  if (width > kLargestSide || height > kLargestSide) return nullptr;

  PointBlock outline;
  int search = kStartDirection;
  int arrival = kStartDirection;
  // The walk is a deterministic function of (pixel, arrival direction), so it
  // closes within 8 moves per pixel; the bound only guards that invariant.
  const int64_t moveLimit = int64_t{8} * width * height + 8;
  for (int64_t moves = 0; moves <= moveLimit; ++moves) {
    int found;
    if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
      // Away from the border every neighbour is in the mask: no bounds tests.
      const uint8_t* const rows[3] = {mask->rows[y - 1], mask->rows[y], mask->rows[y + 1]};
      // Down the sides of a shape every move meets rows not yet in the cache:
      // asking for those a few rows ahead hides most of the wait.
      __builtin_prefetch(mask->rows[std::min(y + kRowsAhead, height - 1)] + x);
      __builtin_prefetch(mask->rows[std::max(y - kRowsAhead, 0)] + x);
      found = firstNeighbour(search, [&](int dx, int dy) { return rows[1 + dy][x + dx] == value; });
    } else {
      found = firstNeighbour(search, [&](int dx, int dy) { return inRegion(mask, x + dx, y + dy, value); });
    }
    if (found < 0) {
      // Only a start pixel can have no neighbour in the region (a later pixel
      // has the one it came from) unless the start's own byte is not value.
      return loneOutline(outline, x, y);
    }
    int corner = kSearchStart[arrival];
    do {
      switch (emit(outline, x + kCornerX[corner], y + kCornerY[corner])) {
        case Emitted::Closed:
          return finishList(outline);
        case Emitted::OutOfMemory:
          discardBlock(outline);
          return nullptr;
        case Emitted::Appended:
          break;
      }
      corner = (corner + 2) % 8;
    } while (corner != kStopCorner[found]);
    x += kStepX[found];
    y += kStepY[found];
    arrival = found;
    search = kSearchStart[arrival];
  }
  discardBlock(outline);
  return nullptr;
}
