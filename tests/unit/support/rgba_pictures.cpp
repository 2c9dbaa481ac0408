/*
 * Turns RasterImage records into RGBA pictures and compares them with references through gtest.
 * rgbaOf resolves palette indices for 8-bit images and reorders 24-bit samples, taking alpha from
 * the alpha plane or 255. rowDifference and rowIsZero work one row at a time. The expect functions
 * combine them: the first rows must match a reference, and every row after them must be all zero,
 * colour and alpha alike.
 */
#include "support/rgba_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

std::string describePixel(const uint8_t* p) {
  std::ostringstream out;
  out << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]);
  return out.str();
}

}  // namespace

RgbaPicture rgbaOf(const RasterImage& image) {
  RgbaPicture out;
  out.width = image.header.biWidth;
  out.height = image.height;
  const bool indexed = image.header.biBitCount == 8;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      // A pixel is 1 or 3 bytes; for example, x = 10 at 24 bits starts at byte 30.
      const uint8_t* p = image.rows[y] + x * image.header.biBitCount / 8;
      const uint8_t alpha = image.alpha ? alphaRow(&image, y)[x] : uint8_t(255);
      if (indexed) {
        const RGBQUAD c = image.colours[p[0]];
        out.pixels.insert(out.pixels.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue, alpha});
      } else {
        // The row stores blue, green, red, so the bytes are reversed into red, green, blue.
        out.pixels.insert(out.pixels.end(), {p[2], p[1], p[0], alpha});
      }
    }
  }
  return out;
}

std::string rowDifference(const RgbaPicture& ours, const RgbaPicture& reference, int32_t y,
                          const std::string& referenceName, int tolerance) {
  for (int32_t x = 0; x < ours.width; ++x) {
    const uint8_t* a = ours.row(y) + 4 * x;
    const uint8_t* b = reference.row(y) + 4 * x;
    bool differs = false;
    // A pixel differs when any channel, alpha included, is more than tolerance apart.
    for (int c = 0; c < 4; ++c) differs = differs || std::abs(a[c] - b[c]) > tolerance;
    if (differs)
      return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": ours " + describePixel(a) + ", " +
             referenceName + " " + describePixel(b);
  }
  return "";
}

bool rowIsZero(const RasterImage& image, int32_t y) {
  // Only the pixel bytes are checked, not the padding up to the stride.
  const size_t bytes = size_t(image.header.biWidth) * image.header.biBitCount / 8;
  const uint8_t* row = image.rows[y];
  const uint8_t* alpha = image.alpha ? alphaRow(&image, y) : nullptr;
  for (size_t x = 0; x < bytes; ++x)
    if (row[x] != 0) return false;
  for (int32_t x = 0; alpha && x < image.header.biWidth; ++x)
    if (alpha[x] != 0) return false;
  return true;
}

void expectRowsThenZero(const RasterImage& image, const RgbaPicture& reference, int32_t rows,
                        const std::string& referenceName, int tolerance) {
  ASSERT_EQ(image.header.biWidth, reference.width);
  ASSERT_EQ(image.height, reference.height);
  const RgbaPicture ours = rgbaOf(image);
  // ASSERT stops at the first row that does not match.
  for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(rowDifference(ours, reference, y, referenceName, tolerance), "");
  for (int32_t y = rows; y < image.height; ++y) ASSERT_TRUE(rowIsZero(image, y)) << "row " << y;
}

void expectSamePixels(const RasterImage& image, const RgbaPicture& reference, const std::string& referenceName,
                      int tolerance) {
  // Every row must match, so no row is expected to be zero.
  expectRowsThenZero(image, reference, reference.height, referenceName, tolerance);
}

int32_t expectKeptRowsThenZero(const RasterImage& image, const std::vector<const RgbaPicture*>& references,
                               int32_t trusted, const std::string& referenceName) {
  const RgbaPicture& first = *references.front();
  if (image.header.biWidth != first.width || image.height != first.height) {
    ADD_FAILURE() << "size " << image.header.biWidth << "x" << image.height << ", " << referenceName << "'s "
                  << first.width << "x" << first.height;
    return 0;
  }
  const RgbaPicture ours = rgbaOf(image);
  const auto matches = [&](int32_t y) {
    return std::any_of(references.begin(), references.end(), [&](const RgbaPicture* reference) {
      return rowDifference(ours, *reference, y, referenceName).empty();
    });
  };
  int32_t kept = 0;
  while (kept < std::min(trusted, image.height) && matches(kept)) ++kept;
  for (int32_t y = kept; y < image.height; ++y) {
    // Every row after the kept ones must be zero; only the first row that is not gets reported.
    if (!rowIsZero(image, y)) {
      ADD_FAILURE() << "row " << y << " neither zero nor the reference's: "
                    << (y < trusted ? rowDifference(ours, first, y, referenceName) : "past what the reference read");
      break;
    }
  }
  // Returns the number of matching rows even when a later row failed.
  return kept;
}
