#include "layout/arrangement_positions.h"

#include "layout/random_order.h"

namespace {

// draw · span / 32767 with the product in 64 bits: the 32-bit product of the
// largest draw and a span above 65,537 would overflow.
int32_t scaledDraw(int32_t draw, int32_t span) {
  return int32_t(int64_t{draw} * span / RandomGenerator::kLargestDraw);
}

}  // namespace

Point stackCentreOrigin(Size size, int32_t W, int32_t H) {
  return {(W - size.width) / 2, (H - size.height) / 2};
}

Point spreadAcrossOrigin(int32_t draw1, int32_t draw2, Size size, int32_t W, int32_t H) {
  return {scaledDraw(draw1, W - 32) + 16 - size.width / 2,
          scaledDraw(draw2, H - 32) + 16 - size.height / 2};
}

Point spreadTopRightOrigin(int32_t draw1, int32_t draw2, Size size, int32_t W, int32_t H) {
  const int32_t quarter = H / 4, side = quarter - 16, left = W - quarter;
  return {left + scaledDraw(draw1, side) - size.width / 2,
          16 + scaledDraw(draw2, side) - size.height / 2};
}

Point shrinkStackOrigin(Size size, int32_t W) { return {W - 32 - size.width / 2, 32 - size.height / 2}; }
