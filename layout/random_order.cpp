#include "layout/random_order.h"

#include <algorithm>
#include <new>

std::vector<int32_t> randomOrderAt(size_t count, int64_t seconds, int32_t milliseconds,
                                   RandomGenerator& random) {
  if (count > 0x10000) return {};
  random.seed(uint32_t(seconds) ^ uint32_t(uint16_t(milliseconds)));
  random.draw();
  std::vector<int32_t> order;
  try {
    order.resize(count);
  } catch (const std::bad_alloc&) {
    return {};  // no permutation: the arrangement moves nothing
  }
  for (size_t i = 0; i < count; ++i) order[i] = (random.draw() << 16) | int32_t(i);
  // Every entry is non-negative, so a plain ascending sort compares as the
  // difference of two entries would.
  std::sort(order.begin(), order.end());
  for (int32_t& entry : order) entry &= 0xFFFF;
  return order;
}
