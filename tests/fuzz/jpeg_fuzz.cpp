// libFuzzer target: arbitrary bytes through the JPEG loader, read from a
// memory stream, as stored or (inputs of odd length) as the window shows them:
// the Exif orientation and the profile read, the picture turned and converted
// band by band.  Headers that promise more than kPixelBudget pixels are passed
// over: their decode is legitimate but would only measure memory and time.
#include <csetjmp>
#include <cstdint>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "image/decode/jpeg_loader.h"
#include "image/raster_image.h"

namespace {

constexpr uint64_t kPixelBudget = uint64_t{1} << 22;

struct QuietTrap {
  jpeg_error_mgr library;
  std::jmp_buf resume;
};

void quietErrorExit(j_common_ptr decompressor) {
  std::longjmp(reinterpret_cast<QuietTrap*>(decompressor->err)->resume, 1);
}

void quietMessage(j_common_ptr) {}

// True when the header reads and promises no more than kPixelBudget samples.
// An unreadable header is fine too: the loader must refuse it cleanly.
bool withinBudget(FILE* stream) {
  QuietTrap trap;
  jpeg_decompress_struct decompressor;
  decompressor.err = jpeg_std_error(&trap.library);
  trap.library.error_exit = quietErrorExit;
  trap.library.output_message = quietMessage;
  if (setjmp(trap.resume)) {
    jpeg_destroy_decompress(&decompressor);
    return true;
  }
  jpeg_create_decompress(&decompressor);
  jpeg_stdio_src(&decompressor, stream);
  jpeg_read_header(&decompressor, TRUE);
  const uint64_t samples = uint64_t{decompressor.image_width} * decompressor.image_height *
                           static_cast<uint64_t>(decompressor.num_components);
  jpeg_destroy_decompress(&decompressor);
  return samples <= kPixelBudget;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t nothing[1];
  FILE* stream = fmemopen(size ? const_cast<uint8_t*>(data) : nothing, size, "rb");
  if (!stream) return 0;
  if (withinBudget(stream)) {
    std::rewind(stream);
    const DisplayColour srgb;
    RasterImage* image = loadJpegStream(stream, size % 2 ? &srgb : nullptr);
    if (image) {
      // Touch the last byte of every row so a short buffer shows up under ASan.
      const int32_t stride = rowStride(image->header.biWidth, image->header.biBitCount);
      for (int32_t r = 0; r < image->height && stride > 0; ++r) {
        volatile uint8_t last = image->rows[r][stride - 1];
        (void)last;
      }
    }
    freeRasterImage(image);
  }
  std::fclose(stream);
  return 0;
}
