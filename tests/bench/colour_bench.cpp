// The colour conversion of a 24-megapixel photo taken as Display P3 to sRGB:
// convertColours in place (preparing its tables included), as a loader that
// converts after its decode does, beside Little CMS's own cmsDoTransform from
// a separate buffer and a plain read of the rows.  (The photo opened and
// converted as it is decoded is view_bench's.)  Items are pixels.  The photo is
// the JPEG file named by VEMLO_BENCH_JPEG (scripts/bench-images makes one).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/colour/colour_conversion.h"
#include "image/decode/jpeg_loader.h"
#include "image/raster_image.h"
#include "display_p3.h"
#include "plain_read.h"

namespace {

const char* benchJpegPath() {
  const char* path = std::getenv("VEMLO_BENCH_JPEG");
  return path ? path : "";
}

PictureColour displayP3() {
  const std::vector<uint8_t> bytes = displayP3Bytes();
  PictureColour picture;
  picture.source = ColourSource::Profile;
  if (!copyIccProfile(picture.profile, bytes.data(), bytes.size())) std::abort();
  return picture;
}

// The photo, loaded once; nothing if its file is missing.
const RasterImage* photo() {
  static RasterImage* image = loadJpeg(benchJpegPath());
  return image;
}

size_t planeBytes(const RasterImage* image) {
  return size_t(rowStride(image->header.biWidth, 24)) * size_t(image->height);
}

int64_t pixels(const RasterImage* image) { return int64_t{image->header.biWidth} * image->height; }

// In place, as a loader will: the photo's stored colours are put back,
// untimed, before each conversion.
void convertColoursInPlace(benchmark::State& state) {
  const RasterImage* stored = photo();
  if (!stored) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  RasterImage* image = newPicture(stored->header.biWidth, stored->height, 24, false);
  const PictureColour p3 = displayP3();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image->bits, stored->bits, planeBytes(stored));
    state.ResumeTiming();
    if (!convertColours(image, p3, {})) return state.SkipWithError("convertColours failed");
    benchmark::DoNotOptimize(image->bits);
  }
  state.SetItemsProcessed(state.iterations() * pixels(stored));
  freeRasterImage(image);
}

// The library's own 8-bit transform, made once, into a buffer of its own.
void lcmsTransformToSeparateBuffer(benchmark::State& state) {
  const RasterImage* stored = photo();
  if (!stored) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  cmsHPROFILE p3 = newDisplayP3(), srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(p3, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  std::vector<uint8_t> converted(planeBytes(stored));
  const cmsUInt32Number stride = cmsUInt32Number(rowStride(stored->header.biWidth, 24));
  for (auto _ : state) {
    cmsDoTransformLineStride(transform, stored->bits, converted.data(), cmsUInt32Number(stored->header.biWidth),
                             cmsUInt32Number(stored->height), stride, stride, 0, 0);
    benchmark::DoNotOptimize(converted.data());
  }
  state.SetItemsProcessed(state.iterations() * pixels(stored));
  cmsDeleteTransform(transform);
  cmsCloseProfile(p3);
  cmsCloseProfile(srgb);
}

void plainRead(benchmark::State& state) {
  const RasterImage* stored = photo();
  if (!stored) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  for (auto _ : state) readEveryByte(stored);
  state.SetItemsProcessed(state.iterations() * pixels(stored));
}

}  // namespace

BENCHMARK(convertColoursInPlace)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(lcmsTransformToSeparateBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(plainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
