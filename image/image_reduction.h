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
// a failed reduction leaves one freeRasterImage accepts) filled by reduce8 or
// reduce24 as the source's bit count asks, with the source's alpha plane
// reduced beside it.  Nothing for other bit counts or on failure.  The caller
// owns the result.
RasterImage* reduceImage(const RasterImage* source, int32_t n);

// Adds to a reduction of source at n (already in destination) the box
// averages of source's alpha plane.  False when memory is short.
bool reduceAlpha(const RasterImage* source, int32_t n, RasterImage* destination);
