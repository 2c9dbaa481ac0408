// decodeJxl against libjxl decoding into a red, green, blue buffer as djxl
// does: the same file from memory, the same two worker threads, a buffer
// allocated per decode.  Items are pixels.  The file is named by
// VEMLO_BENCH_JXL (an opaque lossy JPEG XL); scripts/bench-images makes it.
#include <benchmark/benchmark.h>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bench_file.h"
#include "image/decode/jxl_loader.h"
#include "image/raster_image.h"

namespace {

struct DecoderDestroy {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy {
  void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

// One decode as djxl makes it: basic info, then the frame into a packed
// red, green, blue buffer of 8-bit samples.  The pixels, or 0 on failure.
int64_t libjxlDecode(const BenchFile& file, void* runner) {
  std::unique_ptr<JxlDecoder, DecoderDestroy> decoder(JxlDecoderCreate(nullptr));
  JxlDecoder* dec = decoder.get();
  if (!dec || JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner) != JXL_DEC_SUCCESS ||
      JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec, file.data.get(), file.size) != JXL_DEC_SUCCESS)
    return 0;
  JxlDecoderCloseInput(dec);
  const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  JxlBasicInfo info = {};
  std::unique_ptr<uint8_t, decltype(&std::free)> buffer(nullptr, &std::free);
  for (;;) {
    switch (JxlDecoderProcessInput(dec)) {
      case JXL_DEC_BASIC_INFO:
        if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS) return 0;
        break;
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        size_t bytes = 0;
        if (JxlDecoderImageOutBufferSize(dec, &format, &bytes) != JXL_DEC_SUCCESS) return 0;
        buffer.reset(static_cast<uint8_t*>(std::malloc(bytes)));
        if (!buffer || JxlDecoderSetImageOutBuffer(dec, &format, buffer.get(), bytes) != JXL_DEC_SUCCESS) return 0;
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        benchmark::DoNotOptimize(buffer.get());
        return int64_t{info.xsize} * info.ysize;
      default:
        return 0;
    }
  }
}

// djxl makes its runner once for all its repetitions; so does this side.
void libjxl(benchmark::State& state) {
  const BenchFile& file = benchFileNamed("VEMLO_BENCH_JXL");
  if (!file.data) return state.SkipWithError("set VEMLO_BENCH_JXL");
  const std::unique_ptr<void, RunnerDestroy> runner(JxlThreadParallelRunnerCreate(nullptr, 2));
  int64_t pixels = 0;
  for (auto _ : state) {
    const int64_t decoded = libjxlDecode(file, runner.get());
    if (decoded == 0) return state.SkipWithError("libjxl failed");
    pixels += decoded;
  }
  state.SetItemsProcessed(pixels);
}

}  // namespace

// Real time, not the processor time of this thread: both sides decode on two
// worker threads besides it.
BENCHMARK_CAPTURE(benchOurDecoder, jxl, "VEMLO_BENCH_JXL", decodeJxl)->Name("decodeJxl/photo")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(libjxl)->Name("libjxlRgb/photo")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

BENCHMARK_MAIN();
