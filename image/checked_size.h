// Byte counts for image buffers, computed so that no product can wrap, on
// 32-bit builds as on 64-bit ones.  Every image allocation goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// a × b as a size_t, or nothing when either is negative or the product does
// not fit.
inline std::optional<size_t> checkedProduct(int64_t a, int64_t b) {
  if (a < 0 || b < 0) return std::nullopt;
  size_t product = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(a), static_cast<uint64_t>(b), &product))
    return std::nullopt;
  return product;
}

// a + b as a size_t, or nothing when the sum does not fit.
inline std::optional<size_t> checkedSum(size_t a, size_t b) {
  size_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}
