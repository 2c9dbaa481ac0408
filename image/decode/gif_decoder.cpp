#include "image/decode/gif_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/decode/file_bytes.h"
#include "image/decode/gif_decoder_state.h"

namespace {

// Colours for files without a global colour table: entry i gets colour i mod 16.
constexpr uint8_t kDefaultColours[16][3] = {
    {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
    {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {200, 200, 200},
    {100, 100, 100}, {100, 100, 255}, {100, 255, 100}, {100, 255, 255},
    {255, 100, 100}, {255, 100, 255}, {255, 255, 100}, {255, 255, 255}};

constexpr size_t kHeaderBytes = 13;  // signature and logical screen descriptor

void useDefaultColours(RGBQUAD* colours) {
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* colour = kDefaultColours[i % 16];
    colours[i] = RGBQUAD{colour[2], colour[1], colour[0], 0};
  }
}

// The block loop; false when no image could be decoded.  Bounded: every
// round reads at least one byte and the loop ends once the input is used up.
bool readBlocks(GifDecoder& d, RasterImage* image) {
  while (d.pos < d.inputSize) {
    const size_t offset = d.pos;
    const uint8_t type = readGifByte(d);
    if (type == 0x21) {
      skipGifExtension(d, readGifByte(d));
    } else if (type == 0x2C) {
      if (d.imageDecoded) {
        skipGifImage(d);
      } else if (decodeGifImage(d, image)) {
        d.imageDecoded = true;
      } else {
        return false;
      }
    } else if (type == 0x3B) {
      break;
    } else {
      if (offset + 1 == d.inputSize) break;  // a stray last byte is tolerated silently
      reportUnknownGifBlock(type, offset);
      break;
    }
  }
  return d.imageDecoded;
}

int parseWith(bool exactPathOnly, const uint8_t* input, size_t size, RasterImage* image) {
  initRasterImage(image);
  image->header.biBitCount = 8;
  // About 56 KiB of tables: on the heap, not on the caller's stack; all zero.
  std::unique_ptr<GifDecoder, BlockRelease> decoder(
      static_cast<GifDecoder*>(allocateZeroedBlock(1, sizeof(GifDecoder))));
  if (!decoder) return 1;
  GifDecoder& d = *decoder;
  d.exactPathOnly = exactPathOnly;
  d.input = input;
  d.inputSize = size;
  d.cachedRow = -1;
  d.lastRowWritten = -1;
  if (!readGifHeader(d, image->colours)) return 1;
  return readBlocks(d, image) ? 0 : 1;
}

RasterImage* decodeWith(bool exactPathOnly, const uint8_t* input, size_t size) {
  RasterImage* image = newRasterImage();
  if (image && parseWith(exactPathOnly, input, size, image) != 0) {
    freeRasterImage(image);
    return nullptr;
  }
  return image;
}

}  // namespace

void reportGif(const char* /*text*/) {}

// Bounded because every round moves pos forward and reads past the end give the terminating 0.
void skipGifSubBlocks(GifDecoder& d) {
  for (uint8_t length = readGifByte(d); length != 0; length = readGifByte(d)) skipGifBytes(d, length);
}

void skipGifExtension(GifDecoder& d, uint8_t label) {
  if (label == 0x52) {  // pixel aspect ratio: its first block is skipped even when empty
    skipGifBytes(d, readGifByte(d));
  } else if (label == 0x01) {  // plain text: a 12-byte header, perhaps longer
    const uint8_t blockSize = readGifByte(d);
    skipGifBytes(d, 12);
    if (blockSize > 12) skipGifBytes(d, blockSize - 12u);
  }
  skipGifSubBlocks(d);
}

void skipGifImage(GifDecoder& d) {
  skipGifBytes(d, 8);
  const uint8_t packed = readGifByte(d);
  if (packed & 0x80) skipGifBytes(d, 3u << ((packed & 7) + 1));
  skipGifBytes(d, 1);
  skipGifSubBlocks(d);
}

bool readGifHeader(GifDecoder& d, RGBQUAD* colours) {
  if (d.inputSize < kHeaderBytes) return false;
  if (std::memcmp(d.input, "GIF87a", 6) == 0) {
    d.isGif89a = false;
  } else if (std::memcmp(d.input, "GIF89a", 6) == 0) {
    d.isGif89a = true;
  } else {
    return false;
  }
  d.pos = 6;
  d.screenWidth = readGifByte(d);
  d.screenWidth |= readGifByte(d) << 8;
  d.screenHeight = readGifByte(d);
  d.screenHeight |= readGifByte(d) << 8;
  const uint8_t packed = readGifByte(d);
  readGifByte(d);  // background colour index, not used
  const uint8_t aspect = readGifByte(d);
  if (aspect != 0 && !d.isGif89a) return false;
  const int32_t colourCount = 2 << (packed & 7);
  d.colourMask = colourCount - 1;
  if (packed & 0x80) {
    readGifColourTable(d, colours, colourCount);
  } else {
    useDefaultColours(colours);
  }
  return true;
}

void reportUnknownGifBlock(uint8_t type, size_t offset) {
  char text[64];
  std::snprintf(text, sizeof text, "Unknown block type (0x%02x) at offset 0x%lx", type,
                static_cast<unsigned long>(offset));
  reportGif(text);
}

void readGifColourTable(GifDecoder& d, RGBQUAD* colours, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    colours[i].rgbRed = readGifByte(d);
    colours[i].rgbGreen = readGifByte(d);
    colours[i].rgbBlue = readGifByte(d);
    colours[i].rgbReserved = 0;
  }
}

int parseGif(const uint8_t* input, size_t size, RasterImage* image) {
  return parseWith(false, input, size, image);
}

RasterImage* decodeGif(const uint8_t* input, size_t size) { return decodeWith(false, input, size); }

RasterImage* decodeGifExact(const uint8_t* input, size_t size) { return decodeWith(true, input, size); }

RasterImage* loadGif(const char* path) {
  size_t size = 0;
  const FileBytes bytes = readFileBytes(path, size);
  return bytes ? decodeGif(bytes.get(), size) : nullptr;
}
