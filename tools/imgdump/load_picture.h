// Loading a picture as the image window does.
#pragma once

#include "image/raster_image.h"

// The picture at path, or nothing when neither the JPEG loader nor the GIF
// decoder can read it.
RasterImage* loadPicture(const char* path);

// The picture reduced at the factor as a reduced window shows it, or nothing
// for a depth other than 8 or 24 bits or a failed reduction.  Takes the
// picture and releases it.
RasterImage* reducePicture(RasterImage* image, int factor);
