// CMYK samples to the display's colours, for the JPEG loader: prepared once
// per picture, then applied to its rows as they are decoded.
#pragma once

#include <cstdint>

#include "image/colour/picture_colour.h"

struct CmykConversion;

// Prepares the conversion of pixels of cyan, magenta, yellow and black ink
// (255 meaning full; inverted: as Adobe's writers store them, 255 meaning
// none) to the display's blue, green and red at the perceptual intent.
// Through the picture's ICC profile when it has a CMYK one the library can
// read; otherwise (none, or one that cannot serve, said in one line on
// stderr) plainly, as inks on white paper taken as sRGB: red is
// (255 − C)(255 − K) / 255, and so on.  Nothing, with a line on stderr, when
// memory is short.  Release it with freeCmykConversion.
CmykConversion* newCmykConversion(const PictureColour& picture, bool inverted, const DisplayColour& display);

// Converts count pixels of four samples in cmyk to count pixels of three in bgr.
void convertCmykRun(const CmykConversion& conversion, const uint8_t* cmyk, uint8_t* bgr, int32_t count);

// Accepts nothing.
void freeCmykConversion(CmykConversion* conversion);
