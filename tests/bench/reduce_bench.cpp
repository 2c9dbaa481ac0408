// reduce24, reduce8 and reduceWithAlpha on a 24-megapixel picture at n = 2, 3,
// 8, beside a plain read of the same source (the memory-bandwidth bound).  Items
// are source pixels.
// The sources are JPEG files named by VEMLO_BENCH_JPEG (colour, reduced by
// reduce24) and VEMLO_BENCH_GREY_JPEG (greyscale, an 8-bit image for reduce8);
// scripts/bench-images makes both.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "image/image_reduction.h"
#include "image/decode/jpeg_loader.h"
#include "image/raster_image.h"
#include "plain_read.h"

namespace {

RasterImage* loadNamed(const char* variable) {
  const char* path = std::getenv(variable);
  return path ? loadJpeg(path) : nullptr;
}

// The greyscale picture under an arbitrary colour table, as GIF images have:
// reduce8 must then look every pixel up.
RasterImage* underPalette(RasterImage* image) {
  if (!image) return nullptr;
  for (int v = 0; v < 256; ++v) {
    image->colours[v] =
        RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(255 - v), static_cast<BYTE>(v / 2), 0};
  }
  return image;
}

// The colour picture given an alpha plane of clear, opaque and graded pixels.
RasterImage* withAlpha(RasterImage* image) {
  if (!image || !allocateAlpha(image)) return nullptr;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->header.biWidth; ++x)
      alphaRow(image, y)[x] = static_cast<uint8_t>(x % 7 == 0 ? 0 : x % 7 == 1 ? 255 : (x * 13 + y * 7) & 255);
  return image;
}

enum class Source { colour, grey, palette, alpha };

// The source picture, loaded once; nothing if its file is missing.
const RasterImage* source(Source which) {
  static RasterImage* colour = loadNamed("VEMLO_BENCH_JPEG");
  static RasterImage* grey = loadNamed("VEMLO_BENCH_GREY_JPEG");
  static RasterImage* palette = underPalette(loadNamed("VEMLO_BENCH_GREY_JPEG"));
  static RasterImage* alpha = withAlpha(loadNamed("VEMLO_BENCH_JPEG"));
  switch (which) {
    case Source::colour: return colour;
    case Source::grey: return grey;
    case Source::palette: return palette;
    case Source::alpha: return alpha;
  }
  return nullptr;
}

bool succeeded(int32_t result) { return result == 0; }
bool succeeded(bool result) { return result; }

int64_t pixels(const RasterImage* image) { return int64_t{image->header.biWidth} * image->height; }

template <auto Reduce, Source Which>
void reduceSource(benchmark::State& state) {
  const RasterImage* image = source(Which);
  if (!image) return state.SkipWithError("set VEMLO_BENCH_JPEG and VEMLO_BENCH_GREY_JPEG");
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    auto* reduced = static_cast<RasterImage*>(std::malloc(sizeof(RasterImage)));
    if (!succeeded(Reduce(image, n, reduced))) std::abort();
    benchmark::DoNotOptimize(reduced->bits);
    freeRasterImage(reduced);
  }
  state.SetItemsProcessed(state.iterations() * pixels(image));
}

// Reads every byte of the source once: what the reduction cannot beat.
template <Source Which>
void plainRead(benchmark::State& state) {
  const RasterImage* image = source(Which);
  if (!image) return state.SkipWithError("set VEMLO_BENCH_JPEG and VEMLO_BENCH_GREY_JPEG");
  for (auto _ : state) readEveryByte(image);
  state.SetItemsProcessed(state.iterations() * pixels(image));
}

}  // namespace

BENCHMARK(plainRead<Source::colour>)->Name("plainRead24")->Unit(benchmark::kMillisecond);
BENCHMARK(reduceSource<reduce24, Source::colour>)
    ->Name("reduce24")
    ->Arg(2)
    ->Arg(3)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(plainRead<Source::grey>)->Name("plainRead8")->Unit(benchmark::kMillisecond);
BENCHMARK(reduceSource<reduce8, Source::grey>)
    ->Name("reduce8")
    ->Arg(2)
    ->Arg(3)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(reduceSource<reduce8, Source::palette>)
    ->Name("reduce8palette")
    ->Arg(2)
    ->Arg(3)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(reduceSource<reduceWithAlpha, Source::alpha>)
    ->Name("reduceWithAlpha")
    ->Arg(2)
    ->Arg(3)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
