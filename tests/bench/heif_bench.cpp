// decodeHeif against the library's own path, the one heif-convert takes:
// heif_decode_image of the primary image into interleaved red, green, blue in
// memory, with the same decoding threads as ours.  Both decode the same file
// from memory into a picture allocated per decode.  Items are pixels.  The
// files are named by VEMLO_BENCH_HEIC and VEMLO_BENCH_AVIF (12-megapixel
// photographs, opaque); scripts/bench-images makes them.
#include <libheif/heif.h>

#include <cstdint>
#include <string>
#include <utility>

#include "image/decode/heif_loader.h"
#include "bench_file.h"

namespace {

void ours(benchmark::State& state, const char* variable) { benchOurDecoder(state, variable, decodeHeif); }

// The decoding threads decodeHeif gives a grid's tiles (its kTileThreads).
constexpr int kTileThreads = 2;

// heif-convert's path, default decoding options, into interleaved RGB.
void library(benchmark::State& state, const char* variable) {
  const BenchFile& file = benchFileNamed(variable);
  if (!file.data) return state.SkipWithError((std::string("set ") + variable).c_str());
  int64_t pixels = 0;
  for (auto _ : state) {
    heif_context* context = heif_context_alloc();
    heif_context_set_max_decoding_threads(context, kTileThreads);
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    const bool done =
        heif_context_read_from_memory_without_copy(context, file.data.get(), file.size, nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
            heif_error_Ok;
    if (done) {
      pixels += int64_t{heif_image_get_width(image, heif_channel_interleaved)} *
                heif_image_get_height(image, heif_channel_interleaved);
      benchmark::DoNotOptimize(heif_image_get_plane_readonly(image, heif_channel_interleaved, nullptr));
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    if (!done) return state.SkipWithError("libheif failed");
  }
  state.SetItemsProcessed(pixels);
}

}  // namespace

// Each side on each file, measured over at least two seconds of the whole
// process's processor time: the decoders' own threads do the work while the
// calling one waits, so its time alone would say nothing, and wall-clock time
// would count the load others put on the machine.
int main(int argc, char** argv) {
  for (const auto& [name, variable] : {std::pair{"heic", "VEMLO_BENCH_HEIC"}, std::pair{"avif", "VEMLO_BENCH_AVIF"}}) {
    benchmark::RegisterBenchmark((std::string("decodeHeif/") + name).c_str(), ours, variable)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark((std::string("libheif/") + name).c_str(), library, variable)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->MeasureProcessCPUTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
