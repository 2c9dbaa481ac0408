// A RasterImage owned by the test, freed the way the product frees it.
#pragma once

#include <memory>

#include "image/raster_image.h"

struct RasterImageDeleter {
  void operator()(RasterImage* image) const { freeRasterImage(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, RasterImageDeleter>;
