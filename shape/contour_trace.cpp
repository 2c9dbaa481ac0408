#include <cstdint>
#include <cstdlib>

#include "image/allocation.h"
#include "shape/lineutil.h"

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
// Corner coordinates are 16-bit.
constexpr int32_t kLargestSide = UINT16_MAX;

struct Outline {
  ContourPoint* head = nullptr;
  ContourPoint* tail = nullptr;
};

ContourPoint* newPoint(int32_t x, int32_t y) {
  auto* point = static_cast<ContourPoint*>(allocateZeroedBlock(1, sizeof(ContourPoint)));
  if (point) {
    point->x = static_cast<uint16_t>(x);
    point->y = static_cast<uint16_t>(y);
  }
  return point;
}

enum class Emitted { Appended, Closed, OutOfMemory };

Emitted emit(Outline& outline, int32_t x, int32_t y) {
  if (outline.head && outline.head->x == x && outline.head->y == y) return Emitted::Closed;
  ContourPoint* point = newPoint(x, y);
  if (!point) return Emitted::OutOfMemory;
  if (outline.tail)
    outline.tail->next = point;
  else
    outline.head = point;
  outline.tail = point;
  return Emitted::Appended;
}

bool inRegion(const RasterImage* mask, int32_t x, int32_t y, int32_t value) {
  return x >= 0 && y >= 0 && x < mask->header.biWidth && y < mask->height &&
         mask->rows[y][x] == value;
}

ContourPoint* loneOutline(int32_t x, int32_t y) {
  Outline outline;
  const int32_t cornersX[4] = {x, x + 1, x + 1, x};
  const int32_t cornersY[4] = {y, y, y + 1, y + 1};
  for (int i = 0; i < 4; ++i) {
    if (emit(outline, cornersX[i], cornersY[i]) == Emitted::OutOfMemory) {
      pn_freeList(outline.head);
      return nullptr;
    }
  }
  return outline.head;
}

}  // namespace

ContourPoint* traceContour(const RasterImage* mask, int32_t x, int32_t y, int32_t value) {
  const int32_t width = mask->header.biWidth;
  const int32_t height = mask->height;
  if (x >= width || y >= height || x < 0 || y < 0) return nullptr;
  // Larger masks would wrap the 16-bit corner coordinates.
  if (width > kLargestSide || height > kLargestSide) return nullptr;

  Outline outline;
  int search = kStartDirection;
  int arrival = kStartDirection;
  // The walk is a deterministic function of (pixel, arrival direction), so it
  // closes within 8 moves per pixel; the bound only guards that invariant.
  const int64_t moveLimit = int64_t{8} * width * height + 8;
  for (int64_t moves = 0; moves <= moveLimit; ++moves) {
    int found = -1;
    for (int k = 0; k < 8 && found < 0; ++k) {
      const int direction = (search + k) % 8;
      if (inRegion(mask, x + kStepX[direction], y + kStepY[direction], value)) found = direction;
    }
    if (found < 0) {
      // Only a start pixel can have no neighbour in the region (a later pixel
      // has the one it came from) unless the start's own byte is not value.
      pn_freeList(outline.head);
      return loneOutline(x, y);
    }
    int corner = kSearchStart[arrival];
    do {
      switch (emit(outline, x + kCornerX[corner], y + kCornerY[corner])) {
        case Emitted::Closed:
          return outline.head;
        case Emitted::OutOfMemory:
          pn_freeList(outline.head);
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
  pn_freeList(outline.head);
  return nullptr;
}
