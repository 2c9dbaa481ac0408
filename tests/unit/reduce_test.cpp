/*
 * Checks the block-averaging reducers, reduce24 and reduce8, and the BlockDivisor they divide sums
 * with. Helpers build top-down source images through newRasterImage and allocatePixels, copy rows
 * in, run a reducer into a raw malloc'd record, and read back blue, green, red triples. Each
 * output pixel must be the truncated mean of its n × n block. Blocks in the right column and the
 * bottom band are averaged over only the source pixels they cover. reduce8 looks its channels up
 * in the colour table but still yields 24-bit output, and a rejected call returns -1 and writes
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/block_divisor.h"
#include "image/image_reduction.h"

namespace {

// Deleter so ImagePtr frees through freeRasterImage, which also takes the raw malloc'd records
// made by reduced().
struct ImageFree {
  void operator()(RasterImage* image) const { freeRasterImage(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageFree>;

// Stores the height positive in height and negated in biHeight, marking top-down rows as the
// reduced records do; EXPECT rather than ASSERT because gtest's fatal assertions need a void
// function. Pixels are left as allocatePixels hands them over.
ImagePtr makeImage(int32_t width, int32_t height, int bitCount) {
  ImagePtr image(newRasterImage());
  image->header.biWidth = width;
  image->height = height;
  image->header.biHeight = -height;
  image->header.biBitCount = static_cast<WORD>(bitCount);
  EXPECT_TRUE(allocatePixels(image.get(), rowStride(width, bitCount)));
  return image;
}

// A 24-bit image from rows of blue, green, red triples.
ImagePtr make24(int32_t width, const std::vector<std::vector<uint8_t>>& rows) {
  // Each vector must hold 3 × width bytes; only those are copied, so the row padding keeps what
  // allocatePixels left there.
  ImagePtr image = makeImage(width, static_cast<int32_t>(rows.size()), 24);
  for (size_t r = 0; r < rows.size(); ++r) std::memcpy(image->rows[r], rows[r].data(), rows[r].size());
  return image;
}

// The reduced copy in a record allocated the way the image window does it.
ImagePtr reduced(int32_t (*reduce)(const RasterImage*, int32_t, RasterImage*), const RasterImage& source,
                 int32_t n) {
  // The record is uninitialised heap memory, so the checks only pass if the reducer fills the
  // header, height, rows and bits itself; 0 means success.
  ImagePtr destination(static_cast<RasterImage*>(std::malloc(sizeof(RasterImage))));
  EXPECT_EQ(reduce(&source, n, destination.get()), 0);
  return destination;
}

// Assumes the 24-bit layout, which every reducer output has; x and y are not bounds-checked.
std::vector<uint8_t> pixel(const RasterImage& image, int32_t x, int32_t y) {
  const uint8_t* p = image.rows[y] + 3 * x;
  return {p[0], p[1], p[2]};
}

using Bytes = std::vector<uint8_t>;

TEST(Reduce24, FourByFourGivesFourTrueBlockAverages) {
  // Blocks: top-left blue 10/20/30/40, top-right 50 throughout, bottom-left 1/2/3/4,
  // bottom-right 200/201/202/203; green and red follow with fixed offsets.
  auto px = [](uint8_t b) { return Bytes{b, uint8_t(b + 1), uint8_t(b + 2)}; };
  // Concatenates four pixels into one 12-byte row.
  auto row = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    Bytes out;
    for (uint8_t v : {a, b, c, d}) {
      const Bytes p = px(v);
      out.insert(out.end(), p.begin(), p.end());
    }
    return out;
  };
  // Worked: top-left blue (10 + 20 + 30 + 40) / 4 = 25; bottom-right blue 806 / 4 = 201.5,
  // truncated to 201.
  ImagePtr source =
      make24(4, {row(10, 20, 50, 50), row(30, 40, 50, 50), row(1, 2, 200, 201), row(3, 4, 202, 203)});
  ImagePtr out = reduced(reduce24, *source, 2);
  ASSERT_EQ(out->header.biWidth, 2);
  ASSERT_EQ(out->height, 2);
  EXPECT_EQ(pixel(*out, 0, 0), (Bytes{25, 26, 27}));
  EXPECT_EQ(pixel(*out, 1, 0), (Bytes{50, 51, 52}));
  EXPECT_EQ(pixel(*out, 0, 1), (Bytes{2, 3, 4}));  // 10 / 4, 14 / 4, 18 / 4 truncated
  EXPECT_EQ(pixel(*out, 1, 1), (Bytes{201, 202, 203}));
}

TEST(Reduce24, LastColumnAveragesOnlyTheColumnsItCovers) {
  // 5 × 2 at n = 2: the last output column covers source column 4 alone.
  ImagePtr source = make24(5, {{0, 0, 0, 2, 2, 2, 10, 10, 10, 20, 20, 20, 100, 7, 255},
                               {4, 4, 4, 6, 6, 6, 30, 30, 30, 40, 40, 40, 200, 8, 254}});
  // Width 5 at n = 2 rounds up to 3 columns and height 2 to one band; the first block's blue is (0
  // + 2 + 4 + 6) / 4 = 3, the last block's (100 + 200) / 2 = 150.
  ImagePtr out = reduced(reduce24, *source, 2);
  ASSERT_EQ(out->header.biWidth, 3);
  ASSERT_EQ(out->height, 1);
  EXPECT_EQ(pixel(*out, 0, 0), (Bytes{3, 3, 3}));
  EXPECT_EQ(pixel(*out, 1, 0), (Bytes{25, 25, 25}));
  EXPECT_EQ(pixel(*out, 2, 0), (Bytes{150, 7, 254}));  // (255 + 254) / 2 truncated
}

TEST(Reduce24, LastBandAveragesOnlyTheRowsItCovers) {
  // 2 × 7 at n = 3: bands of rows 0–2, 3–5 and row 6 alone.
  std::vector<Bytes> rows;
  // Pixel 0 of each row is (v, v, v) and pixel 1 has blue v + 2, so a band's blue sum is twice its
  // row total plus 2 per row; the last band, row 6 alone, gives blue (201 + 203) / 2 = 202.
  for (uint8_t v : Bytes{10, 20, 30, 40, 50, 61, 201}) rows.push_back({v, v, v, uint8_t(v + 2), v, v});
  ImagePtr out = reduced(reduce24, *make24(2, rows), 3);
  ASSERT_EQ(out->header.biWidth, 1);
  ASSERT_EQ(out->height, 3);
  EXPECT_EQ(pixel(*out, 0, 0), (Bytes{21, 20, 20}));  // blue (3 × 60 + 6) / 6
  EXPECT_EQ(pixel(*out, 0, 1), (Bytes{51, 50, 50}));  // blue (2 × 151 + 6) / 6, green 302 / 6
  EXPECT_EQ(pixel(*out, 0, 2), (Bytes{202, 201, 201}));
}

TEST(Reduce24, DivisionsTruncate) {
  // Blue 1, 1, 1, 2 averages to 1; the partial last column 1, 1, 2 as well.
  ImagePtr source = make24(
      5, {{1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 0}});
  // Column 0's blue sums to 5 over four pixels and the last column's to 3 over two; both truncate
  // to 1.
  ImagePtr out = reduced(reduce24, *source, 2);
  EXPECT_EQ(pixel(*out, 0, 0)[0], 1);
  EXPECT_EQ(pixel(*out, 2, 0)[0], 1);
}

TEST(Reduce8, ChannelsComeFromTheColourTable) {
  ImagePtr source = makeImage(4, 2, 8);
  const uint8_t indices[2][4] = {{3, 3, 7, 9}, {3, 3, 9, 9}};
  for (int r = 0; r < 2; ++r) std::memcpy(source->rows[r], indices[r], 4);
  // RGBQUAD fields run blue, green, red, reserved, the same order as the output triple; block (0,
  // 0) holds index 3 only, so it takes colour 3 unchanged.
  source->colours[3] = RGBQUAD{10, 20, 30, 0};
  source->colours[7] = RGBQUAD{0, 100, 255, 0};
  source->colours[9] = RGBQUAD{4, 8, 15, 0};
  ImagePtr out = reduced(reduce8, *source, 2);
  ASSERT_EQ(out->header.biBitCount, 24);
  EXPECT_EQ(pixel(*out, 0, 0), (Bytes{10, 20, 30}));
  EXPECT_EQ(pixel(*out, 1, 0), (Bytes{3, 31, 75}));  // (12, 124, 300) / 4
}

TEST(Reduce, OutputRecordShape) {
  ImagePtr source = makeImage(13, 9, 24);
  std::memset(source->bits, 0, size_t(rowStride(13, 24)) * 9);
  // Ceiling division gives 13 / 3 → 5 columns and 9 / 3 → 3 rows; biHeight comes out negated like
  // the source's.
  ImagePtr out = reduced(reduce24, *source, 3);
  EXPECT_EQ(out->header.biWidth, 5);
  EXPECT_EQ(out->height, 3);
  EXPECT_EQ(out->header.biHeight, -3);
  EXPECT_EQ(out->header.biBitCount, 24);
  EXPECT_EQ(out->header.biSize, 40u);
  EXPECT_EQ(out->header.biPlanes, 1);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(out->rows[r], out->bits + r * 16);  // stride 16 for W' = 5
}

TEST(Reduce, WrongBitCountOrFactorLeavesTheDestinationUntouched) {
  ImagePtr grey = makeImage(4, 4, 8);
  ImagePtr colour = makeImage(4, 4, 24);
  ImagePtr fourSamples = makeImage(4, 4, 32);
  struct Case {
    int32_t (*reduce)(const RasterImage*, int32_t, RasterImage*);
    const RasterImage* source;
    int32_t n;
  };
  const Case cases[] = {{reduce8, colour.get(), 2},       {reduce24, grey.get(), 2},
                        {reduce24, fourSamples.get(), 2}, {reduce8, fourSamples.get(), 2},
                        {reduce24, colour.get(), 0},      {reduce8, grey.get(), -3},
                        {reduce24, colour.get(), 65}};
  // Each destination is filled with 0xAB and copied first, so memcmp proves a rejected call writes
  // not one byte. The cases pair each reducer with a source of the other bit count or of 32 bits,
  // or use the factors 0, -3 and 65.
  for (const Case& c : cases) {
    RasterImage destination;
    std::memset(&destination, 0xAB, sizeof destination);
    RasterImage untouched = destination;
    EXPECT_EQ(c.reduce(c.source, c.n, &destination), -1) << "n = " << c.n;
    EXPECT_EQ(std::memcmp(&destination, &untouched, sizeof destination), 0);
  }
}

// The divisor against true division wherever the quotient steps: at each
// multiple of the count and the sum just below it.  Both sides rise with the
// sum, so agreeing there is agreeing at every sum up to 255 × count.
template <typename Word>
void expectExactDivision() {
  using Divisor = BlockDivisor<Word>;
  for (int32_t count = Divisor::kSmallestCount; count <= Divisor::kLargestCount; ++count) {
    const Divisor divide(count);
    for (int32_t level = 0; level <= 255; ++level) {
      const auto multiple = static_cast<Word>(level * count);
      ASSERT_EQ(divide(multiple), level) << sizeof(Word) * 8 << "-bit, count " << count;
      if (level > 0) {
        ASSERT_EQ(divide(static_cast<Word>(multiple - 1)), level - 1) << sizeof(Word) * 8 << "-bit, count " << count;
      }
    }
  }
}

// The same exhaustive check for each word width the divisor is instantiated with here.
TEST(BlockDivisor, TruncatesExactlyOverItsCounts) {
  expectExactDivision<uint16_t>();
  expectExactDivision<uint32_t>();
  expectExactDivision<uint64_t>();
}

// Every output pixel against a direct average over the pixels of its block, at
// every factor, on random pictures whose sizes straddle the factors, the
// internal column tiles (three of them at n = 3) and the runs of blocks that
// are averaged together.
TEST(Reduce, MatchesDirectBlockAverages) {
  // A fixed seed makes every run draw the same pictures and colour tables.
  std::mt19937 random(20240611);
  struct Size {
    int32_t width, height;
  };
  // The zero-width and zero-height sizes must give empty outputs, so the pixel loops below run
  // zero times for them.
  const Size sizes[] = {{1, 1},   {2, 9},   {7, 5},     {18, 18}, {33, 6},   {65, 3},
                        {511, 4}, {513, 7}, {1100, 11}, {3077, 2}, {0, 4},   {5, 0}};
  for (int bitCount : {8, 24}) {
    for (const Size& size : sizes) {
      ImagePtr source = makeImage(size.width, size.height, bitCount);
      const int32_t stride = rowStride(size.width, bitCount);
      // Fills the row padding with random bytes too; the reference below never reads padding, so a
      // reducer that averaged it in would fail.
      for (size_t i = 0; i < size_t(stride) * size_t(size.height); ++i) source->bits[i] = uint8_t(random());
      for (bool greyRamp : {false, true}) {
        for (int v = 0; v < 256; ++v) {
          // The grey ramp of greyscale JPEGs, or an arbitrary table as in GIF files.
          source->colours[v] = greyRamp ? RGBQUAD{uint8_t(v), uint8_t(v), uint8_t(v), 0}
                                        : RGBQUAD{uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
        }
        // Every factor from 1 to 64 is run on each picture and table.
        for (int32_t n = 1; n <= 64; ++n) {
          ImagePtr out = reduced(bitCount == 8 ? reduce8 : reduce24, *source, n);
          // Output size is the ceiling of size / n, e.g. 7 at n = 3 gives 3.
          ASSERT_EQ(out->header.biWidth, (size.width + n - 1) / n);
          ASSERT_EQ(out->height, (size.height + n - 1) / n);
          for (int32_t y = 0; y < out->height; ++y) {
            for (int32_t x = 0; x < out->header.biWidth; ++x) {
              int32_t sums[3] = {0, 0, 0}, count = 0;
              // std::min clips the block to the image, which gives the partial last column and
              // band; count is at least 1 for every output pixel, so the division below is
              // defined.
              for (int32_t sy = y * n; sy < std::min(size.height, (y + 1) * n); ++sy) {
                for (int32_t sx = x * n; sx < std::min(size.width, (x + 1) * n); ++sx, ++count) {
                  // For 24-bit sources the colour-table lookup is made with the blue byte, but its
                  // result is not used.
                  const uint8_t* p = source->rows[sy] + (bitCount == 8 ? sx : 3 * sx);
                  const RGBQUAD& c = source->colours[*p];
                  const int32_t channels[3] = {bitCount == 8 ? c.rgbBlue : p[0],
                                               bitCount == 8 ? c.rgbGreen : p[1],
                                               bitCount == 8 ? c.rgbRed : p[2]};
                  for (int k = 0; k < 3; ++k) sums[k] += channels[k];
                }
              }
              // Integer division truncates, as the reducers must.
              const Bytes expected{uint8_t(sums[0] / count), uint8_t(sums[1] / count),
                                   uint8_t(sums[2] / count)};
              ASSERT_EQ(pixel(*out, x, y), expected)
                  << bitCount << "-bit " << (greyRamp ? "grey " : "") << size.width << " x " << size.height
                  << " n " << n << " at " << x << ", " << y;
            }
          }
        }
      }
    }
  }
}

}  // namespace
