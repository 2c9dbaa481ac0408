// Loading a picture as the image window does, and its reduced copy.
#pragma once

#include "image/decode/picture_loader.h"
#include "image/raster_image.h"

// The picture reduced at the factor as a reduced window shows it, or nothing
// for a depth other than 8 or 24 bits or a failed reduction.  Takes the
// picture and releases it.
RasterImage* reducePicture(RasterImage* image, int factor);
