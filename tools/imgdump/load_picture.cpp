#include "load_picture.h"

#include <cstdlib>

#include "image/gif_decoder.h"
#include "image/image_reduction.h"
#include "image/jpeg_loader.h"

RasterImage* loadPicture(const char* path) {
  // As the image window does: the two loaders alone decide the kind of file, JPEG first.
  RasterImage* image = loadJpeg(path);
  return image ? image : loadGif(path);
}

RasterImage* reducePicture(RasterImage* image, int factor) {
  const int bitCount = image->header.biBitCount;
  auto* reduced = static_cast<RasterImage*>(std::calloc(1, sizeof(RasterImage)));
  const int result = !reduced || (bitCount != 8 && bitCount != 24) ? -1
                     : bitCount == 8 ? reduce8(image, factor, reduced)
                                     : reduce24(image, factor, reduced);
  freeRasterImage(image);
  if (result == 0) return reduced;
  freeRasterImage(reduced);
  return nullptr;
}
