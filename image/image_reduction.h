// Box-filter reduction: every n × n block of a source image averaged into one
// pixel of a new 24-bit (blue, green, red) image.
#pragma once

#include <cstdint>

#include "image/raster_image.h"

// Reduces an 8-bit palette image by the factor n (1 to 64) into the caller's
// record, which becomes a complete 24-bit image; 0 on success.  −1 when the
// source is not 8-bit or n is out of range (destination untouched) or memory is
// short (destination left an empty image); free it with freeRasterImage either way.
int32_t reduce8(const RasterImage* source, int32_t n, RasterImage* destination);

// The same for a 24-bit source, whose bytes 0, 1, 2 are blue, green, red.
int32_t reduce24(const RasterImage* source, int32_t n, RasterImage* destination);

// True for the bit counts the reduction takes, 8 and 24.
bool canReduce(const RasterImage* source);

// The reduced copy a reduced window shows: a new record (zero-filled, so that
// a failed reduction leaves one freeRasterImage accepts) filled by reduce8,
// reduce24 or, for a picture with its own alpha, reduceWithAlpha, as the
// source asks.  Nothing for other bit counts or on failure.  The caller owns
// the result.
RasterImage* reduceImage(const RasterImage* source, int32_t n);

// Reduces a 24-bit picture with an alpha plane into the caller's record, which
// becomes a 24-bit image with an alpha plane.  Each block's alpha is its
// truncated average; its colour is averaged weighted by alpha (the sums of
// colour times alpha, divided by the sum of alpha, truncated), so pixels that
// do not show lend the block no colour, a block where none shows is black, and
// an opaque block gets exactly its plain average.  False when the source is
// not such a picture or n is out of range, or when memory is short (destination
// then an image freeRasterImage accepts).
bool reduceWithAlpha(const RasterImage* source, int32_t n, RasterImage* destination);
