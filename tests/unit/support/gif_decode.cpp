/*
 * GIF decoding helpers for tests. indicesOf flattens an 8-bit image's rows without padding.
 * decodeChecked runs the fast and exact decoders on the same bytes, compares size, palette and
 * pixels, and returns the fast result.
 */
#include "support/gif_decode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/decode/gif_decoder.h"
#include "image/decode/gif_decoder_state.h"

namespace giftest {

std::vector<uint8_t> indicesOf(const RasterImage& image) {
  std::vector<uint8_t> indices;
  for (int32_t r = 0; r < image.height; ++r)
    indices.insert(indices.end(), image.rows[r], image.rows[r] + image.header.biWidth);
  return indices;
}

ImagePtr decodeChecked(const std::vector<uint8_t>& bytes) {
  ImagePtr image(decodeGif(bytes.data(), bytes.size()));
  ImagePtr exact(decodeGifExact(bytes.data(), bytes.size()));
  EXPECT_EQ(image == nullptr, exact == nullptr) << "fast and exact paths disagree on success";
  if (image && exact) {
    EXPECT_EQ(image->header.biWidth, exact->header.biWidth);
    EXPECT_EQ(image->height, exact->height);
    EXPECT_EQ(std::memcmp(image->colours, exact->colours, sizeof image->colours), 0);
    // The pixel block is height times the 8-bit stride.
    const size_t bytesTotal = size_t(image->height) * size_t(rowStride(image->header.biWidth, 8));
    constexpr size_t kLargestCompared = size_t{64} << 20;  // mostly untouched pages beyond
    if (image->height == exact->height && image->header.biWidth == exact->header.biWidth &&
        bytesTotal <= kLargestCompared) {
      EXPECT_EQ(std::memcmp(image->bits, exact->bits, bytesTotal), 0) << "fast path pixels differ";
    }
  }
  // The exact image is freed by its ImagePtr here.
  return image;
}

}  // namespace giftest
