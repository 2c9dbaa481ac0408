// What the decoder benchmarks share: the file an environment variable names,
// read once into memory, and one of our decoders timed over it, allocating its
// picture per decode as the viewer does.  Items are pixels.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "image/decode/file_bytes.h"
#include "image/raster_image.h"

struct BenchFile {
  FileBytes data;
  size_t size = 0;
};

// The file named by the variable, read at the first call; empty when the
// variable is unset or the file unreadable.
inline const BenchFile& benchFileNamed(const std::string& variable) {
  static std::map<std::string, BenchFile> files;
  BenchFile& file = files[variable];
  if (!file.data)
    if (const char* path = std::getenv(variable.c_str())) file.data = readFileBytes(path, file.size);
  return file;
}

// decode timed over the file the variable names.
inline void benchOurDecoder(benchmark::State& state, const std::string& variable,
                            RasterImage* (*decode)(const uint8_t*, size_t)) {
  const BenchFile& file = benchFileNamed(variable);
  if (!file.data) return state.SkipWithError(("set " + variable).c_str());
  int64_t pixels = 0;
  for (auto _ : state) {
    RasterImage* image = decode(file.data.get(), file.size);
    if (!image) return state.SkipWithError("decode failed");
    pixels += int64_t{image->header.biWidth} * image->height;
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  state.SetItemsProcessed(pixels);
}
