// WebP files into RasterImages, decoded by libwebp: 24 bits (blue, green,
// red), with an alpha plane beside the colour when the picture has
// transparency.  Of an animation, the first frame at its own size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decode/picture_metadata.h"
#include "image/raster_image.h"

// Decodes the WebP held in data[0, size) into a new image, or nothing after a
// line on stderr.  A file damaged or cut short after its first rows keeps the
// rows that decoded, the rest zero.  data stays the caller's.
// With metadata, also what the file says of its orientation and colours.
RasterImage* decodeWebp(const uint8_t* data, size_t size, PictureMetadata* metadata = nullptr);
