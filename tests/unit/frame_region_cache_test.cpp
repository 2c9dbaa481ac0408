// The regions kept by frame: copies handed out that the caller owns, kept
// only within the budget, forgotten on a clear.
#include "shape/frame_region_cache.h"

#include <gtest/gtest.h>

#include "shape/pixel_region.h"

namespace {

TEST(FrameRegionCache, KeepsCopiesWithinItsBudgetUntilCleared) {
  RegionHandle square = createRectRegion(0, 0, 10, 10);
  RegionHandle bar = createRectRegion(0, 0, 40, 2);
  FrameRegionCache cache(regionBytes(square) + regionBytes(bar) / 2);
  cache.keep(3, square);
  cache.keep(5, bar);  // past the budget
  deleteRegion(square);
  RegionHandle kept = cache.copyOf(3);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*kept, PixelRegion::rectangle(0, 0, 10, 10));
  deleteRegion(kept);
  EXPECT_EQ(cache.copyOf(5), nullptr);
  EXPECT_EQ(cache.copyOf(0), nullptr);
  EXPECT_EQ(cache.copyOf(100), nullptr);
  cache.clear();
  EXPECT_EQ(cache.copyOf(3), nullptr);
  cache.keep(5, bar);
  kept = cache.copyOf(5);
  EXPECT_EQ(*kept, PixelRegion::rectangle(0, 0, 40, 2));
  deleteRegion(kept);
  deleteRegion(bar);
}

}  // namespace
