// EdgeTree: how the outlines of a mask nest.  The root stands for the whole
// mask, its children are foreground outlines, theirs holes, then islands.
#pragma once

#include <cstdint>
#include <cstdio>

#include "image/raster_image.h"
#include "shape/lineutil.h"

struct EdgeTreeNode {
  ContourPoint* contour;      // owned; absent for the root
  uint8_t fill;               // mask value of the node's region: 1 foreground, 0 hole
  EdgeTreeNode* parent;
  EdgeTreeNode* nextSibling;  // owned
  EdgeTreeNode* firstChild;   // owned
};

// Results of buildChildEdgeTree.
constexpr int32_t kTreeBuilt = 0;
constexpr int32_t kTreeBadArgument = 1;  // absent argument or no memory for the corner array
constexpr int32_t kTreeBadStart = 2;     // a start pixel neither 0 nor 1
constexpr int32_t kTreeScanLimit = 3;    // more than kScanCallLimit calls in one build
constexpr int32_t kScanCallLimit = 1000;

// Finds the outlines inside node's outline (the whole mask for the root) and,
// recursively, theirs; marks scanned pixels visited.  Returns one of kTree*.
int32_t buildChildEdgeTree(RasterImage* mask, EdgeTreeNode* node);

// Frees the node, its following siblings, all descendants and their outlines.
void freeEdgeTree(EdgeTreeNode* node);

// Nodes with an outline among node, its following siblings and all descendants.
int32_t countEdgeTreeNodes(const EdgeTreeNode* node);

// Row-major corner order: 1 when a comes after b (a.y > b.y, or equal y and
// a.x ≥ b.x), otherwise −1.  Never reports equality.
int compareCorners(const ContourPoint* a, const ContourPoint* b);

// Appends the report of a corner missing from the scan list to
// "scandiagnostics.txt" (standard error when it cannot be opened).
void writeScanDiagnostics(const ContourPoint* corner, const ContourPoint* scanList,
                          const ContourPoint* const* sortedCorners, int32_t cornerCount,
                          const ContourPoint* outline);

// Writes a text picture of the outline, "+" per point with the row numbers.
void plotContour(const ContourPoint* outline, FILE* stream);
