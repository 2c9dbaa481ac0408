/*
 * Keeps list nodes in one growable allocation that begins with a header holding the node count.
 * Nodes are appended by index and linked only when finishList seals the block. The header lets
 * inBlockOf and releaseBlockOf work from a block's first node.
 */
#include "shape/point_block.h"

#include <cstdint>

#include "image/allocation.h"
#include "image/checked_size.h"

namespace {

// Most outlines of small shapes fit without growing.
constexpr size_t kFirstCapacity = 32;

// What the block's allocation holds before its first node.
struct alignas(ContourPoint) BlockHeader {
  size_t nodeCount;
};

BlockHeader* headerOf(ContourPoint* nodes) { return reinterpret_cast<BlockHeader*>(nodes) - 1; }
const BlockHeader* headerOf(const ContourPoint* nodes) { return reinterpret_cast<const BlockHeader*>(nodes) - 1; }

}  // namespace

bool growBlock(PointBlock& block) {
  // Capacity goes 32, 64, 128 nodes; the byte size includes the header, and an overflowing size
  // gives false.
  const size_t capacity = block.capacity ? 2 * block.capacity : kFirstCapacity;
  const auto nodeBytes = checkedProduct(static_cast<int64_t>(capacity), sizeof(ContourPoint));
  const auto bytes = nodeBytes ? checkedSum(*nodeBytes, sizeof(BlockHeader)) : std::nullopt;
  // The header is what gets reallocated, since the allocation begins there, not at the first node.
  void* grown = bytes ? reallocateBlock(block.nodes ? headerOf(block.nodes) : nullptr, *bytes) : nullptr;
  if (!grown) return false;
  block.nodes = reinterpret_cast<ContourPoint*>(static_cast<BlockHeader*>(grown) + 1);
  block.capacity = capacity;
  return true;
}

ContourPoint* finishList(PointBlock& block) {
  ContourPoint* head = block.count ? block.nodes : nullptr;
  if (head) {
    head->storage = kBlockStart;
    headerOf(head)->nodeCount = block.count;
    // The block is complete now, so the links no longer move with it.
    for (size_t i = 0; i + 1 < block.count; ++i) block.nodes[i].next = &block.nodes[i + 1];
  } else {
    discardBlock(block);
  }
  // Resetting hands the nodes to the returned list, which pn_freeList later releases.
  block = PointBlock{};
  return head;
}

void discardBlock(PointBlock& block) {
  if (block.nodes) releaseBlock(headerOf(block.nodes));
  block = PointBlock{};
}

void releaseBlockOf(ContourPoint* start) { releaseBlock(headerOf(start)); }

bool inBlockOf(const ContourPoint* node, const ContourPoint* start) {
  // Unsigned subtraction wraps a node before start to a huge offset, so one comparison rejects
  // nodes on either side; with 4 nodes, only offsets below four node sizes pass.
  const auto offset = reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(start);
  return offset < headerOf(start)->nodeCount * sizeof(ContourPoint);
}

void linkInXOrder(ContourPoint* entry, ContourPoint** list) {
  ContourPoint** link = list;
  while (*link && (*link)->x <= entry->x) link = &(*link)->next;
  // Stopping after every entry of equal x keeps entries of equal x in insertion order.
  entry->next = *link;
  *link = entry;
}

ContourPoint* unlinkFirstWithX(uint16_t x, ContourPoint** list) {
  for (ContourPoint** link = list; *link; link = &(*link)->next) {
    if ((*link)->x == x) {
      ContourPoint* found = *link;
      *link = found->next;
      return found;
    }
  }
  return nullptr;
}
