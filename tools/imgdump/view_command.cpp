// imgdump view IN OUT.bmp [--display PROFILE.icc]
#include <cstdio>
#include <cstring>

#include "command_support.h"
#include "commands.h"
#include "image/colour/colour_conversion.h"
#include "image/decode/file_bytes.h"

// Writes the picture at arguments[0] as a BMP at arguments[1]. With exactly two arguments the
// display's colours stay at their default (sRGB); with four, the third being --display, the fourth
// names an ICC profile read into the display's colours before loading. An unreadable profile ends
// with failure, and any other argument count gives the usage status. The loaded image is freed
// after writing, whatever the write returned.
int runViewCommand(int argumentCount, char** arguments) {
  const bool withProfile = argumentCount == 4 && std::strcmp(arguments[2], "--display") == 0;
  if (argumentCount != 2 && !withProfile) return kExitUsage;
  DisplayColour display;
  if (withProfile) {
    size_t size = 0;
    const FileBytes profile = readFileBytes(arguments[3], size);
    if (!profile) {
      std::fprintf(stderr, "imgdump: cannot read %s\n", arguments[3]);
      return kExitFailure;
    }
    display = displayColourFrom(profile.get(), size);
  }
  RasterImage* image = loadViewOrSay(arguments[0], display);
  if (!image) return kExitFailure;
  const int status = writeBmpOrSay(*image, arguments[1]);
  freeRasterImage(image);
  return status;
}
