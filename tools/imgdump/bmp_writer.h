// Writing a RasterImage as a BMP file, byte for byte as the record holds it.
#pragma once

#include "image/raster_image.h"

// Writes a 14-byte file header, the record's own 40-byte header (a negative
// height: top-down rows), for 8-bit images the 256-entry colour table, then
// the rows with their stride; a picture with an alpha plane as 32 bits, blue,
// green, red, alpha.  Returns false when the file cannot be written.
bool writeBmp(const RasterImage& image, const char* path);
