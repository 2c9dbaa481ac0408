// lineutil: outlines of mask regions as singly linked lists of pixel corners,
// their corners, and the list helpers the edge tree and the region use.
#pragma once

#include <cstdint>

#include "image/raster_image.h"
#include "shape/region.h"

// Corner types on corner lists; outline points carry kOutlinePoint.
constexpr uint8_t kOutlinePoint = 0;
constexpr uint8_t kUpperCorner = 1;  // its vertical edge runs down from it
constexpr uint8_t kLowerCorner = 2;  // its vertical edge arrives from above

// How a node was allocated, so that pn_freeList releases each block once.
constexpr uint8_t kOwnNode = 0;      // a block of its own (a zeroed node is one)
constexpr uint8_t kBlockStart = 1;   // first node of a list made in one block
constexpr uint8_t kBlockMember = 2;  // a later node of such a block

struct ContourPoint {
  uint16_t x;  // pixel-corner column, 0 to mask width
  uint16_t y;  // pixel-corner row, 0 to mask height
  uint8_t type;
  uint8_t storage;  // kOwnNode, kBlockStart or kBlockMember
  ContourPoint* next;
};

// The closed outline (counter-clockwise, unit steps) of the 8-connected region
// of bytes equal to value that holds pixel (x, y); the caller owns it.  Nothing
// when the start lies outside the mask or memory runs out.
ContourPoint* traceContour(const RasterImage* mask, int32_t x, int32_t y, int32_t value);

// A new list of the outline's corners in walk order (types 1 and 2), its
// length in *count.  The outline stays the caller's.  Nothing when memory runs out.
ContourPoint* extractCorners(const ContourPoint* outline, int32_t* count);

// Number of points and the bounds of their coordinates; all 0 for an empty list.
void pn_bounds(const ContourPoint* list, int32_t* count, int32_t* minX, int32_t* minY,
               int32_t* maxX, int32_t* maxY);

// The points as a new array in list order (release with releaseBlock), their
// number in *count.  Nothing for an empty list or when memory runs out.
RegionPoint* pn_toPoints(const ContourPoint* list, int32_t* count);

// Frees every node of a list, however its nodes were made; accepts nothing.
// Nodes of their own (pn_insert's) go one by one; outlines and corner lists
// are made in one block each, which goes whole with its first node, wherever
// that stands in the list.  A node of a block whose first node is not in the
// list is that block's, and stays for whoever holds the block.
void pn_freeList(ContourPoint* list);

// Inserts a copy of corner into the x-sorted scan list after every entry of
// equal or smaller x.  On exhausted memory reports it and leaves the list as it was.
void pn_insert(const ContourPoint* corner, ContourPoint** list);

// Removes and frees the first entry whose x equals the corner's x.  An entry
// of a block only goes with its block: removing a block's first node removes
// and frees the whole block, its other nodes in the list included; removing
// another of its nodes leaves it to the block.  Returns 1 when one was
// removed, 0 otherwise.
int pn_remove(const ContourPoint* corner, ContourPoint** list);
