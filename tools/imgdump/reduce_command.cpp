// imgdump reduce IN N OUT.bmp
#include <cstdio>

#include "command_support.h"
#include "commands.h"
#include "load_picture.h"

int runReduceCommand(int argumentCount, char** arguments) {
  int factor = 0;
  // Any int is passed on: the reduction itself refuses the factors it cannot take.
  if (argumentCount != 3 || !parseFactor(arguments[1], factor)) return kExitUsage;
  const char* input = arguments[0];
  RasterImage* picture = loadViewOrSay(input);
  if (!picture) return kExitFailure;
  const int bitCount = picture->header.biBitCount;
  RasterImage* reduced = reducePicture(picture, factor);
  if (!reduced) {
    std::fprintf(stderr, "imgdump: cannot reduce the %d-bit picture %s by %d\n", bitCount, input, factor);
    return kExitFailure;
  }
  const int status = writeBmpOrSay(*reduced, arguments[2]);
  freeRasterImage(reduced);
  return status;
}
