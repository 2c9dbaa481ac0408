// imgdump reduce N IN OUT.bmp
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "bmp_writer.h"
#include "commands.h"
#include "load_picture.h"

namespace {

// The whole argument as a decimal int, or false.  Any int is passed on: the
// reduction itself refuses the factors it cannot take.
bool parseFactor(const char* text, int& factor) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  factor = static_cast<int>(value);
  return true;
}

}  // namespace

int runReduceCommand(int argumentCount, char** arguments) {
  int factor = 0;
  if (argumentCount != 3 || !parseFactor(arguments[0], factor)) return kExitUsage;
  const char* input = arguments[1];
  const char* output = arguments[2];
  RasterImage* picture = loadPicture(input);
  if (!picture) {
    std::fprintf(stderr, "imgdump: cannot load %s\n", input);
    return kExitFailure;
  }
  const int bitCount = picture->header.biBitCount;
  RasterImage* reduced = reducePicture(picture, factor);
  if (!reduced) {
    std::fprintf(stderr, "imgdump: cannot reduce the %d-bit picture %s by %d\n", bitCount, input, factor);
    return kExitFailure;
  }
  const bool written = writeBmp(*reduced, output);
  freeRasterImage(reduced);
  if (!written) {
    std::fprintf(stderr, "imgdump: cannot write %s\n", output);
    return kExitFailure;
  }
  return kExitSuccess;
}
