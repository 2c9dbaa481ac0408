/*
 * Builds a 24-bit test card whose pixels are computed from their coordinates.
 */
#include "app/test_card.h"

TestCardColour testCardColour(int32_t x, int32_t y) {
  // Red is x and green is 2y, both wrapping at 256; blue is a 16-pixel checkerboard, so (20, 3)
  // gives 20, 6, 200.
  return {uint8_t(x), uint8_t(y * 2), uint8_t((x / 16 + y / 16) % 2 ? 200 : 40)};
}

RasterImage* makeTestCard() {
  RasterImage* image = newRasterImage();
  if (!image) return nullptr;
  image->header.biBitCount = 24;
  image->header.biWidth = kTestCardWidth;
  image->height = kTestCardHeight;
  // A negative biHeight marks the bitmap as top-down.
  image->header.biHeight = -kTestCardHeight;
  if (!allocatePixels(image, rowStride(kTestCardWidth, 24))) {
    freeRasterImage(image);
    return nullptr;
  }
  for (int32_t y = 0; y < kTestCardHeight; ++y) {
    for (int32_t x = 0; x < kTestCardWidth; ++x) {
      const TestCardColour colour = testCardColour(x, y);
      uint8_t* pixel = image->rows[y] + 3 * x;
      pixel[0] = colour.blue;
      pixel[1] = colour.green;
      pixel[2] = colour.red;
    }
  }
  return image;
}
