#include "image/orientation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// An orientation as motions of the pixel grid: a transposition (row y becomes
// column y) first, then mirrors of the result's columns (left-right) and rows
// (top-bottom).  Composition is then a matter of bits.
struct Motion {
  bool transpose, mirrorLeftRight, mirrorTopBottom;
};

constexpr Motion kMotions[9] = {
    {false, false, false},                                                           // (no orientation 0)
    {false, false, false}, {false, true, false}, {false, true, true},  {false, false, true},
    {true, false, false},  {true, true, false},  {true, true, true},   {true, false, true},
};

Motion motionOf(Orientation orientation) { return kMotions[static_cast<int>(orientationOfNumber(int(orientation)))]; }

Orientation orientationOf(const Motion& motion) {
  for (int number = 1; number <= 8; ++number) {
    const Motion& candidate = kMotions[number];
    if (candidate.transpose == motion.transpose && candidate.mirrorLeftRight == motion.mirrorLeftRight &&
        candidate.mirrorTopBottom == motion.mirrorTopBottom)
      return Orientation(number);
  }
  return Orientation::AsStored;  // not reached: the eight cover every motion
}

// Rows of one plane: height rows of stride bytes from data, width pixels each.
template <typename Byte>
struct Rows {
  Byte* data;
  size_t stride;
  int32_t width, height;

  Byte* row(int32_t r) const { return data + size_t(r) * stride; }
};
using SourceRows = Rows<const uint8_t>;
using TargetRows = Rows<uint8_t>;

TargetRows colourRows(const RasterImage& image) {
  return {image.bits, size_t(rowStride(image.header.biWidth, image.header.biBitCount)), image.header.biWidth,
          image.height};
}

TargetRows alphaRows(const RasterImage& image) {
  return {image.alpha, size_t(rowStride(image.header.biWidth, 8)), image.header.biWidth, image.height};
}

// Row top becomes row bottom mirrored left-right and the other way round; a
// row paired with itself is mirrored.
template <int PixelBytes>
void mirrorRowPair(uint8_t* top, uint8_t* bottom, int32_t width) {
  const int32_t swaps = top == bottom ? width / 2 : width;
  for (int32_t x = 0; x < swaps; ++x)
    std::swap_ranges(top + PixelBytes * x, top + PixelBytes * (x + 1), bottom + PixelBytes * (width - 1 - x));
}

// The mirrors of a motion without transposition, in place.
template <int PixelBytes>
void mirrorInPlace(const TargetRows& plane, const Motion& motion) {
  const int32_t visited = motion.mirrorTopBottom ? (plane.height + 1) / 2 : plane.height;
  for (int32_t r = 0; r < visited; ++r) {
    uint8_t* top = plane.row(r);
    uint8_t* bottom = plane.row(motion.mirrorTopBottom ? plane.height - 1 - r : r);
    if (motion.mirrorLeftRight)
      mirrorRowPair<PixelBytes>(top, bottom, plane.width);
    else if (top != bottom)
      std::swap_ranges(top, top + size_t(plane.width) * PixelBytes, bottom);
  }
}

// Where a band of the stored picture goes: its rows are rows first,
// first + 1, ... of a picture storedHeight rows high.
struct Band {
  SourceRows rows;
  int32_t first, storedHeight;
};

// The band's rows copied to their rows of target, mirrored as the motion
// (without transposition) says.
template <int PixelBytes>
void copyBand(const Band& band, const TargetRows& target, const Motion& motion) {
  const int32_t width = band.rows.width;
  for (int32_t r = 0; r < band.rows.height; ++r) {
    const int32_t stored = band.first + r;
    const uint8_t* in = band.rows.row(r);
    uint8_t* out = target.row(motion.mirrorTopBottom ? band.storedHeight - 1 - stored : stored);
    if (!motion.mirrorLeftRight) {
      std::memcpy(out, in, size_t(width) * PixelBytes);
      continue;
    }
    for (int32_t x = 0; x < width; ++x) std::memcpy(out + PixelBytes * (width - 1 - x), in + PixelBytes * x, PixelBytes);
  }
}

// Pixels per side of the tiles the transposition moves at a time.  A tile is
// read from the source row by row into a buffer in the first-level cache,
// then written to the target row by row: both planes are walked along their
// rows, and only the buffer down its columns.  Measured on the 24-megapixel
// photo: 128 (48 KiB at 3 bytes a pixel) takes 0.55 of the time of tiles of
// 64 walked down the source's columns directly, and 0.8 of 64 buffered.
constexpr int32_t kTile = 128;

// The band transposed into target, then mirrored as the motion says: stored
// row r becomes target column r (or storedHeight - 1 - r when mirrored
// left-right), stored column x target row x (or width - 1 - x when mirrored
// top-bottom).
template <int PixelBytes>
void transposeBand(const Band& band, const TargetRows& target, const Motion& motion) {
  constexpr size_t kTileStride = size_t(kTile) * PixelBytes;
  uint8_t tile[kTile * kTileStride];
  const SourceRows& source = band.rows;
  for (int32_t top = 0; top < source.height; top += kTile) {
    const int32_t rows = std::min(kTile, source.height - top);
    for (int32_t left = 0; left < source.width; left += kTile) {
      const int32_t columns = std::min(kTile, source.width - left);
      for (int32_t r = 0; r < rows; ++r)
        std::memcpy(tile + size_t(r) * kTileStride, source.row(top + r) + size_t(left) * PixelBytes,
                    size_t(columns) * PixelBytes);
      // The tile's rows land in target columns [firstColumn, firstColumn + rows),
      // its last row first when mirrored left-right.
      const int32_t stored = band.first + top;
      const int32_t firstColumn = motion.mirrorLeftRight ? band.storedHeight - stored - rows : stored;
      const ptrdiff_t step = motion.mirrorLeftRight ? -ptrdiff_t(kTileStride) : ptrdiff_t(kTileStride);
      for (int32_t c = 0; c < columns; ++c) {
        const int32_t x = left + c;
        uint8_t* out = target.row(motion.mirrorTopBottom ? source.width - 1 - x : x) + size_t(firstColumn) * PixelBytes;
        const uint8_t* in = tile + (motion.mirrorLeftRight ? size_t(rows - 1) * kTileStride : 0) + size_t(c) * PixelBytes;
        for (int32_t r = 0; r < rows; ++r, in += step, out += PixelBytes) std::memcpy(out, in, PixelBytes);
      }
    }
  }
}

template <int PixelBytes>
void placeBand(const Band& band, const TargetRows& target, const Motion& motion) {
  if (motion.transpose)
    transposeBand<PixelBytes>(band, target, motion);
  else
    copyBand<PixelBytes>(band, target, motion);
}

// Bytes a picture of the size holds, counted as decodeFitsLimit counts them
// (its planes and its row table at 8 bytes a row); nothing when a stride does
// not fit.
std::optional<uint64_t> heldBytes(int32_t width, int32_t height, int32_t bitCount, bool alpha) {
  const int32_t stride = rowStride(width, bitCount), alphaStride = alpha ? rowStride(width, 8) : 0;
  if (stride < 0 || alphaStride < 0 || height < 0) return std::nullopt;
  return (uint64_t(stride) + uint64_t(alphaStride) + 8) * uint64_t(height);
}

// True when the stored picture and its turned copy together stay within the
// decode bound.
bool turnedCopyFits(const RasterImage& image) {
  const int32_t width = image.header.biWidth, height = image.height, bitCount = image.header.biBitCount;
  const bool alpha = image.alpha != nullptr;
  const auto stored = heldBytes(width, height, bitCount, alpha), turned = heldBytes(height, width, bitCount, alpha);
  return stored && turned && *stored + *turned <= kLargestDecodeBytes;
}

}  // namespace

Orientation orientationOfNumber(int number) {
  return number >= 1 && number <= 8 ? Orientation(number) : Orientation::AsStored;
}

bool swapsSides(Orientation orientation) { return motionOf(orientation).transpose; }

Orientation composed(Orientation first, Orientation then) {
  const Motion a = motionOf(first), b = motionOf(then);
  // then's transposition carries first's mirrors across the diagonal: what
  // mirrored columns now mirrors rows.
  const bool carried = b.transpose;
  return orientationOf({a.transpose != b.transpose,
                        (carried ? a.mirrorTopBottom : a.mirrorLeftRight) != b.mirrorLeftRight,
                        (carried ? a.mirrorLeftRight : a.mirrorTopBottom) != b.mirrorTopBottom});
}

bool placeOrientedRows(RasterImage* oriented, Orientation orientation, const StoredRows& rows) {
  const Motion motion = motionOf(orientation);
  const int32_t width = motion.transpose ? oriented->height : oriented->header.biWidth;
  const int32_t height = motion.transpose ? oriented->header.biWidth : oriented->height;
  const int32_t bitCount = oriented->header.biBitCount;
  if (rows.first < 0 || rows.count < 0 || rows.first > height - rows.count || (bitCount != 8 && bitCount != 24) ||
      (rows.alpha != nullptr) != (oriented->alpha != nullptr))
    return false;
  const Band colour{{rows.colour, rows.colourStride, width, rows.count}, rows.first, height};
  if (bitCount == 8)
    placeBand<1>(colour, colourRows(*oriented), motion);
  else
    placeBand<3>(colour, colourRows(*oriented), motion);
  if (rows.alpha)
    placeBand<1>({{rows.alpha, rows.alphaStride, width, rows.count}, rows.first, height}, alphaRows(*oriented),
                 motion);
  return true;
}

bool orientImage(RasterImage* image, Orientation orientation) {
  const Motion motion = motionOf(orientation);
  const int32_t width = image->header.biWidth, height = image->height, bitCount = image->header.biBitCount;
  if (bitCount != 8 && bitCount != 24) {
    std::fprintf(stderr, "orientation: a %d-bit picture is shown as stored\n", bitCount);
    return false;
  }
  if (!motion.transpose) {
    if (bitCount == 8)
      mirrorInPlace<1>(colourRows(*image), motion);
    else
      mirrorInPlace<3>(colourRows(*image), motion);
    if (image->alpha) mirrorInPlace<1>(alphaRows(*image), motion);
    return true;
  }
  if (!turnedCopyFits(*image)) {
    std::fprintf(stderr, "orientation: turning the %d x %d picture would pass %zu bytes; it is shown as stored\n",
                 width, height, kLargestDecodeBytes);
    return false;
  }
  RasterImageOwner turned(newPicture(height, width, bitCount, image->alpha != nullptr));
  if (!turned) {
    std::fprintf(stderr, "orientation: no memory to turn the %d x %d picture; it is shown as stored\n", width,
                 height);
    return false;
  }
  const TargetRows colour = colourRows(*image), alpha = alphaRows(*image);
  placeOrientedRows(turned.get(), orientation,
                    {colour.data, colour.stride, image->alpha, image->alpha ? alpha.stride : 0, 0, height});
  // The record takes the turned planes and size; the temporary one leaves
  // with the stored planes.
  std::swap(image->bits, turned->bits);
  std::swap(image->rows, turned->rows);
  std::swap(image->alpha, turned->alpha);
  image->header.biWidth = height;
  image->height = width;
  image->header.biHeight = -width;
  return true;
}
