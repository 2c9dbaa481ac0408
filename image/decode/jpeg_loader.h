// JPEG files into RasterImages, decoded by libjpeg with its default
// parameters; the library's own messages go to the standard error stream.
#pragma once

#include <cstdio>

#include "image/colour/picture_colour.h"
#include "image/raster_image.h"

struct jpeg_common_struct;

// Decodes the JPEG file at path into a new image: 8 bits (grey ramp), 24 bits
// (blue, green, red) or 32 bits (the four samples as read).  Nothing on any
// failure, after writing "can't open <path>" or the library's message to stderr.
RasterImage* loadJpeg(const char* path);

// The same for a stream opened for binary reading; the caller keeps and closes
// it.  loadJpeg is this between fopen and fclose.
//
// With display, the picture as the window shows it instead: upright by its
// Exif orientation and converted by its ICC profile (over any number of APP2
// markers) to the display's colours, band by band as the library delivers
// rows, so that neither a stored copy nor a second pass over the picture is
// made.  CMYK and YCCK pictures become 24-bit through their profile or
// plainly.  Orientation and colours that cannot be applied are passed over
// with a line on stderr.
RasterImage* loadJpegStream(FILE* file, const DisplayColour* display = nullptr);

// The library's fatal-error hook: writes the library's message to stderr and
// abandons the decode in progress.  Never returns to the library.
void jpegErrorExit(jpeg_common_struct* decompressor);
