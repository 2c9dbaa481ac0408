#include "image/checkerboard.h"

void compositeRow(const RasterImage* image, int32_t y, uint8_t* out) {
  const uint8_t* pixel = image->rows[y];
  const uint8_t* alpha = alphaRow(image, y);
  const bool darkFirst = (y / kCheckerSquare) % 2 == 1;
  for (int32_t x = 0; x < image->header.biWidth; ++x, pixel += 3, out += 3) {
    const bool dark = ((x / kCheckerSquare) % 2 == 1) != darkFirst;
    const uint32_t backing = (dark ? kCheckerDark : kCheckerLight) * uint32_t(255 - alpha[x]);
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((pixel[c] * uint32_t(alpha[x]) + backing + 127) / 255);
  }
}
