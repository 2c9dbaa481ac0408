// libFuzzer target for decodeBmp: no crash, leak, hang or undefined behaviour
// on any input, and a well-formed record when an image comes back: 8 bits for
// a palette picture (1, 4 or 8 bits a pixel, as the header says) and 24
// otherwise, an alpha plane only beside 24 bits, every row and alpha row whole.
#include <cstdint>

#include "image/decode/bmp_loader.h"
#include "record_check.h"

// Large declared pictures must take the loader's allocation-failure path
// rather than abort: blocks above 64 MiB are refused.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RasterImage* image = decodeBmp(data, size);
  if (image) {
    // The bit count of the info header: a 12-byte core header keeps it 10
    // bytes in, the others 14.
    const size_t at = data[14] == 12 ? 14 + 10 : 14 + 14;
    const bool palette = data[at] <= 8 && data[at + 1] == 0;
    require(!image->alpha || !palette);
    requireWellFormed(*image, palette ? 8 : 24);
  }
  freeRasterImage(image);
  return 0;
}
