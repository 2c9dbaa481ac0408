// libFuzzer target for decodeIco: no crash, leak, hang or undefined behaviour
// on any input, and a well-formed record when an image comes back: a DIB
// entry's 24 bits with an alpha plane, or what the PNG loader makes of a PNG
// entry (8 or 24 bits), every row and alpha row whole.
#include <cstdint>

#include "image/decode/ico_loader.h"
#include "record_check.h"

// Large declared pictures must take the loader's allocation-failure path
// rather than abort: blocks above 64 MiB are refused.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RasterImage* image = decodeIco(data, size);
  if (image) {
    const int32_t bitCount = image->header.biBitCount;
    require(bitCount == 8 || bitCount == 24);
    require(!image->alpha || bitCount == 24);
    requireWellFormed(*image, bitCount);
  }
  freeRasterImage(image);
  return 0;
}
