// Animated PNGs for the animation tests, assembled from frames libpng writes
// (pngFile): any colour type, depth and interlacing, each frame placed,
// timed, disposed and blended as planned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_files.h"

struct ApngFramePlan {
  uint32_t width, height, x, y;
  uint16_t delayNumerator, delayDenominator;
  uint8_t dispose;  // 0 none, 1 background, 2 previous
  uint8_t blend;    // 0 source, 1 over
};

struct ApngPlan {
  PngLayout canvas;  // colour type, depth, interlacing and palette of every frame; its seed makes the default image
  uint32_t plays;
  bool defaultIsFrame;  // the image data is the first frame's (which must cover the canvas)
  std::vector<ApngFramePlan> frames;
};

// The file: IHDR, acTL, PLTE and tRNS as pngFile writes them for the canvas,
// then each frame's control and data (IDAT for a default image that is the
// first frame, fdAT otherwise), frame k's pixels from seed canvas.seed + k + 1.
std::vector<uint8_t> apngFile(const ApngPlan& plan);

// The chunk of the type numbered `count` from 0: where a test damages a frame.
ChunkPlace nthChunk(const std::vector<uint8_t>& png, const std::string& type, int count);

// Rewrites a chunk's CRC after its data was changed, or breaks it.
void resealChunk(std::vector<uint8_t>& png, const ChunkPlace& chunk, bool breakIt = false);
