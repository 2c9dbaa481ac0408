#include "bmp_writer.h"

#include <cstdio>

#include "image/checked_size.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;

void putLittleEndian(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool writeBmp(const RasterImage& image, const char* path) {
  const int32_t stride = rowStride(image.header.biWidth, image.header.biBitCount);
  const size_t tableBytes = image.header.biBitCount == 8 ? sizeof image.colours : 0;
  const size_t offset = kFileHeaderBytes + sizeof image.header + tableBytes;
  const auto pixelBytes = checkedProduct(image.height, stride);
  const auto fileBytes = pixelBytes ? checkedSum(offset, *pixelBytes) : std::nullopt;
  if (!fileBytes || *fileBytes > UINT32_MAX) return false;

  unsigned char fileHeader[kFileHeaderBytes] = {'B', 'M'};
  putLittleEndian(fileHeader + 2, uint32_t(*fileBytes), 4);
  putLittleEndian(fileHeader + 10, uint32_t(offset), 4);  // bytes 6..9 are reserved, 0

  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool written = std::fwrite(fileHeader, 1, sizeof fileHeader, file) == sizeof fileHeader &&
                 std::fwrite(&image.header, 1, sizeof image.header, file) == sizeof image.header &&
                 std::fwrite(image.colours, 1, tableBytes, file) == tableBytes;
  for (int32_t r = 0; written && r < image.height; ++r)
    written = std::fwrite(image.rows[r], 1, size_t(stride), file) == size_t(stride);
  return std::fclose(file) == 0 && written;
}
