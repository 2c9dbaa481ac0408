// Lossless WebP files written bit by bit, for what no encoder makes: pictures
// of the largest size held in a few bytes, and such pictures cut short.
#pragma once

#include <cstdint>
#include <vector>

// A lossless bitstream without transforms, colour cache or meta codes, its
// red, blue and alpha one value each.  With noisyRows 0 green is one value
// too, so no pixel takes a bit: the whole picture fits in a few bytes.
// Otherwise green is one of two levels, a bit a pixel, given for the first
// noisyRows rows only, and the file claims twice what it holds: a cut file
// whose first rows decode.
std::vector<uint8_t> craftedLosslessWebp(int32_t width, int32_t height, bool alpha, int32_t noisyRows);

// An animation of frameCount frames, each a 1 × 1 lossless picture in its
// own ANMF chunk: millions of frames in a file of tens of megabytes.
std::vector<uint8_t> manyFramedAnimation(int32_t frameCount);

// The green levels of the noisy rows, in that order (alpha 255, red 0x80, blue 0x40).
constexpr uint8_t kCraftedGreens[2] = {0x20, 0xE0};
