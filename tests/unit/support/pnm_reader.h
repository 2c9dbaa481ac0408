// Reading the PNM files that the codecs' own tools write (P5 grey, P6 colour,
// P7 with any of 1 to 4 samples a pixel, 8 or 16 bits a sample) as rows of
// red, green, blue, alpha.
#pragma once

#include <string>

#include "support/rgba_pictures.h"

// The picture in the file, or an empty one when it is not such a file.
// 16-bit samples come rounded to the nearest 8-bit level, v × 255 / 65535,
// as the libraries round when they give 8 bits themselves.
RgbaPicture readPnm(const std::string& path);
