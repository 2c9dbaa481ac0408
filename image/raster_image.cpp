#include "image/raster_image.h"

#include <cstdio>
#include <cstring>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "image/palette_handle.h"

namespace {

// height rows of stride bytes, or nothing when they pass kLargestPixelBytes or
// memory is short.  The first used bytes of each row are left for the producer
// to write; the padding after them is cleared, so that whole rows (a file
// written from them, a comparison) never carry stale heap bytes.
uint8_t* allocatePlane(int32_t height, int32_t stride, int64_t used) {
  const auto bytes = checkedProduct(height, stride);
  if (!bytes || *bytes > kLargestPixelBytes) return nullptr;
  auto* plane = static_cast<uint8_t*>(allocateBlock(*bytes));
  if (plane && used < stride) {
    for (int32_t r = 0; r < height; ++r) std::memset(plane + size_t(r) * size_t(stride) + used, 0, size_t(stride - used));
  }
  return plane;
}

}  // namespace

RasterImage* newRasterImage() {
  auto* image = static_cast<RasterImage*>(allocateBlock(sizeof(RasterImage)));
  if (image) initRasterImage(image);
  return image;
}

void initRasterImage(RasterImage* image) {
  std::memset(image, 0, sizeof(RasterImage));
  image->header.biSize = sizeof(BITMAPINFOHEADER);
  image->header.biPlanes = 1;
}

void freeRasterImage(RasterImage* image) {
  if (!image) return;
  releaseBlock(image->rows);
  releaseBlock(image->bits);
  releaseBlock(image->alpha);
  if (image->palette) deletePaletteHandle(image->palette);
  releaseBlock(image);
}

int32_t rowStride(int32_t width, int32_t bitCount) {
  if (width < 0 || bitCount < 0) return -1;
  const int64_t stride = (int64_t{width} * bitCount / 8 + 3) / 4 * 4;
  return stride > INT32_MAX ? -1 : static_cast<int32_t>(stride);
}

bool buildRowTable(RasterImage* image, int32_t stride) {
  const auto tableBytes = checkedProduct(image->height, sizeof(uint8_t*));
  image->rows = tableBytes ? static_cast<uint8_t**>(allocateBlock(*tableBytes)) : nullptr;
  if (!image->rows) return false;
  for (int32_t r = 0; r < image->height; ++r) image->rows[r] = image->bits + size_t(r) * size_t(stride);
  return true;
}

bool pictureFitsLimit(int32_t width, int32_t height, int32_t bitCount) {
  const int32_t stride = rowStride(width, bitCount);
  const auto bytes = stride >= 0 ? checkedProduct(height, stride) : std::nullopt;
  if (bytes && *bytes <= kLargestPixelBytes) return true;
  std::fprintf(stderr, "picture of %d x %d pixels at %d bits is too large: over %zu bytes\n", width,
               height, bitCount, kLargestPixelBytes);
  return false;
}

bool allocatePixels(RasterImage* image, int32_t stride) {
  image->bits = allocatePlane(image->height, stride, int64_t{image->header.biWidth} * image->header.biBitCount / 8);
  if (image->bits && buildRowTable(image, stride)) return true;
  releaseBlock(image->bits);
  image->bits = nullptr;
  return false;
}

bool allocateAlpha(RasterImage* image) {
  image->alpha = allocatePlane(image->height, rowStride(image->header.biWidth, 8), image->header.biWidth);
  return image->alpha != nullptr;
}
