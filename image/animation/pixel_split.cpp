#include "image/animation/pixel_split.h"

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#define VEMLO_SPLIT_SSSE3 1
#endif

namespace {

#ifdef VEMLO_SPLIT_SSSE3
// Whole groups of sixteen pixels with SSSE3's byte shuffle, built for it
// alone so that the program still runs where it is missing; the pixels done.
__attribute__((target("ssse3"))) int32_t splitSixteens(const uint8_t* pixels, uint8_t* colour, uint8_t* alpha,
                                                       int32_t count) {
  const __m128i colourBytes = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i alphaBytes = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  int32_t x = 0;
  for (; x + 16 <= count; x += 16, pixels += 64, colour += 48, alpha += 16) {
    __m128i in[4], packed[4];
    for (int i = 0; i < 4; ++i) {
      in[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16 * i));
      packed[i] = _mm_shuffle_epi8(in[i], colourBytes);  // 12 colour bytes, 4 zero
    }
    const __m128i out[3] = {_mm_or_si128(packed[0], _mm_slli_si128(packed[1], 12)),
                            _mm_or_si128(_mm_srli_si128(packed[1], 4), _mm_slli_si128(packed[2], 8)),
                            _mm_or_si128(_mm_srli_si128(packed[2], 8), _mm_slli_si128(packed[3], 4))};
    for (int i = 0; i < 3; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(colour + 16 * i), out[i]);
    const __m128i alphas = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(in[0], alphaBytes), _mm_slli_si128(_mm_shuffle_epi8(in[1], alphaBytes), 4)),
        _mm_or_si128(_mm_slli_si128(_mm_shuffle_epi8(in[2], alphaBytes), 8),
                     _mm_slli_si128(_mm_shuffle_epi8(in[3], alphaBytes), 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha), alphas);
  }
  return x;
}

// Asked once, at the first split: the processor's features are read then,
// never during the program's static initialisation.
bool hasSsse3() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}
#endif

}  // namespace

void splitBgra(const uint8_t* pixels, uint8_t* colour, uint8_t* alpha, int32_t count) {
  int32_t x = 0;
#ifdef VEMLO_SPLIT_SSSE3
  if (hasSsse3()) x = splitSixteens(pixels, colour, alpha, count);
#endif
  for (; x < count; ++x) {
    colour[3 * x] = pixels[4 * x];
    colour[3 * x + 1] = pixels[4 * x + 1];
    colour[3 * x + 2] = pixels[4 * x + 2];
    alpha[x] = pixels[4 * x + 3];
  }
}
