#include <cstdio>
#include <cstdlib>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "shape/lineutil.h"
#include "shape/point_block.h"

void pn_bounds(const ContourPoint* list, int32_t* count, int32_t* minX, int32_t* minY,
               int32_t* maxX, int32_t* maxY) {
  *count = *minX = *minY = *maxX = *maxY = 0;
  if (!list) return;
  *minX = *maxX = list->x;
  *minY = *maxY = list->y;
  for (const ContourPoint* point = list; point; point = nextPoint(point)) {
    ++*count;
    if (point->x < *minX) *minX = point->x;
    if (point->x > *maxX) *maxX = point->x;
    if (point->y < *minY) *minY = point->y;
    if (point->y > *maxY) *maxY = point->y;
  }
}

RegionPoint* pn_toPoints(const ContourPoint* list, int32_t* count) {
  *count = 0;
  for (const ContourPoint* point = list; point; point = nextPoint(point)) ++*count;
  const auto bytes = checkedProduct(*count, sizeof(RegionPoint));
  if (*count == 0 || !bytes) return nullptr;
  auto* points = static_cast<RegionPoint*>(allocateBlock(*bytes));
  if (!points) return nullptr;
  RegionPoint* out = points;
  for (const ContourPoint* point = list; point; point = nextPoint(point), ++out) {
    out->x = point->x;
    out->y = point->y;
  }
  return points;
}

void pn_freeList(ContourPoint* list) {
  // Nodes of their own go at once; the first nodes of blocks are gathered on a
  // chain of their own (their links are read already), and their blocks go
  // after the walk, which may still pass through them.
  ContourPoint* blocks = nullptr;
  while (list) {
    ContourPoint* next = list->next;
    if (list->storage == kOwnNode) {
      releaseBlock(list);
    } else if (list->storage == kBlockStart) {
      list->next = blocks;
      blocks = list;
    }
    list = next;
  }
  while (blocks) {
    ContourPoint* next = blocks->next;
    releaseBlockOf(blocks);
    blocks = next;
  }
}

void pn_insert(const ContourPoint* corner, ContourPoint** list) {
  auto* entry = static_cast<ContourPoint*>(allocateZeroedBlock(1, sizeof(ContourPoint)));
  if (!entry) {
    std::fputs(" ** Memory exhausted in lineutil:pn_insert() **\n", stderr);
    return;
  }
  entry->x = corner->x;
  entry->y = corner->y;
  entry->type = corner->type;
  linkInXOrder(entry, list);
}

int pn_remove(const ContourPoint* corner, ContourPoint** list) {
  ContourPoint* found = unlinkFirstWithX(corner->x, list);
  if (!found) return 0;
  if (found->storage == kOwnNode) {
    releaseBlock(found);
  } else if (found->storage == kBlockStart) {
    // Its block leaves with it: the rest of the block's nodes in the list
    // could be freed by nobody once their first node is gone.  Every round
    // passes one link.
    for (ContourPoint** link = list; *link;) {
      if (inBlockOf(*link, found)) {
        *link = (*link)->next;
      } else {
        link = &(*link)->next;
      }
    }
    releaseBlockOf(found);
  }
  return 1;
}
