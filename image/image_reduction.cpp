#include "image/image_reduction.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "image/allocation.h"
#include "image/block_divisor.h"
#include "image/checked_size.h"

// Each output pixel is the truncated average of the source pixels its block
// covers: n × n inside, fewer in the last column and row when the size is not
// a multiple of n.  (Averaging a partial block over n × n, or leaving the last
// column grey, would misdraw the edges.)

namespace {

// Up to 64 × 64 × 255 a block sum fits the 21-bit lanes of the packed 8-bit
// sums and a column sum of 64 × 255 fits 16 bits.
constexpr int32_t kLargestFactor = 64;
// Source pixels per column tile: the band's rows are summed a tile at a time so
// that the scratch stays a few kilobytes on the stack whatever the width.
constexpr int32_t kTilePixels = 1024;
constexpr int kLaneBits = 21;
constexpr uint64_t kLaneMask = (uint64_t{1} << kLaneBits) - 1;

// Output row geometry: source rows top .. top + height − 1 (height ≤ n).
struct Band {
  const RasterImage* source;
  int32_t n;
  int32_t top;
  int32_t height;
  const uint64_t* packedColours;  // 8-bit sources: the colour table in 21-bit lanes
};

// Band reducers write one output row each.  Factor is the block width known at
// compile time (the window's factors 2 to 9 get their own unrolled copies), or
// 0 to take band.n; Rows likewise the band's height, for full bands of a known
// factor.  A known factor keeps every block within the 32-bit divisor, and the
// full blocks of full bands up to 4 × 4 within the 16-bit one, whose
// multiplies the compiler vectorises.
//
// The short loops over a block's rows, columns and channels carry
// "#pragma GCC unroll": at -O2 GCC keeps a loop of a known count of 3 as a
// loop, and a loop inside blocks the vectorising of the loop around it.
template <int32_t Factor>
using DivisorFor = BlockDivisor<std::conditional_t<Factor != 0, uint32_t, uint64_t>>;
static_assert(9 * 9 <= DivisorFor<9>::kLargestCount);
static_assert(kLargestFactor * kLargestFactor <= DivisorFor<0>::kLargestCount);

template <int32_t Factor, int32_t Rows>
using FullBlockDivisor =
    std::conditional_t<(Factor * Rows >= BlockDivisor<uint16_t>::kSmallestCount &&
                        Factor * Rows <= BlockDivisor<uint16_t>::kLargestCount),
                       BlockDivisor<uint16_t>, DivisorFor<Factor>>;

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

// The sum of byte k of the given rows.
template <int32_t Rows>
uint16_t columnSum(const uint8_t* const* rows, int32_t k) {
  uint16_t sum = 0;
#pragma GCC unroll 9
  for (int32_t r = 0; r < Rows; ++r) sum = static_cast<uint16_t>(sum + rows[r][k]);
  return sum;
}

// Sums bytes [first, first + count) of the band's rows column by column: all
// Rows rows in one pass when the height is known, else a row at a time.
template <int32_t Rows>
void sumBandColumns(const Band& band, int32_t first, int32_t count, uint16_t* __restrict columnSums) {
  if constexpr (Rows == 0) {
    addRow<true>(columnSums, band.source->rows[band.top] + first, count);
    for (int32_t r = 1; r < band.height; ++r)
      addRow<false>(columnSums, band.source->rows[band.top + r] + first, count);
  } else {
    const uint8_t* rows[Rows];
    for (int32_t r = 0; r < Rows; ++r) rows[r] = band.source->rows[band.top + r] + first;
    constexpr int32_t kChunk = 32;
    int32_t k = 0;
    for (; k + kChunk <= count; k += kChunk) {
      for (int32_t l = 0; l < kChunk; ++l) columnSums[k + l] = columnSum<Rows>(rows, k + l);
    }
    for (; k < count; ++k) columnSums[k] = columnSum<Rows>(rows, k);
  }
}

// The Channels averages of one block, `width` interleaved column sums wide.
template <int32_t Channels, class Divisor>
void averageBlock(const uint16_t* columnSums, int32_t width, Divisor divide, uint8_t* averages) {
#pragma GCC unroll 3
  for (int32_t c = 0; c < Channels; ++c) {
    using Sum = typename Divisor::Word;  // holds 255 × the divisor's largest count
    Sum sum = 0;
#pragma GCC unroll 9
    for (int32_t p = 0; p < width; ++p) sum = static_cast<Sum>(sum + columnSums[Channels * p + c]);
    averages[c] = divide(sum);
  }
}

// The averages of `blocks` full blocks, a run of a fixed count at a time so
// that the compiler vectorises them at a known factor.
template <int32_t Channels, int32_t Factor, class Divisor>
void averageFullBlocks(const uint16_t* __restrict columnSums, int32_t blocks, int32_t n, Divisor divide,
                       uint8_t* __restrict averages) {
  constexpr int32_t kRun = 16;
  const int32_t width = Factor ? Factor : n;
  const int32_t stride = Channels * width;
  int32_t j = 0;
  for (; j + kRun <= blocks; j += kRun) {
    for (int32_t l = 0; l < kRun; ++l)
      averageBlock<Channels>(columnSums + stride * (j + l), width, divide, averages + Channels * (j + l));
  }
  for (; j < blocks; ++j) averageBlock<Channels>(columnSums + stride * j, width, divide, averages + Channels * j);
}

// Stores the low Bytes bytes of value, least significant first: the same on
// any byte order, and merged by the compiler into one store where it matches.
template <int32_t Bytes>
void storeLowFirst(uint8_t* out, uint64_t value) {
#pragma GCC unroll 8
  for (int32_t k = 0; k < Bytes; ++k) out[k] = static_cast<uint8_t>(value >> 8 * k);
}

// Writes each grey level as its blue, green and red: four pixels at a time in
// two wide stores, their twelve bytes made by multiplying.
void spreadGrey(const uint8_t* levels, int32_t count, uint8_t* out) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint64_t a = levels[i], b = levels[i + 1], c = levels[i + 2], d = levels[i + 3];
    storeLowFirst<8>(out + 3 * i, (a | b << 24 | c << 48) * 0x010101);  // a a a b b b c c
    storeLowFirst<4>(out + 3 * i + 8, c | d * 0x010101 << 8);           // c d d d
  }
  for (; i < count; ++i) std::memset(out + 3 * i, levels[i], 3);
}

// Sources whose bytes are the channel values themselves: 24-bit pixels
// (Channels 3) and 8-bit pixels under the grey ramp (Channels 1, every index
// meaning the same level in all three channels, averaged once and spread).
template <int32_t Channels>
struct DirectReducer {
  template <int32_t Factor, int32_t Rows>
  static void reduceBand(const Band& band, uint8_t* out) {
    const int32_t n = Factor ? Factor : band.n;
    const int32_t width = band.source->header.biWidth;
    const FullBlockDivisor<Factor, Rows> divideFull(n * band.height);
    uint16_t columnSums[Channels * kTilePixels];
    uint8_t greyLevels[Channels == 1 ? kTilePixels : 1];
    // Tiles start at multiples of n, so blocks never straddle two tiles.
    for (int32_t x0 = 0; x0 < width; x0 += tileWidth(n)) {
      const int32_t tilePixels = std::min(tileWidth(n), width - x0);
      sumBandColumns<Rows>(band, Channels * x0, Channels * tilePixels, columnSums);
      uint8_t* tileOut = out + 3 * (x0 / n);
      uint8_t* averages = Channels == 1 ? greyLevels : tileOut;
      const int32_t fullBlocks = tilePixels / n;
      const int32_t rest = tilePixels - fullBlocks * n;  // nonzero in the image's last tile only
      averageFullBlocks<Channels, Factor>(columnSums, fullBlocks, n, divideFull, averages);
      if (rest) {
        averageBlock<Channels>(columnSums + Channels * fullBlocks * n, rest, DivisorFor<Factor>(rest * band.height),
                               averages + Channels * fullBlocks);
      }
      if (Channels == 1) spreadGrey(greyLevels, fullBlocks + (rest != 0), tileOut);
    }
  }
};

// 8-bit sources under any colour table: each index looked up in the packed
// colours, a block at a time down all the band's rows.
struct PaletteReducer {
  template <int32_t Factor, int32_t Rows>
  static void reduceBand(const Band& band, uint8_t* out) {
    const int32_t n = Factor ? Factor : band.n;
    const int32_t height = Rows ? Rows : band.height;
    const int32_t width = band.source->header.biWidth;
    const int32_t fullBlocks = width / n;
    const int32_t rest = width - fullBlocks * n;
    const uint8_t* rows[kLargestFactor];
    for (int32_t r = 0; r < height; ++r) rows[r] = band.source->rows[band.top + r];
    const uint64_t* packedColours = band.packedColours;
    const DivisorFor<Factor> divideFull(n * height);
    for (int32_t j = 0; j < fullBlocks; ++j) {
      store(blockSum(rows, height, j * n, n, packedColours), divideFull, out + 3 * j);
    }
    if (rest) {
      store(blockSum(rows, height, fullBlocks * n, rest, packedColours), DivisorFor<Factor>(rest * height),
            out + 3 * fullBlocks);
    }
  }

 private:
  // The packed sum of the colours of pixels x .. x + width − 1 in the given rows.
  static uint64_t blockSum(const uint8_t* const* rows, int32_t height, int32_t x, int32_t width,
                           const uint64_t* packedColours) {
    uint64_t sum = 0;
#pragma GCC unroll 9
    for (int32_t r = 0; r < height; ++r) {
      const uint8_t* pixel = rows[r] + x;
#pragma GCC unroll 9
      for (int32_t p = 0; p < width; ++p) sum += packedColours[pixel[p]];
    }
    return sum;
  }

  template <class Divisor>
  static void store(uint64_t packed, Divisor divide, uint8_t* out) {
    out[0] = divide(static_cast<uint32_t>(packed & kLaneMask));
    out[1] = divide(static_cast<uint32_t>(packed >> kLaneBits & kLaneMask));
    out[2] = divide(static_cast<uint32_t>(packed >> (2 * kLaneBits)));
  }
};

// Full bands of a known factor get their rows unrolled as well.
template <class Reducer, int32_t Factor>
void reduceBand(const Band& band, uint8_t* out) {
  if (Factor && band.height == Factor) {
    Reducer::template reduceBand<Factor, Factor>(band, out);
  } else {
    Reducer::template reduceBand<Factor, 0>(band, out);
  }
}

using BandReducer = void (*)(const Band&, uint8_t*);

// Band reducers by factor: entry n is unrolled for n, entry 0 serves the rest.
constexpr int32_t kUnrolledFactors = 10;
template <class Reducer>
constexpr BandReducer kReducers[kUnrolledFactors] = {
    reduceBand<Reducer, 0>, reduceBand<Reducer, 1>, reduceBand<Reducer, 2>, reduceBand<Reducer, 3>,
    reduceBand<Reducer, 4>, reduceBand<Reducer, 5>, reduceBand<Reducer, 6>, reduceBand<Reducer, 7>,
    reduceBand<Reducer, 8>, reduceBand<Reducer, 9>};

BandReducer pick(const BandReducer (&reducers)[kUnrolledFactors], int32_t n) {
  return n < kUnrolledFactors ? reducers[n] : reducers[0];
}

// Makes destination the empty reduction of source at n: its size, 24 bits, its
// pixels allocated (zeroed) and their row table.  False when memory is short,
// with destination left an empty image.
bool allocateReduced(const RasterImage* source, int32_t n, RasterImage* destination) {
  const int32_t width = source->header.biWidth;
  const int32_t height = source->height;
  // (W + n − 1) / n without the sum that could pass INT32_MAX.
  const int32_t columns = width / n + (width % n != 0);
  const int32_t rows = height / n + (height % n != 0);
  initRasterImage(destination);
  destination->header.biBitCount = 24;
  destination->header.biWidth = columns;
  destination->height = rows;
  destination->header.biHeight = -rows;
  const int32_t stride = rowStride(columns, 24);
  if (stride >= 0 && allocatePixels(destination, stride)) return true;
  initRasterImage(destination);
  return false;
}

int32_t reduce(const RasterImage* source, int32_t n, RasterImage* destination, int bitCount,
               const BandReducer (&reducers)[kUnrolledFactors], const uint64_t* packedColours) {
  if (source->header.biBitCount != bitCount || n < 1 || n > kLargestFactor) return -1;
  if (!allocateReduced(source, n, destination)) return -1;
  const BandReducer reduceBand = pick(reducers, n);
  for (int32_t b = 0; b < destination->height; ++b) {  // one band of up to n source rows per output row
    const Band band{source, n, b * n, std::min(n, source->height - b * n), packedColours};
    reduceBand(band, destination->rows[b]);
  }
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
                isGreyRamp(source->colours) ? kReducers<DirectReducer<1>> : kReducers<PaletteReducer>,
                packedColours);
}

int32_t reduce24(const RasterImage* source, int32_t n, RasterImage* destination) {
  return reduce(source, n, destination, 24, kReducers<DirectReducer<3>>, nullptr);
}

bool canReduce(const RasterImage* source) {
  return source->header.biBitCount == 8 || source->header.biBitCount == 24;
}

namespace {

// The output pixel of a block of a picture with alpha, `width` pixels from x
// in each of `height` rows (Width, when not 0, is that width known at compile
// time): its colour weighted by alpha and its alpha, from sums kept in
// registers.  A block of 64 × 64 pixels sums to at most 4096 × 255 × 255,
// within 32 bits.
template <int32_t Width>
void reduceWeightedBlock(const uint8_t* const* rows, const uint8_t* const* alphas, int32_t height, int32_t x,
                         int32_t width, uint8_t* out, uint8_t* outAlpha) {
  if (Width) width = Width;
  // Blue and red in the two halves of one word: one multiply weighs both, and
  // neither half's sum passes 32 bits into the other.
  uint64_t blueRed = 0;
  uint32_t green = 0, weight = 0;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* pixel = rows[r] + 3 * x;
    const uint8_t* alpha = alphas[r] + x;
#pragma GCC unroll 9
    for (int32_t k = 0; k < width; ++k) {
      const uint32_t a = alpha[k];
      blueRed += (pixel[3 * k] | uint64_t{pixel[3 * k + 2]} << 32) * a;
      green += pixel[3 * k + 1] * a;
      weight += a;
    }
  }
  const auto blue = static_cast<uint32_t>(blueRed), red = static_cast<uint32_t>(blueRed >> 32);
  const auto weighted = [weight](uint32_t sum) { return static_cast<uint8_t>(weight ? sum / weight : 0); };
  out[0] = weighted(blue);
  out[1] = weighted(green);
  out[2] = weighted(red);
  *outAlpha = static_cast<uint8_t>(weight / uint32_t(width * height));
}

// One output row: its full blocks at the factor (unrolled when Factor is
// known), then the partial block at the right edge.
template <int32_t Factor>
void reduceWeightedBand(const uint8_t* const* rows, const uint8_t* const* alphas, int32_t n, int32_t height,
                        int32_t width, uint8_t* out, uint8_t* outAlpha) {
  const int32_t fullBlocks = width / n;
  for (int32_t i = 0; i < fullBlocks; ++i)
    reduceWeightedBlock<Factor>(rows, alphas, height, i * n, n, out + 3 * i, outAlpha + i);
  if (const int32_t rest = width - fullBlocks * n)
    reduceWeightedBlock<0>(rows, alphas, height, fullBlocks * n, rest, out + 3 * fullBlocks, outAlpha + fullBlocks);
}

using WeightedBandReducer = void (*)(const uint8_t* const*, const uint8_t* const*, int32_t, int32_t, int32_t,
                                     uint8_t*, uint8_t*);
constexpr WeightedBandReducer kWeightedReducers[kUnrolledFactors] = {
    reduceWeightedBand<0>, reduceWeightedBand<1>, reduceWeightedBand<2>, reduceWeightedBand<3>,
    reduceWeightedBand<4>, reduceWeightedBand<5>, reduceWeightedBand<6>, reduceWeightedBand<7>,
    reduceWeightedBand<8>, reduceWeightedBand<9>};

}  // namespace

bool reduceWithAlpha(const RasterImage* source, int32_t n, RasterImage* destination) {
  if (source->header.biBitCount != 24 || !source->alpha || n < 1 || n > kLargestFactor) return false;
  if (!allocateReduced(source, n, destination) || !allocateAlpha(destination)) return false;
  const WeightedBandReducer reduceBand = kWeightedReducers[n < kUnrolledFactors ? n : 0];
  for (int32_t b = 0; b < destination->height; ++b) {
    const int32_t top = b * n, bandHeight = std::min(n, source->height - top);
    const uint8_t* rows[kLargestFactor];
    const uint8_t* alphas[kLargestFactor];
    for (int32_t r = 0; r < bandHeight; ++r) {
      rows[r] = source->rows[top + r];
      alphas[r] = alphaRow(source, top + r);
    }
    reduceBand(rows, alphas, n, bandHeight, source->header.biWidth, destination->rows[b], alphaRow(destination, b));
  }
  return true;
}

RasterImage* reduceImage(const RasterImage* source, int32_t n) {
  if (!canReduce(source)) return nullptr;
  auto* reduced = static_cast<RasterImage*>(allocateZeroedBlock(1, sizeof(RasterImage)));
  if (!reduced) return nullptr;
  const bool done = source->alpha ? reduceWithAlpha(source, n, reduced)
                                  : (source->header.biBitCount == 8 ? reduce8 : reduce24)(source, n, reduced) == 0;
  if (done) return reduced;
  freeRasterImage(reduced);
  return nullptr;
}
