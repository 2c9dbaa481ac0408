#include "shape/point_block.h"

#include "image/allocation.h"
#include "image/checked_size.h"

namespace {

// Most outlines of small shapes fit without growing.
constexpr size_t kFirstCapacity = 32;

}  // namespace

bool growBlock(PointBlock& block) {
  const size_t capacity = block.capacity ? 2 * block.capacity : kFirstCapacity;
  const auto bytes = checkedProduct(static_cast<int64_t>(capacity), sizeof(ContourPoint));
  void* grown = bytes ? reallocateBlock(block.nodes, *bytes) : nullptr;
  if (!grown) return false;
  block.nodes = static_cast<ContourPoint*>(grown);
  block.capacity = capacity;
  return true;
}

ContourPoint* finishList(PointBlock& block) {
  ContourPoint* head = block.count ? block.nodes : nullptr;
  if (head) {
    head->storage = kBlockStart;
    // The block is complete now, so the links no longer move with it.
    for (size_t i = 0; i + 1 < block.count; ++i) block.nodes[i].next = &block.nodes[i + 1];
  } else {
    releaseBlock(block.nodes);
  }
  block = PointBlock{};
  return head;
}

void discardBlock(PointBlock& block) {
  releaseBlock(block.nodes);
  block = PointBlock{};
}

void linkInXOrder(ContourPoint* entry, ContourPoint** list) {
  ContourPoint** link = list;
  while (*link && (*link)->x <= entry->x) link = &(*link)->next;
  entry->next = *link;
  *link = entry;
}
