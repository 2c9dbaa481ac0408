// The native pixel-set region: rectangles, even-odd polygons and the three
// combinations, checked against a plain pixel grid.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "shape/pixel_region.h"
#include "shape/region.h"
#include "support/mask_fixtures.h"

namespace {

// Grid side for sampling; the random rectangle corners are drawn from 0 to 23, so every pixel they
// set lies inside the grid.
constexpr int kGrid = 24;
using Grid = std::vector<std::vector<bool>>;

// Samples contains() over the grid, turning a region into a comparable bool matrix.
Grid gridOf(const PixelRegion& region) {
  Grid grid(kGrid, std::vector<bool>(kGrid, false));
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) grid[y][x] = region.contains(x, y);
  return grid;
}

TEST(PixelRegion, RectangleIsHalfOpenAndNormalised) {
  // Corners (2, 3) and (5, 7) give 3 × 4 = 12 pixels with the right column and bottom row
  // excluded; swapped corners give the same set, and equal x gives zero width, hence empty.
  const PixelRegion a = PixelRegion::rectangle(2, 3, 5, 7);
  EXPECT_EQ(a.pixelCount(), 12);
  EXPECT_TRUE(a.contains(2, 3));
  EXPECT_TRUE(a.contains(4, 6));
  EXPECT_FALSE(a.contains(5, 6));
  EXPECT_FALSE(a.contains(4, 7));
  EXPECT_TRUE(a.isRectangle());
  EXPECT_TRUE(PixelRegion::rectangle(5, 7, 2, 3) == a);
  EXPECT_TRUE(PixelRegion::rectangle(4, 4, 4, 9).empty());
}

TEST(PixelRegion, PolygonCoversPixelsWhoseCentresAreInside) {
  // The L outline and the diagonal-pair outline that passes (2, 2) twice.
  const RegionPoint l[] = {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}, {3, 2}, {2, 2}, {2, 1}};
  EXPECT_TRUE(PixelRegion::polygon(l, 10) == regionFromText({".....", ".#...", ".###."}));
  const RegionPoint pair[] = {{1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 1}};
  EXPECT_TRUE(PixelRegion::polygon(pair, 8) == regionFromText({"....", ".#..", "..#."}));
  // Even-odd: a square inside a square, both in one point list, leaves a hole.
  const RegionPoint nested[] = {{0, 0}, {0, 6}, {6, 6}, {6, 0}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
  EXPECT_TRUE(PixelRegion::polygon(nested, 10) ==
              regionFromText({"######", "######", "##..##", "##..##", "######", "######"}));
  // A slanted edge: pixel centres left of the line x = y / 2 + 1 are outside.
  const RegionPoint slanted[] = {{1, 0}, {3, 4}, {5, 4}, {5, 0}};
  EXPECT_TRUE(PixelRegion::polygon(slanted, 4) == regionFromText({".####", "..###", "..###", "...##"}))
      << describe(PixelRegion::polygon(slanted, 4));
  // A two-point outline encloses no area, so the region is empty.
  EXPECT_TRUE(PixelRegion::polygon(l, 2).empty());
}

TEST(PixelRegion, CombinationsMatchAPixelGrid) {
  std::mt19937 random(20240611);
  // Each round applies four random rectangles with random And, Or or Xor to a or b, both starting
  // empty, and mirrors each step on a plain grid; a is then checked, and so is every combination
  // of a and b.
  for (int round = 0; round < 300; ++round) {
    PixelRegion a, b;
    Grid expectA(kGrid, std::vector<bool>(kGrid, false)), expectB = expectA;
    for (int k = 0; k < 4; ++k) {
      const auto r = [&] { return static_cast<int32_t>(random() % kGrid); };
      const int32_t x0 = r(), y0 = r(), x1 = r(), y1 = r();
      const bool intoA = random() % 2 == 0;
      const RegionCombine op = static_cast<RegionCombine>(random() % 3);
      (intoA ? a : b).combine(PixelRegion::rectangle(x0, y0, x1, y1), op);
      Grid& grid = intoA ? expectA : expectB;
      for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
          // The same min/max ordering the rectangle constructor normalises with, half-open on the
          // far side.
          const bool in = x >= std::min(x0, x1) && x < std::max(x0, x1) && y >= std::min(y0, y1) && y < std::max(y0, y1);
          grid[y][x] = op == RegionCombine::And ? grid[y][x] && in
                     : op == RegionCombine::Or  ? grid[y][x] || in
                                                : grid[y][x] != in;
        }
    }
    ASSERT_EQ(gridOf(a), expectA) << "round " << round;
    for (RegionCombine op : {RegionCombine::And, RegionCombine::Or, RegionCombine::Xor}) {
      PixelRegion c = a;
      // c starts as a copy of a, so each combination leaves a unchanged for the next op.
      c.combine(b, op);
      Grid expected = expectA;
      for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
          expected[y][x] = op == RegionCombine::And ? expectA[y][x] && expectB[y][x]
                         : op == RegionCombine::Or  ? expectA[y][x] || expectB[y][x]
                                                    : expectA[y][x] != expectB[y][x];
      ASSERT_EQ(gridOf(c), expected) << "round " << round << " op " << static_cast<int>(op);
      // Spans stay sorted, disjoint and non-touching, and empty sets have no rows.
      for (int32_t y = c.top(); y < c.bottom(); ++y) {
        const auto& spans = c.row(y);
        for (size_t s = 0; s < spans.size(); ++s) {
          ASSERT_LT(spans[s].left, spans[s].right);
          if (s > 0) {
            // Strict < between neighbouring spans means spans that touch must have been merged
            // into one.
            ASSERT_LT(spans[s - 1].right, spans[s].left);
          }
        }
      }
      if (c.empty()) {
        ASSERT_EQ(c.top(), c.bottom());
      }
    }
  }
}

TEST(RegionHandle, CombineResultsAsGdiGivesThem) {
  RegionHandle base = createRectRegion(0, 0, 10, 10);
  RegionHandle apart = createRectRegion(20, 20, 40, 40);
  // combineRegion writes its result into the first handle: the And leaves base empty
  // (kNullRegion), so the Or yields just the 20..40 square, a simple region; the Xor of that
  // square with its 5 × 5 corner is an L shape, hence complex.
  EXPECT_EQ(combineRegion(base, apart, RegionCombine::And), kNullRegion);
  EXPECT_EQ(combineRegion(base, apart, RegionCombine::Or), kSimpleRegion);
  RegionHandle corner = createRectRegion(20, 20, 25, 25);
  EXPECT_EQ(combineRegion(base, corner, RegionCombine::Xor), kComplexRegion);
  // A null operand gives kRegionError, a null point list gives a null handle, and deleteRegion
  // accepts null.
  EXPECT_EQ(combineRegion(base, nullptr, RegionCombine::Or), kRegionError);
  EXPECT_EQ(createPolygonRegion(nullptr, 4), nullptr);
  deleteRegion(base);
  deleteRegion(apart);
  deleteRegion(corner);
  deleteRegion(nullptr);
}

}  // namespace
