// Device-independent bitmaps: the BITMAPINFO header with its bit masks and
// colour table, and the pixel array it describes.  A BMP file is a file
// header and one of these; an icon or cursor entry is one twice as high, its
// colour rows followed by a 1-bit AND mask.  Headers of every size Windows
// and OS/2 wrote: 12 (core, 3-byte table entries), 40, 52 and 56 (masks in
// the header), 64 (OS/2 2.x: read as 40), 108 (V4) and 124 (V5).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/raster_image.h"

enum class DibCompression { None, Rle8, Rle4 };

// One channel of a 16-, 24- or 32-bit pixel.  A channel of n bits becomes 8
// as floor(v × 255 / (2^n − 1)), as Pillow scales 5- and 6-bit ones: zero
// stays zero, the largest value becomes 255 and 8-bit channels are kept as
// they are.  An empty mask is a channel that reads zero.
struct DibChannel {
  uint32_t mask;
  int32_t shift;        // of the mask's lowest bit
  int32_t width;        // bits in the mask
  uint8_t levels[256];  // the 8-bit value of each value, for channels of up to 8 bits
};

struct DibLayout {
  int32_t width, height;  // both positive
  bool bottomUp;          // the file's first row is the picture's last
  int32_t bitCount;       // 1, 4, 8, 16, 24 or 32
  DibCompression compression;
  // Where each channel lies in a 16-, 24- or 32-bit pixel: the bit masks,
  // or without them 5-5-5 at 16 bits and blue, green, red bytes at 24 and
  // 32 (the fourth byte unused).  An alpha mask makes the picture transparent.
  DibChannel red, green, blue, alpha;
  RGBQUAD colours[256];  // the table as far as the pixels can index it, the rest zero: black
  size_t tableAt;        // where the masks that follow the header end and the table starts
  size_t tableEnd;       // where the pixels start when nothing else says
};

// Reads the header, the masks after it and the colour table from
// dib[0, size).  False after a line on stderr that starts with format
// ("BMP", "ICO") when they are damaged, cut short or of a kind not read.
bool readDibLayout(const uint8_t* dib, size_t size, const char* format, DibLayout& layout);

// The fourth byte of a 32-bit pixel made its alpha, as icons store it.
void useFourthByteAsAlpha(DibLayout& layout);

enum class DibOutput {
  Native,          // palette pictures 8 bits with their table, others 24, alpha beside when the layout has it
  ColourAndAlpha,  // 24 bits and an alpha plane always; rows without alpha opaque
};

// The pixels laid out so, read from pixels[0, size) into a new image, or
// nothing after a line on stderr.  Compressed layouts read only as Native.
// A pixel array cut short gives the whole rows present, the rest zero (for
// a bottom-up picture, its bottom rows); nothing when not one row is there.
// storedRows, when given, receives how many of the file's rows were read.
RasterImage* decodeDibPixels(const DibLayout& layout, const uint8_t* pixels, size_t size, DibOutput output,
                             const char* format, int32_t* storedRows = nullptr);

// Bytes of one stored row of width pixels at bitCount bits, padded to 4.
uint64_t dibRowBytes(int32_t width, int32_t bitCount);

// How many of height such rows a pixel array of size bytes holds whole: all
// of each row's pixels, though the padding of the last may be missing.
int32_t dibRowsPresent(int32_t width, int32_t bitCount, int32_t height, size_t size);
