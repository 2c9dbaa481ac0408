/*
 * Blends pixels that carry alpha over a fixed checkerboard, one row at a time, and plans the band
 * buffer in which a paint composites a run of rows. Rows are processed in bands whose first row is
 * a multiple of kBandRows.
 */
#include "image/checkerboard.h"

#include <algorithm>

#include "image/checked_size.h"

void compositeRow(const RasterImage* image, int32_t y, uint8_t* out) {
  const uint8_t* pixel = image->rows[y];
  const uint8_t* alpha = alphaRow(image, y);
  // Parity of the square row and column together picks the shade: at y = 8 the row of squares is
  // 1, so x = 0 lands on a dark square.
  const bool darkFirst = (y / kCheckerSquare) % 2 == 1;
  for (int32_t x = 0; x < image->header.biWidth; ++x, pixel += 3, out += 3) {
    const bool dark = ((x / kCheckerSquare) % 2 == 1) != darkFirst;
    const uint32_t backing = (dark ? kCheckerDark : kCheckerLight) * uint32_t(255 - alpha[x]);
    // pixel × alpha + shade × (255 − alpha) is at most 65025, plus 127 for rounding, so it fits
    // easily in 32 bits.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((pixel[c] * uint32_t(alpha[x]) + backing + 127) / 255);
  }
}

std::optional<CompositeBands> planCompositeBands(int32_t width, int32_t height, int64_t top, int64_t bottom) {
  const auto start = static_cast<int32_t>(std::clamp<int64_t>(top, 0, height));
  const auto end = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, height));
  if (start >= end) return std::nullopt;
  // Rounded down so that bands always begin on a multiple of kBandRows: top = 40 gives first = 32.
  const int32_t first = start / kBandRows * kBandRows;
  const int32_t bandRows = std::min(kBandRows, end - first);
  const int32_t stride = rowStride(width, 24);
  // A negative stride means the row size overflowed, so no band is planned.
  const auto bytes = stride >= 0 ? checkedProduct(stride, bandRows) : std::nullopt;
  if (!bytes) return std::nullopt;
  return CompositeBands{first, end, bandRows, *bytes};
}
