// decodeTiff against libtiff's own RGBA interface (TIFFReadRGBAImage), both
// decoding the same file from memory, each opening it and allocating its
// output per decode.  Items are pixels.  The files are named by
// VEMLO_BENCH_TIFF_NONE and VEMLO_BENCH_TIFF_LZW (8-bit RGB, uncompressed and
// LZW); scripts/bench-images makes them.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_file.h"
#include "image/decode/tiff_loader.h"
#include "image/raster_image.h"

namespace {

// --- libtiff over the same bytes, mapped as the loader maps them -----------------

struct MemoryFile {
  const uint8_t* data;
  toff_t size, position;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  const toff_t taken = file->position < file->size ? std::min<toff_t>(toff_t(count), file->size - file->position) : 0;
  std::memcpy(buffer, file->data + file->position, size_t(taken));
  file->position += taken;
  return tmsize_t(taken);
}
tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return -1; }
toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  file->position = (whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0) + offset;
  return file->position;
}
int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
int mapMemory(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<MemoryFile*>(handle);
  *base = const_cast<uint8_t*>(file->data);
  *size = file->size;
  return 1;
}
void unmapMemory(thandle_t, void*, toff_t) {}

// TIFFReadRGBAImage into a new width × height × 4 buffer (bottom-up, as it
// gives by default).
void libtiffRgba(benchmark::State& state, const std::string& variable) {
  const BenchFile& file = benchFileNamed(variable);
  if (!file.data) return state.SkipWithError("set VEMLO_BENCH_TIFF_NONE and VEMLO_BENCH_TIFF_LZW");
  int64_t pixels = 0;
  for (auto _ : state) {
    MemoryFile memory = {file.data.get(), file.size, 0};
    TIFF* tiff = TIFFClientOpen("bench", "r", &memory, readMemory, writeNothing, seekMemory, closeMemory, sizeOfMemory,
                                mapMemory, unmapMemory);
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
