// WRegion: the working record of one region build (mask, edge tree, region),
// from a picture to a window shape.  Lives for one operation; never copied.
#pragma once

#include <cstdint>

#include "image/raster_image.h"
#include "shape/edge_tree.h"
#include "shape/region.h"

// Mask byte values (besides the outline paint of paintContours, depth + 3).
constexpr uint8_t kMaskBackground = 0;
constexpr uint8_t kMaskForeground = 1;

class WRegion {
 public:
  WRegion() = default;
  // Releases the mask, the tree and a region not handed to a window.
  ~WRegion();
  WRegion(const WRegion&) = delete;
  WRegion& operator=(const WRegion&) = delete;

  // Replaces mask with the cleaned two-valued mask of image (8 or 24 bits per
  // pixel) keyed on its top-left pixel, or, for a picture with an alpha plane,
  // from its alpha; leaves it absent for anything else.
  void makeMask(const RasterImage* image);

  // The full path: edge tree, size and coverage checks, then buildRegion.
  // Afterwards region holds the window region or is absent.
  void buildTreeRegion();
  // The single-outline path: one polygon from the first foreground pixel's
  // outline, holes and other regions left out.  region holds it or is absent.
  void buildOutlineRegion();
  // Assembles region from tree: outlines added, holes cut out, islands added back.
  void buildRegion();
  // Combines node's outline into region (OR for fill 1, XOR otherwise), then its
  // children's.  False as soon as a polygon cannot be made or combined.
  bool addNodeRegion(const EdgeTreeNode* node);
  // Hands region, if any, to the window, which owns it from then on.
  void applyRegion(ShapeWindow window);
  // Paints every outline of the tree into the mask for the diagnostic picture.
  void paintContours();

  RasterImage* mask = nullptr;  // owned
  EdgeTreeNode* tree = nullptr; // owned
  int32_t nodeCount = 0;        // tree nodes with an outline
  RegionHandle region = nullptr;// owned until applyRegion
};

// One erosion pass in place: a byte becomes value where it or one of its four
// edge neighbours is value.  Row 0 and the outer columns of rows 0 to h − 3
// are cleared and rows h − 2, h − 1 kept; masks under 4 rows are left alone.
// False, with the mask unchanged, when its two row buffers cannot be allocated.
bool erodeMask(RasterImage* mask, uint8_t value);

// Paints node's outline with depth + 3 and its descendants' one deeper.
void paintNodeContours(RasterImage* mask, const EdgeTreeNode* node, int32_t depth);

// Sets every other outline point (those where value + index is even) inside
// the mask to the low byte of value.
void paintContour(RasterImage* mask, const ContourPoint* outline, int32_t value);
