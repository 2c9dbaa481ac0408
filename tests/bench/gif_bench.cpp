// decodeGif against giflib's DGifSlurp on one large dithered photo-like GIF,
// made here with giflib's encoder.  Prints megapixels per second for both.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/decode/gif_decoder.h"

namespace {

// The synthetic picture is 4000 × 3000, so each decode covers 12 megapixels.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kLevels[3] = {6, 7, 6};  // a 252-colour palette of red, green, blue levels

// Read cursor handed to giflib as UserData; readPos counts the bytes already given out of the
// shared file bytes.
struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t readPos;
};

// giflib's output callback: appends every chunk to the vector passed to EGifOpen and reports the
// whole length as written.
int writeToMemory(GifFileType* gif, const GifByteType* data, int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
  bytes->insert(bytes->end(), data, data + length);
  return length;
}

int readFromMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  // The copy is clamped to what is left, so a read at the end returns 0 bytes rather than
  // overrunning.
  const size_t count = std::min(size_t(length), reader->bytes->size() - reader->readPos);
  std::memcpy(data, reader->bytes->data() + reader->readPos, count);
  reader->readPos += count;
  return int(count);
}

// A smooth colour field, like a photo's, quantised with Floyd-Steinberg
// dithering: the noisy index pattern that makes real GIF photos.
std::vector<GifPixelType> ditheredPhoto() {
  // Two error rows of kWidth + 2 pixels, alternated by y % 2; pixel x lives at slot x + 1, so the
  // one-pixel margins take the spill past either edge.
  std::vector<float> error(size_t(kWidth + 2) * 2 * 3, 0.0f);
  std::vector<GifPixelType> pixels(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    float* current = error.data() + size_t(y % 2) * (kWidth + 2) * 3;
    float* next = error.data() + size_t((y + 1) % 2) * (kWidth + 2) * 3;
    // The row below starts clean before this row pushes its error into it.
    std::fill(next, next + (kWidth + 2) * 3, 0.0f);
    for (int x = 0; x < kWidth; ++x) {
      const float fx = float(x) / kWidth, fy = float(y) / kHeight;
      const float wanted[3] = {0.5f + 0.45f * std::sin(6.0f * fx + 2.0f * fy),
                               0.5f + 0.45f * std::sin(4.0f * fy - 3.0f * fx * fy),
                               0.5f + 0.45f * std::cos(5.0f * (fx + fy))};
      int index = 0;
      for (int c = 0; c < 3; ++c) {
        // The wanted value plus carried error, clamped, is rounded to the nearest of the channel's
        // levels, e.g. 0.55 with 6 levels gives round(2.75) = 3.
        const float value = std::clamp(wanted[c] + current[(x + 1) * 3 + c], 0.0f, 1.0f);
        const int level = int(std::lround(value * float(kLevels[c] - 1)));
        const float residual = value - float(level) / float(kLevels[c] - 1);
        // Floyd-Steinberg weights: 7/16 to the right, then 3/16, 5/16 and 1/16 below-left, below
        // and below-right.
        current[(x + 2) * 3 + c] += residual * 7 / 16;
        next[x * 3 + c] += residual * 3 / 16;
        next[(x + 1) * 3 + c] += residual * 5 / 16;
        next[(x + 2) * 3 + c] += residual * 1 / 16;
        // Mixed radix: index = (red × 7 + green) × 6 + blue, at most 251.
        index = index * kLevels[c] + level;
      }
      pixels[size_t(y) * kWidth + size_t(x)] = GifPixelType(index);
    }
  }
  return pixels;
}

const std::vector<uint8_t>& photoGif() {
  // Built once on first call, so the encoding is never timed.
  static const std::vector<uint8_t> bytes = [] {
    // Entries 252 to 255 stay black; the map needs 256 entries for 8-bit codes.
    std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
    for (int i = 0; i < kLevels[0] * kLevels[1] * kLevels[2]; ++i)
      colours[size_t(i)] = {GifByteType(i / 42 * 51), GifByteType(i / 6 % 7 * 42), GifByteType(i % 6 * 51)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    std::vector<uint8_t> file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, writeToMemory, &error);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
    std::vector<GifPixelType> pixels = ditheredPhoto();
    for (int y = 0; y < kHeight; ++y) EGifPutLine(gif, pixels.data() + size_t(y) * kWidth, kWidth);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
  }();
  return bytes;
}

void reportMegapixels(benchmark::State& state) {
  // kIsRate divides the total megapixels decoded (12 per iteration) by the measured time.
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
  state.counters["file_MB"] = double(photoGif().size()) / 1e6;
}

void BM_decodeGif(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = photoGif();
  for (auto _ : state) {
    RasterImage* image = decodeGif(bytes.data(), bytes.size());
    if (!image) {
      state.SkipWithError("decodeGif failed");
      break;
    }
    benchmark::DoNotOptimize(image->bits);
    freeRasterImage(image);
  }
  reportMegapixels(state);
}
BENCHMARK(BM_decodeGif)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_giflibDGifSlurp(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = photoGif();
  for (auto _ : state) {
    // A fresh cursor per iteration, so each slurp rereads the file from its start.
    MemoryReader reader{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("DGifSlurp failed");
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  reportMegapixels(state);
}
BENCHMARK(BM_giflibDGifSlurp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
