// libFuzzer target for decodePng: no crash, leak or undefined behaviour on
// any input, and a well-formed record when an image comes back: rows at their
// stride, 8 bits for an opaque palette or grey picture and 24 otherwise, an
// alpha plane exactly when the file has transparency (an alpha channel, or a
// tRNS chunk libspng accepts past the chunks the loader passes over), every
// row and alpha row whole; and so again once turned and converted by what its
// eXIf, iCCP and sRGB chunks say.
#include <spng.h>

#include <cstdint>

#include "image/decode/png_chunk_filter.h"
#include "image/decode/png_loader.h"
#include "record_check.h"

// Large declared pictures must take the loader's allocation-failure path
// rather than abort: blocks above 64 MiB are refused.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

namespace {

struct Expected {
  bool transparent;
  bool indexed;  // palette or grey: 8 bits when opaque
};

// What the file's header and chunks before its image data say, as libspng
// reads them when given the file as the loader gives it asked for metadata.
bool expectedFor(const uint8_t* data, size_t size, Expected& expected) {
  spng_ctx* png = spng_ctx_new(0);
  if (!png) return false;
  PngChunkFilter filter;
  readThroughFilter(png, filter, data, size, true);
  spng_ihdr header;
  spng_trns transparency;
  const bool read = spng_get_ihdr(png, &header) == 0;
  if (read) {
    expected.transparent = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                           header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                           spng_get_trns(png, &transparency) == 0;
    expected.indexed = header.color_type == SPNG_COLOR_TYPE_INDEXED || header.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
  }
  spng_ctx_free(png);
  return read;
}

void checkRecord(const RasterImage& image, const Expected& expected) {
  require((image.alpha != nullptr) == expected.transparent);
  requireWellFormed(image, !expected.transparent && expected.indexed ? 8 : 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PictureMetadata metadata;
  RasterImage* image = decodePng(data, size, &metadata);
  if (image) {
    Expected expected{};
    require(expectedFor(data, size, expected));
    checkRecord(*image, expected);
    requireShownWellFormed(image, metadata);
  }
  freeRasterImage(image);
  return 0;
}
