// The 15-bit pseudo-random generator of the random arrangements and the random
// order in which they handle the windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The linear congruential generator with a 32-bit state: each draw sets
// x = x · 214013 + 2531011 (mod 2^32) and yields bits 16 to 30 of x.
class RandomGenerator {
 public:
  static constexpr int32_t kLargestDraw = 32767;

  void seed(uint32_t seed) { state_ = seed; }
  int32_t draw() {
    state_ = state_ * 214013u + 2531011u;
    return int32_t((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_ = 1;
};

// A permutation of 0 … count − 1 seeded from the clock: seconds since the
// epoch XOR the millisecond part.  One draw is discarded, then each index gets
// a draw as its sort key (bits 16 to 30, the index in bits 0 to 15), so equal
// keys keep ascending index order.  The generator goes on from where this leaves it.
// At most 65,536 windows can be ordered; nothing comes back for more, nor
// when memory is short.
std::vector<int32_t> randomOrderAt(size_t count, int64_t seconds, int32_t milliseconds,
                                   RandomGenerator& random);
