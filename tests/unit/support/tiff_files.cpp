/*
 * Writes TIFF files through libtiff with the directory and its strip or tile arrays ahead of the
 * image data, and reads files back through libtiff's RGBA interface as reference pictures. Both
 * pass through a temporary file: writing sets the tags, writes and reselects the directory, then
 * fills the blocks with computed samples or pattern bytes; decoding tries the whole page and,
 * failing that, reads bands until the first damaged one. findTagArray and putValue patch the first
 * directory in place, so tests can damage offsets and counts.
 */
#include "support/tiff_files.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "support/tool_runner.h"

namespace {

// Accepts every message and prints nothing; openQuietly installs it for both errors and warnings.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A file of the test's own, removed when it goes.
struct TemporaryFile {
  // The process id keeps concurrent test processes apart, but every instance in one process names
  // the same file, so two must never be alive at once.
  std::string path = testing::TempDir() + "tiff_files_" + std::to_string(getpid()) + ".tif";
  ~TemporaryFile() { std::remove(path.c_str()); }
};

TIFF* openQuietly(const std::string& path, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
  TIFF* tiff = TIFFOpenExt(path.c_str(), mode, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// Sample s of pixel (x, y): smooth ramps with some texture, and for alpha
// every seventh column clear, the next opaque, the rest graded.
uint8_t sampleAt(int32_t x, int32_t y, int s) {
  // For pixel (3, 2): sample 0 is 23, sample 1 is 10 + (3 ^ 2) = 11, sample 2 is 6 ^ 0x5a = 0x5c,
  // and alpha, with 3 % 7 = 3, is 39 + 14 = 53.
  switch (s) {
    case 0:
      return uint8_t(x * 7 + y);
    case 1:
      return uint8_t(y * 5 + (x ^ y));
    case 2:
      return uint8_t((x * y) ^ 0x5a);
    default:
      return uint8_t(x % 7 == 0 ? 0 : x % 7 == 1 ? 255 : x * 13 + y * 7);
  }
}

// The samples of the block at (left, top), blockWidth × blockHeight, of one
// plane (or all, interleaved, when plane < 0); past the picture, zero.
std::vector<uint8_t> blockSamples(const TiffLayout& layout, int32_t left, int32_t top, int32_t blockWidth,
                                  int32_t blockHeight, int plane) {
  std::vector<uint8_t> samples;
  // Rows, then columns, then samples; a 16-wide tile at left 32 of a 37-wide picture gets real
  // samples for columns 32 to 36 and zeros for 37 to 47.
  for (int32_t y = top; y < top + blockHeight; ++y)
    for (int32_t x = left; x < left + blockWidth; ++x)
      for (int s = plane < 0 ? 0 : plane; s < (plane < 0 ? layout.samples : plane + 1); ++s)
        samples.push_back(x < layout.width && y < layout.height ? sampleAt(x, y, s) : 0);
  return samples;
}

// Bytes for a block of `size` bytes, number `index`, of a YCbCr layout.
std::vector<uint8_t> patternBlock(tmsize_t size, uint32_t index) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // Only the position and the block number shape the bytes, so blocks differ from one another.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 29 + index * 53) ^ (i >> 3));
  return bytes;
}

void writeBlocks(TIFF* tiff, const TiffLayout& layout) {
  // Planar layouts write each sample's plane in full before the next; contiguous ones make one
  // pass with plane -1 and use sample 0 for the block index.
  const int planes = layout.planar ? layout.samples : 1;
  uint32_t written = 0;
  for (int p = 0; p < planes; ++p) {
    const int plane = layout.planar ? p : -1;
    if (layout.tileSize > 0) {
      const auto side = int32_t(layout.tileSize);
      for (int32_t top = 0; top < layout.height; top += side) {
        for (int32_t left = 0; left < layout.width; left += side) {
          // written counts blocks over all planes, so blocksWritten 3 with 16-row strips writes
          // rows 0 to 47 of the first plane and no block after them, in any plane.
          if (written++ == layout.blocksWritten) return;
          std::vector<uint8_t> tile = layout.ycbcrHorizontal ? patternBlock(TIFFTileSize(tiff), written)
                                                             : blockSamples(layout, left, top, side, side, plane);
          const uint32_t index = TIFFComputeTile(tiff, uint32_t(left), uint32_t(top), 0, uint16_t(p));
          ASSERT_GE(TIFFWriteEncodedTile(tiff, index, tile.data(), tmsize_t(tile.size())), 0);
        }
      }
    } else {
      const auto rows = int32_t(layout.rowsPerStrip);
      for (int32_t top = 0; top < layout.height; top += rows) {
        if (written++ == layout.blocksWritten) return;
        // The last strip may be shorter: 40 rows in strips of 6 end with a strip of 4 rows, while
        // tiles are always written as full squares.
        const int32_t stripRows = std::min(rows, layout.height - top);
        std::vector<uint8_t> strip = layout.ycbcrHorizontal
                                         ? patternBlock(TIFFVStripSize(tiff, uint32_t(stripRows)), written)
                                         : blockSamples(layout, 0, top, layout.width, stripRows, plane);
        const uint32_t index = TIFFComputeStrip(tiff, uint32_t(top), uint16_t(p));
        ASSERT_GE(TIFFWriteEncodedStrip(tiff, index, strip.data(), tmsize_t(strip.size())), 0);
      }
    }
  }
}

// Rows of libtiff's RGBA raster, `rasterWidth` pixels apart, into picture at
// (left, top): the first `rows` from the top, or from the bottom up when the
// raster is `bottomUp` of `rasterRows` rows.
void placeRaster(const std::vector<uint32_t>& raster, uint32_t rasterWidth, uint32_t rasterRows, bool bottomUp,
                 uint32_t columns, uint32_t rows, uint32_t left, uint32_t top, RgbaPicture& picture) {
  for (uint32_t i = 0; i < rows; ++i) {
    const uint32_t* from = raster.data() + size_t(bottomUp ? rasterRows - 1 - i : i) * rasterWidth;
    uint8_t* to = picture.pixels.data() + (size_t(top + i) * size_t(picture.width) + left) * 4;
    for (uint32_t x = 0; x < columns; ++x) {
      const uint32_t pixel = from[x];
      to[4 * x] = uint8_t(TIFFGetR(pixel));
      to[4 * x + 1] = uint8_t(TIFFGetG(pixel));
      to[4 * x + 2] = uint8_t(TIFFGetB(pixel));
      to[4 * x + 3] = uint8_t(TIFFGetA(pixel));
    }
  }
}

// The bands libtiff's strip and tile RGBA readers deliver before the first
// damaged one; rows as stored when the file asks for no orientation.
int32_t readBands(TIFF* tiff, RgbaPicture& picture) {
  const auto width = uint32_t(picture.width), height = uint32_t(picture.height);
  uint32_t blockWidth = width, blockHeight = 0;
  const bool tiled = TIFFIsTiled(tiff);
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    // Clamped so a RowsPerStrip larger than the picture sizes the raster to the picture, not to
    // the tag.
    blockHeight = std::min(blockHeight, height);
  }
  std::vector<uint32_t> raster(size_t(blockWidth) * blockHeight);
  for (uint32_t top = 0; top < height; top += blockHeight) {
    const uint32_t rows = std::min(blockHeight, height - top);
    for (uint32_t left = 0; left < width; left += blockWidth) {
      const uint32_t columns = std::min(blockWidth, width - left);
      // Each reader stops at the first damaged block; bands go top to bottom and left to right, so
      // tiles already placed from a failing row stay in the picture but are not counted.
      const bool read = tiled ? TIFFReadRGBATileExt(tiff, left, top, raster.data(), 1)
                              : TIFFReadRGBAStripExt(tiff, top, raster.data(), 1);
      if (!read) return int32_t(top);
      // Bottom-up: a tile whole, its rows at the bottom; a strip as tall as it is.
      placeRaster(raster, blockWidth, tiled ? blockHeight : rows, true, columns, rows, left, top, picture);
    }
  }
  return int32_t(height);
}

}  // namespace

std::vector<uint8_t> frontDirectoryTiff(const TiffLayout& layout) {
  TemporaryFile file;
  TIFF* tiff = openQuietly(file.path, "w");
  if (!tiff) {
    ADD_FAILURE() << "libtiff cannot write " << file.path;
    return {};
  }
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(layout.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(layout.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.ycbcrHorizontal ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
  if (layout.ycbcrHorizontal)
    TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, layout.ycbcrHorizontal, layout.ycbcrVertical);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  if (layout.samples == 4) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (layout.tileSize > 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tileSize);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tileSize);
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
  }
  // The directory and its strip arrays first, the strips after them.
  const bool tiled = layout.tileSize > 0;
  // && stops at the first failing step, and no block is then written; the directory is written
  // with its arrays deferred, reselected so the arrays can be forced out after it, and selected
  // again for the blocks to follow.
  const bool ready = TIFFDeferStrileArrayWriting(tiff) && TIFFWriteCheck(tiff, tiled, "test") &&
                     TIFFWriteDirectory(tiff) && TIFFSetDirectory(tiff, 0) && TIFFForceStrileArrayWriting(tiff) &&
                     TIFFSetDirectory(tiff, 0);
  EXPECT_TRUE(ready);
  if (ready) writeBlocks(tiff, layout);
  // Closed even when the setup failed, and read back only after closing, when libtiff has written
  // out what it holds.
  TIFFClose(tiff);
  return readFile(file.path);
}

LibtiffDecode decodeWithLibtiff(const std::vector<uint8_t>& file) {
  TemporaryFile copy;
  writeFile(copy.path, file);
  LibtiffDecode decode;
  TIFF* tiff = openQuietly(copy.path, "r");
  if (!tiff) return decode;
  uint32_t width = 0, height = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  char reason[1024];
  // The size is multiplied in 64 bits so no pair of 32-bit sizes wraps; 16000 × 16000 is
  // 256,000,000 pixels, over 2^26 = 67,108,864, and gives an empty decode.
  if (width == 0 || height == 0 || uint64_t(width) * height > (uint64_t{1} << 26) || !TIFFRGBAImageOK(tiff, reason)) {
    TIFFClose(tiff);
    return decode;
  }
  RgbaPicture& picture = decode.picture;
  picture.width = int32_t(width);
  picture.height = int32_t(height);
  // Zeroed first, so rows the band reader never reaches read as zero.
  picture.pixels.assign(size_t(width) * height * 4, 0);
  std::vector<uint32_t> raster(size_t(width) * height);
  // Asked for the orientation it has, libtiff flips nothing.
  decode.complete = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), orientation, 1) != 0;
  if (decode.complete) {
    placeRaster(raster, width, height, false, width, height, 0, 0, picture);
    decode.rows = picture.height;
  } else {
    decode.rows = readBands(tiff, picture);
  }
  TIFFClose(tiff);
  return decode;
}

TagArray findTagArray(const std::vector<uint8_t>& file, uint16_t tag) {
  // Reads `bytes` little-endian bytes at offset, any past the end of the file as zero: bytes 0x12
  // 0x01 give 0x0112 = 274.
  const auto at = [&](size_t offset, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
      value = value << 8 | (offset + size_t(i) < file.size() ? file[offset + size_t(i)] : 0);
    return value;
  };
  // Offset 4 of a classic header holds the first directory's offset; there a 2-byte entry count
  // precedes 12-byte entries of tag, type, count and value or offset.
  const size_t directory = at(4, 4);
  const uint32_t entries = at(directory, 2);
  for (uint32_t e = 0; e < entries; ++e) {
    const size_t entry = directory + 2 + 12 * size_t(e);
    if (at(entry, 2) != tag) continue;
    const uint32_t count = at(entry + 4, 4), valueBytes = at(entry + 2, 2) == TIFF_SHORT ? 2 : 4;
    // Values fitting in 4 bytes sit in the entry itself: one SHORT compression inline at entry +
    // 8, ten LONG strip offsets (40 bytes) at the offset stored there.
    return {count * valueBytes <= 4 ? entry + 8 : at(entry + 8, 4), count, valueBytes};
  }
  return {0, 0, 0};
}

void putValue(std::vector<uint8_t>& file, const TagArray& array, size_t index, uint32_t value) {
  // Least significant byte first, so 0x12345678 into a 2-byte value writes 0x78 0x56; at() throws
  // std::out_of_range past the file's end.
  for (size_t i = 0; i < array.valueBytes; ++i)
    file.at(array.offset + index * array.valueBytes + i) = uint8_t(value >> (8 * i));
}
