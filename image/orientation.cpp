#include "image/orientation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// One plane of a picture: height rows of stride bytes, width pixels of
// PixelBytes each.
struct Plane {
  uint8_t* data;
  size_t stride;
  int32_t width, height;

  uint8_t* row(int32_t r) const { return data + size_t(r) * stride; }
};

Plane colourPlane(const RasterImage& image) {
  return {image.bits, size_t(rowStride(image.header.biWidth, image.header.biBitCount)), image.header.biWidth,
          image.height};
}

Plane alphaPlane(const RasterImage& image) {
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

template <int PixelBytes>
void mirrorPlane(const Plane& plane, const Motion& motion) {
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

// Pixels per side of the tiles the transposition walks: a tile's source rows
// and turned rows (64 × 192 bytes each at 3 bytes a pixel) stay in the
// first-level cache while it is done.
constexpr int32_t kTile = 64;

// Fills turned (source.height wide, source.width high) with the source
// transposed, then mirrored as the motion says.  Tile by tile, each turned row
// piece written left to right from a source column read down or up.
template <int PixelBytes>
void transposePlane(const Plane& source, const Plane& turned, const Motion& motion) {
  const ptrdiff_t step = motion.mirrorLeftRight ? -ptrdiff_t(source.stride) : ptrdiff_t(source.stride);
  for (int32_t tileTop = 0; tileTop < turned.height; tileTop += kTile) {
    const int32_t tileBottom = std::min(tileTop + kTile, turned.height);
    for (int32_t tileLeft = 0; tileLeft < turned.width; tileLeft += kTile) {
      const int32_t tileRight = std::min(tileLeft + kTile, turned.width);
      const int32_t firstSourceRow = motion.mirrorLeftRight ? source.height - 1 - tileLeft : tileLeft;
      for (int32_t y = tileTop; y < tileBottom; ++y) {
        const int32_t sourceColumn = motion.mirrorTopBottom ? source.width - 1 - y : y;
        const uint8_t* in = source.row(firstSourceRow) + PixelBytes * sourceColumn;
        uint8_t* out = turned.row(y) + PixelBytes * tileLeft;
        for (int32_t x = tileLeft; x < tileRight; ++x, in += step, out += PixelBytes)
          std::memcpy(out, in, PixelBytes);
      }
    }
  }
}

template <int PixelBytes>
void movePlane(const Plane& plane, const Plane& turned, const Motion& motion) {
  if (motion.transpose)
    transposePlane<PixelBytes>(plane, turned, motion);
  else
    mirrorPlane<PixelBytes>(plane, motion);
}

// Applies the motion to the colour plane and the alpha plane; turned is the
// turned record when the motion transposes.
void moveImage(const RasterImage& image, const RasterImage* turned, const Motion& motion) {
  const Plane colour = colourPlane(image);
  const Plane turnedColour = turned ? colourPlane(*turned) : colour;
  if (image.header.biBitCount == 8)
    movePlane<1>(colour, turnedColour, motion);
  else
    movePlane<3>(colour, turnedColour, motion);
  if (image.alpha) movePlane<1>(alphaPlane(image), turned ? alphaPlane(*turned) : alphaPlane(image), motion);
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

bool orientImage(RasterImage* image, Orientation orientation) {
  const Motion motion = motionOf(orientation);
  const int32_t width = image->header.biWidth, height = image->height, bitCount = image->header.biBitCount;
  if (bitCount != 8 && bitCount != 24) {
    std::fprintf(stderr, "orientation: a %d-bit picture is shown as stored\n", bitCount);
    return false;
  }
  if (!motion.transpose) {
    moveImage(*image, nullptr, motion);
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
  moveImage(*image, turned.get(), motion);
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
