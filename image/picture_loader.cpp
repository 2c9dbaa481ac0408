/*
 * Picks a loader for a picture file by its first twelve bytes: PNG and WebP by signature, anything
 * else tried as JPEG, then as GIF.
 */
#include "image/picture_loader.h"

#include <cstdio>

#include "image/gif_decoder.h"
#include "image/jpeg_loader.h"
#include "image/png_loader.h"
#include "image/webp_loader.h"

namespace {

enum class Kind { Png, Webp, Other };

Kind kindOf(const char* path) {
  // A file that cannot be opened leaves read at 0, so no signature matches and it goes to the JPEG
  // and GIF loaders.
  uint8_t start[12] = {};
  size_t read = 0;
  if (std::FILE* file = std::fopen(path, "rb")) {
    read = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
  }
  if (isPng(start, read)) return Kind::Png;
  if (isWebp(start, read)) return Kind::Webp;
  return Kind::Other;
}

}  // namespace

RasterImage* loadPicture(const char* path) {
  switch (kindOf(path)) {
    case Kind::Png: return loadPng(path);
    case Kind::Webp: return loadWebp(path);
    case Kind::Other: break;
  }
  RasterImage* image = loadJpeg(path);
  return image ? image : loadGif(path);
}
