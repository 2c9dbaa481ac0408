#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "image/allocation.h"
#include "shape/mask_words.h"
#include "shape/shape_message.h"
#include "shape/wregion.h"

namespace {

// A byte this much or more away from the key's makes a 24-bit pixel foreground.
constexpr int kColourTolerance = 16;
// A pixel of a picture with its own transparency is inside from this alpha up.
constexpr uint8_t kOpaqueAlpha = 128;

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

// Row y of the mask from an 8-bit picture: palette indices against the key's.
void classifyIndexedRow(const RasterImage* image, RasterImage* mask, int32_t y) {
  const int32_t width = mask->header.biWidth;
  const uint8_t key = image->rows[0][0];
  const uint8_t* source = image->rows[y];
  uint8_t* out = mask->rows[y];
  constexpr int32_t kBytes = sizeof(WideWord);
  int32_t x = 0;
  for (; x + kBytes <= width; x += kBytes) storeBytes(out + x, bytesOtherThan(loadBytes<WideWord>(source + x), key));
  for (; x < width; ++x) out[x] = source[x] == key ? 0 : 1;
}

// Row y of the mask from a picture's own transparency: inside where it is at
// least half opaque.
void classifyAlphaRow(const RasterImage* image, RasterImage* mask, int32_t y) {
  const uint8_t* alpha = alphaRow(image, y);
  uint8_t* out = mask->rows[y];
  for (int32_t x = 0; x < mask->header.biWidth; ++x) out[x] = alpha[x] >= kOpaqueAlpha ? 1 : 0;
}

// Row y of the mask from a 24-bit picture: colours against the key's, with tolerance.
void classifyColourRow(const RasterImage* image, RasterImage* mask, int32_t y) {
  const uint8_t* key = image->rows[0];
  const uint8_t* pixel = image->rows[y];
  uint8_t* out = mask->rows[y];
  for (int32_t x = 0; x < mask->header.biWidth; ++x, pixel += 3) {
    const bool differs = std::abs(pixel[0] - key[0]) >= kColourTolerance ||
                         std::abs(pixel[1] - key[1]) >= kColourTolerance ||
                         std::abs(pixel[2] - key[2]) >= kColourTolerance;
    out[x] = differs ? 1 : 0;
  }
}

// Sets pixels 1 to width − 2 of out to rule (pixel, above, below, left, right)
// over those pixels of row, a Word at a time while a whole one fits.  The rule
// must work byte by byte (no carries across bytes), so that one rule serves
// words and the single bytes at the end.  out may be row itself, for passes
// whose outcome does not depend on the order of the pixels: the words are then
// done in two sweeps, every other word each, because loading a left neighbour
// that the word just stored also holds would stall the processor every time.
template <typename Word, typename Rule>
void crossRow(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t width,
              Rule rule) {
  constexpr int32_t kBytes = sizeof(Word);
  const int32_t words = width > 2 ? (width - 2) / kBytes : 0;
  for (int32_t sweep = 0; sweep < 2; ++sweep) {
    for (int32_t word = sweep; word < words; word += 2) {
      const int32_t x = 1 + word * kBytes;
      storeBytes(out + x, rule(loadBytes<Word>(row + x), loadBytes<Word>(above + x), loadBytes<Word>(below + x),
                               loadBytes<Word>(row + x - 1), loadBytes<Word>(row + x + 1)));
    }
  }
  for (int32_t x = 1 + words * kBytes; x < width - 1; ++x)
    out[x] = static_cast<uint8_t>(rule(row[x], above[x], below[x], row[x - 1], row[x + 1]));
}

// Sets pixels 0 to width − 2 of row to rule (topLeft, topRight, bottomLeft,
// bottomRight) over the 2 × 2 blocks with row below, a Word at a time while a
// whole one fits; the rule must work byte by byte, as for crossRow.
template <typename Word, typename Rule>
void blockRow(uint8_t* row, const uint8_t* below, int32_t width, Rule rule) {
  constexpr int32_t kBytes = sizeof(Word);
  int32_t x = 0;
  for (; x + kBytes + 1 <= width; x += kBytes)
    storeBytes(row + x, rule(loadBytes<Word>(row + x), loadBytes<Word>(row + x + 1), loadBytes<Word>(below + x),
                             loadBytes<Word>(below + x + 1)));
  for (; x < width - 1; ++x) row[x] = static_cast<uint8_t>(rule(row[x], row[x + 1], below[x], below[x + 1]));
}

// The four clean-up passes, each in place, top to bottom and left to right,
// so a changed pixel is seen with its new value by later tests of the pass.
// The mask holds only 0 and 1 here, so the tests are bitwise operations, on
// a WideWord of pixels at a time.
//
// A speck or pinhole pass changes only pixels whose four neighbours all hold
// the surrounding value, and never changes such a neighbour; so no change can
// influence another test, and the pass may work on whole words in place.
// A diagonal pass reads only pixels it has not reached yet, likewise.
void removeSpecksRow(uint8_t* const* r, int32_t y, int32_t width) {
  crossRow<WideWord>(r[y], r[y - 1], r[y], r[y + 1], width, [](auto pixel, auto above, auto below, auto left, auto right) {
    return pixel & (above | below | left | right);
  });
}

void fillPinholesRow(uint8_t* const* r, int32_t y, int32_t width) {
  crossRow<WideWord>(r[y], r[y - 1], r[y], r[y + 1], width, [](auto pixel, auto above, auto below, auto left, auto right) {
    return pixel | (above & below & left & right);
  });
}

// Rising diagonals: 0 1 over 1 0 fills the top-left pixel.
void breakRisingRow(uint8_t* const* r, int32_t y, int32_t width) {
  blockRow<WideWord>(r[y], r[y + 1], width, [](auto topLeft, auto topRight, auto bottomLeft, auto bottomRight) {
    return topLeft | (topRight & bottomLeft & ~bottomRight);
  });
}

// Falling diagonals: 1 0 over 0 1 clears it.
void breakFallingRow(uint8_t* const* r, int32_t y, int32_t width) {
  blockRow<WideWord>(r[y], r[y + 1], width, [](auto topLeft, auto topRight, auto bottomLeft, auto bottomRight) {
    return topLeft & (topRight | bottomLeft | ~bottomRight);
  });
}

// Every pass reads the row below, so each ends at row h − 2.
struct CleanPass {
  int32_t firstRow;
  void (*cleanRow)(uint8_t* const* rows, int32_t y, int32_t width);
};
// In the order they run.
constexpr CleanPass kCleanPasses[] = {
    {1, removeSpecksRow},  // lone specks
    {1, fillPinholesRow},  // pinholes
    {0, breakRisingRow},
    {0, breakFallingRow},
};
constexpr int32_t kCleanPassCount = sizeof kCleanPasses / sizeof kCleanPasses[0];

// Makes each row with prepareRow (y), then runs clean-up pass k on the row
// k + 1 above the newest one.  A pass over row y reads at most rows
// y − 1 to y + 1, which by then have been through every earlier pass and,
// but for row y − 1, not through this one: the same as whole passes one after
// another, but on the few rows in the cache.
template <typename PrepareRow>
void makeCleanRows(RasterImage* mask, PrepareRow prepareRow) {
  const int32_t width = mask->header.biWidth;
  const int32_t height = mask->height;
  for (int32_t newest = 0; newest < height + kCleanPassCount; ++newest) {
    if (newest < height) prepareRow(newest);
    for (int32_t k = 0; k < kCleanPassCount; ++k) {
      const CleanPass& pass = kCleanPasses[k];
      const int32_t y = newest - 1 - k;
      if (y >= pass.firstRow && y <= height - 2) pass.cleanRow(mask->rows, y, width);
    }
  }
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
    if (image->alpha) {
      // The picture says itself what is inside: no key, no tolerance, no thinning.
      makeCleanRows(made, [image, made](int32_t y) { classifyAlphaRow(image, made, y); });
    } else if (bitCount == 8) {
      makeCleanRows(made, [image, made](int32_t y) { classifyIndexedRow(image, made, y); });
    } else {
      // The erosion passes keep their own row order; the clean-up runs after them.
      for (int32_t y = 0; y < made->height; ++y) classifyColourRow(image, made, y);
      // A mask that missed its thinning would give a shape the picture does
      // not have: without memory for it there is no mask.
      if (!erodeMask(made, 0) || !erodeMask(made, 0)) {
        freeRasterImage(made);
        return;
      }
      makeCleanRows(made, [](int32_t) {});
    }
  }
  mask = made;
}

bool erodeMask(RasterImage* mask, uint8_t value) {
  const int32_t width = mask->header.biWidth;
  const int32_t height = mask->height;
  if (height < 4 || width < 1) return true;
  // Two row buffers: row i − 1 is written back only after row i is computed,
  // so every computation reads rows the pass has not changed yet.
  std::unique_ptr<uint8_t, decltype(&releaseBlock)> buffers(
      static_cast<uint8_t*>(allocateZeroedBlock(2, static_cast<size_t>(width))), &releaseBlock);
  if (!buffers) return false;  // no memory: the mask stays as it was
  uint8_t* pending = buffers.get();          // output for row i − 1 (row 0: cleared)
  uint8_t* current = buffers.get() + width;  // output for row i
  uint8_t** r = mask->rows;
  const uint64_t spread = value * kEveryByte;
  for (int32_t i = 1; i <= height - 3; ++i) {
    current[0] = 0;
    current[width - 1] = 0;
    crossRow<uint64_t>(current, r[i - 1], r[i], r[i + 1], width,
             [spread, value](uint64_t pixel, uint64_t above, uint64_t below, uint64_t left, uint64_t right) {
               // 0xFF in every byte where the pixel or a neighbour holds value.
               const uint64_t hit = (bytesEqualTo(pixel, value) | bytesEqualTo(above, value) |
                                     bytesEqualTo(below, value) | bytesEqualTo(left, value) |
                                     bytesEqualTo(right, value)) * 0xFF;
               return (spread & hit) | (pixel & ~hit);
             });
    std::memcpy(r[i - 1], pending, static_cast<size_t>(width));
    std::swap(pending, current);
  }
  std::memcpy(r[height - 3], pending, static_cast<size_t>(width));
  return true;
}
