// JPEG XL files for the tests: made at test time by cjxl from PNGs of every
// kind its users feed it, or written bit by bit for what no encoder makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

// What a source picture holds.
struct JxlSource {
  int32_t width, height;
  bool grey, alpha;
  int bits;  // a sample: 8 or 16
};

// Writes a smooth picture with some texture, so that every predictor and
// transform has work, as a PNG of exactly the source's kind: colour or grey,
// with or without alpha (graded, with a clear and an opaque column in every
// seven), 8 or 16 bits.  The seed varies the texture.
void writeSourcePng(const std::string& path, const JxlSource& source, uint32_t seed);

// cjxl's file from such a PNG with its options ("-d 0", "-d 1 -p", ...).
std::vector<uint8_t> cjxlFile(const ScratchDir& dir, const JxlSource& source, const std::string& options,
                              uint32_t seed = 1);

// A bare codestream whose header claims width × height pixels (8-bit sRGB, no
// alpha) and holds nothing else; with a nonzero aspect ratio code (1 to 7)
// the width follows from the height.
std::vector<uint8_t> sizeClaimingCodestream(uint32_t width, uint32_t height, uint32_t ratio = 0);
