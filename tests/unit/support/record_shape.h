// The shape every loader's record must have, whatever the file.
#pragma once

#include <cstdint>

#include "image/raster_image.h"

// 8 or 24 bits (or exactly bitCount when it is not 0), an alpha plane only
// beside 24-bit colour, the height's sign in the header and every row at its
// stride.
void expectWellFormed(const RasterImage& image, int32_t bitCount = 0);
