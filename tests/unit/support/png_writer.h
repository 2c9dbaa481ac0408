// Small PNG files for tests, written without any PNG library: 8-bit red,
// green, blue, alpha pixels, one IDAT of stored (uncompressed) deflate blocks.
// Portable: the Win32 tests under Wine use it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/rgba_pictures.h"

struct RgbaPixel {
  uint8_t red, green, blue, alpha;
};

// The bytes of a PNG of width × height pixels given row by row.
std::vector<uint8_t> rgbaPng(int width, int height, const std::vector<RgbaPixel>& pixels);

// The bytes of a PNG of the picture.
std::vector<uint8_t> rgbaPng(const RgbaPicture& picture);

// Writes rgbaPng into the test temporary folder; returns its path.
std::string writeRgbaPng(const std::string& name, int width, int height, const std::vector<RgbaPixel>& pixels);

// A sticker: a transparent 120 × 80 picture with an opaque 60 × 40 card
// (red 200, green 40, blue 30) at (30, 20) whose middle, 20 × 16 at (50, 32),
// is a transparent window of its own.
std::vector<RgbaPixel> stickerPixels();
