// Time to the first frame of a large animated WebP: libwebp's animation
// decoder alone (WebPAnimDecoderNew and the first WebPAnimDecoderGetNext, in
// straight BGRA), as its defaults have it and with its worker thread as ours
// has it, against openWebpAnimation and its first next(), which adds the split
// into our 24-bit canvas and alpha plane.  Wall time: the worker thread's
// share is the point of it.  The animations, 2400 ×
// 1600 with soft transparency, lossy and lossless, are made at start by
// img2webp from generated pictures.  Copying the file into a fresh block and
// tearing down lie outside the timing on both sides.
#include <benchmark/benchmark.h>
#include <webp/demux.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench_file.h"
#include "image/animation/webp_frame_source.h"

namespace {

constexpr int kWidth = 2400;
constexpr int kHeight = 1600;
constexpr int kFrames = 3;

// A smooth photo-like field with a little noise, drifting from frame to
// frame, under an alpha that fades out across an ellipse.
bool writePam(const std::string& path, int frame) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", kWidth, kHeight);
  std::string row(size_t(kWidth) * 4, '\0');
  uint32_t noise = 1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const float fx = float(x + 40 * frame) / kWidth, fy = float(y) / kHeight;
      const float dx = (float(x) - kWidth / 2.0f) / (kWidth / 2.5f), dy = (float(y) - kHeight / 2.0f) / (kHeight / 2.5f);
      const float fade = std::fmin(1.0f, std::fmax(0.0f, 1.5f - std::sqrt(dx * dx + dy * dy)));
      const int grain = int(noise >> 28) - 8;
      const float channels[4] = {0.5f + 0.45f * std::sin(6.0f * fx + 2.0f * fy),
                                 0.5f + 0.45f * std::sin(4.0f * fy - 3.0f * fx * fy),
                                 0.5f + 0.45f * std::cos(5.0f * (fx + fy)), fade};
      for (int c = 0; c < 4; ++c)
        row[size_t(x) * 4 + size_t(c)] = char(std::fmin(255.0f, std::fmax(0.0f, channels[c] * 255 + (c < 3 ? grain : 0))));
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  return std::fclose(file) == 0;
}

// Where the pictures and animations are made, removed when the run ends.
std::string scratchDirectory;

// The animation in the given img2webp frame mode, made at the first call.
const BenchFile& animation(const std::string& mode) {
  static std::map<std::string, BenchFile> made;
  BenchFile& file = made[mode];
  if (file.data) return file;
  if (scratchDirectory.empty()) {
    char pattern[] = "/tmp/vemlo-webp-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    scratchDirectory = pattern;
    for (int frame = 0; frame < kFrames; ++frame)
      if (!writePam(scratchDirectory + "/frame" + std::to_string(frame) + ".pam", frame)) std::abort();
  }
  const std::string path = scratchDirectory + "/" + mode + ".webp";
  std::string command = "img2webp -" + mode;
  for (int frame = 0; frame < kFrames; ++frame)
    command += " " + scratchDirectory + "/frame" + std::to_string(frame) + ".pam";
  if (std::system((command + " -o " + path + " >/dev/null 2>&1").c_str()) != 0) std::abort();
  file.data = readFileBytes(path.c_str(), file.size);
  if (!file.data) std::abort();
  return file;
}

FileBytes copyOf(const BenchFile& file) {
  FileBytes bytes(static_cast<uint8_t*>(allocateBlock(file.size)));
  std::memcpy(bytes.get(), file.data.get(), file.size);
  return bytes;
}

void libwebpFirstFrame(benchmark::State& state, const std::string& mode, bool threads) {
  const BenchFile& file = animation(mode);
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;
  options.use_threads = threads;
  for (auto _ : state) {
    state.PauseTiming();
    FileBytes bytes = copyOf(file);
    const WebPData data = {bytes.get(), file.size};
    state.ResumeTiming();
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!decoder || !WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) return state.SkipWithError("libwebp failed");
    benchmark::DoNotOptimize(pixels);
    state.PauseTiming();
    WebPAnimDecoderDelete(decoder);
    bytes.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void ourFirstFrame(benchmark::State& state, const std::string& mode) {
  const BenchFile& file = animation(mode);
  for (auto _ : state) {
    state.PauseTiming();
    FileBytes bytes = copyOf(file);
    state.ResumeTiming();
    std::unique_ptr<FrameSource> source = openWebpAnimation(bytes, file.size);
    if (!source || source->next() != FrameStep::Frame) return state.SkipWithError("openWebpAnimation failed");
    benchmark::DoNotOptimize(source->canvas().bits);
    state.PauseTiming();
    source.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

}  // namespace

// Each side on each animation, side by side, each measured over at least two seconds.
int main(int argc, char** argv) {
  for (const std::string mode : {"lossy", "lossless"}) {
    benchmark::RegisterBenchmark(("libwebpFirstFrame/" + mode).c_str(), libwebpFirstFrame, mode, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("libwebpFirstFrameThreaded/" + mode).c_str(), libwebpFirstFrame, mode, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("openWebpAnimation/" + mode).c_str(), ourFirstFrame, mode)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!scratchDirectory.empty()) std::filesystem::remove_all(scratchDirectory);
  return 0;
}
