// The orientation tag of a picture's EXIF block, read without allocating.
#pragma once

#include <cstddef>
#include <cstdint>

// The orientation (1 to 8, as EXIF and TIFF number it) of the main picture in
// the EXIF block data[0, size), which starts either with "Exif\0\0" (a JPEG
// APP1 payload, some WebP EXIF chunks) or directly with the TIFF header (PNG
// eXIf, WebP EXIF, a HEIF Exif item past its offset field).  Only the first
// directory counts: the second describes the thumbnail.  1 when the tag is
// missing, malformed, out of bounds or out of range.  data stays the caller's.
int exifOrientation(const uint8_t* data, size_t size);
