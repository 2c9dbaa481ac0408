// libFuzzer target for decodeGif: no crash, leak or undefined behaviour on
// any input, a well-formed record when an image comes back, and the same
// pixels from the fast path as from the exact walk.
#include <cstdint>
#include <cstring>

#include "image/decode/gif_decoder.h"
#include "image/decode/gif_decoder_state.h"
#include "record_check.h"

// Large declared images must take the decoder's allocation-failure path
// rather than abort: pixel buffers above 64 MiB are refused.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

void checkRecord(const RasterImage& image) {
  const int32_t width = image.header.biWidth;
  const int32_t stride = rowStride(width, 8);
  require(image.header.biBitCount == 8 && image.height >= 0 && image.header.biHeight == -image.height);
  for (int32_t r = 0; r < image.height; ++r) {
    require(image.rows[r] == image.bits + size_t(r) * size_t(stride));
    for (int32_t x = width; x < stride; ++x) require(image.rows[r][x] == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RasterImage* image = decodeGif(data, size);
  RasterImage* exact = decodeGifExact(data, size);
  require((image == nullptr) == (exact == nullptr));
  if (image) {
    checkRecord(*image);
    require(image->header.biWidth == exact->header.biWidth && image->height == exact->height);
    const size_t bytes = size_t(image->height) * size_t(rowStride(image->header.biWidth, 8));
    require(std::memcmp(image->bits, exact->bits, bytes) == 0);
    require(std::memcmp(image->colours, exact->colours, sizeof image->colours) == 0);
  }
  freeRasterImage(image);
  freeRasterImage(exact);
  return 0;
}
