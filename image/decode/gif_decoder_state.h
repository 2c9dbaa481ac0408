// The working state of one GIF decode and the steps that share it.  Only the
// decoder's own files and its tests include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "image/allocation.h"
#include "image/raster_image.h"

constexpr int32_t kGifTableSize = 4096;  // LZW codes are at most 12 bits
constexpr int32_t kGifStackSize = 4097;  // one decoded string, the longest plus one

// Where a string was stored in the packed pixels (below 2^32: an image has
// at most 65535 × 65535 pixels), and whether its chain stays equal to it.
struct GifCopySource {
  uint32_t start;
  uint16_t length;
  bool copyable;
};

// Everything one decode needs; value-initialised (all zero) for each decode.
struct GifDecoder {
  const uint8_t* input;
  size_t inputSize;
  size_t pos;  // may pass inputSize: every read beyond it gives 0
  bool isGif89a;
  int32_t colourMask;  // literal pixel values are 0..colourMask
  int32_t screenWidth, screenHeight;
  bool imageDecoded;
  int32_t imageLeft, imageTop, imageWidth, imageHeight;
  bool interlaced;
  int32_t localColourCount;  // 0: the image has no local table

  const uint8_t* codeData;  // the joined data sub-blocks, then zero bytes
  size_t codeDataSize;
  size_t codeBytesGathered;  // codeData's bytes from the input; zeros follow
  uint64_t bitPos;  // 64 bits: 8 × a large input's size does not fit 32
  int32_t codeWidth, startWidth;
  int32_t clearCode, endCode, tableStart;
  int32_t nextCode;
  int32_t codeLimit, codeMask;
  int32_t prevCode, firstChar;
  int32_t prefixCode[kGifTableSize];
  uint8_t lastChar[kGifTableSize];
  uint8_t stack[kGifStackSize];
  int32_t depth;

  uint8_t* pixels;  // packed rows of imageWidth while decoding
  size_t pixelBytes;
  size_t total;       // imageWidth × imageHeight
  size_t pixelsDone;
  int32_t pass, passRow, passColumn;
  int32_t cachedRow;  // -1: none
  uint8_t* writePos;
  int32_t lastRowWritten;  // the lowest row putInterlaced has written, -1 for none

  // The fast path copies a table entry's string from where it was first
  // written instead of walking its chain; see gif_lzw.cpp.
  bool exactPathOnly;
  GifCopySource copySource[kGifTableSize];
};

// The next input byte, or 0 once pos has passed the end; pos moves on either way.
inline uint8_t readGifByte(GifDecoder& decoder) {
  const uint8_t value = decoder.pos < decoder.inputSize ? decoder.input[decoder.pos] : 0;
  ++decoder.pos;
  return value;
}

// The next two input bytes as a little-endian word.
inline int32_t readGifWord(GifDecoder& decoder) {
  const int32_t low = readGifByte(decoder);
  return low | readGifByte(decoder) << 8;
}

// Moves pos on by count; pos stays within a few hundred bytes of the input's end: no wrap.
inline void skipGifBytes(GifDecoder& decoder, size_t count) { decoder.pos += count; }

// Reads count (red, green, blue) triples into colours[0, count).
void readGifColourTable(GifDecoder& decoder, RGBQUAD* colours, int32_t count);

// Signature, logical screen descriptor and global colour table (or the
// default colours) into colours[0, 256); false when the input is not a GIF
// this decoder accepts.  colours must come zeroed.
bool readGifHeader(GifDecoder& decoder, RGBQUAD* colours);

// Skips the extension at pos (just after its 0x21 and label bytes).
void skipGifExtension(GifDecoder& decoder, uint8_t label);

// Skips sub-blocks up to and including a zero length byte.
void skipGifSubBlocks(GifDecoder& decoder);

// Skips the image block at pos (just after its 0x2C byte): descriptor, local
// table, code size and data.
void skipGifImage(GifDecoder& decoder);

// Reports an unknown block type at offset of the input.
void reportUnknownGifBlock(uint8_t type, size_t offset);

// Reads the image descriptor at pos (just after its 0x2C byte) into the
// decoder and a local table over the first entries of colours.
void readGifImageDescriptor(GifDecoder& decoder, RGBQUAD* colours);

// The bytes of the code-data scratch decodeGifImageData needs; nothing when
// they do not fit a size_t.
std::optional<size_t> gifCodeDataBytes(const GifDecoder& decoder);

// Gathers the data sub-blocks of the image whose descriptor was just read
// into codeData (gifCodeDataBytes long) and decodes them into pixels, rows
// of stride bytes (at least imageWidth) that come zeroed, pixelBytes in all.
// Rows the data never reaches stay 0.  Both buffers stay the caller's.
void decodeGifImageData(GifDecoder& decoder, int32_t minimumCodeSize, uint8_t* codeData,
                        uint8_t* pixels, size_t pixelBytes, int32_t stride);

// The end of the packed data that decoding may have written: everything from
// here on is still the zero the buffer came with.
size_t gifWrittenEnd(const GifDecoder& decoder);

// Decodes the image block at pos (just after its 0x2C byte) into image.
// Returns false when the block ends before its data or memory is short.
bool decodeGifImage(GifDecoder& decoder, RasterImage* image);

// The code of width bits (mask = 2^width - 1) at bitPos in data[0, size),
// least significant bit first; bytes past size read as 0.  Moves bitPos on.
inline int32_t readCodeAt(const uint8_t* data, size_t size, uint64_t& bitPos, int32_t width,
                          int32_t mask) {
  const uint64_t index = bitPos >> 3;
  uint32_t window = 0;
  if (index + 3 <= size) {
    window = data[index] | uint32_t{data[index + 1]} << 8 | uint32_t{data[index + 2]} << 16;
  } else {
    for (uint64_t k = 0; k < 3 && index + k < size; ++k) window |= uint32_t{data[index + k]} << (8 * k);
  }
  // A window of three bytes holds any code up to 12 bits at any bit offset;
  // below 8 bits the third byte lies wholly above the mask.
  window >>= bitPos & 7;
  bitPos += uint64_t(width);
  return static_cast<int32_t>(window & uint32_t(mask));
}

// The next code of codeData, least significant bit first, codeWidth bits.
inline int32_t readCode(GifDecoder& decoder) {
  return readCodeAt(decoder.codeData, decoder.codeDataSize, decoder.bitPos, decoder.codeWidth,
                    decoder.codeMask);
}

// Runs the LZW decoder over codeData into pixels (packed rows).
void decodeGifCodes(GifDecoder& decoder);

// Stores one pixel of an interlaced image at its row's place in the pass order.
void putInterlaced(GifDecoder& decoder, uint8_t value);

// Receives the decoder's diagnostic texts and discards them.
void reportGif(const char* text);

// Decodes like decodeGif but walks every string code by code, never copying.
// Tests compare it with decodeGif to check the fast path gives the same pixels.
RasterImage* decodeGifExact(const uint8_t* input, size_t size);
