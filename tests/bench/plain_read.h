// A plain read of a picture's rows, every byte once, eight words at a time:
// the bound of memory bandwidth that no pass over them can beat.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "image/raster_image.h"

inline void readEveryByte(const RasterImage* image) {
  const size_t words =
      size_t(rowStride(image->header.biWidth, image->header.biBitCount)) * size_t(image->height) / sizeof(uint64_t);
  const auto* data = reinterpret_cast<const uint64_t*>(image->bits);
  uint64_t lanes[8] = {};
  for (size_t i = 0; i + 8 <= words; i += 8)
    for (int l = 0; l < 8; ++l) lanes[l] += data[i + l];
  benchmark::DoNotOptimize(lanes);
}
