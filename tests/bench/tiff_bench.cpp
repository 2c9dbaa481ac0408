// decodeTiff against libtiff's own RGBA interface (TIFFReadRGBAImage), both
// decoding the same file from memory, each opening it and allocating its
// output per decode.  Items are pixels.  The files are named by
// VEMLO_BENCH_TIFF_NONE and VEMLO_BENCH_TIFF_LZW (8-bit RGB, uncompressed and
// LZW); scripts/bench-images makes them.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench_file.h"
#include "image/decode/tiff_loader.h"
#include "image/decode/tiff_memory_file.h"
#include "image/raster_image.h"

namespace {

// TIFFReadRGBAImage into a new width × height × 4 buffer (bottom-up, as it
// gives by default).
void libtiffRgba(benchmark::State& state, const std::string& variable) {
  const BenchFile& file = benchFileNamed(variable);
  if (!file.data) return state.SkipWithError("set VEMLO_BENCH_TIFF_NONE and VEMLO_BENCH_TIFF_LZW");
  int64_t pixels = 0;
  for (auto _ : state) {
    TiffMemoryFile memory = {file.data.get(), file.size, 0};
    TIFF* tiff = openTiffInMemory(memory, nullptr);  // over the bytes as the loader maps them
    if (!tiff) return state.SkipWithError("libtiff cannot open the file");
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    auto* raster = static_cast<uint32_t*>(std::malloc(size_t(width) * height * 4));
    const bool done = raster && TIFFReadRGBAImage(tiff, width, height, raster, 1);
    benchmark::DoNotOptimize(raster);
    std::free(raster);
    TIFFClose(tiff);
    if (!done) return state.SkipWithError("libtiff failed");
    pixels += int64_t{width} * height;
  }
  state.SetItemsProcessed(pixels);
}

}  // namespace

// Each side on each file, measured over at least a second.
int main(int argc, char** argv) {
  for (const char* kind : {"none", "lzw"}) {
    const std::string variable = std::string("VEMLO_BENCH_TIFF_") + (kind[0] == 'n' ? "NONE" : "LZW");
    benchmark::RegisterBenchmark((std::string("decodeTiff/") + kind).c_str(), benchOurDecoder, variable, decodeTiff)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("libtiffRgba/") + kind).c_str(), libtiffRgba, variable)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
