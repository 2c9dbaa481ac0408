/*
 * Reduces a picture and always frees the original, whatever the reduction returns.
 */
#include "load_picture.h"

#include "image/image_reduction.h"

RasterImage* reducePicture(RasterImage* image, int factor) {
  RasterImage* reduced = reduceImage(image, factor);
  freeRasterImage(image);
  return reduced;
}
