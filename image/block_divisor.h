// Truncating division of a box-filter block's channel sum by the block's pixel
// count, as a multiply and a shift: the reduction divides every output byte.
#pragma once

#include <cstdint>

// floor(sum / count) for every sum ≤ 255 × count as (sum × m) >> k, with
// m = 2^k / count + 1.  The excess sum × (m − 2^k / count) / 2^k stays below the
// 1 / count a truncation absorbs while 2^k > 255 × count², and sum × m stays in
// a Word: 32-bit words (k = 24) serve counts up to 256, which the compiler can
// vectorise, 64-bit words (k = 32) counts up to 64 × 64.
template <typename Word>
class BlockDivisor {
 public:
  static constexpr int kShift = sizeof(Word) == 4 ? 24 : 32;
  static constexpr int32_t kLargestCount = sizeof(Word) == 4 ? 256 : 64 * 64;

  explicit BlockDivisor(int32_t count) : multiplier_(Word((uint64_t{1} << kShift) / uint64_t(count) + 1)) {}

  uint8_t operator()(Word sum) const { return static_cast<uint8_t>(sum * multiplier_ >> kShift); }

 private:
  Word multiplier_;
};
