// BMP files into RasterImages, read by vemlo's own code (dib_reader): every
// header from OS/2's 12-byte core header to V5; 1, 4, 8, 16, 24 and 32 bits;
// uncompressed, bit fields, RLE8 and RLE4; bottom-up and top-down.  Palette
// pictures → 8 bits with their colour table (entries past it black); 16, 24
// and 32 bits → 24 bits (blue, green, red); an alpha mask (bit fields in a
// V4, V5, 56-byte header or alpha bit fields) → 24 bits and a straight alpha
// plane.  A 32-bit picture without masks is opaque: its fourth byte is
// reserved.  JPEG- and PNG-compressed pixels, meant for printers, are refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/raster_image.h"

// Decodes the BMP held in data[0, size) into a new image, or nothing after a
// line on stderr.  A file cut short keeps the rows it holds, the rest zero;
// data stays the caller's.
RasterImage* decodeBmp(const uint8_t* data, size_t size);
