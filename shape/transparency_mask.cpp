#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "shape/shape_message.h"
#include "shape/wregion.h"

namespace {

// A byte this much or more away from the key's makes a 24-bit pixel foreground.
constexpr int kColourTolerance = 16;

struct MaskColour {
  uint8_t red, green, blue;
};
// Indices 7 to 255 stay black (deeper outlines).
constexpr MaskColour kMaskColours[] = {
    {255, 255, 255},  // background
    {0, 0, 0},        // foreground
    {255, 180, 180},  // visited background
    {0, 170, 0},      // visited foreground
    {0, 255, 255},    // outlines at depth 1
    {255, 255, 0},    // depth 2
    {255, 0, 255},    // depth 3
};

void fillColourTable(RasterImage* mask) {
  int index = 0;
  for (const MaskColour& colour : kMaskColours) {
    mask->colours[index].rgbRed = colour.red;
    mask->colours[index].rgbGreen = colour.green;
    mask->colours[index].rgbBlue = colour.blue;
    ++index;
  }
}

void classifyIndexed(const RasterImage* image, RasterImage* mask, int32_t width) {
  const uint8_t key = image->rows[0][0];
  for (int32_t y = 0; y < mask->height; ++y)
    for (int32_t x = 0; x < width; ++x) mask->rows[y][x] = image->rows[y][x] == key ? 0 : 1;
}

void classifyColour(const RasterImage* image, RasterImage* mask, int32_t width) {
  const uint8_t* key = image->rows[0];
  for (int32_t y = 0; y < mask->height; ++y) {
    const uint8_t* pixel = image->rows[y];
    for (int32_t x = 0; x < width; ++x, pixel += 3) {
      bool differs = false;
      for (int b = 0; b < 3; ++b) differs = differs || std::abs(pixel[b] - key[b]) >= kColourTolerance;
      mask->rows[y][x] = differs ? 1 : 0;
    }
  }
}

// The four clean-up passes, each in place, top to bottom and left to right,
// so a changed pixel is seen with its new value by later tests of the pass.
void removeSpecks(RasterImage* mask, int32_t width, uint8_t around) {
  uint8_t** r = mask->rows;
  for (int32_t y = 1; y < mask->height - 1; ++y)
    for (int32_t x = 1; x < width - 1; ++x)
      if (r[y - 1][x] == around && r[y][x - 1] == around && r[y][x + 1] == around && r[y + 1][x] == around)
        r[y][x] = around;
}

// A 2 × 2 block whose diagonals disagree: the top-left pixel takes the value
// of its two edge neighbours in the block.
void breakDiagonals(RasterImage* mask, int32_t width, uint8_t topLeft) {
  const uint8_t other = topLeft == 0 ? 1 : 0;
  uint8_t** r = mask->rows;
  for (int32_t y = 0; y < mask->height - 1; ++y)
    for (int32_t x = 0; x < width - 1; ++x)
      if (r[y][x] == topLeft && r[y][x + 1] == other && r[y + 1][x] == other && r[y + 1][x + 1] == topLeft)
        r[y][x] = other;
}

void cleanMask(RasterImage* mask, int32_t width) {
  removeSpecks(mask, width, 0);   // lone specks
  removeSpecks(mask, width, 1);   // pinholes
  breakDiagonals(mask, width, 0); // rising diagonals
  breakDiagonals(mask, width, 1); // falling diagonals
}

}  // namespace

void WRegion::makeMask(const RasterImage* image) {
  freeRasterImage(mask);
  mask = nullptr;
  if (!image) return;
  const int bitCount = image->header.biBitCount;
  const int32_t width = image->header.biWidth;
  if ((bitCount != 8 && bitCount != 24) || width < 0 || image->height < 0) return;

  RasterImage* made = newRasterImage();
  if (!made) return;
  made->header.biWidth = width;
  made->header.biHeight = -image->height;
  made->header.biBitCount = 8;
  made->header.biCompression = BI_RGB;
  made->height = image->height;
  const int32_t stride = rowStride(width, 8);
  if (stride < 0 || !allocatePixels(made, stride)) {
    freeRasterImage(made);
    showShapeMessage("Not enough memory for mask.", "vemlo");
    return;
  }
  fillColourTable(made);
  // An empty picture has no top-left pixel to key on and nothing to classify.
  if (width > 0 && made->height > 0) {
    if (bitCount == 8) {
      classifyIndexed(image, made, width);
    } else {
      classifyColour(image, made, width);
      erodeMask(made, 0);
      erodeMask(made, 0);
    }
    cleanMask(made, width);
  }
  mask = made;
}

void erodeMask(RasterImage* mask, uint8_t value) {
  const int32_t width = mask->header.biWidth;
  const int32_t height = mask->height;
  if (height < 4 || width < 1) return;
  // Two row buffers: row i − 1 is written back only after row i is computed,
  // so every computation reads rows the pass has not changed yet.
  std::unique_ptr<uint8_t, decltype(&std::free)> buffers(
      static_cast<uint8_t*>(std::calloc(2, static_cast<size_t>(width))), &std::free);
  if (!buffers) return;  // no memory: the mask stays as it was
  uint8_t* pending = buffers.get();          // output for row i − 1 (row 0: cleared)
  uint8_t* current = buffers.get() + width;  // output for row i
  uint8_t** r = mask->rows;
  for (int32_t i = 1; i <= height - 3; ++i) {
    current[0] = 0;
    current[width - 1] = 0;
    for (int32_t j = 1; j < width - 1; ++j) {
      const bool spreads = r[i][j] == value || r[i - 1][j] == value || r[i + 1][j] == value ||
                           r[i][j - 1] == value || r[i][j + 1] == value;
      current[j] = spreads ? value : r[i][j];
    }
    std::memcpy(r[i - 1], pending, static_cast<size_t>(width));
    std::swap(pending, current);
  }
  std::memcpy(r[height - 3], pending, static_cast<size_t>(width));
}
