// loadJpeg against libjpeg-turbo decoding the same file at its own best: BGR
// output straight from the colour converter, as many rows per call as it offers.
// The file is named by VEMLO_BENCH_JPEG (scripts/bench-images makes one).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "image/decode/jpeg_loader.h"
#include "image/raster_image.h"

namespace {

const char* benchJpegPath() {
  const char* path = std::getenv("VEMLO_BENCH_JPEG");
  return path ? path : "";
}

void loadJpegWhole(benchmark::State& state) {
  int64_t pixels = 0;
  for (auto _ : state) {
    RasterImage* image = loadJpeg(benchJpegPath());
    if (!image) {
      state.SkipWithError("loadJpeg failed: set VEMLO_BENCH_JPEG");
      return;
    }
    pixels += int64_t{image->header.biWidth} * image->height;
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  state.SetItemsProcessed(pixels);
}

// libjpeg-turbo straight into a buffer in blue-green-red order.  With
// freshBuffer the buffer is allocated per decode, as loadJpeg must; otherwise
// one warm buffer serves every decode.
void turboBgr(benchmark::State& state, bool freshBuffer) {
  int64_t pixels = 0;
  std::vector<JSAMPROW> rows;
  unsigned char* warm = nullptr;
  for (auto _ : state) {
    FILE* file = std::fopen(benchJpegPath(), "rb");
    if (!file) {
      state.SkipWithError("cannot open VEMLO_BENCH_JPEG");
      break;
    }
    jpeg_decompress_struct decompressor;
    jpeg_error_mgr errors;
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    jpeg_stdio_src(&decompressor, file);
    jpeg_read_header(&decompressor, TRUE);
    decompressor.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&decompressor);
    const size_t stride = (decompressor.output_width * 3 + 3) / 4 * 4;
    const size_t bytes = stride * decompressor.output_height;
    unsigned char* buffer = freshBuffer
                                ? static_cast<unsigned char*>(std::malloc(bytes))
                                : (warm ? warm : (warm = static_cast<unsigned char*>(std::malloc(bytes))));
    rows.resize(decompressor.output_height);
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = buffer + r * stride;
    while (decompressor.output_scanline < decompressor.output_height) {
      const JDIMENSION at = decompressor.output_scanline;
      jpeg_read_scanlines(&decompressor, rows.data() + at, decompressor.output_height - at);
    }
    pixels += int64_t{decompressor.output_width} * decompressor.output_height;
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    std::fclose(file);
    benchmark::DoNotOptimize(buffer);
    if (freshBuffer) std::free(buffer);
  }
  std::free(warm);
  state.SetItemsProcessed(pixels);
}

}  // namespace

BENCHMARK(loadJpegWhole)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(turboBgr, freshBuffer, true)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(turboBgr, warmBuffer, false)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();
