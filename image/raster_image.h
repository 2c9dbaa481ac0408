// RasterImage: the one in-memory picture type.  Its header and colour table
// sit back to back so that &header is a ready BITMAPINFO with 256 colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "image/bitmap_types.h"

struct RasterImage {
  uint8_t* bits;          // owned: height rows of rowStride bytes, top row first
  uint8_t** rows;         // owned: rows[r] == bits + r * stride
  uint8_t* alpha;         // owned: a 24-bit picture's own transparency, one byte per pixel
                          // in height rows of rowStride(width, 8); nothing when opaque
  LOGPALETTE* logPalette; // only set while ImageView::ensurePalette runs
  HPALETTE palette;       // owned: made at the first paint of an image below 16 bits
  int32_t scanCount;      // the edge-tree build's call counter
  int32_t height;         // never negative; header.biHeight == -height
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

static_assert(offsetof(RasterImage, colours) ==
                  offsetof(RasterImage, header) + sizeof(BITMAPINFOHEADER),
              "header and colours must form one BITMAPINFO");

// A zero-filled record from malloc with biSize 40 and biPlanes 1, or nothing
// when memory is exhausted.  Release it with freeRasterImage.
RasterImage* newRasterImage();

// Writes the state of a fresh record into one the caller allocated with
// malloc; releases nothing it held before.
void initRasterImage(RasterImage* image);

// Releases rows, bits, the palette handle and the record.  Accepts nothing.
void freeRasterImage(RasterImage* image);

// The owner a producer holds a half-made image in, so that an early return
// cannot leak it.
struct RasterImageRelease {
  void operator()(RasterImage* image) const { freeRasterImage(image); }
};
using RasterImageOwner = std::unique_ptr<RasterImage, RasterImageRelease>;

// True when the colour table is the grey ramp (entry v is grey v): an 8-bit
// picture under it is a grey picture, its pixels its levels.
bool isGreyRamp(const RGBQUAD (&colours)[256]);

// Bytes of one row rounded up to a multiple of 4: (width * bitCount / 8 + 3) / 4 * 4.
// −1 when width or bitCount is negative or the stride does not fit 32 bits.
int32_t rowStride(int32_t width, int32_t bitCount);

// Allocates rows with height entries pointing into bits at the given stride.
// Returns false, leaving rows empty, when the table cannot be allocated.
bool buildRowTable(RasterImage* image, int32_t stride);

// The most one decode may hold at once: the picture's planes, its row table
// and the scratch its loader and the loader's library need beside them.  A
// 32-bit build cannot address more; holding every build to it makes them all
// refuse the same decompression bombs, from the header, before allocating.
constexpr size_t kLargestDecodeBytes = INT32_MAX;

// What one decode of a picture holds at once.
struct DecodeFootprint {
  int32_t width, height, bitCount;
  bool alpha;             // an alpha plane beside the colour
  uint64_t scratchBytes;  // the loader's and its library's buffers beside the planes
};

// The footprint's bytes (the row table at the widest pointer, so that every
// build counts alike) when they stay within kLargestDecodeBytes; otherwise
// nothing, after a line on stderr naming the picture's size.
std::optional<uint64_t> decodeFitsLimit(const DecodeFootprint& footprint);

// A record of the size and bit count with its pixels and row table made
// (allocatePixels) and, when asked, its alpha plane; nothing when the stride
// does not fit or memory is short.  The colour table is the caller's.
RasterImage* newPicture(int32_t width, int32_t height, int32_t bitCount, bool alpha);

// A new picture with the planes and colour table of picture (not its palette
// handle), or nothing when memory is short.
RasterImage* copyPicture(const RasterImage& picture);

// Allocates the alpha plane of a picture whose size is set, zeroed.
// False, with alpha left empty, when memory is short.
bool allocateAlpha(RasterImage* image);

// Row r of the alpha plane.
inline uint8_t* alphaRow(const RasterImage* image, int32_t r) {
  return image->alpha + size_t(r) * size_t(rowStride(image->header.biWidth, 8));
}

// Allocates bits, zeroed, for height rows of the stride and builds the row
// table.  Returns false with both left empty when the size passes
// kLargestDecodeBytes or memory is short.  The size and bit count must be set.
//
// Zeroed planes come as fresh pages from the system, which cost nothing until
// written: rows a cut file never reaches take no memory and no time, and they
// and the row padding read zero.
bool allocatePixels(RasterImage* image, int32_t stride);
