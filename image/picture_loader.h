// Loading a picture file of any kind the viewer reads.
#pragma once

#include "image/raster_image.h"

// The picture at path, or nothing when no loader can read it.  PNG and WebP
// files are known by their signatures; everything else goes to the JPEG
// loader and then the GIF decoder, which alone decide, whatever the file's
// name (a GIF thus leaves the JPEG library's message on standard error).
// The caller owns the result.
RasterImage* loadPicture(const char* path);
