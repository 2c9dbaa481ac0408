// decodeGifImage: the image descriptor, the joined code data, the pixel buffer
// and the finishing steps that turn packed rows into the record's rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "image/decode/gif_decoder_state.h"

namespace {

constexpr size_t kCodeDataTail = 256;  // zero bytes after the data: readCode never looks at bounds
constexpr int32_t kLargestCodeSize = 11;  // a larger clear code lies beyond the table

using Buffer = std::unique_ptr<uint8_t, BlockRelease>;

int32_t readWord(GifDecoder& d) {
  const int32_t low = readGifByte(d);
  return low | readGifByte(d) << 8;
}

// Joins the data sub-blocks into codeData; returns the bytes gathered.  Bounded:
// each round moves pos forward, and a read past the end gives the 0 that stops it.
size_t gatherCodeData(GifDecoder& d, uint8_t* codeData) {
  size_t gathered = 0;
  for (uint8_t length = readGifByte(d); length != 0; length = readGifByte(d)) {
    const size_t available = d.pos < d.inputSize ? std::min<size_t>(length, d.inputSize - d.pos) : 0;
    std::memcpy(codeData + gathered, d.input + d.pos, available);
    gathered += available;
    d.pos += length;
  }
  return gathered;
}

void startCodes(GifDecoder& d, int32_t minimumCodeSize) {
  d.clearCode = 1 << minimumCodeSize;
  d.endCode = d.clearCode + 1;
  d.tableStart = d.nextCode = d.clearCode + 2;
  d.startWidth = d.codeWidth = minimumCodeSize + 1;
  d.codeLimit = 1 << d.codeWidth;
  d.codeMask = d.codeLimit - 1;
}

// The end of the packed data that decoding may have written: everything from
// here on is still the zero the buffer was allocated with.
size_t writtenEnd(const GifDecoder& d) {
  if (!d.interlaced) return d.pixelsDone;
  return size_t(d.lastRowWritten + 1) * size_t(d.imageWidth);
}

// Pads a non-interlaced image that the data did not fill with 0 and moves the
// packed rows to their stride, the last row first so one buffer serves both.
void finishPixels(GifDecoder& d, int32_t stride) {
  if (!d.interlaced) {
    // The buffer came zeroed; only the bytes a fast copy wrote ahead (fewer
    // than 8) can lie past the data, and they may reach into the row padding
    // past total, which the row moves below take for zero.
    const size_t end = std::min(d.pixelBytes, d.pixelsDone + 8);
    if (end > d.pixelsDone) std::memset(d.pixels + d.pixelsDone, 0, end - d.pixelsDone);
  }
  if (stride == d.imageWidth || d.imageWidth == 0) return;
  const size_t width = size_t(d.imageWidth);
  // Rows that start at or past the written end are zero, and so is their
  // destination, which no other row's move reaches: they need no move.  This
  // keeps a huge declared image with little data from touching its whole buffer.
  const size_t rowsWritten = std::min<size_t>(size_t(d.imageHeight), (writtenEnd(d) + width - 1) / width);
  for (size_t r = rowsWritten; r-- > 0;) {
    uint8_t* destination = d.pixels + r * size_t(stride);
    std::memmove(destination, d.pixels + r * width, width);
    std::memset(destination + width, 0, size_t(stride) - width);
  }
}

}  // namespace

bool decodeGifImage(GifDecoder& d, RasterImage* image) {
  readWord(d);  // left and top: the position on the screen is not used
  readWord(d);
  d.imageWidth = readWord(d);
  d.imageHeight = readWord(d);
  const uint8_t packed = readGifByte(d);
  d.interlaced = (packed & 0x40) != 0;
  if (packed & 0x80) {
    // A local table overwrites the first entries only; the literal range stays the screen's.
    readGifColourTable(d, image->colours, 2 << (packed & 7));
  }
  const int32_t minimumCodeSize = readGifByte(d);
  // An image block cut before its data is no image at all.
  if (d.pos > d.inputSize) return false;
  // The gathered code data is the scratch beside the pixels.
  const auto codeBytes = checkedSum(d.inputSize, kCodeDataTail);
  if (codeBytes && !decodeFitsLimit({d.imageWidth, d.imageHeight, 8, false, *codeBytes})) return false;
  Buffer codeData(codeBytes ? static_cast<uint8_t*>(allocateBlock(*codeBytes)) : nullptr);
  if (!codeData) {
    reportGif("not enough memory to rasterize gif file");
    return false;
  }
  const size_t gathered = gatherCodeData(d, codeData.get());
  std::memset(codeData.get() + gathered, 0, kCodeDataTail);  // readCode reads nothing beyond
  d.codeDataSize = gathered + kCodeDataTail;
  d.codeData = codeData.get();

  const int32_t stride = rowStride(d.imageWidth, 8);
  const auto pixelBytes = checkedProduct(d.imageHeight, stride);  // fits: checked above
  // Zeroed: rows an interlaced image's data never reaches read 0.  A huge
  // buffer comes as untouched pages, and nothing below touches more of it
  // than the data wrote.
  Buffer pixels(static_cast<uint8_t*>(allocateZeroedBlock(*pixelBytes, 1)));
  if (!pixels) {
    reportGif("couldn't malloc 'pic8'");
    return false;
  }
  d.pixels = pixels.get();
  d.pixelBytes = *pixelBytes;
  d.total = size_t(d.imageWidth) * size_t(d.imageHeight);  // at most pixelBytes

  if (minimumCodeSize <= kLargestCodeSize) {
    startCodes(d, minimumCodeSize);
    decodeGifCodes(d);
  }
  d.codeData = nullptr;
  codeData.reset();
  finishPixels(d, stride);

  image->header.biWidth = d.imageWidth;
  image->height = d.imageHeight;
  image->header.biHeight = -d.imageHeight;
  image->bits = pixels.release();
  d.pixels = nullptr;
  if (!buildRowTable(image, stride)) {
    releaseBlock(image->bits);
    initRasterImage(image);
    return false;
  }
  return true;
}
