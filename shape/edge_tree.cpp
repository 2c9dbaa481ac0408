#include "shape/edge_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "shape/mask_words.h"
#include "shape/point_block.h"

namespace {

constexpr uint8_t kVisited = 2;

// Everything one call owns while it scans, freed on every way out.
struct ScanState {
  ContourPoint* corners = nullptr;
  int32_t cornerCount = 0;
  ContourPoint** sorted = nullptr;
  ~ScanState() {
    pn_freeList(corners);
    releaseBlock(sorted);
  }
};

// The root scans the mask without its last column and last row.  An empty
// mask, or one too large for 16-bit corners, gets no corners and no scan.
ContourPoint* rootCorners(const RasterImage* mask, int32_t* count) {
  const int32_t right = mask->header.biWidth - 1;
  const int32_t bottom = mask->height - 1;
  *count = 0;
  if (right < 0 || bottom < 0 || right >= UINT16_MAX || bottom >= UINT16_MAX) return nullptr;
  const int32_t xs[4] = {0, 0, right, right};
  const int32_t ys[4] = {0, bottom, bottom, 0};
  const uint8_t types[4] = {kUpperCorner, kLowerCorner, kLowerCorner, kUpperCorner};
  PointBlock corners;
  for (int i = 0; i < 4; ++i) {
    if (!appendPoint(corners, static_cast<uint16_t>(xs[i]), static_cast<uint16_t>(ys[i]), types[i])) {
      discardBlock(corners);
      return nullptr;
    }
  }
  *count = 4;
  return finishList(corners);
}

// Row-major by compareCorners; among corners at the same place an upper one
// goes first, so that an edge starting there is inserted before one ending there
// is removed.  Remaining ties keep walk order, which is address order in the
// corners' block: the order is total, so an unstable sort gives the one result.
bool cornerPrecedes(const ContourPoint* a, const ContourPoint* b) {
  if (a->x == b->x && a->y == b->y) return a->type != b->type ? a->type < b->type : a < b;
  return compareCorners(a, b) < 0;
}

// Fills sorted with the corners in cornerPrecedes order: a counting sort on
// the row, which keeps walk order, then each row's corners by the full order.
// False when there is no memory for the row counts.
bool sortCorners(ContourPoint* corners, ContourPoint** sorted) {
  if (!corners) return true;
  int32_t top = UINT16_MAX, bottom = 0;
  for (const ContourPoint* corner = corners; corner; corner = corner->next) {
    top = std::min<int32_t>(top, corner->y);
    bottom = std::max<int32_t>(bottom, corner->y);
  }
  const int32_t rowCount = bottom - top + 1;  // at most 65536
  std::unique_ptr<int32_t, BlockRelease> rowEnds(
      static_cast<int32_t*>(allocateZeroedBlock(static_cast<size_t>(rowCount) + 1, sizeof(int32_t))));
  if (!rowEnds) return false;
  // rowEnd[r + 1] counts row r's corners, then, summed, is where row r starts;
  // placing the corners moves each row's start on to its end.
  int32_t* const rowEnd = rowEnds.get();
  for (const ContourPoint* corner = corners; corner; corner = corner->next) ++rowEnd[corner->y - top + 1];
  for (int32_t row = 0; row < rowCount; ++row) rowEnd[row + 1] += rowEnd[row];
  for (ContourPoint* corner = corners; corner; corner = corner->next) sorted[rowEnd[corner->y - top]++] = corner;
  int32_t rowStart = 0;
  for (int32_t row = 0; row < rowCount; ++row) {
    std::sort(sorted + rowStart, sorted + rowEnd[row], cornerPrecedes);
    rowStart = rowEnd[row];
  }
  return true;
}

EdgeTreeNode* newNode(ContourPoint* contour, uint8_t fill, EdgeTreeNode* parent) {
  auto* node = static_cast<EdgeTreeNode*>(allocateZeroedBlock(1, sizeof(EdgeTreeNode)));
  if (!node) return nullptr;
  node->contour = contour;
  node->fill = fill;
  node->parent = parent;
  return node;
}

// Sets the visited bit on pixels from to end − 1 of row, a word at a time.
void markVisited(uint8_t* row, int32_t from, int32_t end) {
  int32_t x = from;
  for (; x + kWordBytes <= end; x += kWordBytes) storeWord(row + x, loadWord(row + x) | kVisited * kEveryByte);
  for (; x < end; ++x) row[x] = static_cast<uint8_t>(row[x] | kVisited);
}

// The first pixel from from to end − 1 of row whose byte is wanted, or end.
int32_t findWanted(const uint8_t* row, int32_t from, int32_t end, uint8_t wanted) {
  if (from >= end) return end;
  const void* found = std::memchr(row + from, wanted, static_cast<size_t>(end - from));
  return found ? static_cast<int32_t>(static_cast<const uint8_t*>(found) - row) : end;
}

// Visits pixels a to b − 1 of row y; each unvisited pixel of the wanted value
// starts a child.  Pixels outside the mask (possible only after a parity fault)
// are left alone.  Returns the first non-zero child result.
// A byte equal to wanted (0 or 1) is one not yet visited, so the pixels that
// start children are found with memchr; the ones in between are only marked.
int32_t scanSpan(RasterImage* mask, EdgeTreeNode* node, EdgeTreeNode** lastChild, int32_t y,
                 int32_t a, int32_t b, uint8_t wanted) {
  if (y >= mask->height) return kTreeBuilt;
  uint8_t* row = mask->rows[y];
  const int32_t width = mask->header.biWidth;
  const int32_t end = std::min(b, width);
  // Each round marks at least the start pixel, so at most end − a rounds.
  for (int32_t i = a; i < end; ++i) {
    const int32_t start = findWanted(row, i, end, wanted);
    markVisited(row, i, start);
    if (start == end) break;
    i = start;
    // Out of memory for the outline or the node: the pixel is passed over.
    ContourPoint* outline = traceContour(mask, i, y, wanted);
    EdgeTreeNode* child = outline ? newNode(outline, wanted, node) : nullptr;
    if (!child) {
      pn_freeList(outline);
    } else {
      if (*lastChild)
        (*lastChild)->nextSibling = child;
      else
        node->firstChild = child;
      *lastChild = child;
      const int32_t result = buildChildEdgeTree(mask, child);
      if (result != kTreeBuilt) return result;
    }
    row[i] = static_cast<uint8_t>(row[i] | kVisited);
  }
  return kTreeBuilt;
}

}  // namespace

int compareCorners(const ContourPoint* a, const ContourPoint* b) {
  if (a->y > b->y || (a->y == b->y && a->x >= b->x)) return 1;
  return -1;
}

int32_t buildChildEdgeTree(RasterImage* mask, EdgeTreeNode* node) {
  if (!mask || !node) return kTreeBadArgument;
  if (++mask->scanCount > kScanCallLimit) return kTreeScanLimit;

  ScanState scan;
  uint8_t wanted = 1;
  if (node->parent)
    scan.corners = extractCorners(node->contour, &scan.cornerCount);
  else
    scan.corners = rootCorners(mask, &scan.cornerCount);
  if (node->contour) {
    const ContourPoint* first = node->contour;
    if (first->x >= mask->header.biWidth || first->y >= mask->height) return kTreeBadArgument;
    const uint8_t background = mask->rows[first->y][first->x];
    if (background > 1) {
      std::fprintf(stderr, "** illegal background value: %d **\n", background);
      return kTreeBadStart;
    }
    wanted = background == 0 ? 1 : 0;
  }

  const auto arrayBytes = checkedProduct(scan.cornerCount, sizeof(ContourPoint*));
  scan.sorted = arrayBytes ? static_cast<ContourPoint**>(allocateBlock(*arrayBytes))
                           : nullptr;
  if (!scan.sorted || !sortCorners(scan.corners, scan.sorted)) {
    std::fputs(" ** Memory exhausted in buildChildEdgeTree **\n", stderr);
    return kTreeBadArgument;
  }
  const int32_t filled = scan.cornerCount;

  if (node->firstChild) std::fputs("** EdgeTreeNode already has kids here? **\n", stderr);

  EdgeTreeNode* lastChild = node->firstChild;
  while (lastChild && lastChild->nextSibling) lastChild = lastChild->nextSibling;
  bool reported = false;
  // The scan list borrows the upper corners themselves: once sorted they need
  // their own links no more, and their block frees them with the rest.  So
  // lower corners unlink their partners rather than remove them.
  ContourPoint* scanList = nullptr;
  // Each row consumes the corners on it; y runs from the first corner's row to
  // the last one's, so the loop ends after at most 65536 rows.
  int32_t j = 0;
  int32_t y = filled > 0 ? scan.sorted[0]->y : 0;
  while (j < filled) {
    for (; j < filled && scan.sorted[j]->y == y; ++j) {
      ContourPoint* corner = scan.sorted[j];
      if (corner->type == kUpperCorner) {
        linkInXOrder(corner, &scanList);
      } else if (!unlinkFirstWithX(corner->x, &scanList)) {
        std::printf("\n...EdgeTree(): could not remove corner %d \n", j);
        if (!reported)
          writeScanDiagnostics(corner, scanList, scan.sorted, filled, node->contour);
        reported = true;
      }
    }
    for (const ContourPoint* left = scanList; left; left = left->next->next) {
      if (!left->next) {
        std::fputs("** Scan parity violated **\n", stderr);
        break;
      }
      const int32_t result = scanSpan(mask, node, &lastChild, y, left->x, left->next->x, wanted);
      if (result != kTreeBuilt) return result;
    }
    ++y;
  }
  return kTreeBuilt;
}

void freeEdgeTree(EdgeTreeNode* node) {
  // Siblings in a loop, children by recursion: the depth is that of the tree,
  // which the scan's call limit bounds.
  while (node) {
    EdgeTreeNode* next = node->nextSibling;
    freeEdgeTree(node->firstChild);
    pn_freeList(node->contour);
    releaseBlock(node);
    node = next;
  }
}

int32_t countEdgeTreeNodes(const EdgeTreeNode* node) {
  int32_t count = 0;
  for (; node; node = node->nextSibling) count += (node->contour ? 1 : 0) + countEdgeTreeNodes(node->firstChild);
  return count;
}
