// imgdump decode IN OUT.bmp
#include <cstdio>

#include "bmp_writer.h"
#include "commands.h"
#include "load_picture.h"

int runDecodeCommand(int argumentCount, char** arguments) {
  if (argumentCount != 2) return kExitUsage;
  const char* input = arguments[0];
  const char* output = arguments[1];
  RasterImage* image = loadPicture(input);
  if (!image) {
    std::fprintf(stderr, "imgdump: cannot load %s\n", input);
    return kExitFailure;
  }
  const bool written = writeBmp(*image, output);
  freeRasterImage(image);
  if (!written) {
    std::fprintf(stderr, "imgdump: cannot write %s\n", output);
    return kExitFailure;
  }
  return kExitSuccess;
}
