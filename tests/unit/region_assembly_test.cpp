// From mask to window region: thresholds, holes and islands, the
// single-outline path, the hand-over, and the diagnostic picture.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "shape/pixel_region.h"
#include "shape/wregion.h"
#include "support/mask_fixtures.h"

namespace {

using Rows = std::vector<std::string>;

// A mask of the given size with foreground rectangles (left, top, width, height).
ImagePtr maskWithBlocks(int32_t width, int32_t height, std::vector<std::array<int32_t, 4>> blocks) {
  // Blocks are left, top, width, height, set to 1 on a 0 background; they must lie inside the mask
  // since nothing clips them.
  ImagePtr mask = blankImage8(width, height, 0);
  for (const auto& b : blocks)
    for (int32_t y = b[1]; y < b[1] + b[3]; ++y)
      for (int32_t x = b[0]; x < b[0] + b[2]; ++x) mask->rows[y][x] = 1;
  return mask;
}

// Takes the mask into a fresh WRegion and builds along the tree path.
void buildFrom(WRegion& work, ImagePtr mask) {
  // release hands the raw pointer to work.mask, so the ImagePtr no longer frees it.
  work.mask = mask.release();
  work.buildTreeRegion();
}

TEST(BuildTreeRegion, SizeAndCoverageThresholds) {
  struct Case {
    const char* name;
    int32_t width, height;
    std::vector<std::array<int32_t, 4>> blocks;
    bool region;
  };
  // A region needs the bounding box of all blocks to span at least 16 pixels in either direction,
  // and the summed block areas to reach 10 % of the mask with the percentage truncated: 256 × 100
  // / (64 × 40) = 10 passes, while 256 × 100 / (64 × 41) = 9.75 → 9 fails. Each block is one
  // outline, so nodeCount equals the block count whether or not a region results.
  const Case cases[] = {
      {"15 x 15 box, 56 %", 20, 20, {{1, 1, 15, 15}}, false},
      {"16 x 15 box", 20, 20, {{1, 1, 16, 15}}, true},
      {"15 x 16 box", 20, 20, {{1, 1, 15, 16}}, true},
      {"15 x 15 union of two boxes", 20, 20, {{1, 1, 5, 5}, {11, 11, 5, 5}}, false},
      {"16 x 16 union of two boxes", 20, 20, {{1, 1, 5, 5}, {12, 12, 5, 5}}, true},
      {"exactly 10 %", 64, 40, {{1, 1, 16, 16}}, true},
      {"9.75 % truncates to 9", 64, 41, {{1, 1, 16, 16}}, false},
      {"boxes are summed, not the union box: 10 %", 32, 40, {{1, 1, 8, 8}, {12, 1, 8, 8}}, true},
      {"boxes are summed, not the union box: 9.75 %", 32, 41, {{1, 1, 8, 8}, {12, 1, 8, 8}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WRegion work;
    buildFrom(work, maskWithBlocks(c.width, c.height, c.blocks));
    EXPECT_EQ(work.region != nullptr, c.region);
    EXPECT_EQ(work.nodeCount, static_cast<int32_t>(c.blocks.size()));
  }
}

TEST(BuildTreeRegion, SingleColourGivesNoRegionAndAPinkPicture) {
  ImagePtr image = blankImage24(6, 5, 1, 2, 3);
  WRegion work;
  // makeMask derives the mask from the 24-bit picture; here no foreground comes out, and the
  // painted picture shows the scan marking every pixel but the last column and row with 2.
  work.makeMask(image.get());
  work.buildTreeRegion();
  EXPECT_EQ(work.region, nullptr);
  EXPECT_EQ(work.nodeCount, 0);
  work.paintContours();
  EXPECT_EQ(maskText(work.mask), (Rows{"222220", "222220", "222220", "222220", "000000"}));
}

TEST(BuildTreeRegion, HolesAreCutOutAndIslandsAddedBack) {
  const Rows picture = {"....................",
                        ".##################.",
                        ".##################.",
                        ".##..........######.",
                        ".##..######..######.",
                        ".##..#....#..##..##.",
                        ".##..#.##.#..##..##.",
                        ".##..#.##.#..######.",
                        ".##..#....#..######.",
                        ".##..######..######.",
                        ".##..........######.",
                        ".##################.",
                        ".##################.",
                        ".##################.",
                        ".##################.",
                        ".##################.",
                        "...................."};
  WRegion work;
  buildFrom(work, imageFromText(picture));
  ASSERT_NE(work.region, nullptr);
  // Six outlines: the outer body, its large hole, the ring inside that hole, the ring's hole, the
  // 2 × 2 island in it, and the small hole on the right.
  EXPECT_EQ(work.nodeCount, 6);
  EXPECT_TRUE(*work.region == regionFromText(picture)) << describe(*work.region);
}

TEST(BuildTreeRegion, CallLimitGivesNoRegionAndAPartialPicture) {
  // Specks sit at odd coordinates, one pixel each and isolated, so every speck is its own outline
  // and their count, 1040, passes the call limit.
  const int perRow = 40, rows = 26;  // 1040 specks
  ImagePtr mask = blankImage8(2 * perRow + 1, 2 * rows + 1, 0);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < perRow; ++i) mask->rows[1 + 2 * r][1 + 2 * i] = 1;
  WRegion work;
  buildFrom(work, std::move(mask));
  EXPECT_EQ(work.region, nullptr);
  work.paintContours();
  // The 1000th speck, at (79, 49), hit the limit: the scan stopped there and
  // nothing after it was visited.
  EXPECT_EQ(work.mask->rows[2 * 24 + 1][2 * 38 + 2], 2);
  // The pixel just past the 1000th speck was never reached, nor was any pixel of the next row.
  EXPECT_EQ(work.mask->rows[2 * 24 + 1][2 * 39 + 2], 0);
  EXPECT_EQ(work.mask->rows[2 * 25][5], 0);
}

TEST(BuildOutlineRegion, FirstOutlineOnlyAt20Percent) {
  struct Case {
    const char* name;
    int32_t width, height;
    std::vector<std::array<int32_t, 4>> blocks;
    bool region;
  };
  // Only the first outline found is measured, against 20 %: 256 × 100 / (32 × 40) = 20 passes, and
  // 256 × 100 / (32 × 41) = 19.5 fails.
  const Case cases[] = {
      {"exactly 20 %", 32, 40, {{0, 2, 16, 16}}, true},
      {"19.5 %", 32, 41, {{0, 2, 16, 16}}, false},
      {"15 x 15 at any coverage", 16, 16, {{0, 0, 15, 15}}, false},
      {"second block does not count", 64, 41, {{0, 2, 16, 16}, {30, 2, 16, 16}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WRegion work;
    work.mask = maskWithBlocks(c.width, c.height, c.blocks).release();
    work.buildOutlineRegion();
    EXPECT_EQ(work.region != nullptr, c.region);
  }
}

TEST(BuildOutlineRegion, HolesStayAndOtherRegionsAreLeftOut) {
  // The first block gets a 4 × 4 hole at (6, 6); the expected rectangle is the whole first block,
  // so this path keeps the hole filled and leaves the second block out.
  ImagePtr mask = maskWithBlocks(40, 20, {{2, 2, 16, 16}, {22, 2, 16, 16}});
  for (int y = 6; y < 10; ++y)
    for (int x = 6; x < 10; ++x) mask->rows[y][x] = 0;
  WRegion work;
  work.mask = mask.release();
  work.buildOutlineRegion();
  ASSERT_NE(work.region, nullptr);
  EXPECT_TRUE(*work.region == PixelRegion::rectangle(2, 2, 18, 18)) << describe(*work.region);
}

TEST(BuildRegion, NoMaskOrEmptyMaskGivesNoRegion) {
  // With no mask, both builds and paintContours return without a region and without touching a
  // mask; a zero-width mask also gives no region on either path.
  WRegion none;
  none.buildTreeRegion();
  none.buildOutlineRegion();
  EXPECT_EQ(none.region, nullptr);
  none.paintContours();
  WRegion empty;
  empty.mask = blankImage8(0, 4, 0).release();
  empty.buildTreeRegion();
  EXPECT_EQ(empty.region, nullptr);
  empty.buildOutlineRegion();
  EXPECT_EQ(empty.region, nullptr);
}

TEST(BuildRegion, RebuildReplacesTheRegionQuietly) {
  WRegion work;
  work.mask = maskWithBlocks(20, 20, {{1, 1, 16, 16}}).release();
  // stderr is captured across both builds; the second must neither print nor leave a region
  // behind.
  testing::internal::CaptureStderr();
  work.buildTreeRegion();
  // A second build finds every pixel visited: the earlier region goes, no new one.
  work.buildTreeRegion();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no 'Non-null base region'";
  EXPECT_EQ(work.region, nullptr);
}

TEST(ApplyRegion, HandsTheRegionOverOnce) {
  WRegion work;
  work.mask = maskWithBlocks(20, 20, {{1, 1, 16, 16}}).release();
  work.buildTreeRegion();
  RegionHandle built = work.region;
  ASSERT_NE(built, nullptr);
  ShapedSurface window;
  // The handle moves into window.shape and work.region is cleared, so the test itself frees it
  // with deleteRegion; the region is the block's pixels 1 to 16 as a half-open rectangle.
  work.applyRegion(&window);
  EXPECT_EQ(window.shape, built);
  EXPECT_EQ(work.region, nullptr);
  work.applyRegion(&window);
  EXPECT_EQ(window.shape, built) << "nothing more to hand over";
  EXPECT_TRUE(*window.shape == PixelRegion::rectangle(1, 1, 17, 17));
  deleteRegion(window.shape);
}

TEST(PaintContours, DepthColoursOnEveryOtherPoint) {
  WRegion work;
  // A ring from (1, 1) to (5, 5) with a one-pixel island at (3, 3) inside its hole.
  work.mask = imageFromText({".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."}).release();
  work.buildTreeRegion();
  work.paintContours();
  // Outline of the ring from (1, 1) painted with 4 on points 0, 2, 4, ...;
  // the hole's from (2, 2) with 5 on points 1, 3, ...; the island's with 6.
  // Corner (x, y) paints pixel (x, y), so the right and bottom sides of an
  // outline land on the pixels beyond it.
  EXPECT_EQ(maskText(work.mask), (Rows{"2222220",
                                       "2434340",
                                       "2325254",
                                       "2456230",
                                       "2322654",
                                       "2453530",
                                       "0040404"}));
}

TEST(PaintContours, BorderPointsAreSkippedButCounted) {
  ImagePtr mask = blankImage8(3, 2, 1);
  // ListPtr owns the point list from listOf. In this 3 × 2 mask, points with x = 3 or y = 2 lie
  // off the mask and are not painted, yet each still counts towards which points the value's
  // parity selects.
  paintContour(mask.get(), ListPtr(listOf({{1, 0}, {3, 0}, {3, 1}, {2, 2}, {1, 1}})).get(), 260);
  EXPECT_EQ(maskText(mask.get()), (Rows{"141", "141"})) << "even value: points 0, 2, 4 get 260 & 0xFF";
  paintContour(mask.get(), ListPtr(listOf({{0, 0}, {0, 1}, {1, 1}, {2, 1}})).get(), 7);
  EXPECT_EQ(maskText(mask.get()), (Rows{"141", "747"})) << "odd value: points 1 and 3";
}

}  // namespace
