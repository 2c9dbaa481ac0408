// libFuzzer target for decodeHeif: no crash, leak or undefined behaviour on
// any input, and a well-formed record when an image comes back: 24 bits, rows
// at their stride, every row and alpha row whole, no larger than the primary
// image's stored size, with an alpha plane exactly when libheif says the
// primary image has alpha.  The metadata (the boxes' turns and mirrors, the
// Exif item, the colr box) is read too: an orientation of the eight, a
// profile only with its bytes, and the same picture as without it.
#include <libheif/heif.h>

#include <cstdint>

#include "image/decode/heif_loader.h"
#include "record_check.h"

// libheif 1.15's AV1 decoder leaks dav1d's 40-byte data record when an item
// holds no data at all: its dav1d_push_data makes one, and the decoder is
// freed without it because its size is 0.  Inside libheif, so left out: by
// module, since dav1d's stack cannot be unwound past itself (no frame
// pointers), and only libheif hands dav1d anything.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

namespace {

// Pictures the loader accepts may take seconds and a gigabyte to decode; the
// fuzzer spends its time on small ones.
constexpr int64_t kLargestFuzzedPixels = int64_t{1} << 22;

struct PrimaryImage {
  bool found = false;
  int width = 0, height = 0;
  bool alpha = false;
};

PrimaryImage primaryImageOf(const uint8_t* data, size_t size) {
  PrimaryImage primary;
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  if (heif_context_read_from_memory_without_copy(context, data, size, nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
    primary = {true, heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle),
               heif_image_handle_has_alpha_channel(handle) != 0};
  }
  heif_image_handle_release(handle);
  heif_context_free(context);
  return primary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PrimaryImage primary = primaryImageOf(data, size);
  if (int64_t{primary.width} * primary.height > kLargestFuzzedPixels) return 0;
  PictureMetadata metadata;
  RasterImage* image = decodeHeif(data, size, &metadata);
  if (image) {
    requireWellFormed(*image, 24);
    require(primary.found && image->header.biWidth <= primary.width && image->height <= primary.height);
    require((image->alpha != nullptr) == primary.alpha);
    require(int(metadata.orientation) >= 1 && int(metadata.orientation) <= 8);
    require((metadata.colour.source == ColourSource::Profile) == (metadata.colour.profile.size > 0));
    RasterImage* plain = decodeHeif(data, size);
    require(plain && plain->header.biWidth == image->header.biWidth && plain->height == image->height);
    freeRasterImage(plain);
  }
  freeRasterImage(image);
  return 0;
}
