// BMP and icon files crafted byte by byte for the loader tests: every header
// size, bit masks, colour tables of any length, pixel arrays packed from a
// function of the pixel, and icon directories around DIB or PNG entries.
// Portable: no library is needed to write them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct DibPicture {
  uint32_t headerBytes = 40;      // 12, 40, 52, 56, 64, 108 or 124
  int32_t width = 0, height = 0;  // height negative: stored top-down
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;  // red, green, blue (alpha): in the header as far as it has room, the rest after it
  std::vector<uint8_t> table;   // the colour table as stored: 3 bytes an entry after a 12-byte header, else 4
  uint32_t coloursUsed = 0;
  std::vector<uint8_t> pixels;  // the pixel array as stored
};

// The header, masks, table and pixels.
std::vector<uint8_t> dibBytes(const DibPicture& picture);

// dibBytes behind a 14-byte file header that points at the pixels.
std::vector<uint8_t> bmpFile(const DibPicture& picture);

// A pixel's stored value: a palette index or the pixel's bits as a number.
using PixelValue = std::function<uint32_t(int32_t x, int32_t y)>;

// The pixel array of a width × |height| picture at bitCount bits, rows padded
// to 4 bytes, stored bottom-up for a positive height; y counts from the top.
std::vector<uint8_t> packPixels(int32_t width, int32_t height, int bitCount, const PixelValue& value);

// A colour table of the given entries, each blue, green, red (and a zero).
std::vector<uint8_t> colourTable(const std::vector<uint32_t>& rgbColours, bool coreEntries = false);

// n colours spread over the cube, as 0xRRGGBB.
std::vector<uint32_t> spreadColours(int n, uint32_t seed);

// Noise for pixel values: hashes of the position and seed.
uint32_t pixelNoise(uint32_t seed, int32_t x, int32_t y);

// A picture of noise in every bit of every pixel; below 16 bits, indices into
// a full table of spread colours.
DibPicture noisePicture(uint32_t headerBytes, int32_t width, int32_t height, uint16_t bitCount, uint32_t seed);

struct IconEntry {
  uint8_t width = 0, height = 0;  // 0 means 256
  uint8_t colours = 0;
  uint16_t planes = 1, bitCount = 0;  // a cursor's hot spot
  std::vector<uint8_t> data;
  int64_t claimedBytes = -1, claimedOffset = -1;  // what the directory says, when not the truth
};

// An icon (type 1) or cursor (type 2) file of the entries, their data after
// the directory in order.
std::vector<uint8_t> iconFile(const std::vector<IconEntry>& entries, uint16_t type = 1);

// A DIB entry of an icon: the picture twice as high, its colour rows and
// then the 1-bit AND mask (mask(x, y) true: clear).
std::vector<uint8_t> iconDib(DibPicture colour, const std::function<bool(int32_t x, int32_t y)>& mask);
