// Truncating division of a box-filter block's channel sum by the block's pixel
// count, as a multiply and a shift: the reduction divides every output byte.
#pragma once

#include <cstdint>
#include <type_traits>

// floor(sum / count) for every sum ≤ 255 × count as (sum × m) >> k, with
// m = 2^k / count + 1.  The excess sum × (m − 2^k / count) / 2^k stays below the
// 1 / count a truncation absorbs while 2^k > 255 × count², and the product fits:
//   16-bit words (k = 16, multiplied into 32 bits): counts 2 to 16, which the
//   compiler vectorises as high-half multiplies (m for 1 would need 17 bits);
//   32-bit words (k = 24): counts 1 to 256;
//   64-bit words (k = 32): counts 1 to 64 × 64.
template <typename WordType>
class BlockDivisor {
 public:
  using Word = WordType;
  static constexpr int kShift = sizeof(Word) == 2 ? 16 : sizeof(Word) == 4 ? 24 : 32;
  static constexpr int32_t kSmallestCount = sizeof(Word) == 2 ? 2 : 1;
  static constexpr int32_t kLargestCount = sizeof(Word) == 2 ? 16 : sizeof(Word) == 4 ? 256 : 64 * 64;

  explicit BlockDivisor(int32_t count) : multiplier_(Word((uint64_t{1} << kShift) / uint64_t(count) + 1)) {}

  uint8_t operator()(Word sum) const { return static_cast<uint8_t>(Product{sum} * multiplier_ >> kShift); }

 private:
  using Product = std::conditional_t<sizeof(Word) == 2, uint32_t, Word>;
  Word multiplier_;
};
