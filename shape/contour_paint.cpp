#include "shape/wregion.h"

void WRegion::paintContours() {
  if (mask) paintNodeContours(mask, tree, 0);
}

void paintNodeContours(RasterImage* mask, const EdgeTreeNode* node, int32_t depth) {
  if (!node) return;
  if (node->contour) paintContour(mask, node->contour, depth + 3);
  // Recursion as deep as the tree, which the scan's call limit bounds.
  for (const EdgeTreeNode* child = node->firstChild; child; child = child->nextSibling)
    paintNodeContours(mask, child, depth + 1);
}

void paintContour(RasterImage* mask, const ContourPoint* outline, int32_t value) {
  // Parity of value + index, tracked without forming the sum.
  bool even = value % 2 == 0;
  for (const ContourPoint* point = outline; point; point = point->next, even = !even)
    if (even && point->y < mask->height && point->x < mask->header.biWidth)
      mask->rows[point->y][point->x] = static_cast<uint8_t>(value & 0xFF);
}
