#include <cstdlib>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "shape/shape_message.h"
#include "shape/wregion.h"

namespace {

// An outline extent below this in both directions is too small to shape.
constexpr int32_t kSmallestExtent = 16;
// Least coverage, in percent of the mask, of the tree path and of the single-outline path.
constexpr int64_t kTreeCoverage = 10;
constexpr int64_t kOutlineCoverage = 20;

bool usableMask(const RasterImage* mask) {
  return mask && mask->header.biWidth != 0 && mask->height != 0 && mask->header.biBitCount == 8;
}

// Percent of the mask that area covers, truncated; the product is formed in
// 64 bits, which a 65535 × 65535 mask cannot overflow.
int64_t coverage(int64_t area, const RasterImage* mask) {
  return area * 100 / (int64_t{mask->header.biWidth} * mask->height);
}

// A polygon region through the points of list, or nothing.
RegionHandle polygonOf(const ContourPoint* list) {
  int32_t count = 0;
  RegionPoint* points = pn_toPoints(list, &count);
  RegionHandle polygon = createPolygonRegion(points, count);
  releaseBlock(points);
  return polygon;
}

}  // namespace

WRegion::~WRegion() {
  freeRasterImage(mask);
  freeEdgeTree(tree);
  deleteRegion(region);
}

void WRegion::buildTreeRegion() {
  deleteRegion(region);
  region = nullptr;
  if (!usableMask(mask)) return;
  freeEdgeTree(tree);
  tree = nullptr;
  nodeCount = 0;
  mask->scanCount = 0;
  // The tree's parts pass over what they cannot allocate (an outline, a
  // corner, a node): any such loss means no region rather than a wrong one.
  const uint64_t failuresBefore = allocationFailureCount();
  tree = static_cast<EdgeTreeNode*>(allocateZeroedBlock(1, sizeof(EdgeTreeNode)));
  if (!tree) return;
  // Results 1 and 2 leave a usable partial tree; only the call limit gives up.
  if (buildChildEdgeTree(mask, tree) == kTreeScanLimit) return;
  nodeCount = countEdgeTreeNodes(tree);
  if (nodeCount == 0) return;

  int32_t left = mask->header.biWidth, top = mask->height, right = 0, bottom = 0;
  int64_t areaSum = 0;  // at most 999 boxes of 65535 × 65535
  for (const EdgeTreeNode* child = tree->firstChild; child; child = child->nextSibling) {
    int32_t count, minX, minY, maxX, maxY;
    pn_bounds(child->contour, &count, &minX, &minY, &maxX, &maxY);
    if (minX < left) left = minX;
    if (minY < top) top = minY;
    if (maxX > right) right = maxX;
    if (maxY > bottom) bottom = maxY;
    areaSum += int64_t{maxX - minX} * (maxY - minY);
  }
  if (right - left < kSmallestExtent && bottom - top < kSmallestExtent) return;
  if (coverage(areaSum, mask) < kTreeCoverage) return;
  if (allocationFailureCount() != failuresBefore) return;
  buildRegion();
}

void WRegion::buildOutlineRegion() {
  deleteRegion(region);
  region = nullptr;
  if (!usableMask(mask)) return;
  const int32_t width = mask->header.biWidth;
  int32_t startX = -1, startY = -1;
  for (int32_t y = 0; y < mask->height && startY < 0; ++y)
    for (int32_t x = 0; x < width && startY < 0; ++x)
      if (mask->rows[y][x] != 0) {
        startX = x;
        startY = y;
      }
  if (startY < 0) return;
  const uint64_t failuresBefore = allocationFailureCount();  // as in buildTreeRegion
  ContourPoint* outline = traceContour(mask, startX, startY, kMaskForeground);
  if (!outline) return;
  int32_t count, minX, minY, maxX, maxY;
  pn_bounds(outline, &count, &minX, &minY, &maxX, &maxY);
  const int32_t dx = maxX - minX, dy = maxY - minY;
  if (coverage(int64_t{dy} * dx, mask) >= kOutlineCoverage && (dx >= kSmallestExtent || dy >= kSmallestExtent)) {
    int32_t cornerCount = 0;
    ContourPoint* corners = extractCorners(outline, &cornerCount);
    if (allocationFailureCount() == failuresBefore) region = polygonOf(corners);
    pn_freeList(corners);
  }
  pn_freeList(outline);
}

void WRegion::buildRegion() {
  deleteRegion(region);
  // An empty base region, made the way GDI allows: two disjoint rectangles ANDed.
  region = createRectRegion(0, 0, 10, 10);
  RegionHandle second = createRectRegion(20, 20, 40, 40);
  const int base = combineRegion(region, second, RegionCombine::And);
  deleteRegion(second);
  // A region that could not be made, or that lost a polygon on the way, would
  // cut the window wrongly: there is none then (and no word about its shape).
  if (base != kRegionError && base != kNullRegion)
    showShapeMessage("Non-null base region", "WRegion::buildRegion");
  if (base == kRegionError || !addNodeRegion(tree)) {
    deleteRegion(region);
    region = nullptr;
  }
}

bool WRegion::addNodeRegion(const EdgeTreeNode* node) {
  if (!node) return true;
  bool whole = true;
  if (node->contour) {
    RegionHandle polygon = polygonOf(node->contour);
    whole = combineRegion(region, polygon, node->fill == 1 ? RegionCombine::Or : RegionCombine::Xor) !=
            kRegionError;
    deleteRegion(polygon);
  }
  // Depth first, children in sibling order; the depth is bounded by the tree's.
  for (const EdgeTreeNode* child = node->firstChild; child && whole; child = child->nextSibling)
    whole = addNodeRegion(child);
  return whole;
}

void WRegion::applyRegion(ShapeWindow window) {
  if (!region) return;
  setWindowRegion(window, region);
  region = nullptr;
}
