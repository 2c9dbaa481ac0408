#include "image/checked_size.h"

#include <gtest/gtest.h>

#include <limits>

TEST(CheckedSize, ProductsThatFitAreExact) {
  EXPECT_EQ(checkedProduct(65535, 65536), size_t{65535} * 65536);
  EXPECT_EQ(checkedProduct(0, INT64_MAX), size_t{0});
}

TEST(CheckedSize, OverflowAndNegativesGiveNothing) {
  EXPECT_FALSE(checkedProduct(-1, 4));
  EXPECT_FALSE(checkedProduct(INT64_MAX, 3));
  EXPECT_FALSE(checkedSum(std::numeric_limits<size_t>::max(), 1));
  EXPECT_EQ(checkedSum(3, 4), size_t{7});
}

// A 65536 × 65536 byte count is 2^32: exact with a 64-bit size_t, refused by
// a 32-bit one (the i686 release build), where the plain product would wrap to 0.
TEST(CheckedSize, ProductsBeyondThirtyTwoBitsDependOnTheBuild) {
  const auto product = checkedProduct(65536, 65536);
  if constexpr (sizeof(size_t) == 4) {
    EXPECT_FALSE(product);
    EXPECT_FALSE(checkedSum(size_t{0xFFFFFFFF}, 1));
  } else {
    EXPECT_EQ(product, uint64_t{1} << 32);
  }
}
