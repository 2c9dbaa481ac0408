// Decoding helpers shared by the GIF tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/raster_image.h"

namespace giftest {

struct ImageDeleter {
  void operator()(RasterImage* image) const { freeRasterImage(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

// The pixels of an 8-bit image row by row, without the row padding.
std::vector<uint8_t> indicesOf(const RasterImage& image);

// decodeGif on bytes; also decodes with the exact path alone and records a
// test failure unless both give the same image (or both nothing).
ImagePtr decodeChecked(const std::vector<uint8_t>& bytes);

}  // namespace giftest
