#include "image/decode/jpeg_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>

// After jpeg_loader.h, which brings the FILE that jpeglib.h needs.
#include <jerror.h>
#include <jpeglib.h>

#include "image/allocation.h"

// Colour rows come out of the library's colour converter in blue-green-red
// order (JCS_EXT_BGR): the very bytes that red-green-blue output followed by a
// red/blue swap would give, without a second pass over every row.
#ifndef JCS_EXTENSIONS
#error "the JPEG loader needs libjpeg-turbo's extended output colour spaces"
#endif

namespace {

// libjpeg-turbo's own tools refuse progressive files with more scans than
// this: every scan is a pass over the whole coefficient buffer, so a small
// file made of thousands of tiny scans would keep the viewer busy for minutes.
constexpr int kLargestScanCount = 500;

// What the library reaches through cinfo->err: the error manager first, so the
// pointer it holds reaches the rest, then the jump back into loadJpegStream,
// the scan counter and the memory methods the library came with.
struct JpegDecodeGuard {
  jpeg_error_mgr library;
  std::jmp_buf resume;
  jpeg_progress_mgr progress;
  jpeg_memory_mgr libraryMemory;
};

JpegDecodeGuard& guardOf(j_common_ptr decompressor) {
  return *reinterpret_cast<JpegDecodeGuard*>(decompressor->err);
}

void limitScans(j_common_ptr decompressor) {
  const int scan = reinterpret_cast<j_decompress_ptr>(decompressor)->input_scan_number;
  if (scan <= kLargestScanCount) return;
  std::fprintf(stderr, "JPEG file has more than %d scans\n", kLargestScanCount);
  std::longjmp(guardOf(decompressor).resume, 1);
}

// A memory method of the library behind the counter of allocation.h: the
// library's requests pass the same door as the decoders', so a test can
// refuse any of them, and a refusal takes the library's own out-of-memory exit.
template <auto method>
struct CountedMethod;
template <typename Result, typename... Args, Result (*jpeg_memory_mgr::*method)(j_common_ptr, Args...)>
struct CountedMethod<method> {
  static Result call(j_common_ptr decompressor, Args... args) {
    if (!allocationPermitted()) ERREXIT1(decompressor, JERR_OUT_OF_MEMORY, 0);
    return (guardOf(decompressor).libraryMemory.*method)(decompressor, args...);
  }
};

// Caps the library's working memory and counts its requests.  The cap stops
// the coefficient buffers of a progressive or multi-scan file at the bound a
// decode has (lowered by the picture's own share once its size is known): past
// it the library asks for a backing store, which this build has not, and fails cleanly.
void guardMemory(JpegDecodeGuard& guard, jpeg_memory_mgr& memory) {
  memory.max_memory_to_use = static_cast<long>(kLargestDecodeBytes);
  guard.libraryMemory = memory;
  memory.alloc_small = CountedMethod<&jpeg_memory_mgr::alloc_small>::call;
  memory.alloc_large = CountedMethod<&jpeg_memory_mgr::alloc_large>::call;
  memory.alloc_sarray = CountedMethod<&jpeg_memory_mgr::alloc_sarray>::call;
  memory.alloc_barray = CountedMethod<&jpeg_memory_mgr::alloc_barray>::call;
  memory.realize_virt_arrays = CountedMethod<&jpeg_memory_mgr::realize_virt_arrays>::call;
}

// Sets the image's size fields from the started decompressor and allocates its
// (uncleared) pixels and row table.  False when the size does not fit or memory is short.
void setGreyRamp(RasterImage* image) {
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<BYTE>(i);
    image->colours[i] = RGBQUAD{level, level, level, 0};
  }
}

}  // namespace

void jpegErrorExit(jpeg_common_struct* decompressor) {
  (*decompressor->err->output_message)(decompressor);
  std::longjmp(guardOf(decompressor).resume, 1);
}

// jpegErrorExit and limitScans jump back into this frame past every library
// call, so no object with a destructor may live here: the frame holds only the
// C structs and a volatile image pointer, which must survive the jump.
RasterImage* loadJpegStream(FILE* file) {
  JpegDecodeGuard guard;
  jpeg_decompress_struct decompressor;
  RasterImage* volatile image = nullptr;

  decompressor.err = jpeg_std_error(&guard.library);
  guard.library.error_exit = jpegErrorExit;
  if (setjmp(guard.resume)) {
    freeRasterImage(image);
    jpeg_destroy_decompress(&decompressor);
    return nullptr;
  }
  jpeg_CreateDecompress(&decompressor, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  guardMemory(guard, *decompressor.mem);
  guard.progress = jpeg_progress_mgr{limitScans, 0, 0, 0, 0};
  decompressor.progress = &guard.progress;
  jpeg_stdio_src(&decompressor, file);
  jpeg_read_header(&decompressor, TRUE);
  // Only the colour order changes; every other parameter keeps the library's
  // default (full size, no quantisation, default DCT and upsampling).
  if (decompressor.out_color_space == JCS_RGB) decompressor.out_color_space = JCS_EXT_BGR;
  // The picture's size is known from the header alone: a bomb is refused
  // before the library or this loader allocates anything for it.
  jpeg_calc_output_dimensions(&decompressor);
  const auto pictureBytes = decodeFitsLimit({static_cast<int32_t>(decompressor.output_width),
                                              static_cast<int32_t>(decompressor.output_height),
                                              8 * decompressor.output_components, false, 0});
  if (!pictureBytes) {
    jpeg_destroy_decompress(&decompressor);
    return nullptr;
  }
  // The library's working memory takes what the picture leaves of the bound
  // (at least a byte: 0 would mean no cap at all).
  decompressor.mem->max_memory_to_use = static_cast<long>(std::max<uint64_t>(1, kLargestDecodeBytes - *pictureBytes));
  jpeg_start_decompress(&decompressor);

  // The library caps both dimensions at 65500 and the components at 10, so
  // these fit; the byte count goes through the checked product in allocatePixels.
  image = newPicture(static_cast<int32_t>(decompressor.output_width), static_cast<int32_t>(decompressor.output_height),
                     8 * decompressor.output_components, false);
  if (!image) {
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
