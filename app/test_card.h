// A built-in 24-bit test card whose every pixel follows from its position, so
// a screenshot can be checked against it without a decoder.
#pragma once

#include <cstdint>

#include "image/raster_image.h"

constexpr int32_t kTestCardWidth = 203;  // not a multiple of 4: rows are padded
constexpr int32_t kTestCardHeight = 121;

struct TestCardColour {
  uint8_t red, green, blue;
};

// The colour of pixel (x, y) of the test card.
TestCardColour testCardColour(int32_t x, int32_t y);

// A new 24-bit image of the test card, or nothing when memory is short.
RasterImage* makeTestCard();
