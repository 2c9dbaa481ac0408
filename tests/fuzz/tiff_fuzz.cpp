// libFuzzer target for decodeTiff: no crash, leak or undefined behaviour on
// any input, the caller's bytes never written (libtiff reads strips where
// they lie in them), and a well-formed record when an image comes back: 24
// bits, rows at their stride, every row and alpha row whole; and well-formed
// again once turned and converted by its Orientation and ICC profile tags.
#include <cstdint>

#include "image/decode/tiff_loader.h"
#include "record_check.h"

// Large declared pictures must take the loader's allocation-failure path
// rather than abort: blocks above 64 MiB are refused, libtiff's too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PictureMetadata metadata;
  RasterImage* image = decodeTiff(data, size, &metadata);
  if (image) {
    requireWellFormed(*image, 24);
    requireShownWellFormed(image, metadata);
  }
  freeRasterImage(image);
  return 0;
}
