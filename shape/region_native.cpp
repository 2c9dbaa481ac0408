// Native regions: exact pixel sets.
#include <new>

#include "shape/pixel_region.h"

RegionHandle createPolygonRegion(const RegionPoint* points, int32_t count) {
  if (!points) return nullptr;
  return new (std::nothrow) PixelRegion(PixelRegion::polygon(points, count));
}

RegionHandle createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return new (std::nothrow) PixelRegion(PixelRegion::rectangle(left, top, right, bottom));
}

int combineRegion(RegionHandle destination, RegionHandle source, RegionCombine op) {
  if (!destination || !source) return kRegionError;
  destination->combine(*source, op);
  if (destination->empty()) return kNullRegion;
  return destination->isRectangle() ? kSimpleRegion : kComplexRegion;
}

void deleteRegion(RegionHandle region) { delete region; }

void setWindowRegion(ShapeWindow window, RegionHandle region) {
  delete window->shape;
  window->shape = region;
}
