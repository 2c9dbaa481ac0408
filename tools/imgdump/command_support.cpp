/*
 * Helpers the subcommands share: a strict decimal parse, and wrappers that load or write a picture
 * and print a one-line message on standard error when that fails.
 */
#include "command_support.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "bmp_writer.h"
#include "commands.h"
#include "load_picture.h"

bool parseFactor(const char* text, int& factor) {
  char* end = nullptr;
  // Cleared so that errno tells an out-of-range strtol apart from an earlier error; an empty
  // argument or trailing text such as "3x" also fails.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  factor = static_cast<int>(value);
  return true;
}

namespace {

RasterImage* saidIfMissing(RasterImage* picture, const char* path) {
  if (!picture) std::fprintf(stderr, "imgdump: cannot load %s\n", path);
  return picture;
}

}  // namespace

RasterImage* loadPictureOrSay(const char* path) { return saidIfMissing(loadPicture(path), path); }

RasterImage* loadViewOrSay(const char* path, const DisplayColour& display) {
  return saidIfMissing(loadPicture(path, &display), path);
}

int writeBmpOrSay(const RasterImage& image, const char* path) {
  if (writeBmp(image, path)) return kExitSuccess;
  std::fprintf(stderr, "imgdump: cannot write %s\n", path);
  return kExitFailure;
}
