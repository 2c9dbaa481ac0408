// decodeBmp on a 12-megapixel 24-bit BMP held in memory, allocating its
// picture per decode as the viewer does.  Items are pixels.  The file is
// named by VEMLO_BENCH_BMP; scripts/bench-images makes it and sets Pillow's
// reading of the same bytes beside it.
#include <benchmark/benchmark.h>

#include "bench_file.h"
#include "image/decode/bmp_loader.h"

BENCHMARK_CAPTURE(benchOurDecoder, bmp, "VEMLO_BENCH_BMP", decodeBmp)->Name("decodeBmp/photo")->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
