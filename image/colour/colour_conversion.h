// Showing a picture in its true colours: converting it once, in place, from
// the colours its file says to the display's, through Little CMS.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/colour/picture_colour.h"
#include "image/raster_image.h"

// Converts the picture's colours, as picture says they are, to the display's,
// once and in place, at the perceptual intent: its 24-bit rows (the alpha
// plane left as it is) or an 8-bit picture's colour table.  A grey picture (8
// bits under the grey ramp) stays so when its converted levels stay grey, and
// becomes 24-bit otherwise.  When the picture is sRGB by what it says and the
// display is sRGB, returns at once, touching neither the library nor memory.
//
// True when converted or when there was nothing to do.  False, with the
// picture as stored and one line on stderr, when a profile is damaged or does
// not fit (a picture's must be RGB or grey, a display's RGB) or memory is short.
bool convertColours(RasterImage* image, const PictureColour& picture, const DisplayColour& display);

// The display's colours from the bytes of its profile.  Left sRGB (no
// profile) when they describe sRGB, so that pictures in sRGB cost nothing,
// and when they cannot serve as a display's or memory is short (with one line
// on stderr), so that pictures are shown as stored rather than not at all.
DisplayColour displayColourFrom(const uint8_t* profile, size_t size);
