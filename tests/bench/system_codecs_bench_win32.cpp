// system-codecs-bench PATH [ROUNDS]: how long Windows' own codecs take over a
// file, once in a fresh process (COM starting, the codecs loading) and then
// ROUNDS times more (default 100).  On a file no codec reads, this is what the
// last resort adds before the error image.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/decode/system_codecs_win32.h"

namespace {

double millisecondsFor(const char* path) {
  const auto start = std::chrono::steady_clock::now();
  freeRasterImage(loadWithSystemCodecs(path));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: system-codecs-bench PATH [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
  const double first = millisecondsFor(argv[1]);
  std::vector<double> later;
  for (int i = 0; i < rounds; ++i) later.push_back(millisecondsFor(argv[1]));
  std::sort(later.begin(), later.end());
  std::printf("%s: first use %.2f ms, later uses median %.3f ms (fastest %.3f, slowest %.3f of %d)\n", argv[1],
              first, later[later.size() / 2], later.front(), later.back(), rounds);
  return 0;
}
