// The GDI region of a build against the exact pixel set: the same tree walked
// with PixelRegion must give the pixels GetRegionData reports.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/allocation.h"
#include "shape/pixel_region.h"
#include "shape/wregion.h"

namespace {

// A mask from rows of text ('#' foreground, anything else background).
RasterImage* maskFromText(const std::vector<std::string>& rows) {
  // Width comes from the first row, so every row must be at least that long; '#' becomes 1 and
  // anything else 0.
  RasterImage* image = newRasterImage();
  image->height = static_cast<int32_t>(rows.size());
  image->header.biWidth = static_cast<int32_t>(rows[0].size());
  image->header.biHeight = -image->height;
  image->header.biBitCount = 8;
  // Without pixels the test can't go on, so the process stops.
  if (!allocatePixels(image, rowStride(image->header.biWidth, 8))) std::abort();
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->header.biWidth; ++x) image->rows[y][x] = rows[y][x] == '#' ? 1 : 0;
  return image;
}

PixelRegion pixelsOfGdi(HRGN region) {
  // A first call with no buffer returns the size needed and the second fills the buffer; any
  // mismatch yields an empty set.
  const DWORD bytes = GetRegionData(region, 0, nullptr);
  std::vector<char> buffer(bytes);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  PixelRegion pixels;
  if (bytes == 0 || GetRegionData(region, bytes, data) != bytes) return pixels;
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  // The RECTs follow the header in Buffer and are ORed into one pixel set, right and bottom edges
  // exclusive as in GDI.
  for (DWORD i = 0; i < data->rdh.nCount; ++i)
    pixels.combine(PixelRegion::rectangle(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom),
                   RegionCombine::Or);
  return pixels;
}

// addNodeRegion's walk, done with exact pixel sets.
void addNodePixels(PixelRegion& pixels, const EdgeTreeNode* node) {
  if (node->contour) {
    int32_t count = 0;
    RegionPoint* points = pn_toPoints(node->contour, &count);
    // A contour with fill 1 adds its pixels; any other fill toggles them with XOR, so a contour
    // nested inside cuts a hole and one inside that fills it again.
    pixels.combine(PixelRegion::polygon(points, count), node->fill == 1 ? RegionCombine::Or : RegionCombine::Xor);
    releaseBlock(points);
  }
  // Children are walked after their parent's contour, depth first along the sibling list.
  for (const EdgeTreeNode* child = node->firstChild; child; child = child->nextSibling) addNodePixels(pixels, child);
}

// The first picture nests a ring with an island inside a hole and has a block with a hole of its
// own.
const std::vector<std::vector<std::string>> kPictures = {
    {"....................",
     ".##################.",
     ".##..........######.",
     ".##..######..##..##.",
     ".##..#....#..##..##.",
     ".##..#.##.#..######.",
     ".##..#....#..######.",
     ".##..######..######.",
     ".##..........######.",
     ".##################.",
     "...................."},
    // Diagonal contacts (at (7, 4)-(8, 5)): an outline passes a corner twice.
    {"##################..",
     "##################..",
     "##.......#########..",
     "##.......#########..",
     "##..##..##########..",
     "##..##.#.#########..",
     "##.....#..########..",
     "##################..",
     "....................",
     "...................."},
    // Touching the right and bottom borders.
    {"....................",
     "..##################",
     "..##################",
     "..####....##########",
     "..####....##########",
     "..##################"},
};

TEST(RegionWin32, GdiRegionEqualsThePixelSet) {
  for (const auto& rows : kPictures) {
    WRegion work;
    work.mask = maskFromText(rows);
    work.buildTreeRegion();
    ASSERT_NE(work.region, nullptr) << rows[0];
    PixelRegion expected;
    addNodePixels(expected, work.tree);
    EXPECT_FALSE(expected.empty());
    // The region from buildTreeRegion must cover exactly the pixels the tree's contours give, no
    // more and no fewer.
    EXPECT_TRUE(pixelsOfGdi(work.region) == expected) << rows[0];
  }
}

TEST(RegionWin32, BaseRegionIsEmpty) {
  HRGN base = CreateRectRgn(0, 0, 10, 10);
  HRGN second = CreateRectRgn(20, 20, 40, 40);
  // Disjoint rectangles intersect to nothing, which combineRegion must report as kNullRegion.
  EXPECT_EQ(combineRegion(base, second, RegionCombine::And), kNullRegion);
  deleteRegion(second);
  deleteRegion(base);
}

}  // namespace
