// Arbitrary small pictures through the whole shaping path: makeMask,
// buildTreeRegion, paintContours, and the single-outline path.
// Input: width − 1, height − 1, a flag byte (bit 0: 24 bits per pixel), then
// the pixel bytes row by row (missing bytes read as 0).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shape/pixel_region.h"
#include "shape/wregion.h"

namespace {

RasterImage* pictureFrom(const uint8_t* data, size_t size) {
  if (size < 3) return nullptr;
  const int32_t width = data[0] % 128 + 1, height = data[1] % 128 + 1;
  const uint16_t bitCount = (data[2] & 1) ? 24 : 8;
  data += 3;
  size -= 3;
  RasterImage* image = newRasterImage();
  if (!image) return nullptr;
  image->header.biWidth = width;
  image->header.biHeight = -height;
  image->header.biBitCount = bitCount;
  image->height = height;
  const int32_t stride = rowStride(width, bitCount);
  if (!allocatePixels(image, stride)) {
    freeRasterImage(image);
    return nullptr;
  }
  const size_t rowBytes = static_cast<size_t>(width) * bitCount / 8;
  for (int32_t y = 0; y < height; ++y) {
    std::memset(image->rows[y], 0, static_cast<size_t>(stride));
    const size_t take = size < rowBytes ? size : rowBytes;
    std::memcpy(image->rows[y], data, take);
    data += take;
    size -= take;
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RasterImage* picture = pictureFrom(data, size);
  if (!picture) return 0;
  {
    WRegion work;
    work.makeMask(picture);
    work.buildTreeRegion();
    if (work.mask && work.mask->scanCount > kScanCallLimit + 1) std::abort();
    if (work.nodeCount > kScanCallLimit) std::abort();
    if (work.region) {
      // The region never leaves the picture.
      const PixelRegion& region = *work.region;
      for (int32_t y = region.top(); y < region.bottom(); ++y)
        for (const PixelSpan& span : region.row(y))
          if (y < 0 || y >= picture->height || span.left < 0 || span.right > picture->header.biWidth) std::abort();
    }
    work.paintContours();
  }
  {
    WRegion work;
    work.makeMask(picture);
    work.buildOutlineRegion();
    ShapedSurface window;
    work.applyRegion(&window);
    deleteRegion(window.shape);
  }
  freeRasterImage(picture);
  return 0;
}
