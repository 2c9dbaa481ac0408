// Blue, green, red, alpha pixels split into a 24-bit row and an alpha row:
// the step between libwebp's composed canvas and ours, run over every pixel
// of an animation's first frame, so it goes sixteen pixels at a time where
// the processor can.
#pragma once

#include <cstdint>

// Splits count pixels of four bytes into colour (three bytes each, the same
// order) and alpha (one byte each).
void splitBgra(const uint8_t* pixels, uint8_t* colour, uint8_t* alpha, int32_t count);
