// How a picture with its own transparency shows on screen: over a neutral
// checkerboard, as image viewers conventionally show transparency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/raster_image.h"

constexpr int32_t kCheckerSquare = 8;  // pixels, squares fixed to the picture's corner
constexpr uint8_t kCheckerLight = 255;
constexpr uint8_t kCheckerDark = 204;

// Writes row y of a 24-bit image with an alpha plane as it shows: blue,
// green, red, each pixel blended by its alpha over its checkerboard square,
// rounded.  out holds width × 3 bytes.
void compositeRow(const RasterImage* image, int32_t y, uint8_t* out);

// Rows composited at a time: a few kilobytes to a few hundred, whatever the height.
constexpr int32_t kBandRows = 32;

// The rows a paint composites and the band buffer it composites them in.
struct CompositeBands {
  int32_t first;     // the first row: a multiple of kBandRows
  int32_t end;       // one past the last row
  int32_t bandRows;  // rows the band holds: at most kBandRows, and no more than first..end
  size_t bandBytes;  // bandRows rows of rowStride(width, 24) bytes
};

// The bands that cover picture rows top..bottom − 1 of a width × height
// picture, or nothing when no row is left or the band does not fit the
// address space.  A wide picture of one row takes a band of one row: a band
// of kBandRows rows of it could pass what a 32-bit size counts.
std::optional<CompositeBands> planCompositeBands(int32_t width, int32_t height, int64_t top, int64_t bottom);
