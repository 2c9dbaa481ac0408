// Win32 regions: GDI region handles.
#include <windows.h>

#include <cstddef>

#include "shape/region.h"

// The cast in createPolygonRegion relies on this: the same size and the same offset of y let a
// RegionPoint array be read as POINTs.
static_assert(sizeof(RegionPoint) == sizeof(POINT) && offsetof(RegionPoint, y) == offsetof(POINT, y),
              "RegionPoint has the layout of POINT");

namespace {

int combineMode(RegionCombine op) {
  switch (op) {
    case RegionCombine::And:
      return RGN_AND;
    case RegionCombine::Or:
      return RGN_OR;
    case RegionCombine::Xor:
      return RGN_XOR;
  }
  // Reached only for a value outside the three enumerators.
  return RGN_COPY;
}

}  // namespace

RegionHandle createPolygonRegion(const RegionPoint* points, int32_t count) {
  return CreatePolygonRgn(reinterpret_cast<const POINT*>(points), count, ALTERNATE);
}

RegionHandle createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return CreateRectRgn(left, top, right, bottom);
}

// The destination is both target and first operand; CombineRgn's ERROR, NULLREGION, SIMPLEREGION
// and COMPLEXREGION match the kRegion constants.
int combineRegion(RegionHandle destination, RegionHandle source, RegionCombine op) {
  return CombineRgn(destination, destination, source, combineMode(op));
}

RegionHandle copyRegion(RegionHandle region) {
  if (!region) return nullptr;
  // GDI copies only into an existing region, so an empty one is made first; if its creation fails,
  // the null handle is returned.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  if (copy && CombineRgn(copy, region, nullptr, RGN_COPY) == ERROR) {
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

// The size of the region's data as GDI hands it out: its rectangles and header.
uint64_t regionBytes(RegionHandle region) { return region ? GetRegionData(region, 0, nullptr) : 0; }

void deleteRegion(RegionHandle region) {
  if (region) DeleteObject(region);
}

// TRUE has the window redrawn in its new shape.
void setWindowRegion(ShapeWindow window, RegionHandle region) { SetWindowRgn(window, region, TRUE); }
