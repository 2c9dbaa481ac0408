// The GIF decoder: the first image of a GIF87a or GIF89a file, as an 8-bit
// RasterImage of colour-table indices with its 256-entry colour table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/raster_image.h"

// Decodes the first image of the GIF held in input[0, size) into a new image.
// Returns nothing for a file that is not a GIF or when memory is short; input stays the caller's.
RasterImage* decodeGif(const uint8_t* input, size_t size);

// Reads the file at path whole and decodes it with decodeGif.  Returns nothing,
// silently, when the file cannot be opened, measured or read into memory.
RasterImage* loadGif(const char* path);

// Decodes input[0, size) into image, which it first resets with initRasterImage.
// Returns 0 when an image was decoded, 1 otherwise (the image may then hold nothing).
int parseGif(const uint8_t* input, size_t size, RasterImage* image);
