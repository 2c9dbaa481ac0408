#include "image/image_reduction.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "image/allocation.h"
#include "image/checked_size.h"

// Each output pixel is the truncated average of the source pixels its block
// covers: n × n inside, fewer in the last column and row when the size is not
// a multiple of n.  (Averaging a partial block over n × n, or leaving the last
// column grey, would misdraw the edges.)

namespace {

// Up to 64 × 64 × 255 a block sum fits the 21-bit lanes of the packed 8-bit
// sums, a column sum of 64 × 255 fits 16 bits, and the reciprocal divides exactly.
constexpr int32_t kLargestFactor = 64;
// Source pixels per column tile: the band's rows are summed a tile at a time so
// that the scratch stays a few kilobytes on the stack whatever the width.
constexpr int32_t kTilePixels = 1024;
constexpr int kLaneBits = 21;
constexpr uint64_t kLaneMask = (uint64_t{1} << kLaneBits) - 1;

struct BandSums {
  int32_t* blue;
  int32_t* green;
  int32_t* red;
};

// Output row geometry: source rows top .. top + height − 1 (height ≤ n).
struct Band {
  const RasterImage* source;
  int32_t n;
  int32_t top;
  int32_t height;
  const uint64_t* packedColours;  // 8-bit sources: the colour table in 21-bit lanes
};

int32_t tileWidth(int32_t n) { return kTilePixels / n * n; }

// Adds count bytes of one row to the column sums, or starts them with the row
// when First.  The chunks have a fixed length and the pointers cannot alias, so
// the compiler vectorises at -O2.
template <bool First>
void addRow(uint16_t* __restrict columnSums, const uint8_t* __restrict row, int32_t count) {
  constexpr int32_t kChunk = 32;
  int32_t k = 0;
  for (; k + kChunk <= count; k += kChunk) {
    for (int32_t l = 0; l < kChunk; ++l)
      columnSums[k + l] = static_cast<uint16_t>((First ? 0 : columnSums[k + l]) + row[k + l]);
  }
  for (; k < count; ++k) columnSums[k] = static_cast<uint16_t>((First ? 0 : columnSums[k]) + row[k]);
}

// Sums bytes [first, first + count) of the band's rows column by column.
void sumBandColumns(const Band& band, int32_t first, int32_t count, uint16_t* columnSums) {
  addRow<true>(columnSums, band.source->rows[band.top] + first, count);
  for (int32_t r = 1; r < band.height; ++r)
    addRow<false>(columnSums, band.source->rows[band.top + r] + first, count);
}

// Band summers.  Factor is the block width known at compile time (the window's
// factors 2 to 9 get their own unrolled copies), or 0 to take band.n.

// Sources whose bytes are the channel values themselves: 24-bit pixels
// (Channels 3) and 8-bit pixels under the grey ramp (Channels 1, every index
// meaning the same level in all three channels).
template <int32_t Channels>
struct DirectSummer {
  template <int32_t Factor>
  static void sumBand(const Band& band, const BandSums& sums) {
    const int32_t n = Factor ? Factor : band.n;
    const int32_t width = band.source->header.biWidth;
    uint16_t columnSums[Channels * kTilePixels];
    // Tiles start at multiples of n, so blocks never straddle two tiles.
    for (int32_t x0 = 0; x0 < width; x0 += tileWidth(n)) {
      const int32_t tilePixels = std::min(tileWidth(n), width - x0);
      sumBandColumns(band, Channels * x0, Channels * tilePixels, columnSums);
      const int32_t firstColumn = x0 / n;
      const int32_t fullBlocks = tilePixels / n;
      const int32_t rest = tilePixels - fullBlocks * n;  // nonzero in the image's last tile only
      for (int32_t j = 0; j < fullBlocks; ++j) {
        store(sums, firstColumn + j, blockSum(columnSums + Channels * j * n, n));
      }
      if (rest) store(sums, firstColumn + fullBlocks, blockSum(columnSums + Channels * fullBlocks * n, rest));
    }
  }

 private:
  struct BlockSum {
    int32_t channel[Channels];
  };

  // The channel sums of `width` adjacent column sums.
  static BlockSum blockSum(const uint16_t* pixel, int32_t width) {
    BlockSum sum{};
    for (int32_t p = 0; p < width; ++p, pixel += Channels) {
      for (int32_t c = 0; c < Channels; ++c) sum.channel[c] += pixel[c];
    }
    return sum;
  }

  static void store(const BandSums& sums, int32_t column, const BlockSum& sum) {
    sums.blue[column] = sum.channel[0];
    sums.green[column] = sum.channel[Channels / 2];
    sums.red[column] = sum.channel[Channels - 1];
  }
};

// 8-bit sources under any colour table: each index looked up in the packed
// colours, a block at a time down all the band's rows.
struct PaletteSummer {
  template <int32_t Factor>
  static void sumBand(const Band& band, const BandSums& sums) {
    // Full bands of a known factor get their rows unrolled as well.
    if (Factor && band.height == Factor) {
      sumRows<Factor, Factor>(band, sums);
    } else {
      sumRows<Factor, 0>(band, sums);
    }
  }

 private:
  // Rows: the band's height when known at compile time, or 0.
  template <int32_t Factor, int32_t Rows>
  static void sumRows(const Band& band, const BandSums& sums) {
    const int32_t n = Factor ? Factor : band.n;
    const int32_t height = Rows ? Rows : band.height;
    const int32_t width = band.source->header.biWidth;
    const int32_t fullBlocks = width / n;
    const int32_t rest = width - fullBlocks * n;
    const uint8_t* rows[kLargestFactor];
    for (int32_t r = 0; r < height; ++r) rows[r] = band.source->rows[band.top + r];
    const uint64_t* packedColours = band.packedColours;
    for (int32_t j = 0; j < fullBlocks; ++j) {
      store(sums, j, blockSum(rows, height, j * n, n, packedColours));
    }
    if (rest) store(sums, fullBlocks, blockSum(rows, height, fullBlocks * n, rest, packedColours));
  }

  // The packed sum of the colours of pixels x .. x + width − 1 in the given rows.
  static uint64_t blockSum(const uint8_t* const* rows, int32_t height, int32_t x, int32_t width,
                           const uint64_t* packedColours) {
    uint64_t sum = 0;
    for (int32_t r = 0; r < height; ++r) {
      const uint8_t* pixel = rows[r] + x;
      for (int32_t p = 0; p < width; ++p) sum += packedColours[pixel[p]];
    }
    return sum;
  }

  static void store(const BandSums& sums, int32_t column, uint64_t packed) {
    sums.blue[column] = static_cast<int32_t>(packed & kLaneMask);
    sums.green[column] = static_cast<int32_t>(packed >> kLaneBits & kLaneMask);
    sums.red[column] = static_cast<int32_t>(packed >> (2 * kLaneBits));
  }
};

// m such that (s × m) >> 32 == s / d for every average-sized sum s ≤ 255 × d,
// d ≤ 64 × 64: the error s / 2^32 stays below the 1 / d a truncation can absorb.
uint64_t reciprocal(int32_t divisor) { return (uint64_t{1} << 32) / uint64_t(divisor) + 1; }

uint8_t average(int32_t sum, uint64_t reciprocalOfCount) {
  return static_cast<uint8_t>((uint64_t(sum) * reciprocalOfCount) >> 32);
}

// Writes one output row: each column's sums over the pixels its block covers.
void writeAverages(uint8_t* out, const BandSums& sums, int32_t columns, int32_t n, int32_t lastBlockWidth,
                   int32_t bandHeight) {
  if (columns == 0) return;
  const uint64_t fullBlock = reciprocal(n * bandHeight);
  const int32_t last = columns - 1;
  for (int32_t i = 0; i < last; ++i) {
    out[3 * i] = average(sums.blue[i], fullBlock);
    out[3 * i + 1] = average(sums.green[i], fullBlock);
    out[3 * i + 2] = average(sums.red[i], fullBlock);
  }
  const uint64_t lastBlock = reciprocal(lastBlockWidth * bandHeight);
  out[3 * last] = average(sums.blue[last], lastBlock);
  out[3 * last + 1] = average(sums.green[last], lastBlock);
  out[3 * last + 2] = average(sums.red[last], lastBlock);
}

using BandSummer = void (*)(const Band&, const BandSums&);

// Band summers by factor: entry n is unrolled for n, entry 0 serves the rest.
constexpr int32_t kUnrolledFactors = 10;
template <class Summer>
constexpr BandSummer kSummers[kUnrolledFactors] = {Summer::template sumBand<0>, Summer::template sumBand<1>,
                                                   Summer::template sumBand<2>, Summer::template sumBand<3>,
                                                   Summer::template sumBand<4>, Summer::template sumBand<5>,
                                                   Summer::template sumBand<6>, Summer::template sumBand<7>,
                                                   Summer::template sumBand<8>, Summer::template sumBand<9>};

BandSummer pick(const BandSummer (&summers)[kUnrolledFactors], int32_t n) {
  return n < kUnrolledFactors ? summers[n] : summers[0];
}

bool isGreyRamp(const RGBQUAD (&colours)[256]) {
  for (int v = 0; v < 256; ++v) {
    const RGBQUAD& c = colours[v];
    if (c.rgbBlue != v || c.rgbGreen != v || c.rgbRed != v) return false;
  }
  return true;
}

int32_t reduce(const RasterImage* source, int32_t n, RasterImage* destination, int bitCount,
               const BandSummer (&summers)[kUnrolledFactors], const uint64_t* packedColours) {
  if (source->header.biBitCount != bitCount || n < 1 || n > kLargestFactor) return -1;
  const BandSummer sumBand = pick(summers, n);
  const int32_t width = source->header.biWidth;
  const int32_t height = source->height;
  // (W + n − 1) / n without the sum that could pass INT32_MAX.
  const int32_t columns = width / n + (width % n != 0);
  const int32_t rows = height / n + (height % n != 0);

  const auto sumBytes = checkedProduct(columns, 3 * sizeof(int32_t));
  auto* sumBlock = static_cast<int32_t*>(sumBytes ? allocateBlock(*sumBytes) : nullptr);
  initRasterImage(destination);
  if (!sumBlock) return -1;
  destination->header.biBitCount = 24;
  destination->header.biWidth = columns;
  destination->height = rows;
  destination->header.biHeight = -rows;
  const int32_t stride = rowStride(columns, 24);
  if (stride < 0 || !allocatePixels(destination, stride)) {
    releaseBlock(sumBlock);
    initRasterImage(destination);
    return -1;
  }
  const BandSums sums{sumBlock, sumBlock + columns, sumBlock + 2 * size_t(columns)};
  const int32_t lastBlockWidth = width - (columns - 1) * n;
  for (int32_t b = 0; b < rows; ++b) {  // one band of up to n source rows per output row
    const Band band{source, n, b * n, std::min(n, height - b * n), packedColours};
    sumBand(band, sums);
    writeAverages(destination->rows[b], sums, columns, n, lastBlockWidth, band.height);
  }
  releaseBlock(sumBlock);
  return 0;
}

}  // namespace

int32_t reduce8(const RasterImage* source, int32_t n, RasterImage* destination) {
  uint64_t packedColours[256];
  for (int v = 0; v < 256; ++v) {
    const RGBQUAD& colour = source->colours[v];
    packedColours[v] = uint64_t{colour.rgbBlue} | uint64_t{colour.rgbGreen} << kLaneBits |
                       uint64_t{colour.rgbRed} << (2 * kLaneBits);
  }
  return reduce(source, n, destination, 8,
                isGreyRamp(source->colours) ? kSummers<DirectSummer<1>> : kSummers<PaletteSummer>,
                packedColours);
}

int32_t reduce24(const RasterImage* source, int32_t n, RasterImage* destination) {
  return reduce(source, n, destination, 24, kSummers<DirectSummer<3>>, nullptr);
}

bool canReduce(const RasterImage* source) {
  return source->header.biBitCount == 8 || source->header.biBitCount == 24;
}

bool reduceAlpha(const RasterImage* source, int32_t n, RasterImage* destination) {
  if (!allocateAlpha(destination)) return false;
  const int32_t width = source->header.biWidth, height = source->height;
  const int32_t columns = destination->header.biWidth;
  std::unique_ptr<uint32_t, BlockRelease> sums(static_cast<uint32_t*>(allocateBlock(size_t(columns) * sizeof(uint32_t))));
  if (!sums) return false;
  for (int32_t b = 0; b < destination->height; ++b) {
    const int32_t top = b * n, bandHeight = std::min(n, height - top);
    std::fill_n(sums.get(), columns, 0u);
    for (int32_t r = top; r < top + bandHeight; ++r) {
      const uint8_t* alpha = alphaRow(source, r);
      for (int32_t i = 0, x = 0; i < columns; ++i)
        for (const int32_t end = std::min(x + n, width); x < end; ++x) sums.get()[i] += alpha[x];
    }
    uint8_t* out = alphaRow(destination, b);
    for (int32_t i = 0; i < columns; ++i) {
      const int32_t blockWidth = std::min(n, width - i * n);
      out[i] = static_cast<uint8_t>(sums.get()[i] / uint32_t(blockWidth * bandHeight));
    }
  }
  return true;
}

RasterImage* reduceImage(const RasterImage* source, int32_t n) {
  if (!canReduce(source)) return nullptr;
  auto* reduced = static_cast<RasterImage*>(allocateZeroedBlock(1, sizeof(RasterImage)));
  if (!reduced) return nullptr;
  // A picture's own transparency is reduced with its colour, by the same box rule.
  if ((source->header.biBitCount == 8 ? reduce8 : reduce24)(source, n, reduced) == 0 &&
      (!source->alpha || reduceAlpha(source, n, reduced)))
    return reduced;
  freeRasterImage(reduced);
  return nullptr;
}
