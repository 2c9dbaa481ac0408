#include "image/decode/dib_rle.h"

#include <algorithm>

namespace {

// Pixel k of an absolute run: a byte each, or at 4 bits the high nibble first.
inline uint8_t absolutePixel(const uint8_t* bytes, int32_t k, bool fourBits) {
  if (!fourBits) return bytes[k];
  const uint8_t byte = bytes[k / 2];
  return k % 2 == 0 ? uint8_t(byte >> 4) : uint8_t(byte & 15);
}

}  // namespace

bool decodeRle(const uint8_t* data, size_t size, bool fourBits, RasterImage* image) {
  const int32_t width = image->header.biWidth, height = image->height;
  // x stays within [0, width], and steps are taken from what is left of the
  // row: a width near the largest int cannot overflow.  Lines count from the
  // bottom and stay below height.
  int32_t x = 0, line = 0;
  size_t at = 0;
  // Every round takes two bytes or more: the data bounds the loop.
  while (size - at >= 2) {
    const uint8_t count = data[at], value = data[at + 1];
    at += 2;
    uint8_t* row = image->rows[height - 1 - line];
    if (count > 0) {  // count pixels of one value, or at 4 bits of its two nibbles in turn
      const uint8_t even = fourBits ? uint8_t(value >> 4) : value, odd = fourBits ? uint8_t(value & 15) : value;
      const int32_t end = x + std::min<int32_t>(width - x, count);
      for (int32_t k = 0; x < end; ++k, ++x) row[x] = k % 2 == 0 ? even : odd;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        if (++line == height) return true;
        break;
      case 1: return true;  // end of bitmap
      case 2:               // delta: right and up
        if (size - at < 2) return false;
        x += std::min<int32_t>(width - x, data[at]);
        line += data[at + 1];
        at += 2;
        if (line >= height) return true;
        break;
      default: {  // value pixels as they are, padded to a whole word
        const size_t bytes = fourBits ? (value + 1) / 2 : value;
        const size_t present = std::min(bytes, size - at);
        const int32_t pixels = int32_t(fourBits ? std::min<size_t>(value, 2 * present) : present);
        const int32_t end = x + std::min(width - x, pixels);
        for (int32_t k = 0; x < end; ++k, ++x) row[x] = absolutePixel(data + at, k, fourBits);
        if (present < bytes) return false;
        at += std::min(size - at, bytes + bytes % 2);
        break;
      }
    }
  }
  return false;
}
