// Loading a picture file of either kind.
#pragma once

#include "image/raster_image.h"

// The picture at path, or nothing when neither the JPEG loader nor the GIF
// decoder can read it.  The two loaders alone decide the kind of file, JPEG
// first, whatever its name; a GIF thus leaves the JPEG library's message on
// standard error.  The caller owns the result.
RasterImage* loadPicture(const char* path);
