// Pictures as rows of red, green, blue, alpha: how the loader tests hold a
// reference library's decode beside ours, compare them pixel by pixel and
// say where they part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/raster_image.h"

// Libraries that draw in floating point (libjxl's lossy pipeline, libheif's
// colour conversion): our 32-bit x86 builds, which do not assume SSE2, round
// a few samples one step away from the 64-bit tools the tests compare with.
constexpr int kFloatRounding = sizeof(void*) == 4 ? 1 : 0;

struct RgbaPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * size_t(width) * 4; }
};

// Our image so: 8-bit pixels through their colour table, 24-bit ones swapped,
// alpha from the plane or opaque.
RgbaPicture rgbaOf(const RasterImage& image);

// Empty when row y of both pictures is the same (no sample more than
// `tolerance` apart), else where they first differ; `referenceName` names the
// reference in that message.
std::string rowDifference(const RgbaPicture& ours, const RgbaPicture& reference, int32_t y,
                          const std::string& referenceName, int tolerance = 0);

// Whether row y is zero, colour and alpha: what a loader leaves of rows it
// never decoded.
bool rowIsZero(const RasterImage& image, int32_t y);

// The reference's size, its first `rows` rows pixel for pixel and zero after.
void expectRowsThenZero(const RasterImage& image, const RgbaPicture& reference, int32_t rows,
                        const std::string& referenceName, int tolerance = 0);

// The reference's size and every pixel of it, each sample within `tolerance`.
void expectSamePixels(const RasterImage& image, const RgbaPicture& reference, const std::string& referenceName,
                      int tolerance = 0);

// What a cut or damaged file gave: the references' size, first rows each as
// one of the references has it and every row after them zero.  Only the
// first `trusted` rows are compared: past them the references read nothing.
// Returns the rows kept, 0 when the size is not the references'.
int32_t expectKeptRowsThenZero(const RasterImage& image, const std::vector<const RgbaPicture*>& references,
                               int32_t trusted, const std::string& referenceName);
