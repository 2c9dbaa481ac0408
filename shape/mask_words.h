// Eight or sixteen mask bytes at a time: the mask passes treat a row as words
// and work on all the pixels of a word with plain bitwise operations.
#pragma once

#include <cstdint>
#include <cstring>

// The byte 0x01 in every byte of a word; times b, b in every byte.
constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr int32_t kWordBytes = 8;

// Sixteen bytes as one vector where the processor has 16-byte registers
// (SSE2): its operators work on each byte alone, so the passes made only of
// &, | and ~ need no carry tricks.  Elsewhere (32-bit x86 builds) a 64-bit word.
#if defined(__SSE2__)
typedef uint8_t WideWord __attribute__((vector_size(16)));
#else
using WideWord = uint64_t;
#endif

// Unaligned access to the bytes of a row as a word of either width.
template <typename Word>
inline Word loadBytes(const uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

template <typename Word>
inline void storeBytes(uint8_t* bytes, Word word) {
  std::memcpy(bytes, &word, sizeof word);
}

inline uint64_t loadWord(const uint8_t* bytes) { return loadBytes<uint64_t>(bytes); }
inline void storeWord(uint8_t* bytes, uint64_t word) { storeBytes(bytes, word); }

// 0x01 in every byte of word that is not 0, 0x00 elsewhere.  Adding 0x7F to
// the low seven bits sets a byte's top bit without carrying into the next byte.
inline uint64_t nonZeroBytes(uint64_t word) {
  constexpr uint64_t kLowSeven = 0x7F * kEveryByte;
  return ((((word & kLowSeven) + kLowSeven) | word) >> 7) & kEveryByte;
}

// 0x01 in every byte of word that is not value, 0x00 elsewhere.
inline uint64_t bytesOtherThan(uint64_t word, uint8_t value) { return nonZeroBytes(word ^ (value * kEveryByte)); }
#if defined(__SSE2__)
// A vector comparison gives 0xFF in every byte where it holds.
inline WideWord bytesOtherThan(WideWord word, uint8_t value) { return (WideWord)(word != value) & 1; }
#endif

// 0x01 in every byte of word that equals value, 0x00 elsewhere.
inline uint64_t bytesEqualTo(uint64_t word, uint8_t value) { return bytesOtherThan(word, value) ^ kEveryByte; }
