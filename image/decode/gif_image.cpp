// One image block: the image descriptor, the joined code data, the decode
// into a pixel buffer and the finishing steps that move packed rows to their
// stride; decodeGifImage makes the record of the first image from them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "image/decode/gif_decoder_state.h"

namespace {

constexpr size_t kCodeDataTail = 256;  // zero bytes after the data: readCode never looks at bounds
constexpr int32_t kLargestCodeSize = 11;  // a larger clear code lies beyond the table

using Buffer = std::unique_ptr<uint8_t, BlockRelease>;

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
  const size_t rowsWritten = std::min<size_t>(size_t(d.imageHeight), (gifWrittenEnd(d) + width - 1) / width);
  for (size_t r = rowsWritten; r-- > 0;) {
    uint8_t* destination = d.pixels + r * size_t(stride);
    std::memmove(destination, d.pixels + r * width, width);
    std::memset(destination + width, 0, size_t(stride) - width);
  }
}

}  // namespace

size_t gifWrittenEnd(const GifDecoder& d) {
  if (!d.interlaced) return d.pixelsDone;
  return size_t(d.lastRowWritten + 1) * size_t(d.imageWidth);
}

void readGifImageDescriptor(GifDecoder& d, RGBQUAD* colours) {
  d.imageLeft = readGifWord(d);
  d.imageTop = readGifWord(d);
  d.imageWidth = readGifWord(d);
  d.imageHeight = readGifWord(d);
  const uint8_t packed = readGifByte(d);
  d.interlaced = (packed & 0x40) != 0;
  d.localColourCount = (packed & 0x80) ? 2 << (packed & 7) : 0;
  // A local table overwrites the first entries only.
  if (d.localColourCount) readGifColourTable(d, colours, d.localColourCount);
}

std::optional<size_t> gifCodeDataBytes(const GifDecoder& d) { return checkedSum(d.inputSize, kCodeDataTail); }

void decodeGifImageData(GifDecoder& d, int32_t minimumCodeSize, uint8_t* codeData, uint8_t* pixels,
                        size_t pixelBytes, int32_t stride) {
  const size_t gathered = gatherCodeData(d, codeData);
  std::memset(codeData + gathered, 0, kCodeDataTail);  // readCode reads nothing beyond
  d.codeDataSize = gathered + kCodeDataTail;
  d.codeBytesGathered = gathered;
  d.codeData = codeData;
  d.pixels = pixels;
  d.pixelBytes = pixelBytes;
  d.total = size_t(d.imageWidth) * size_t(d.imageHeight);  // at most pixelBytes
  // Each image starts from the same state, stale table entries included,
  // so an image decodes alike whatever came before it.
  d.bitPos = 0;
  d.pixelsDone = 0;
  d.pass = d.passRow = d.passColumn = 0;
  d.cachedRow = -1;
  d.writePos = nullptr;
  d.lastRowWritten = -1;
  d.depth = 0;
  d.prevCode = d.firstChar = 0;
  std::memset(d.prefixCode, 0, sizeof d.prefixCode);
  std::memset(d.lastChar, 0, sizeof d.lastChar);
  std::memset(d.copySource, 0, sizeof d.copySource);

  if (minimumCodeSize <= kLargestCodeSize) {
    startCodes(d, minimumCodeSize);
    decodeGifCodes(d);
  }
  d.codeData = nullptr;
  finishPixels(d, stride);
  d.pixels = nullptr;
}

bool decodeGifImage(GifDecoder& d, RasterImage* image) {
  // The position on the screen is not used, and a local table leaves the
  // literal range the screen's.
  readGifImageDescriptor(d, image->colours);
  const int32_t minimumCodeSize = readGifByte(d);
  // An image block cut before its data is no image at all.
  if (d.pos > d.inputSize) return false;
  // The gathered code data is the scratch beside the pixels.
  const auto codeBytes = gifCodeDataBytes(d);
  if (codeBytes && !decodeFitsLimit({d.imageWidth, d.imageHeight, 8, false, *codeBytes})) return false;
  Buffer codeData(codeBytes ? static_cast<uint8_t*>(allocateBlock(*codeBytes)) : nullptr);
  if (!codeData) {
    reportGif("not enough memory to rasterize gif file");
    return false;
  }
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
  decodeGifImageData(d, minimumCodeSize, codeData.get(), pixels.get(), *pixelBytes, stride);
  codeData.reset();

  image->header.biWidth = d.imageWidth;
  image->height = d.imageHeight;
  image->header.biHeight = -d.imageHeight;
  image->bits = pixels.release();
  if (!buildRowTable(image, stride)) {
    releaseBlock(image->bits);
    initRasterImage(image);
    return false;
  }
  return true;
}
