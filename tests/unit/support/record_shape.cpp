/*
 * Checks with gtest that a loaded record has 8- or 24-bit pixels (or exactly bitCount when given),
 * alpha only at 24 bits, a header height that is the negated image height, and each row pointer at
 * its stride offset from bits.
 */
#include "support/record_shape.h"

#include <gtest/gtest.h>

void expectWellFormed(const RasterImage& image, int32_t bitCount) {
  const int32_t bits = image.header.biBitCount;
  if (bitCount != 0) EXPECT_EQ(bits, bitCount);
  EXPECT_TRUE(bits == 8 || bits == 24) << bits;
  EXPECT_TRUE(!image.alpha || bits == 24);
  EXPECT_EQ(image.header.biHeight, -image.height);
  const int32_t stride = rowStride(image.header.biWidth, bits);
  for (int32_t y = 0; y < image.height; ++y) ASSERT_EQ(image.rows[y], image.bits + size_t(y) * size_t(stride)) << y;
}
