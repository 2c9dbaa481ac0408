// How a picture with its own transparency shows on screen: over a neutral
// checkerboard, as image viewers conventionally show transparency.
#pragma once

#include <cstdint>

#include "image/raster_image.h"

constexpr int32_t kCheckerSquare = 8;  // pixels, squares fixed to the picture's corner
constexpr uint8_t kCheckerLight = 255;
constexpr uint8_t kCheckerDark = 204;

// Writes row y of a 24-bit image with an alpha plane as it shows: blue,
// green, red, each pixel blended by its alpha over its checkerboard square,
// rounded.  out holds width × 3 bytes.
void compositeRow(const RasterImage* image, int32_t y, uint8_t* out);
