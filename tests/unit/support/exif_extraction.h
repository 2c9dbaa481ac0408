// The EXIF block of a picture file, found the way each container stores it,
// for the tests of the orientation reader (the loaders find their own).
#pragma once

#include <cstdint>
#include <vector>

// JPEG: the first APP1 payload that starts "Exif\0\0", prefix included.  PNG:
// the eXIf chunk.  WebP: the EXIF chunk.  TIFF: the whole file, whose first
// directory is the picture's.  HEIF: the primary image's Exif item past its
// offset field and the bytes that field skips.  Empty when there is none.
std::vector<uint8_t> exifBlockOf(const std::vector<uint8_t>& file);
