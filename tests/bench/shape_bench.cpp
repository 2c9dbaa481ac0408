// makeMask + buildTreeRegion (native pixel-set region) on a 4000 × 3000
// palette picture with several hundred blobs, rings and islands in holes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "shape/wregion.h"

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;

void disc(RasterImage* image, int32_t cx, int32_t cy, int32_t radius, uint8_t value) {
  for (int32_t y = std::max(0, cy - radius); y <= std::min(kHeight - 1, cy + radius); ++y)
    for (int32_t x = std::max(0, cx - radius); x <= std::min(kWidth - 1, cx + radius); ++x)
      if (int64_t{x - cx} * (x - cx) + int64_t{y - cy} * (y - cy) <= int64_t{radius} * radius) image->rows[y][x] = value;
}

// 300 blobs; every third a ring, every ninth a ring with an island: about
// 430 outlines, below the scan's limit.
RasterImage* picture() {
  RasterImage* image = newRasterImage();
  image->header.biWidth = kWidth;
  image->header.biHeight = -kHeight;
  image->header.biBitCount = 8;
  image->height = kHeight;
  if (!allocatePixels(image, rowStride(kWidth, 8))) std::abort();
  std::memset(image->bits, 0, static_cast<size_t>(rowStride(kWidth, 8)) * kHeight);
  std::mt19937 random(42);
  for (int i = 0; i < 300; ++i) {
    const auto cx = static_cast<int32_t>(random() % kWidth), cy = static_cast<int32_t>(random() % kHeight);
    const auto radius = static_cast<int32_t>(20 + random() % 60);
    disc(image, cx, cy, radius, 1);
    if (i % 3 == 0) disc(image, cx, cy, radius / 2, 0);
    if (i % 9 == 0) disc(image, cx, cy, radius / 4, 1);
  }
  return image;
}

void BM_MaskAndTreeRegion(benchmark::State& state) {
  RasterImage* source = picture();
  int32_t outlines = 0;
  for (auto _ : state) {
    WRegion work;
    work.makeMask(source);
    work.buildTreeRegion();
    outlines = work.nodeCount;
    benchmark::DoNotOptimize(work.region);
  }
  state.counters["outlines"] = outlines;
  freeRasterImage(source);
}
BENCHMARK(BM_MaskAndTreeRegion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
