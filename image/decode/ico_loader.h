// Icon (.ico) and cursor (.cur) files into RasterImages.  Of the directory's
// entries the largest is shown (width × height, 0 meaning 256); between
// equals the deepest, by the bit count in the entry's own header (a
// cursor's directory has its hot spot where an icon's has planes and bits);
// between those the first.  Entries whose data passes the end of the file
// are passed over.  A PNG entry is decoded by decodePng; a DIB entry, twice
// as high as its picture (the colour rows, then a 1-bit AND mask), becomes
// 24 bits and an alpha plane: a 32-bit entry's fourth byte is its alpha,
// other entries take it from the mask, a set bit clear.  A 32-bit entry whose
// alpha is zero throughout is shown by its mask, as Windows shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/raster_image.h"

// Decodes the icon or cursor held in data[0, size) into a new image, or
// nothing after a line on stderr.  data stays the caller's.
RasterImage* decodeIco(const uint8_t* data, size_t size);
