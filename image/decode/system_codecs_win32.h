// Pictures that none of vemlo's loaders reads, decoded by the Windows Imaging
// Component: the system's own decoders and any codec the user installed
// (camera RAW files among them).
#pragma once

#include "image/raster_image.h"

// The first frame of the file at path (a name in the system's code page) as
// 24-bit blue, green, red, with an alpha plane only when some pixel is not
// opaque; no orientation or colour profile applied.  Nothing, after a line on
// stderr, when no system codec reads it or memory is short.  COM is started on
// the calling thread at the first call, apartment-threaded, and left running.
// The caller owns the result.
RasterImage* loadWithSystemCodecs(const char* path);
