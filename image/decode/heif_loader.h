// HEIF files (HEIC, AVIF and their kin) into RasterImages, decoded by libheif
// with libde265 (HEVC) and dav1d (AV1): the primary image as it is stored, 24
// bits (blue, green, red) with a straight alpha plane when it has alpha.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/decode/picture_metadata.h"
#include "image/raster_image.h"

// Decodes the primary image of the HEIF file held in data[0, size) into a new
// image, or nothing after a line on stderr ("HEIF: " and libheif's reason).
// A damaged or cut file gives whatever picture libheif still makes of it.
// data stays the caller's and must outlive the call only.
// With metadata, also what the file says of its orientation and colours.
RasterImage* decodeHeif(const uint8_t* data, size_t size, PictureMetadata* metadata = nullptr);
