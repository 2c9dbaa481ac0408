#include "image/raster_image.h"

#include <cstdlib>
#include <cstring>

#include "image/checked_size.h"
#include "image/palette_handle.h"

RasterImage* newRasterImage() {
  auto* image = static_cast<RasterImage*>(std::malloc(sizeof(RasterImage)));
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
  std::free(image->rows);
  std::free(image->bits);
  if (image->palette) deletePaletteHandle(image->palette);
  std::free(image);
}

int32_t rowStride(int32_t width, int32_t bitCount) {
  if (width < 0 || bitCount < 0) return -1;
  const int64_t stride = (int64_t{width} * bitCount / 8 + 3) / 4 * 4;
  return stride > INT32_MAX ? -1 : static_cast<int32_t>(stride);
}

bool buildRowTable(RasterImage* image, int32_t stride) {
  const auto tableBytes = checkedProduct(image->height, sizeof(uint8_t*));
  // malloc(0) may return nothing; an empty image still gets a (1-byte) table.
  image->rows = tableBytes ? static_cast<uint8_t**>(std::malloc(*tableBytes ? *tableBytes : 1))
                           : nullptr;
  if (!image->rows) return false;
  for (int32_t r = 0; r < image->height; ++r) image->rows[r] = image->bits + size_t(r) * size_t(stride);
  return true;
}

bool allocatePixels(RasterImage* image, int32_t stride) {
  const auto bytes = checkedProduct(image->height, stride);
  image->bits = bytes ? static_cast<uint8_t*>(std::malloc(*bytes ? *bytes : 1)) : nullptr;
  if (image->bits && buildRowTable(image, stride)) return true;
  std::free(image->bits);
  image->bits = nullptr;
  return false;
}
