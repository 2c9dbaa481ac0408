// makeMask + buildTreeRegion (native pixel-set region) on two 4000 × 3000
// palette pictures of blobs, rings and islands in holes: "sparse", about 320
// outlines, below the scan's limit, and "crowded", several thousand, where the
// build gives up at the limit.  The whole path is split into makeMask alone,
// buildTreeRegion alone and buildRegion alone.  Built with VEMLO_WITH_OPENCV,
// OpenCV's findContours (RETR_TREE, CHAIN_APPROX_NONE) runs on the same masks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "shape/wregion.h"

#ifdef VEMLO_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;

struct Workload {
  int32_t blobs;
  int32_t smallestRadius;
  int32_t radiusSpread;
};
constexpr Workload kSparse{300, 20, 60};
constexpr Workload kCrowded{8000, 4, 16};

void disc(RasterImage* image, int32_t cx, int32_t cy, int32_t radius, uint8_t value) {
  for (int32_t y = std::max(0, cy - radius); y <= std::min(kHeight - 1, cy + radius); ++y)
    for (int32_t x = std::max(0, cx - radius); x <= std::min(kWidth - 1, cx + radius); ++x)
      if (int64_t{x - cx} * (x - cx) + int64_t{y - cy} * (y - cy) <= int64_t{radius} * radius) image->rows[y][x] = value;
}

// workload.blobs discs at random places; every third a ring, every ninth a
// ring with an island.  Caller frees the picture.
RasterImage* picture(const Workload& workload) {
  RasterImage* image = newRasterImage();
  image->header.biWidth = kWidth;
  image->header.biHeight = -kHeight;
  image->header.biBitCount = 8;
  image->height = kHeight;
  if (!allocatePixels(image, rowStride(kWidth, 8))) std::abort();
  std::memset(image->bits, 0, static_cast<size_t>(rowStride(kWidth, 8)) * kHeight);
  std::mt19937 random(42);
  for (int32_t i = 0; i < workload.blobs; ++i) {
    const auto cx = static_cast<int32_t>(random() % kWidth), cy = static_cast<int32_t>(random() % kHeight);
    const auto radius = static_cast<int32_t>(workload.smallestRadius + random() % workload.radiusSpread);
    disc(image, cx, cy, radius, 1);
    if (i % 3 == 0) disc(image, cx, cy, radius / 2, 0);
    if (i % 9 == 0) disc(image, cx, cy, radius / 4, 1);
  }
  return image;
}

// Fills work's mask from the workload's picture.
void makeMaskOf(WRegion& work, const Workload& workload) {
  RasterImage* source = picture(workload);
  work.makeMask(source);
  freeRasterImage(source);
  if (!work.mask) std::abort();
}

size_t maskBytes(const RasterImage* mask) {
  return static_cast<size_t>(rowStride(mask->header.biWidth, 8)) * static_cast<size_t>(mask->height);
}

// Outlines found (the partial tree's, when the scan gave up) and whether a region came out.
void reportBuild(benchmark::State& state, const WRegion& work) {
  state.counters["outlines"] = countEdgeTreeNodes(work.tree);
  state.counters["region"] = work.region ? 1 : 0;
}

void BM_MaskAndTreeRegion(benchmark::State& state, Workload workload) {
  RasterImage* source = picture(workload);
  WRegion work;  // each pass releases the previous pass's mask, tree and region, as a new record would
  for (auto _ : state) {
    work.makeMask(source);
    work.buildTreeRegion();
    benchmark::DoNotOptimize(work.region);
  }
  reportBuild(state, work);
  freeRasterImage(source);
}

void BM_MakeMask(benchmark::State& state, Workload workload) {
  RasterImage* source = picture(workload);
  WRegion work;
  for (auto _ : state) {
    work.makeMask(source);
    benchmark::DoNotOptimize(work.mask);
  }
  freeRasterImage(source);
}

// buildTreeRegion marks the mask visited, so every pass starts from a fresh
// copy, made outside the timing.
void BM_TreeRegion(benchmark::State& state, Workload workload) {
  WRegion work;
  makeMaskOf(work, workload);
  const std::vector<uint8_t> fresh(work.mask->bits, work.mask->bits + maskBytes(work.mask));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.mask->bits, fresh.data(), fresh.size());
    state.ResumeTiming();
    work.buildTreeRegion();
    benchmark::DoNotOptimize(work.region);
  }
  reportBuild(state, work);
}

// The region assembly alone over a finished tree; the crowded tree never gets
// this far, so only the sparse workload runs it.
void BM_Region(benchmark::State& state, Workload workload) {
  WRegion work;
  makeMaskOf(work, workload);
  work.buildTreeRegion();
  if (!work.region) return state.SkipWithError("no region: the tree build gave up");
  for (auto _ : state) {
    work.buildRegion();
    benchmark::DoNotOptimize(work.region);
  }
  reportBuild(state, work);
}

#ifdef VEMLO_WITH_OPENCV
// findContours reads 0 as background and anything else as foreground, so the
// 0/1 mask goes in as it is; it copies its input, which is left unchanged.
void BM_OpenCvFindContours(benchmark::State& state, Workload workload) {
  WRegion work;
  makeMaskOf(work, workload);
  const cv::Mat mask = cv::Mat(work.mask->height, work.mask->header.biWidth, CV_8UC1, work.mask->bits,
                               static_cast<size_t>(rowStride(work.mask->header.biWidth, 8)))
                           .clone();
  size_t found = 0;
  for (auto _ : state) {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(mask, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    found = contours.size();
    benchmark::DoNotOptimize(contours.data());
  }
  state.counters["outlines"] = static_cast<double>(found);
}
#endif

BENCHMARK_CAPTURE(BM_MaskAndTreeRegion, sparse, kSparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskAndTreeRegion, crowded, kCrowded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakeMask, sparse, kSparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MakeMask, crowded, kCrowded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeRegion, sparse, kSparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TreeRegion, crowded, kCrowded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Region, sparse, kSparse)->Unit(benchmark::kMillisecond);
#ifdef VEMLO_WITH_OPENCV
BENCHMARK_CAPTURE(BM_OpenCvFindContours, sparse, kSparse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCvFindContours, crowded, kCrowded)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
