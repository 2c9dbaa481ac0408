// PNG files into RasterImages, decoded by libspng.  Opaque pictures become the
// images the viewer already has: palette and low-bit grey → 8 bits with their
// colours, 8- and 16-bit grey → 8 bits under the grey ramp, colour → 24 bits
// (blue, green, red).  Pictures with transparency (an alpha channel or a tRNS
// chunk) → 24 bits with their colour as stored and an alpha plane beside it.
// 16-bit samples count by their high byte; no gamma or colour-profile
// correction here: asked for, the eXIf, iCCP and sRGB chunks say how the
// picture is to be turned and converted.  Of an animated file, the default
// image (the first frame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decode/picture_metadata.h"
#include "image/raster_image.h"

// Decodes the PNG held in data[0, size) into a new image, or nothing after a
// line on stderr.  A file damaged or cut short after its first rows (not
// interlaced) keeps the rows that decoded, the rest zero.  data stays the caller's.
// With metadata, also what the file says of its orientation and colours.
RasterImage* decodePng(const uint8_t* data, size_t size, PictureMetadata* metadata = nullptr);

// Fills metadata from the chunks before the image data of the PNG held in
// data[0, size), decoding no pixels: what an animation's frames are shown by.
// An eXIf after the image data is not reached.  False when the file cannot be
// read that far or memory is short for the profile.
bool readPngMetadata(const uint8_t* data, size_t size, PictureMetadata& metadata);
