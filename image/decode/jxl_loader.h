// JPEG XL files (a bare codestream or its container) into RasterImages,
// decoded by libjxl: 24 bits (blue, green, red), with a straight alpha plane
// beside the colour when the picture has alpha.  Of an animation, the first
// frame shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decode/picture_metadata.h"
#include "image/raster_image.h"

// Decodes the JPEG XL held in data[0, size) into a new image, or nothing after
// a line on stderr.  A file cut short gives the whole picture as far as libjxl
// can draw it from the part present (what is missing drawn from the coarser
// passes), or nothing.  Pixels stay as stored: neither the orientation nor a
// colour profile is applied.  data stays the caller's.
// With metadata, also what the file says of its orientation and colours.
RasterImage* decodeJxl(const uint8_t* data, size_t size, PictureMetadata* metadata = nullptr);
