// The colour conversion of a 24-megapixel photo taken as Display P3 to sRGB:
// convertColours in place (preparing its tables included, its rows in bands
// on the machine's processors) and its tables alone on one thread, beside
// Little CMS's own cmsDoTransform from a separate buffer, a plain read of the
// rows, and the untagged load the conversion adds to.  Items are pixels.  The photo is
// the JPEG file named by VEMLO_BENCH_JPEG (scripts/bench-images makes one).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/colour/colour_conversion.h"
#include "image/colour/colour_profiles.h"
#include "image/colour/colour_transform.h"
#include "image/decode/jpeg_loader.h"
#include "image/raster_image.h"
#include "plain_read.h"

namespace {

const char* benchJpegPath() {
  const char* path = std::getenv("VEMLO_BENCH_JPEG");
  return path ? path : "";
}

// Display P3 as Apple's profile has it: DCI-P3's primaries, D65, sRGB's curve.
cmsHPROFILE newDisplayP3() {
  const cmsCIExyY white{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return profile;
}

PictureColour displayP3() {
  cmsHPROFILE profile = newDisplayP3();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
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

void loadUntagged(benchmark::State& state) {
  int64_t loaded = 0;
  for (auto _ : state) {
    RasterImage* image = loadJpeg(benchJpegPath());
    if (!image) return state.SkipWithError("loadJpeg failed: set VEMLO_BENCH_JPEG");
    loaded += pixels(image);
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  state.SetItemsProcessed(loaded);
}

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

// Our tables alone over the rows on this thread, prepared once.
void tablesOnOneThread(benchmark::State& state) {
  const RasterImage* stored = photo();
  if (!stored) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  RasterImage* image = newPicture(stored->header.biWidth, stored->height, 24, false);
  LcmsSession session;
  const ProfileOwner p3 = openPictureProfile(session, displayP3());
  const ProfileOwner srgb = openDisplayProfile(session, {});
  ColourTransform transform;
  if (!prepareColourTransform(transform, session, p3.get(), srgb.get()) ||
      transform.kind != ColourTransform::Kind::MatrixShaper)
    return state.SkipWithError("no tables between Display P3 and sRGB");
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image->bits, stored->bits, planeBytes(stored));
    state.ResumeTiming();
    for (int32_t y = 0; y < image->height; ++y) applyColourTransform(transform, image->rows[y], image->header.biWidth);
    benchmark::DoNotOptimize(image->bits);
  }
  state.SetItemsProcessed(state.iterations() * pixels(stored));
  freeRasterImage(image);
}

void plainRead(benchmark::State& state) {
  const RasterImage* stored = photo();
  if (!stored) return state.SkipWithError("set VEMLO_BENCH_JPEG");
  for (auto _ : state) readEveryByte(stored);
  state.SetItemsProcessed(state.iterations() * pixels(stored));
}

}  // namespace

// Real time: convertColours works on more than this thread.
BENCHMARK(loadUntagged)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(convertColoursInPlace)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(tablesOnOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(lcmsTransformToSeparateBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(plainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_MAIN();
