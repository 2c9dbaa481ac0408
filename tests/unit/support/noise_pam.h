// A test picture for the encoders the tests run: a PAM file of a smooth
// picture with some texture, so that every predictor has work.
#pragma once

#include <cstdint>
#include <string>

// With alpha, every seventh column clear, the next opaque, the rest graded,
// and a clear border `border` pixels wide.  The same seed gives the same file.
void writeNoisePam(const std::string& path, int32_t width, int32_t height, bool alpha, uint32_t seed,
                   int32_t border = 0);
