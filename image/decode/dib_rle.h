// The run-length codings of 8- and 4-bit device-independent bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/raster_image.h"

// Decodes RLE8 (or, with fourBits, RLE4) data[0, size) into the 8-bit rows of
// a bottom-up picture, whose rows must come zeroed: pixels that ends of line,
// an early end and deltas skip keep index 0, and pixels a run would put past
// its row's end are dropped.  True when the data reaches its end-of-bitmap
// code or fills the last row; false when it ends before.
bool decodeRle(const uint8_t* data, size_t size, bool fourBits, RasterImage* image);
