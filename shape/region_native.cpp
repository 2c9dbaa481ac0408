// Native regions: exact pixel sets.  Their spans live in standard containers;
// a failed allocation becomes the failure result GDI would give.
#include <new>

#include "image/allocation.h"
#include "shape/pixel_region.h"

// A bad_alloc while building the pixel set is recorded with noteAllocationFailure, so callers
// comparing allocationFailureCount before and after see the loss, and nothing is returned.
RegionHandle createPolygonRegion(const RegionPoint* points, int32_t count) {
  if (!points) return nullptr;
  try {
    return new PixelRegion(PixelRegion::polygon(points, count));
  } catch (const std::bad_alloc&) {
    noteAllocationFailure();
    return nullptr;
  }
}

RegionHandle createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  try {
    return new PixelRegion(PixelRegion::rectangle(left, top, right, bottom));
  } catch (const std::bad_alloc&) {
    noteAllocationFailure();
    return nullptr;
  }
}

// Either region absent, or an allocation failure while combining, gives kRegionError; otherwise
// the result is classified afterwards as empty, a single rectangle or anything else.
int combineRegion(RegionHandle destination, RegionHandle source, RegionCombine op) {
  if (!destination || !source) return kRegionError;
  try {
    destination->combine(*source, op);
  } catch (const std::bad_alloc&) {
    noteAllocationFailure();
    return kRegionError;
  }
  if (destination->empty()) return kNullRegion;
  return destination->isRectangle() ? kSimpleRegion : kComplexRegion;
}

RegionHandle copyRegion(RegionHandle region) {
  if (!region) return nullptr;
  try {
    return new PixelRegion(*region);
  } catch (const std::bad_alloc&) {
    noteAllocationFailure();
    return nullptr;
  }
}

// Counts the object plus one span vector and its spans for each row; three rows of one span each
// give sizeof(PixelRegion) + 3 × (vector + span).
uint64_t regionBytes(RegionHandle region) {
  if (!region) return 0;
  uint64_t bytes = sizeof(PixelRegion);
  for (int32_t y = region->top(); y < region->bottom(); ++y)
    bytes += sizeof(std::vector<PixelSpan>) + region->row(y).size() * sizeof(PixelSpan);
  return bytes;
}

void deleteRegion(RegionHandle region) { delete region; }

// The surface's previous shape is deleted before the new one is stored.
void setWindowRegion(ShapeWindow window, RegionHandle region) {
  delete window->shape;
  window->shape = region;
}
