/*
 * Parses a device-independent bitmap's info header, masks and colour table into a DibLayout, then
 * turns its stored pixels into a RasterImage. readDibLayout must run first: it zeroes the layout,
 * checks header size, dimensions, bit count and compression, and fills the channel masks or the
 * palette that useFourthByteAsAlpha, decodeDibPixels and the row helpers read. decodeDibPixels
 * picks one row conversion for the whole picture and hands RLE data to decodeRle. Otherwise it
 * reads as many whole rows as the data holds, placing bottom-up rows from the image's last row
 * upward. Problems are reported through refuse, one stderr line prefixed with the caller's format
 * name.
 */
#include "image/decode/dib_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "image/decode/dib_rle.h"
#include "image/decode/little_endian.h"

namespace {

// biCompression.  An OS/2 2.x header gives 3 and 4 other meanings.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6 };

// A 12-byte header is the core kind, with 16-bit dimensions and 3-byte table entries; a 64-byte
// one is OS/2's, whose compression codes 3 and 4 and bytes from 40 on mean other things.
constexpr uint32_t kCoreHeaderBytes = 12, kOs2HeaderBytes = 64;

// Writes "format: reason", with reason's printf arguments, as one line on stderr and returns
// false, so a check can end with return refuse(...).
__attribute__((format(printf, 2, 3))) bool refuse(const char* format, const char* reason, ...) {
  std::fprintf(stderr, "%s: ", format);
  va_list arguments;
  va_start(arguments, reason);
  std::vfprintf(stderr, reason, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
  return false;
}

// Any other size is refused before a field is read, since where the fields lie depends on it.
bool knownHeaderSize(uint32_t bytes) {
  for (const uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
    if (bytes == known) return true;
  return false;
}

// Masks the header itself holds: red, green, blue from byte 40 of a 52-byte
// header, and alpha too from 56 bytes on.  OS/2's 64 bytes hold other fields there.
uint32_t masksInHeader(uint32_t headerBytes) {
  // For example 52 gives 3, 56, 108 or 124 give 4, and 12, 40 or 64 give 0.
  if (headerBytes == 52) return 3;
  return headerBytes >= 56 && headerBytes != kOs2HeaderBytes ? 4 : 0;
}

// False when the mask's bits are not one run.
bool setChannel(DibChannel& channel, uint32_t mask) {
  // shift is the lowest set bit and run the mask moved down to it; run & (run + 1) is zero only
  // for 2^k − 1, so 0x3E0 gives shift 5, run 31, width 5, while 0x3A0 is refused. A zero mask
  // gives width 0 and one level of 0.
  channel.mask = mask;
  channel.shift = mask ? __builtin_ctz(mask) : 0;
  const uint32_t run = mask >> channel.shift;
  if ((run & (run + 1)) != 0) return false;
  channel.width = __builtin_popcount(run);
  // Masks of up to 8 bits get a table taking v to v·255/run, so with 5 bits 16 becomes 131 and 31
  // becomes 255; wider masks are scaled per pixel in channelOf.
  if (channel.width <= 8)
    for (uint32_t v = 0; v <= run; ++v) channel.levels[v] = run ? uint8_t(v * 255 / run) : 0;
  return true;
}

// Reads the masks of a 16-, 24- or 32-bit layout: four for alpha bit
// fields, three (and the header's alpha) for bit fields, none otherwise.
bool readMasks(const uint8_t* dib, size_t size, uint32_t headerBytes, uint32_t compression, const char* format,
               DibLayout& layout) {
  // Without bit fields these defaults stand: 5-5-5 for 16 bits, 8-8-8 for 24 and 32, and no alpha.
  uint32_t masks[4] = {0x7C00, 0x3E0, 0x1F, 0};
  if (layout.bitCount != 16) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  layout.tableAt = headerBytes;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    // Masks the header lacks follow it and push the colour table back: a 40-byte header with bit
    // fields reads three masks from bytes 40 to 51 and puts tableAt at 52, while a 108-byte header
    // needs none after it.
    const uint32_t wanted = compression == kAlphaBitFields ? 4 : 3, inHeader = masksInHeader(headerBytes);
    const uint32_t following = inHeader >= wanted ? 0 : wanted - inHeader;
    layout.tableAt = headerBytes + 4 * following;
    if (size < layout.tableAt) return refuse(format, "bit masks cut short");
    for (uint32_t i = 0; i < 4; ++i)
      masks[i] = i < inHeader               ? readLittle32(dib + 40 + 4 * i)
                 : i < inHeader + following ? readLittle32(dib + headerBytes + 4 * (i - inHeader))
                                            : 0;
  }
  // The same order as masks: red, green, blue, alpha.
  DibChannel* channels[4] = {&layout.red, &layout.green, &layout.blue, &layout.alpha};
  uint32_t taken = 0;
  for (int i = 0; i < 4; ++i) {
    // A mask must fit the pixel's bits; at 32 bits every mask fits and the test is skipped, since
    // a shift by 32 would be undefined.
    if (layout.bitCount < 32 && masks[i] >> layout.bitCount != 0)
      return refuse(format, "bit mask %08x passes the pixel's %d bits", masks[i], layout.bitCount);
    // taken gathers the bits claimed so far, so no two channels share a bit.
    if (masks[i] & taken) return refuse(format, "bit masks overlap");
    taken |= masks[i];
    if (!setChannel(*channels[i], masks[i])) return refuse(format, "bit mask %08x is not one run of bits", masks[i]);
  }
  return true;
}

// Checks the compression against the bit count and the header's kind.
bool compressionRead(uint32_t compression, uint32_t headerBytes, const char* format, DibLayout& layout) {
  // OS/2's header is told apart by its size alone, which decides how codes 3 and 4 are read.
  const bool os2 = headerBytes == kOs2HeaderBytes;
  layout.compression = DibCompression::None;
  switch (compression) {
    case kRgb: return true;
    case kRle8:
    case kRle4:
      // RLE8 requires 8-bit pixels and RLE4 4-bit ones, and either is refused for top-down rows.
      if (layout.bitCount != (compression == kRle8 ? 8 : 4))
        return refuse(format, "RLE%d compression of %d-bit pixels", compression == kRle8 ? 8 : 4, layout.bitCount);
      if (!layout.bottomUp) return refuse(format, "a compressed picture cannot be stored top-down");
      layout.compression = compression == kRle8 ? DibCompression::Rle8 : DibCompression::Rle4;
      return true;
    case kBitFields:
    case kAlphaBitFields:
      if (os2 && compression == kBitFields) return refuse(format, "OS/2 Huffman-coded pixels are not read");
      // Bit fields need 16, 24 or 32 bits, the counts readMasks handles.
      if (layout.bitCount < 16) return refuse(format, "bit fields of %d-bit pixels", layout.bitCount);
      return true;
    case kJpeg: return refuse(format, os2 ? "OS/2 RLE24 pixels are not read" : "JPEG-compressed pixels are not read");
    case kPng: return refuse(format, "PNG-compressed pixels are not read");
    default: return refuse(format, "compression %u is not read", compression);
  }
}

}  // namespace

// dib starts at the info header and holds size bytes; each read is preceded by a check of its
// bound. On false the layout may be partly filled.
bool readDibLayout(const uint8_t* dib, size_t size, const char* format, DibLayout& layout) {
  // Zeroing leaves every colour entry past the table black and every mask zero for layouts that
  // never reach readMasks.
  std::memset(&layout, 0, sizeof layout);
  if (size < 4) return refuse(format, "header cut short");
  const uint32_t headerBytes = readLittle32(dib);
  if (!knownHeaderSize(headerBytes)) return refuse(format, "a header of %u bytes is not one known", headerBytes);
  if (size < headerBytes) return refuse(format, "header cut short");
  // A core header has no compression or colour count, so those stay kRgb and 0.
  const bool core = headerBytes == kCoreHeaderBytes;
  int64_t width, height;
  uint32_t compression = kRgb, coloursUsed = 0;
  if (core) {
    width = readLittle16(dib + 4);
    height = readLittle16(dib + 6);
    layout.bitCount = readLittle16(dib + 10);
  } else {
    // Other headers hold signed 32-bit dimensions; a negative height marks top-down rows.
    width = int32_t(readLittle32(dib + 4));
    height = int32_t(readLittle32(dib + 8));
    layout.bitCount = readLittle16(dib + 14);
    compression = readLittle32(dib + 16);
    coloursUsed = readLittle32(dib + 32);
  }
  // Both came from 16 or 32 bits: they fit an int to be named.
  if (width <= 0 || height == 0 || height < -INT32_MAX)
    return refuse(format, "a picture of %d x %d pixels", int(width), int(height));
  // A height of INT32_MIN was refused, so negating it cannot overflow; layout.height keeps the
  // magnitude and bottomUp the sign.
  layout.width = int32_t(width);
  layout.height = int32_t(height < 0 ? -height : height);
  layout.bottomUp = height > 0;
  // Any bit count but these six is refused.
  switch (layout.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return refuse(format, "%d bits a pixel are not read", layout.bitCount);
  }
  // Runs after bitCount and bottomUp are set, since its RLE checks read both.
  if (!compressionRead(compression, headerBytes, format, layout)) return false;
  if (layout.bitCount > 8) {
    if (!readMasks(dib, size, headerBytes, compression, format, layout)) return false;
    layout.tableEnd = layout.tableAt;  // a table beside true colour only suggests a palette
    return true;
  }
  // A table of more entries than the pixels can index is read as far as they can.
  layout.tableAt = headerBytes;
  // A core header always takes the full 2^bitCount entries; otherwise coloursUsed counts when it
  // is between 1 and 2^bitCount, so at 4 bits a count of 20 gives 16 and a count of 5 gives 5.
  const uint32_t most = 1u << layout.bitCount;
  const uint32_t entries = core || coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
  const size_t entryBytes = core ? 3 : 4;
  // Five 4-byte entries after a 40-byte header end at byte 60; a shorter dib is refused.
  layout.tableEnd = layout.tableAt + entries * entryBytes;
  if (layout.tableEnd > size) return refuse(format, "colour table cut short");
  // Entries are blue, green, red as RGBQUAD holds them; a 4-byte entry's fourth byte is dropped
  // and reserved set to 0.
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* entry = dib + layout.tableAt + i * entryBytes;
    layout.colours[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
  }
  return true;
}

// Lets a caller read a 32-bit picture's top byte as alpha, only when no alpha mask was given and
// the colour masks leave bits 24 to 31 free; setChannel cannot refuse 0xFF000000.
void useFourthByteAsAlpha(DibLayout& layout) {
  if (layout.bitCount == 32 && layout.alpha.mask == 0 &&
      (layout.red.mask | layout.green.mask | layout.blue.mask) >> 24 == 0)
    setChannel(layout.alpha, 0xFF000000u);
}

// Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, rounded up to 96, so 12 bytes.
uint64_t dibRowBytes(int32_t width, int32_t bitCount) { return (uint64_t(width) * uint64_t(bitCount) + 31) / 32 * 4; }

// The last row needs only its pixel bytes, not its padding: width 3 at 24 bits with 30 bytes gives
// (30 − 9) / 12 + 1 = 2 rows. Fewer bytes than one row's pixels give 0, and the result never
// exceeds height.
int32_t dibRowsPresent(int32_t width, int32_t bitCount, int32_t height, size_t size) {
  const uint64_t pixelBytes = (uint64_t(width) * uint64_t(bitCount) + 7) / 8;
  if (size < pixelBytes) return 0;
  const uint64_t rows = (size - pixelBytes) / dibRowBytes(width, bitCount) + 1;
  return rows < uint64_t(height) ? int32_t(rows) : height;
}

namespace {

// How a stored row becomes an image row.
enum class RowKind {
  Indices,         // 1-, 4- or 8-bit indices, one byte each
  IndexedColours,  // the same through the colour table
  Bgr24,           // blue, green, red bytes as the image keeps them
  Bgr32,           // the same with a fourth byte, alpha or unused
  Fields,          // anything else by its masks
};

// Only the standard 8-8-8 masks put bytes in blue, green, red order, so their rows can be copied.
bool bytesInBgrOrder(const DibLayout& layout) {
  return layout.red.mask == 0xFF0000 && layout.green.mask == 0xFF00 && layout.blue.mask == 0xFF;
}

RowKind rowKindOf(const DibLayout& layout, DibOutput output) {
  if (layout.bitCount <= 8) return output == DibOutput::Native ? RowKind::Indices : RowKind::IndexedColours;
  if (layout.bitCount == 24 && bytesInBgrOrder(layout) && layout.alpha.mask == 0) return RowKind::Bgr24;
  // Bgr32 also takes an alpha mask of exactly the top byte, copied as is; any other alpha goes
  // through Fields.
  if (layout.bitCount == 32 && bytesInBgrOrder(layout) && (layout.alpha.mask == 0 || layout.alpha.mask == 0xFF000000))
    return RowKind::Bgr32;
  return RowKind::Fields;
}

// Packed indices keep the leftmost pixel in the high bits: at 4 bits x = 0 takes shift 4 and x = 1
// shift 0; at 1 bit x = 3 takes shift 4.
inline uint8_t indexAt(const uint8_t* stored, int32_t x, int32_t bitCount) {
  if (bitCount == 8) return stored[x];
  const uint64_t bit = uint64_t(x) * uint64_t(bitCount);
  const int32_t shift = 8 - bitCount - int32_t(bit & 7);  // the leftmost pixel in the high bits
  return uint8_t(stored[bit >> 3] >> shift & ((1 << bitCount) - 1));
}

// Masks of up to 8 bits use the level table; wider ones scale by their largest value, so at 10
// bits 1023 becomes 255 and 512 becomes 127.
inline uint8_t channelOf(const DibChannel& channel, uint32_t pixel) {
  const uint32_t value = (pixel & channel.mask) >> channel.shift;
  if (channel.width <= 8) return channel.levels[value];
  return uint8_t(uint64_t(value) * 255 / (channel.mask >> channel.shift));
}

// Converts one stored row into an image row; alpha, when not null, is the
// row's alpha, opaque unless the layout gives it.
void convertRow(const DibLayout& layout, RowKind kind, const uint8_t* stored, uint8_t* row, uint8_t* alpha) {
  const int32_t width = layout.width;
  switch (kind) {
    case RowKind::Indices:
      // 8-bit indices copy straight; 1- and 4-bit ones are unpacked to one byte each.
      if (layout.bitCount == 8) {
        std::memcpy(row, stored, size_t(width));
      } else {
        for (int32_t x = 0; x < width; ++x) row[x] = indexAt(stored, x, layout.bitCount);
      }
      break;
    case RowKind::IndexedColours:
      for (int32_t x = 0; x < width; ++x, row += 3) {
        const RGBQUAD colour = layout.colours[indexAt(stored, x, layout.bitCount)];
        row[0] = colour.rgbBlue;
        row[1] = colour.rgbGreen;
        row[2] = colour.rgbRed;
      }
      break;
    // Bgr24 rows already match the image's layout, so only the padding is left behind.
    case RowKind::Bgr24: std::memcpy(row, stored, size_t(width) * 3); break;
    case RowKind::Bgr32:
      // Four stored bytes give three image bytes; the fourth is alpha only when the layout names
      // an alpha mask.
      for (int32_t x = 0; x < width; ++x, row += 3, stored += 4) {
        row[0] = stored[0];
        row[1] = stored[1];
        row[2] = stored[2];
        if (alpha && layout.alpha.mask) alpha[x] = stored[3];
      }
      break;
    case RowKind::Fields: {
      // A pixel of 2, 3 or 4 little-endian bytes is assembled into one word before each channel is
      // taken out; a zero mask's channel reads 0.
      const int32_t bytes = layout.bitCount / 8;
      for (int32_t x = 0; x < width; ++x, row += 3, stored += bytes) {
        uint32_t pixel = uint32_t(stored[0]) | uint32_t(stored[1]) << 8;
        if (bytes > 2) pixel |= uint32_t(stored[2]) << 16;
        if (bytes > 3) pixel |= uint32_t(stored[3]) << 24;
        row[0] = channelOf(layout.blue, pixel);
        row[1] = channelOf(layout.green, pixel);
        row[2] = channelOf(layout.red, pixel);
        if (alpha && layout.alpha.mask) alpha[x] = channelOf(layout.alpha, pixel);
      }
      break;
    }
  }
  // An alpha plane with no alpha mask is filled opaque, so ColourAndAlpha output of an opaque
  // layout is 255 throughout.
  if (alpha && layout.alpha.mask == 0) std::memset(alpha, 255, size_t(width));
}

// Reads stored rows from the first on, as many as the data holds, and returns that count.
int32_t readStoredRows(const DibLayout& layout, const uint8_t* pixels, size_t size, DibOutput output,
                       RasterImage* image) {
  const RowKind kind = rowKindOf(layout, output);
  const auto stride = size_t(dibRowBytes(layout.width, layout.bitCount));  // within size: rows are present
  const int32_t rows = dibRowsPresent(layout.width, layout.bitCount, layout.height, size);
  for (int32_t s = 0; s < rows; ++s) {
    // Stored row s of a bottom-up picture is image row height − 1 − s, so a cut-short bottom-up
    // file fills the bottom rows and never writes the top ones.
    const int32_t y = layout.bottomUp ? layout.height - 1 - s : s;
    convertRow(layout, kind, pixels + size_t(s) * stride, image->rows[y], image->alpha ? alphaRow(image, y) : nullptr);
  }
  return rows;
}

}  // namespace

// pixels and size cover the bytes from where the pixels start; storedRows, when not null, receives
// how many rows came from data. A cut-short picture is still returned after a line on stderr;
// nothing is returned over the limit, without pixel data or when memory is short.
RasterImage* decodeDibPixels(const DibLayout& layout, const uint8_t* pixels, size_t size, DibOutput output,
                             const char* format, int32_t* storedRows) {
  // Only Native output of palette pixels stays 8-bit indexed; everything else becomes 24-bit, with
  // an alpha plane when it is asked for or masked.
  const bool indexed = output == DibOutput::Native && layout.bitCount <= 8;
  const bool alpha = output == DibOutput::ColourAndAlpha || layout.alpha.mask != 0;
  const int32_t bitCount = indexed ? 8 : 24;
  // The size limit is checked before any pixel data is looked at.
  if (!decodeFitsLimit({layout.width, layout.height, bitCount, alpha, 0})) return nullptr;
  const bool compressed = layout.compression != DibCompression::None;
  // Compressed data needs at least one byte; uncompressed data needs at least one row's pixel
  // bytes.
  if (compressed ? size == 0 : dibRowsPresent(layout.width, layout.bitCount, layout.height, size) == 0) {
    refuse(format, "no pixels: the data ends before them");
    return nullptr;
  }
  RasterImageOwner image(newPicture(layout.width, layout.height, bitCount, alpha));
  if (!image) return nullptr;
  // The indexed image takes the whole table, black past its entries.
  if (indexed) std::memcpy(image->colours, layout.colours, sizeof image->colours);
  if (compressed) {
    // An RLE stream that ends early still yields the image, and storedRows then reports the full
    // height whatever decodeRle managed.
    if (!decodeRle(pixels, size, layout.compression == DibCompression::Rle4, image.get()))
      refuse(format, "the compressed pixels end early");
    if (storedRows) *storedRows = layout.height;
    return image.release();
  }
  const int32_t rows = readStoredRows(layout, pixels, size, output, image.get());
  // A short file keeps the rows it held, after a line on stderr, rather than failing.
  if (rows < layout.height) refuse(format, "pixel data cut short after %d of %d rows", rows, layout.height);
  if (storedRows) *storedRows = rows;
  return image.release();
}
