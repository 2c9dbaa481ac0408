// A 24-megapixel JPEG photo opened as the window opens it, side by side:
// untagged, tagged Display P3 (converted to sRGB as it is decoded) and
// stored sideways with Exif orientation 6 (turned as it is decoded).  The
// tagged copies are the photo's own bytes with an APP2 profile or an APP1
// Exif segment put in after its start marker, so all three decode the same
// data.  Items are pixels.  The photo is the file VEMLO_BENCH_JPEG names.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_file.h"
#include "display_p3.h"
#include "image/decode/picture_loader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An APPn segment of the payload (which fits one marker).
Bytes segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes out = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes iccSegment() {
  const std::string tag("ICC_PROFILE\0\1\1", 14);
  Bytes payload(tag.begin(), tag.end());
  const Bytes profile = displayP3Bytes();
  payload.insert(payload.end(), profile.begin(), profile.end());
  return segment(0xE2, payload);
}

Bytes exifSegment(uint8_t orientation) {
  const Bytes payload = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0};
  return segment(0xE1, payload);
}

// The photo with the segment after its start marker, written to a file of
// its own; "" when there is no photo.
std::string photoWith(const Bytes& extra, const char* name) {
  const BenchFile& photo = benchFileNamed("VEMLO_BENCH_JPEG");
  if (!photo.data || photo.size < 2) return "";
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vemlo-" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "";
  std::fwrite(photo.data.get(), 1, 2, file);
  std::fwrite(extra.data(), 1, extra.size(), file);
  std::fwrite(photo.data.get() + 2, 1, photo.size - 2, file);
  return std::fclose(file) == 0 ? path : "";
}

void open(benchmark::State& state, const std::string& path) {
  if (path.empty()) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  const DisplayColour srgb;
  int64_t opened = 0;
  for (auto _ : state) {
    RasterImage* image = loadPicture(path.c_str(), &srgb);
    if (!image) return state.SkipWithError("the photo did not open");
    opened += int64_t{image->header.biWidth} * image->height;
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  state.SetItemsProcessed(opened);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string untagged = photoWith({}, "untagged.jpg"), p3 = photoWith(iccSegment(), "display-p3.jpg"),
                    turned = photoWith(exifSegment(6), "orientation-6.jpg");
  benchmark::RegisterBenchmark("open/untagged", open, untagged)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::RegisterBenchmark("open/displayP3", open, p3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::RegisterBenchmark("open/orientation6", open, turned)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  benchmark::RunSpecifiedBenchmarks();
  for (const std::string& path : {untagged, p3, turned})
    if (!path.empty()) std::remove(path.c_str());
  return 0;
}
