// decodeBmp on a 12-megapixel 24-bit BMP held in memory, allocating its
// picture per decode as the viewer does.  Items are pixels.  The file is
// named by VEMLO_BENCH_BMP; scripts/bench-images makes it and sets Pillow's
// reading of the same bytes beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "image/decode/bmp_loader.h"
#include "image/decode/file_bytes.h"
#include "image/raster_image.h"

namespace {

void decodeBmpPhoto(benchmark::State& state) {
  static size_t size = 0;
  static const FileBytes file = [] {
    const char* path = std::getenv("VEMLO_BENCH_BMP");
    return path ? readFileBytes(path, size) : FileBytes();
  }();
  if (!file) return state.SkipWithError("set VEMLO_BENCH_BMP to a BMP file");
  int64_t pixels = 0;
  for (auto _ : state) {
    RasterImage* image = decodeBmp(file.get(), size);
    if (!image) return state.SkipWithError("decode failed");
    pixels += int64_t{image->header.biWidth} * image->height;
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  state.SetItemsProcessed(pixels);
}

}  // namespace

BENCHMARK(decodeBmpPhoto)->Name("decodeBmp/photo")->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
