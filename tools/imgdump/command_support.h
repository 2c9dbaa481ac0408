// What the subcommands share: reading a factor, and loading and writing
// pictures with the one-line messages of a failure.
#pragma once

#include "image/colour/picture_colour.h"
#include "image/raster_image.h"

// The whole argument as a decimal int, or false.
bool parseFactor(const char* text, int& factor);

// The picture at path as stored, or nothing after saying "imgdump: cannot
// load PATH" on standard error.
RasterImage* loadPictureOrSay(const char* path);

// The same, as the image window shows it on a display of these colours:
// upright and converted.  An sRGB display when none is given.
RasterImage* loadViewOrSay(const char* path, const DisplayColour& display = {});

// Writes the image as a BMP; kExitSuccess, or kExitFailure after saying
// "imgdump: cannot write PATH".
int writeBmpOrSay(const RasterImage& image, const char* path);
