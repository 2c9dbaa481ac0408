// Checks the fuzz targets make of a record a loader returned.  Failures
// abort, which libFuzzer reports as a crash with the input that caused it.
// Header-only: every tests/fuzz/*_fuzz.cpp is a target of its own.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "image/colour/colour_conversion.h"
#include "image/decode/picture_metadata.h"
#include "image/raster_image.h"

inline void require(bool condition) {
  if (!condition) std::abort();
}

// A picture of `bitCount` bits and a positive size with the height's sign,
// rows at their stride, and every row and alpha row whole.
inline void requireWellFormed(const RasterImage& image, int32_t bitCount) {
  const int32_t width = image.header.biWidth;
  require(image.header.biBitCount == bitCount);
  require(width > 0 && image.height > 0 && image.header.biHeight == -image.height);
  const int32_t stride = rowStride(width, bitCount);
  for (int32_t r = 0; r < image.height; ++r) {
    require(image.rows[r] == image.bits + size_t(r) * size_t(stride));
    // Touch the last byte of every row so a short buffer shows up under ASan.
    volatile uint8_t last = image.rows[r][stride - 1];
    (void)last;
    if (image.alpha) {
      volatile uint8_t lastAlpha = alphaRow(&image, r)[width - 1];
      (void)lastAlpha;
    }
  }
}

// Turns and converts a decoded picture to sRGB as the window would by what
// its file says, and checks the record that comes of it: the sides traded by
// a quarter turn (unless memory was short for it), a grey picture perhaps
// become 24-bit.
inline void requireShownWellFormed(RasterImage* image, const PictureMetadata& metadata) {
  const int32_t width = image->header.biWidth, height = image->height;
  const bool alpha = image->alpha != nullptr;
  const bool swapped = orientImage(image, metadata.orientation) && swapsSides(metadata.orientation);
  convertColours(image, metadata.colour, DisplayColour{});
  require(image->header.biWidth == (swapped ? height : width) && image->height == (swapped ? width : height));
  require((image->alpha != nullptr) == alpha);
  requireWellFormed(*image, image->header.biBitCount == 8 ? 8 : 24);
}
