// libFuzzer target for decodeWebp: no crash, leak or undefined behaviour on
// any input, and a well-formed record when an image comes back: 24 bits, rows
// at their stride, every row and alpha row whole; for a still picture its
// header's size and an alpha plane exactly when the header says it has alpha;
// and well-formed again once turned and converted by its EXIF and ICCP chunks.
#include <webp/decode.h>

#include <cstdint>

#include "image/decode/webp_loader.h"
#include "record_check.h"

// Large declared pictures must take the loader's allocation-failure path
// rather than abort: blocks above 64 MiB are refused, libwebp's too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PictureMetadata metadata;
  RasterImage* image = decodeWebp(data, size, &metadata);
  if (image) {
    requireWellFormed(*image, 24);
    WebPBitstreamFeatures features;
    require(WebPGetFeatures(data, size, &features) == VP8_STATUS_OK);
    if (!features.has_animation) {
      require(image->header.biWidth == features.width && image->height == features.height);
      require((image->alpha != nullptr) == (features.has_alpha != 0));
    }
    requireShownWellFormed(image, metadata);
  }
  freeRasterImage(image);
  return 0;
}
