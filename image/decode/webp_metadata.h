// The orientation and the colour profile of a WebP file, from its EXIF and
// ICCP chunks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decode/picture_metadata.h"

// Fills metadata from the chunks of the extended file held in data[0, size)
// that its VP8X header announces, as libwebp's demuxer takes them: the first
// of each kind.  Reads the chunk headers only, allocating nothing but the
// profile's copy; a simple file, or one cut before a chunk ends, leaves that
// part of metadata as it is.  False when memory is short for the profile.
// data stays the caller's.
bool readWebpMetadata(const uint8_t* data, size_t size, PictureMetadata& metadata);
