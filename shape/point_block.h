// PointBlock: a list made in one counted block instead of one allocation per
// node.  Outlines and corner lists are built so; pn_freeList releases them whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shape/lineutil.h"

// The nodes follow a header of the block's own (where the allocation starts),
// which keeps their count: a node can then be told to belong to a block.
struct PointBlock {
  ContourPoint* nodes = nullptr;  // owned until finishList
  size_t count = 0;
  size_t capacity = 0;
};

// Doubles the block's room.  False, with the block as it was, when memory runs out.
bool growBlock(PointBlock& block);

// Appends a node, growing the block when it is full.  False, with the block
// as it was, when memory runs out.
inline bool appendPoint(PointBlock& block, uint16_t x, uint16_t y, uint8_t type) {
  if (block.count == block.capacity && !growBlock(block)) return false;
  block.nodes[block.count++] = ContourPoint{x, y, type, kBlockMember, nullptr};
  return true;
}

// Links the nodes in order and hands them over as a list for pn_freeList;
// nothing for an empty block.  The block is empty afterwards.
ContourPoint* finishList(PointBlock& block);

// Frees an unfinished block's nodes.
void discardBlock(PointBlock& block);

// The node after point.  Nodes of a block follow one another in memory; saying
// so lets the processor run ahead along the list instead of waiting on each
// link it loads.  Right for any list: the link decides.
inline const ContourPoint* nextPoint(const ContourPoint* point) {
  return point->next == point + 1 ? point + 1 : point->next;
}

// Links entry, without copying it, into the x-sorted list after every entry of
// equal or smaller x.
void linkInXOrder(ContourPoint* entry, ContourPoint** list);

// Unlinks the first entry whose x is x and returns it, or nothing when none
// has it.  The entry is not freed: a list that borrows nodes (the edge tree's
// scan list links the corners of a corner list) gives them back so.
ContourPoint* unlinkFirstWithX(uint16_t x, ContourPoint** list);

// Frees the block that starts with node (its storage is kBlockStart), every
// node of it with it.
void releaseBlockOf(ContourPoint* start);

// True when node was made in the block that starts with start.
bool inBlockOf(const ContourPoint* node, const ContourPoint* start);
