// A loader's decode of bytes in memory together with what it wrote to the
// standard error stream, where the loaders report why a file came out short
// or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/decode/picture_metadata.h"
#include "support/raster_image_ptr.h"

struct CapturedDecode {
  ImagePtr image;  // null when the loader gave nothing
  std::string messages;
};

using BytesDecoder = RasterImage* (*)(const uint8_t* data, size_t size);
// A loader that also reports what the file says of its orientation and colours.
using MetadataDecoder = RasterImage* (*)(const uint8_t* data, size_t size, PictureMetadata* metadata);

CapturedDecode decodeCapturing(BytesDecoder decode, const std::vector<uint8_t>& file);
// The picture as stored; with metadata, that too.
CapturedDecode decodeCapturing(MetadataDecoder decode, const std::vector<uint8_t>& file,
                               PictureMetadata* metadata = nullptr);
