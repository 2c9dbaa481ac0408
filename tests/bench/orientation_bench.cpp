// orientImage on a 24-megapixel 24-bit photo: the half turn in place (3) and
// the quarter turns into a new copy (6, 8), beside what bounds them: a plain
// memcpy of the same bytes into a fresh buffer and into a warm one, and a
// naive per-pixel quarter turn into a fresh buffer.  Then the photo opened as
// the viewer opens it, as stored and turned by 6, and turned by 6 as it is
// decoded, band by band.  Items are pixels.  The photo is the JPEG named by
// VEMLO_BENCH_JPEG (scripts/bench-images makes it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "image/allocation.h"
#include "image/decode/jpeg_loader.h"
#include "image/orientation.h"
#include "image/raster_image.h"

namespace {

const char* photoPath() {
  const char* path = std::getenv("VEMLO_BENCH_JPEG");
  return path ? path : "";
}

// The photo, decoded once; each benchmark turns it as it pleases.
RasterImage* photo() {
  static RasterImage* image = loadJpeg(photoPath());
  return image;
}

int64_t pixels(const RasterImage* image) { return int64_t{image->header.biWidth} * image->height; }

size_t planeBytes(const RasterImage* image) {
  return size_t(rowStride(image->header.biWidth, image->header.biBitCount)) * size_t(image->height);
}

void orient(benchmark::State& state, Orientation orientation) {
  RasterImage* image = photo();
  if (!image) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  for (auto _ : state) {
    if (!orientImage(image, orientation)) return state.SkipWithError("orientImage failed");
    benchmark::DoNotOptimize(image->bits);
  }
  state.SetItemsProcessed(state.iterations() * pixels(image));
}

// The picture's bytes copied: into a buffer allocated per copy (zeroed pages
// fresh from the system, as the turned copy's are) or into one kept warm.
void plainCopy(benchmark::State& state, bool freshBuffer) {
  const RasterImage* image = photo();
  if (!image) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  const size_t bytes = planeBytes(image);
  void* warm = freshBuffer ? nullptr : allocateZeroedBlock(bytes, 1);
  for (auto _ : state) {
    void* copy = freshBuffer ? allocateZeroedBlock(bytes, 1) : warm;
    std::memcpy(copy, image->bits, bytes);
    benchmark::DoNotOptimize(copy);
    if (freshBuffer) releaseBlock(copy);
  }
  releaseBlock(warm);
  state.SetItemsProcessed(state.iterations() * pixels(image));
}

// A quarter turn clockwise pixel by pixel, each turned row read down a source
// column, into a buffer allocated per turn.
void naiveQuarterTurn(benchmark::State& state) {
  const RasterImage* image = photo();
  if (!image) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  const int32_t width = image->header.biWidth, height = image->height;
  const size_t turnedStride = size_t(rowStride(height, 24));
  for (auto _ : state) {
    auto* turned = static_cast<uint8_t*>(allocateZeroedBlock(turnedStride * size_t(width), 1));
    for (int32_t y = 0; y < width; ++y)
      for (int32_t x = 0; x < height; ++x)
        std::memcpy(turned + size_t(y) * turnedStride + 3 * size_t(x), image->rows[height - 1 - x] + 3 * size_t(y), 3);
    benchmark::DoNotOptimize(turned);
    releaseBlock(turned);
  }
  state.SetItemsProcessed(state.iterations() * pixels(image));
}

// The photo opened as the viewer opens it: decoded, then turned by the
// orientation its file gives.
void openPhoto(benchmark::State& state, Orientation orientation) {
  int64_t opened = 0;
  for (auto _ : state) {
    RasterImage* image = loadJpeg(photoPath());
    if (!image) return state.SkipWithError("loadJpeg failed: set VEMLO_BENCH_JPEG");
    if (!orientImage(image, orientation)) return state.SkipWithError("orientImage failed");
    opened += pixels(image);
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  state.SetItemsProcessed(opened);
}

// The photo decoded by libjpeg-turbo into blue-green-red rows a band of
// state.range(0) rows at a time, each band placed by placeOrientedRows into
// the oriented picture as it comes: what a loader can do for a turned photo,
// with no stored copy beside the turned one.
void openInBands(benchmark::State& state, Orientation orientation) {
  const auto bandRows = static_cast<int32_t>(state.range(0));
  int64_t opened = 0;
  std::vector<JSAMPROW> rows(size_t(bandRows), nullptr);
  for (auto _ : state) {
    FILE* file = std::fopen(photoPath(), "rb");
    if (!file) return state.SkipWithError("cannot open VEMLO_BENCH_JPEG");
    jpeg_decompress_struct decompressor;
    jpeg_error_mgr errors;
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    jpeg_stdio_src(&decompressor, file);
    jpeg_read_header(&decompressor, TRUE);
    decompressor.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&decompressor);
    const auto width = int32_t(decompressor.output_width), height = int32_t(decompressor.output_height);
    const bool swaps = swapsSides(orientation);
    RasterImage* image = newPicture(swaps ? height : width, swaps ? width : height, 24, false);
    const size_t stride = size_t(rowStride(width, 24));
    auto* band = static_cast<uint8_t*>(allocateBlock(stride * size_t(bandRows)));
    for (int32_t r = 0; r < bandRows; ++r) rows[size_t(r)] = band + size_t(r) * stride;
    while (decompressor.output_scanline < decompressor.output_height) {
      const auto first = int32_t(decompressor.output_scanline);
      int32_t count = 0;
      while (count < bandRows && decompressor.output_scanline < decompressor.output_height)
        count += int32_t(jpeg_read_scanlines(&decompressor, rows.data() + count, JDIMENSION(bandRows - count)));
      placeOrientedRows(image, orientation, {band, stride, nullptr, 0, first, count});
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);
    std::fclose(file);
    releaseBlock(band);
    opened += pixels(image);
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  state.SetItemsProcessed(opened);
}

}  // namespace

BENCHMARK_CAPTURE(orient, 3, Orientation::Turn180)->Name("orientImage/3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(orient, 6, Orientation::TurnClockwise)->Name("orientImage/6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(orient, 8, Orientation::TurnAnticlockwise)->Name("orientImage/8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainCopy, fresh, true)->Name("memcpy/freshBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainCopy, warm, false)->Name("memcpy/warmBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(naiveQuarterTurn)->Name("naiveQuarterTurn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPhoto, 1, Orientation::AsStored)->Name("open/1")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(openPhoto, 6, Orientation::TurnClockwise)->Name("open/6")->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Bands of 128 rows, the transposition's tile: 16 and 64 took 1.3 and 1.2
// times as long, 256 the same.
BENCHMARK_CAPTURE(openInBands, 6, Orientation::TurnClockwise)
    ->Name("openInBands/6")->Arg(128)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
