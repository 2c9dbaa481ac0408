/*
 * Turns a RasterImage into a BMP file. The row stride and file size are worked out first, with
 * overflow checks, and only then is the file opened. The 14-byte file header, the record's header,
 * an 8-bit picture's colour table and the rows are written in that order. A picture with an alpha
 * plane is widened row by row into a 32-bit scratch row.
 */
#include "bmp_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "image/checked_size.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;

// Lowest byte first: 0x0102 written in 2 bytes gives 02 then 01.
void putLittleEndian(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// A picture with its own transparency is written 32 bits deep, its alpha
// (not premultiplied) as every pixel's fourth byte.
bool writeBmp(const RasterImage& image, const char* path) {
  BITMAPINFOHEADER header = image.header;
  if (image.alpha) header.biBitCount = 32;
  const int32_t stride = rowStride(header.biWidth, header.biBitCount);
  const size_t tableBytes = header.biBitCount == 8 ? sizeof image.colours : 0;
  const size_t offset = kFileHeaderBytes + sizeof header + tableBytes;
  // If either the product or the sum overflows, fileBytes is empty; a size that fits but exceeds
  // the BMP's 32-bit size field is refused as well.
  const auto pixelBytes = checkedProduct(image.height, stride);
  const auto fileBytes = pixelBytes ? checkedSum(offset, *pixelBytes) : std::nullopt;
  if (!fileBytes || *fileBytes > UINT32_MAX) return false;

  unsigned char fileHeader[kFileHeaderBytes] = {'B', 'M'};
  putLittleEndian(fileHeader + 2, uint32_t(*fileBytes), 4);
  putLittleEndian(fileHeader + 10, uint32_t(offset), 4);  // bytes 6..9 are reserved, 0

  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool written = std::fwrite(fileHeader, 1, sizeof fileHeader, file) == sizeof fileHeader &&
                 std::fwrite(&header, 1, sizeof header, file) == sizeof header &&
                 std::fwrite(image.colours, 1, tableBytes, file) == tableBytes;
  // Zeroed once and sized to the stride, so padding bytes past 4 × width stay 0 for every row.
  std::vector<uint8_t> withAlpha(image.alpha ? size_t(stride) : 0);
  for (int32_t r = 0; written && r < image.height; ++r) {
    const uint8_t* row = image.rows[r];
    if (image.alpha) {
      const uint8_t* alpha = alphaRow(&image, r);
      for (int32_t x = 0; x < header.biWidth; ++x) {
        std::copy_n(row + 3 * x, 3, withAlpha.begin() + 4 * x);
        withAlpha[4 * size_t(x) + 3] = alpha[x];
      }
      row = withAlpha.data();
    }
    written = std::fwrite(row, 1, size_t(stride), file) == size_t(stride);
  }
  return std::fclose(file) == 0 && written;
}
