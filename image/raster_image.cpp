/*
 * Creates, sizes and frees the raster image record and its planes: a colour plane of padded rows,
 * a row table pointing into it, and an optional alpha plane of one byte a pixel. newPicture sets
 * the record's size and bit count, then allocatePixels builds the plane and its table and
 * allocateAlpha adds alpha, each plane zeroed and refused past kLargestDecodeBytes.
 */
#include "image/raster_image.h"

#include <cstdio>
#include <cstring>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "image/palette_handle.h"

namespace {

// height rows of stride bytes, zeroed, or nothing when they pass
// kLargestDecodeBytes or memory is short.
uint8_t* allocatePlane(int32_t height, int32_t stride) {
  const auto bytes = checkedProduct(height, stride);
  // An overflowing product or one past the bound gives no plane at all, and a granted plane starts
  // zeroed.
  if (!bytes || *bytes > kLargestDecodeBytes) return nullptr;
  return static_cast<uint8_t*>(allocateZeroedBlock(*bytes, 1));
}

// Pointers in a row table: the widest build's, so that every build refuses alike.
constexpr int64_t kRowTableEntryBytes = 8;
static_assert(sizeof(uint8_t*) <= kRowTableEntryBytes);

// The footprint's bytes, or nothing when they do not fit 64 bits.
std::optional<uint64_t> footprintBytes(const DecodeFootprint& footprint) {
  const int32_t stride = rowStride(footprint.width, footprint.bitCount);
  const int32_t alphaStride = footprint.alpha ? rowStride(footprint.width, 8) : 0;
  if (stride < 0 || alphaStride < 0 || footprint.height < 0) return std::nullopt;
  // Strides fit 31 bits and so does the height: the row's sum times the
  // height fits 64 bits, and the scratch is added checked.
  const uint64_t perRow = uint64_t(stride) + uint64_t(alphaStride) + kRowTableEntryBytes;
  uint64_t total = 0;
  // Example: 100 pixels wide at 24 bits with alpha is 300 + 100 + 8 = 408 bytes a row, so 10 rows
  // make 4080 plus the scratch.
  if (__builtin_add_overflow(perRow * uint64_t(footprint.height), footprint.scratchBytes, &total))
    return std::nullopt;
  return total;
}

}  // namespace

RasterImage* newRasterImage() {
  auto* image = static_cast<RasterImage*>(allocateBlock(sizeof(RasterImage)));
  if (image) initRasterImage(image);
  return image;
}

void initRasterImage(RasterImage* image) {
  std::memset(image, 0, sizeof(RasterImage));
  image->header.biSize = sizeof(BITMAPINFOHEADER);
  image->header.biPlanes = 1;
}

void freeRasterImage(RasterImage* image) {
  if (!image) return;
  // The record itself is released last, after the blocks its fields point to.
  releaseBlock(image->rows);
  releaseBlock(image->bits);
  releaseBlock(image->alpha);
  if (image->palette) deletePaletteHandle(image->palette);
  releaseBlock(image);
}

bool isGreyRamp(const RGBQUAD (&colours)[256]) {
  for (int v = 0; v < 256; ++v) {
    const RGBQUAD& c = colours[v];
    // Every one of the 256 entries must be grey level v at index v; the reserved byte is not
    // compared.
    if (c.rgbBlue != v || c.rgbGreen != v || c.rgbRed != v) return false;
  }
  return true;
}

int32_t rowStride(int32_t width, int32_t bitCount) {
  if (width < 0 || bitCount < 0) return -1;
  // Rows pad to whole 4-byte words: 5 pixels at 24 bits are 15 bytes, and (15 + 3) / 4 * 4 = 16.
  // The 64-bit product keeps wide pictures from wrapping.
  const int64_t stride = (int64_t{width} * bitCount / 8 + 3) / 4 * 4;
  return stride > INT32_MAX ? -1 : static_cast<int32_t>(stride);
}

bool buildRowTable(RasterImage* image, int32_t stride) {
  const auto tableBytes = checkedProduct(image->height, sizeof(uint8_t*));
  image->rows = tableBytes ? static_cast<uint8_t**>(allocateBlock(*tableBytes)) : nullptr;
  if (!image->rows) return false;
  // Row r starts r × stride bytes into the single colour block.
  for (int32_t r = 0; r < image->height; ++r) image->rows[r] = image->bits + size_t(r) * size_t(stride);
  return true;
}

std::optional<uint64_t> decodeFitsLimit(const DecodeFootprint& footprint) {
  const auto bytes = footprintBytes(footprint);
  // The size goes back to the caller; a footprint overflowing 64 bits and one past the bound both
  // print a line and give nothing.
  if (bytes && *bytes <= kLargestDecodeBytes) return bytes;
  std::fprintf(stderr, "picture of %d x %d pixels at %d bits is too large: over %zu bytes\n", footprint.width,
               footprint.height, footprint.bitCount, kLargestDecodeBytes);
  return std::nullopt;
}

bool allocatePixels(RasterImage* image, int32_t stride) {
  image->bits = allocatePlane(image->height, stride);
  if (image->bits && buildRowTable(image, stride)) return true;
  // A failed row table frees the plane and clears bits, so the record never keeps a plane without
  // its table.
  releaseBlock(image->bits);
  image->bits = nullptr;
  return false;
}

RasterImage* newPicture(int32_t width, int32_t height, int32_t bitCount, bool alpha) {
  const int32_t stride = rowStride(width, bitCount);
  if (stride < 0 || height < 0) return nullptr;
  RasterImageOwner image(newRasterImage());
  if (!image) return nullptr;
  image->header.biWidth = width;
  image->height = height;
  image->header.biHeight = -height;
  image->header.biBitCount = WORD(bitCount);
  if (!allocatePixels(image.get(), stride) || (alpha && !allocateAlpha(image.get()))) return nullptr;
  return image.release();
}

bool allocateAlpha(RasterImage* image) {
  image->alpha = allocatePlane(image->height, rowStride(image->header.biWidth, 8));
  return image->alpha != nullptr;
}

RasterImage* copyPicture(const RasterImage& picture) {
  // picture.alpha converts to the bool, so the copy has an alpha plane exactly when the source
  // does.
  RasterImage* copy = newPicture(picture.header.biWidth, picture.height, picture.header.biBitCount, picture.alpha);
  if (!copy) return nullptr;
  const size_t height = size_t(picture.height);
  // Width and bit count match, so each plane is copied as one block of height times its stride;
  // the palette handle is not copied.
  std::memcpy(copy->bits, picture.bits, height * size_t(rowStride(picture.header.biWidth, picture.header.biBitCount)));
  if (picture.alpha) std::memcpy(copy->alpha, picture.alpha, height * size_t(rowStride(picture.header.biWidth, 8)));
  std::memcpy(copy->colours, picture.colours, sizeof copy->colours);
  return copy;
}
