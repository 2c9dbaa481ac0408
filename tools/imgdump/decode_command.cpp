// imgdump decode IN OUT.bmp
#include "command_support.h"
#include "commands.h"

// Takes exactly IN and OUT; the loaded picture is freed whether or not the write succeeds.
int runDecodeCommand(int argumentCount, char** arguments) {
  if (argumentCount != 2) return kExitUsage;
  RasterImage* image = loadPictureOrSay(arguments[0]);
  if (!image) return kExitFailure;
  const int status = writeBmpOrSay(*image, arguments[1]);
  freeRasterImage(image);
  return status;
}
