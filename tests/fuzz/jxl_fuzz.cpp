// libFuzzer target for decodeJxl: no crash, leak or undefined behaviour on
// any input, and a well-formed record when an image comes back: 24 bits, rows
// at their stride, every row and alpha row whole, the size libjxl's basic
// info gives and an alpha plane exactly when it has alpha, its orientation
// one of the eight, a colour profile only with its bytes.
#include <jxl/decode.h>

#include <cstdint>
#include <memory>

#include "image/decode/jxl_loader.h"
#include "record_check.h"

// Our planes past 64 MiB take the loader's allocation-failure path.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

namespace {

// libjxl 0.7 ends the process when one of its own allocations fails, and a
// picture within the bound costs it seconds: inputs claiming more than this
// many pixels are left to the unit tests of the bound.
constexpr uint64_t kLargestFuzzedPixels = uint64_t{1} << 22;

struct DecoderDestroy {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

// The basic info as libjxl reads it from the input, or false without one.
bool basicInfoOf(const uint8_t* data, size_t size, JxlBasicInfo& info) {
  std::unique_ptr<JxlDecoder, DecoderDestroy> decoder(JxlDecoderCreate(nullptr));
  return decoder && JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) == JXL_DEC_SUCCESS &&
         JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) == JXL_DEC_SUCCESS &&
         JxlDecoderSetInput(decoder.get(), data, size) == JXL_DEC_SUCCESS &&
         JxlDecoderProcessInput(decoder.get()) == JXL_DEC_BASIC_INFO &&
         JxlDecoderGetBasicInfo(decoder.get(), &info) == JXL_DEC_SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JxlBasicInfo info;
  const bool known = basicInfoOf(data, size, info);
  if (known && uint64_t{info.xsize} * info.ysize > kLargestFuzzedPixels) return 0;
  PictureMetadata metadata;
  RasterImage* image = decodeJxl(data, size, &metadata);
  if (image) {
    requireWellFormed(*image, 24);
    require(known && uint32_t(image->header.biWidth) == info.xsize && uint32_t(image->height) == info.ysize);
    require((image->alpha != nullptr) == (info.alpha_bits > 0));
    require(int(metadata.orientation) == (info.orientation >= 1 && info.orientation <= 8 ? int(info.orientation) : 1));
    require((metadata.colour.source == ColourSource::Profile) == (metadata.colour.profile.size > 0));
  }
  freeRasterImage(image);
  return 0;
}
