#include "image/picture_loader.h"

#include "image/gif_decoder.h"
#include "image/jpeg_loader.h"

RasterImage* loadPicture(const char* path) {
  RasterImage* image = loadJpeg(path);
  return image ? image : loadGif(path);
}
