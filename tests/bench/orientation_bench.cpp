// orientImage on a 24-megapixel 24-bit photo: the half turn in place (3) and
// the quarter turns into a new copy (6, 8), beside what bounds them: a plain
// memcpy of the same bytes into a fresh buffer and into a warm one, and a
// naive per-pixel quarter turn into a fresh buffer.  (The photo opened turned
// as it is decoded is view_bench's.)  Items are pixels.  The photo is the JPEG named by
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

}  // namespace

BENCHMARK_CAPTURE(orient, 3, Orientation::Turn180)->Name("orientImage/3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(orient, 6, Orientation::TurnClockwise)->Name("orientImage/6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(orient, 8, Orientation::TurnAnticlockwise)->Name("orientImage/8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainCopy, fresh, true)->Name("memcpy/freshBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainCopy, warm, false)->Name("memcpy/warmBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(naiveQuarterTurn)->Name("naiveQuarterTurn")->Unit(benchmark::kMillisecond);
// Bands of 128 rows, the transposition's tile: 16 and 64 took 1.3 and 1.2
// times as long, 256 the same.
BENCHMARK_MAIN();
