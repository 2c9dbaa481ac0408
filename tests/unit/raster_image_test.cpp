#include "image/raster_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image/allocation.h"

TEST(RasterImage, NewRecordIsZeroedExceptSizeAndPlanes) {
  RasterImage* image = newRasterImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->header.biSize, 40u);
  EXPECT_EQ(image->header.biPlanes, 1);
  EXPECT_EQ(image->header.biWidth, 0);
  EXPECT_EQ(image->header.biBitCount, 0);
  EXPECT_EQ(image->bits, nullptr);
  EXPECT_EQ(image->rows, nullptr);
  EXPECT_EQ(image->palette, nullptr);
  for (const RGBQUAD& colour : image->colours) {
    EXPECT_EQ(colour.rgbBlue | colour.rgbGreen | colour.rgbRed | colour.rgbReserved, 0);
  }
  freeRasterImage(image);
}

TEST(RasterImage, InitOverwritesWhateverTheRecordHeld) {
  auto* image = static_cast<RasterImage*>(std::malloc(sizeof(RasterImage)));
  std::memset(image, 0xAB, sizeof(RasterImage));
  initRasterImage(image);
  EXPECT_EQ(image->bits, nullptr);
  EXPECT_EQ(image->height, 0);
  EXPECT_EQ(image->scanCount, 0);
  EXPECT_EQ(image->header.biSize, 40u);
  EXPECT_EQ(image->colours[255].rgbRed, 0);
  freeRasterImage(image);
}

TEST(RasterImage, FreeAcceptsNothing) { freeRasterImage(nullptr); }

TEST(RasterImage, RowStride) {
  struct Case {
    int32_t width, bitCount, stride;
  };
  const Case cases[] = {{156, 8, 156}, {173, 8, 176}, {349, 8, 352}, {5, 24, 16},
                        {4, 24, 12},   {1, 24, 4},    {0, 8, 0},     {3, 32, 12},
                        {65535, 32, 262140}, {INT32_MAX, 32, -1}, {-1, 8, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(rowStride(c.width, c.bitCount), c.stride) << c.width << " x " << c.bitCount;
  }
}

TEST(RasterImage, RowTablePointsAtEachRow) {
  RasterImage* image = newRasterImage();
  image->height = 5;
  ASSERT_TRUE(allocatePixels(image, 12));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(image->rows[r], image->bits + r * 12);
  freeRasterImage(image);
}

// Planes come zeroed: producers write only the pixels they decoded, so the
// rows a cut file never reaches and the padding after each row must read 0 (a
// BMP written from whole rows would otherwise carry heap bytes).  The block
// each plane is made in held other bytes just before (the allocator hands a
// freed block of the same size back; under AddressSanitizer new blocks come
// filled with a marker byte).
TEST(RasterImage, PlanesComeZeroed) {
  struct Case {
    int32_t width, bitCount;
  };
  for (const Case c : {Case{1, 8}, Case{2, 8}, Case{3, 8}, Case{5, 8}, Case{1, 24}, Case{3, 24}, Case{7, 24}}) {
    SCOPED_TRACE(testing::Message() << c.width << " pixels at " << c.bitCount << " bits");
    RasterImage* image = newRasterImage();
    image->header.biWidth = c.width;
    image->header.biBitCount = static_cast<WORD>(c.bitCount);
    image->height = 3;
    const int32_t stride = rowStride(c.width, c.bitCount);
    for (int plane = 0; plane < 2; ++plane) {
      const int32_t planeStride = plane == 0 ? stride : rowStride(c.width, 8);
      void* stale = allocateBlock(size_t(planeStride) * 3);
      std::memset(stale, 0xA5, size_t(planeStride) * 3);
      releaseBlock(stale);
      const uint8_t* bytes = nullptr;
      if (plane == 0) {
        ASSERT_TRUE(allocatePixels(image, stride));
        bytes = image->bits;
      } else {
        ASSERT_TRUE(allocateAlpha(image));
        bytes = image->alpha;
      }
      for (int32_t r = 0; r < 3; ++r)
        for (int32_t i = 0; i < planeStride; ++i) EXPECT_EQ(bytes[r * planeStride + i], 0) << "row " << r << " byte " << i;
    }
    freeRasterImage(image);
  }
}

TEST(RasterImage, OversizedPixelBufferFailsCleanly) {
  RasterImage* image = newRasterImage();
  image->height = INT32_MAX;
  EXPECT_FALSE(allocatePixels(image, INT32_MAX));
  EXPECT_EQ(image->bits, nullptr);
  EXPECT_EQ(image->rows, nullptr);
  freeRasterImage(image);
}

// The bound holds what a decode keeps at once: the colour, the alpha plane,
// 8 bytes of row table a row in every build, and the loader's scratch.
TEST(RasterImage, DecodeLimitCountsEveryBuffer) {
  struct Case {
    DecodeFootprint footprint;
    bool fits;
  };
  // Strides are rounded up to 4 bytes: 65535 at 8 bits takes 65536 a row.
  const Case cases[] = {{{65535, 32764, 8, false, 0}, true},
                        {{65535, 32765, 8, false, 0}, false},
                        {{26753, 26753, 24, false, 0}, true},
                        {{26754, 26754, 24, false, 0}, false},
                        {{23168, 23168, 24, true, 0}, true},
                        {{23169, 23169, 24, true, 0}, false},
                        // the row table alone
                        {{0, INT32_MAX / 8, 8, false, 0}, true},
                        {{0, INT32_MAX / 8 + 1, 8, false, 0}, false},
                        // scratch up to the last byte, and one past it
                        {{1000, 1000, 24, true, 2143475647}, true},
                        {{1000, 1000, 24, true, 2143475648}, false},
                        {{1, 1, 8, false, UINT64_MAX}, false},
                        {{INT32_MAX, 1, 8, false, 0}, false},
                        {{INT32_MAX, 1, 32, false, 0}, false},
                        {{1, -1, 8, false, 0}, false}};
  for (const Case& c : cases) {
    const DecodeFootprint& f = c.footprint;
    testing::internal::CaptureStderr();
    EXPECT_EQ(decodeFitsLimit(f).has_value(), c.fits)
        << f.width << " x " << f.height << " x " << f.bitCount << (f.alpha ? " with alpha" : "") << " + " << f.scratchBytes;
    EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), c.fits);
  }
}
