// Decoding helpers shared by the GIF tests.
#pragma once

#include <cstdint>
#include <vector>

#include "image/raster_image.h"
#include "support/raster_image_ptr.h"

namespace giftest {

using ::ImagePtr;

// The pixels of an 8-bit image row by row, without the row padding.
std::vector<uint8_t> indicesOf(const RasterImage& image);

// decodeGif on bytes; also decodes with the exact path alone and records a
// test failure unless both give the same image (or both nothing).
ImagePtr decodeChecked(const std::vector<uint8_t>& bytes);

}  // namespace giftest
