// decodePng against libpng and decodeWebp against libwebp's one-call decoder,
// every side decoding the same file from memory into a buffer it allocates per
// decode, as our decoders must.  Items are pixels.  The files are named by
// VEMLO_BENCH_PNG_PHOTO and VEMLO_BENCH_PNG_FLAT (8-bit truecolour PNGs) and
// VEMLO_BENCH_WEBP (a lossy, opaque WebP); scripts/bench-images makes them.
#include <benchmark/benchmark.h>
#include <png.h>
#include <webp/decode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_file.h"
#include "image/decode/file_bytes.h"
#include "image/decode/png_loader.h"
#include "image/raster_image.h"
#include "image/decode/webp_loader.h"

namespace {

// --- libpng --------------------------------------------------------------------

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void readFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->size - reader->at) png_error(png, "file ends early");
  std::memcpy(out, reader->data + reader->at, count);
  reader->at += count;
}

// libpng's classic reader, default options, every row straight into a new
// width × 3 buffer in one png_read_image call.  With bgr the library swaps red
// and blue itself (png_set_bgr), which is the order our images keep.  The
// buffer and the row table live outside this frame: a longjmp back must not
// find them in a state it cannot vouch for.
bool libpngClassicDecode(const BenchFile& file, bool bgr, unsigned char** buffer, std::vector<png_bytep>& rows,
                         int64_t* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  MemoryReader reader{file.data.get(), file.size, 0};
  png_set_read_fn(png, &reader, readFromMemory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)
    png_error(png, "not 8-bit truecolour");
  if (bgr) png_set_bgr(png);
  png_read_update_info(png, info);
  const size_t stride = size_t(width) * 3;
  *buffer = static_cast<unsigned char*>(std::malloc(stride * height));
  rows.resize(height);
  for (size_t r = 0; r < height; ++r) rows[r] = *buffer + r * stride;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *pixels += int64_t{width} * height;
  return true;
}

void libpngClassic(benchmark::State& state, const char* variable, bool bgr) {
  const BenchFile& file = benchFileNamed(variable);
  if (!file.data) return state.SkipWithError("set VEMLO_BENCH_PNG_PHOTO and VEMLO_BENCH_PNG_FLAT");
  int64_t pixels = 0;
  std::vector<png_bytep> rows;
  for (auto _ : state) {
    unsigned char* buffer = nullptr;
    const bool done = libpngClassicDecode(file, bgr, &buffer, rows, &pixels);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    if (!done) return state.SkipWithError("libpng failed");
  }
  state.SetItemsProcessed(pixels);
}

// libpng's simplified reader (png_image) into a new packed RGB buffer.
void libpngSimplified(benchmark::State& state, const char* variable) {
  const BenchFile& file = benchFileNamed(variable);
  if (!file.data) return state.SkipWithError("set VEMLO_BENCH_PNG_PHOTO and VEMLO_BENCH_PNG_FLAT");
  int64_t pixels = 0;
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data.get(), file.size))
      return state.SkipWithError("libpng failed");
    image.format = PNG_FORMAT_RGB;
    auto* buffer = static_cast<unsigned char*>(std::malloc(PNG_IMAGE_SIZE(image)));
    const bool done = png_image_finish_read(&image, nullptr, buffer, 0, nullptr) != 0;
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    if (!done) return state.SkipWithError("libpng failed");
    pixels += int64_t{image.width} * image.height;
  }
  state.SetItemsProcessed(pixels);
}

// --- libwebp -------------------------------------------------------------------

// libwebp's one-call decoder with a WebPDecoderConfig at its default options,
// into a new external BGR buffer: the path of the library's own command-line decoder.
void libwebpDecode(benchmark::State& state) {
  const BenchFile& file = benchFileNamed("VEMLO_BENCH_WEBP");
  if (!file.data) return state.SkipWithError("set VEMLO_BENCH_WEBP");
  int64_t pixels = 0;
  for (auto _ : state) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(file.data.get(), file.size, &config.input) != VP8_STATUS_OK)
      return state.SkipWithError("libwebp failed");
    const int width = config.input.width, height = config.input.height;
    const size_t stride = size_t(width) * 3;
    auto* buffer = static_cast<uint8_t*>(std::malloc(stride * size_t(height)));
    config.output.colorspace = MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = buffer;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = stride * size_t(height);
    const bool done = WebPDecode(file.data.get(), file.size, &config) == VP8_STATUS_OK;
    benchmark::DoNotOptimize(buffer);
    WebPFreeDecBuffer(&config.output);
    std::free(buffer);
    if (!done) return state.SkipWithError("libwebp failed");
    pixels += int64_t{width} * height;
  }
  state.SetItemsProcessed(pixels);
}

}  // namespace

// Every decoder on every file it reads, each measured over at least a second.
int main(int argc, char** argv) {
  const auto add = [](const std::string& name, auto function, auto... arguments) {
    benchmark::RegisterBenchmark(name.c_str(), function, arguments...)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  };
  for (const char* file : {"photo", "flat"}) {
    const char* variable = std::strcmp(file, "photo") == 0 ? "VEMLO_BENCH_PNG_PHOTO" : "VEMLO_BENCH_PNG_FLAT";
    add(std::string("decodePng/") + file, benchOurDecoder, variable, decodePng);
    add(std::string("libpngRgb/") + file, libpngClassic, variable, false);
    add(std::string("libpngBgr/") + file, libpngClassic, variable, true);
    add(std::string("libpngSimplified/") + file, libpngSimplified, variable);
  }
  add("decodeWebp/photo", benchOurDecoder, "VEMLO_BENCH_WEBP", decodeWebp);
  add("libwebpDecode/photo", libwebpDecode);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
