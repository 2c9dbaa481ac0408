#include "image/jpeg_loader.h"

#include <csetjmp>
#include <cstdint>

// After jpeg_loader.h, which brings the FILE that jpeglib.h needs.
#include <jpeglib.h>

// Colour rows come out of the library's colour converter in blue-green-red
// order (JCS_EXT_BGR): the very bytes that red-green-blue output followed by a
// red/blue swap would give, without a second pass over every row.
#ifndef JCS_EXTENSIONS
#error "the JPEG loader needs libjpeg-turbo's extended output colour spaces"
#endif

namespace {

// The library holds a pointer to `library` only; being the first member, the
// same pointer reaches `resume`.
struct JpegErrorTrap {
  jpeg_error_mgr library;
  std::jmp_buf resume;
};

// Sets the image's size fields from the started decompressor and allocates its
// (uncleared) pixels and row table.  False when the size does not fit or memory is short.
bool shapeImage(RasterImage* image, const jpeg_decompress_struct& decompressor) {
  // The library caps both dimensions at 65500 and the components at 10, so
  // these fit; the byte count goes through the checked product in allocatePixels.
  const auto width = static_cast<int32_t>(decompressor.output_width);
  const auto height = static_cast<int32_t>(decompressor.output_height);
  const int32_t bitCount = 8 * decompressor.output_components;
  image->header.biWidth = width;
  image->height = height;
  image->header.biHeight = -height;
  image->header.biBitCount = static_cast<WORD>(bitCount);
  const int32_t stride = rowStride(width, bitCount);
  return stride >= 0 && allocatePixels(image, stride);
}

void setGreyRamp(RasterImage* image) {
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<BYTE>(i);
    image->colours[i] = RGBQUAD{level, level, level, 0};
  }
}

}  // namespace

void jpegErrorExit(jpeg_common_struct* decompressor) {
  (*decompressor->err->output_message)(decompressor);
  std::longjmp(reinterpret_cast<JpegErrorTrap*>(decompressor->err)->resume, 1);
}

// jpegErrorExit jumps back into this frame past every library call, so no
// object with a destructor may live here: the frame holds only the C structs
// and a volatile image pointer, which must survive the jump.
RasterImage* loadJpegStream(FILE* file) {
  JpegErrorTrap trap;
  jpeg_decompress_struct decompressor;
  RasterImage* volatile image = nullptr;

  decompressor.err = jpeg_std_error(&trap.library);
  trap.library.error_exit = jpegErrorExit;
  if (setjmp(trap.resume)) {
    freeRasterImage(image);
    jpeg_destroy_decompress(&decompressor);
    return nullptr;
  }
  jpeg_CreateDecompress(&decompressor, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  jpeg_stdio_src(&decompressor, file);
  jpeg_read_header(&decompressor, TRUE);
  // Only the colour order changes; every other parameter keeps the library's
  // default (full size, no quantisation, default DCT and upsampling).
  if (decompressor.out_color_space == JCS_RGB) decompressor.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&decompressor);

  image = newRasterImage();
  if (!image || !shapeImage(image, decompressor)) {
    freeRasterImage(image);
    jpeg_destroy_decompress(&decompressor);
    return nullptr;
  }
  // The stdio source never suspends, so each call delivers one row and the
  // loop runs output_height times.
  while (decompressor.output_scanline < decompressor.output_height) {
    JSAMPROW row = image->rows[decompressor.output_scanline];
    jpeg_read_scanlines(&decompressor, &row, 1);
  }
  jpeg_finish_decompress(&decompressor);
  jpeg_destroy_decompress(&decompressor);
  if (image->header.biBitCount == 8) setGreyRamp(image);
  return image;
}

RasterImage* loadJpeg(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "can't open %s\n", path);
    return nullptr;
  }
  RasterImage* image = loadJpegStream(file);
  std::fclose(file);
  return image;
}
