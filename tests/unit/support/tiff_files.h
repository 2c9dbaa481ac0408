// TIFF files for the loader tests, written and read with libtiff itself: a
// writer that puts the directory before the image data (so that a cut file
// keeps its directory and its first strips), and libtiff's RGBA interface as
// the reference reader.  Native only: it links libtiff beside the product.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/rgba_pictures.h"

struct TiffLayout {
  int32_t width, height;
  int samples;                          // 3: RGB (or YCbCr); 4: RGB and unassociated alpha
  uint16_t compression;                 // COMPRESSION_*
  uint32_t rowsPerStrip;                // strips of this many rows, when not tiled
  uint32_t tileSize;                    // square tiles of this side (a multiple of 16); 0: strips
  bool planar;                          // one plane per sample
  uint32_t blocksWritten = UINT32_MAX;  // the rest left out, as in a file cut short while written
  // YCbCr subsampled horizontally and vertically by these, contiguous: the
  // blocks hold arbitrary bytes in place of a picture.  0: RGB.
  uint16_t ycbcrHorizontal = 0, ycbcrVertical = 0;
};

// A textured picture in the layout, as libtiff writes it with the directory
// and the strip or tile arrays before the first strip.
std::vector<uint8_t> frontDirectoryTiff(const TiffLayout& layout);

// The first page as libtiff's RGBA interface reads it, rows as stored (the
// Orientation tag asked for as it is, so nothing is flipped), colour
// premultiplied by alpha; stopping at the first damaged strip or tile.
// `rows` is how many rows it delivered (all when it succeeded); the picture is
// empty when libtiff cannot open the file or read the page at all.
struct LibtiffDecode {
  RgbaPicture picture;
  int32_t rows = 0;
  bool complete = false;
};
LibtiffDecode decodeWithLibtiff(const std::vector<uint8_t>& file);

// Where the first directory keeps the values of tag `tag` (ImageWidth 256,
// StripOffsets 273, StripByteCounts 279, TileOffsets 324, ...) in a
// little-endian classic TIFF: their offset, count and size (2 for a short, 4
// for a long); count 0 when the tag is not there.
struct TagArray {
  size_t offset, count, valueBytes;
};
TagArray findTagArray(const std::vector<uint8_t>& file, uint16_t tag);

// Sets value `index` of the tag's array, cut to the values' size.
void putValue(std::vector<uint8_t>& file, const TagArray& array, size_t index, uint32_t value);
