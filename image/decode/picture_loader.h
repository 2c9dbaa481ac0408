// Loading a picture file of any kind the viewer reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decode/picture_format.h"
#include "image/raster_image.h"

// The picture at path, or nothing when no loader can read it.  The file is
// opened once and its first bytes choose the decoder, whatever its name; a
// file no signature claims goes to the JPEG loader, which alone decides (and
// leaves the library's message on stderr when it cannot).  The caller owns
// the result.
RasterImage* loadPicture(const char* path);

// Decodes a whole file held in data[0, size) with the decoder of format, which
// must read from memory; nothing for Other.  data stays the caller's.
RasterImage* decodePicture(PictureFormat format, const uint8_t* data, size_t size);
