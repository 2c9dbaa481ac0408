/*
 * Checks the directory, picks one entry with chooseEntry, and hands it to decodePng or
 * decodeDibEntry. A DIB entry is read by the shared DIB reader with its height halved to the
 * colour rows. Its alpha then comes from the fourth byte, or from the AND mask that follows the
 * colour rows when no such byte is nonzero. Offsets and sizes are checked against the file before
 * anything is read.
 */
#include "image/decode/ico_loader.h"

#include <cstdio>
#include <cstring>

#include "image/decode/dib_reader.h"
#include "image/decode/little_endian.h"
#include "image/decode/png_loader.h"

namespace {

// The directory's count sits at byte 4; an entry's data size sits at byte 8 and its offset at byte
// 12.
constexpr size_t kDirectoryBytes = 6, kEntryBytes = 16;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

struct Entry {
  const uint8_t* data;
  size_t size;
  uint32_t area;
  int32_t bitCount;
};

bool isPng(const uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, kPngSignature, 8) == 0; }

// The bits a pixel of the entry's header: a PNG's depth times its channels,
// a DIB's bit count; −1 when the header is cut short.
int32_t entryBitCount(const uint8_t* data, size_t size) {
  if (isPng(data, size)) {
    // PNG colour types 0, 2, 3, 4 and 6 map to 1, 3, 1, 2 and 4 channels, and types 1 and 5 to 0.
    // IHDR's bit depth is byte 24 and its colour type byte 25, so depth 8 with type 6 gives 32.
    constexpr int32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
    return size >= 26 && data[25] < 7 ? data[24] * kChannels[data[25]] : -1;
  }
  if (size < 16) return -1;
  // A 12-byte core header keeps its bit count at offset 10; the longer headers keep it at 14.
  return readLittle16(data + (readLittle32(data) == 12 ? 10 : 14));
}

// The entry to show, or one without data when none lies within the file.
Entry chooseEntry(const uint8_t* data, size_t size) {
  Entry best{nullptr, 0, 0, -1};
  const uint16_t count = readLittle16(data + 4);
  // Entries past the end of the file stop the loop, whatever the count claims.
  for (size_t i = 0; i < count && kDirectoryBytes + (i + 1) * kEntryBytes <= size; ++i) {
    const uint8_t* entry = data + kDirectoryBytes + i * kEntryBytes;
    const uint32_t bytes = readLittle32(entry + 8), offset = readLittle32(entry + 12);
    // Compared as a difference so that offset + bytes cannot overflow.
    if (offset > size || bytes > size - offset) continue;
    const int32_t bitCount = entryBitCount(data + offset, bytes);
    if (bitCount < 0) continue;
    // A stored side of 0 counts as 256, so 0 x 0 gives an area of 65536.
    const uint32_t area = uint32_t(entry[0] ? entry[0] : 256) * uint32_t(entry[1] ? entry[1] : 256);
    // Strictly larger wins, so the first of equal entries stays.
    if (area > best.area || (area == best.area && bitCount > best.bitCount))
      best = {data + offset, bytes, area, bitCount};
  }
  return best;
}

bool hasAlpha(const RasterImage& image) {
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* alpha = alphaRow(&image, y);
    for (int32_t x = 0; x < image.header.biWidth; ++x)
      if (alpha[x] != 0) return true;
  }
  return false;
}

// Makes the rows the entry held opaque, then clear where its AND mask (at
// mask[0, size)) has a bit set.  Rows past a cut mask stay opaque.
void applyAndMask(const DibLayout& layout, int32_t storedRows, const uint8_t* mask, size_t size, RasterImage* image) {
  const int32_t width = layout.width;
  for (int32_t s = 0; s < storedRows; ++s)
    std::memset(alphaRow(image, layout.bottomUp ? layout.height - 1 - s : s), 255, size_t(width));
  // The mask rows that fit in size, each padded like any 1-bit DIB row.
  const int32_t maskRows = dibRowsPresent(width, 1, layout.height, size);
  const auto stride = size_t(dibRowBytes(width, 1));
  for (int32_t s = 0; s < maskRows; ++s) {
    const uint8_t* bits = mask + size_t(s) * stride;
    uint8_t* alpha = alphaRow(image, layout.bottomUp ? layout.height - 1 - s : s);
    for (int32_t x = 0; x < width; ++x)
      if (bits[x >> 3] >> (7 - (x & 7)) & 1) alpha[x] = 0;
  }
  // No warning when the colour rows were cut as well.
  if (storedRows == layout.height && maskRows < layout.height)
    std::fprintf(stderr, "ICO: AND mask cut short after %d of %d rows; the rest is opaque\n", maskRows, layout.height);
}

RasterImage* decodeDibEntry(const uint8_t* data, size_t size) {
  DibLayout layout;
  if (!readDibLayout(data, size, "ICO", layout)) return nullptr;
  if (layout.compression != DibCompression::None) {
    std::fprintf(stderr, "ICO: compressed entries are not read\n");
    return nullptr;
  }
  // A stored height of 64 gives 32 colour rows.
  layout.height /= 2;  // the colour rows; the mask's as many follow
  if (layout.height == 0) {
    std::fprintf(stderr, "ICO: an entry of no rows\n");
    return nullptr;
  }
  useFourthByteAsAlpha(layout);
  int32_t storedRows = 0;
  RasterImage* image = decodeDibPixels(layout, data + layout.tableEnd, size - layout.tableEnd,
                                       DibOutput::ColourAndAlpha, "ICO", &storedRows);
  // Only a 32-bit entry with some nonzero alpha keeps its own alpha; all others take the mask.
  if (!image || (layout.alpha.mask && hasAlpha(*image))) return image;
  // Counted in 64 bits so that a large width times height cannot wrap.
  const uint64_t maskAt = layout.tableEnd + dibRowBytes(layout.width, layout.bitCount) * uint64_t(layout.height);
  const size_t maskBytes = maskAt < size ? size - size_t(maskAt) : 0;
  applyAndMask(layout, storedRows, data + (size - maskBytes), maskBytes, image);
  return image;
}

}  // namespace

RasterImage* decodeIco(const uint8_t* data, size_t size) {
  // Type 1 is an icon and type 2 a cursor.
  if (size < kDirectoryBytes || readLittle16(data) != 0 ||
      (readLittle16(data + 2) != 1 && readLittle16(data + 2) != 2)) {
    std::fprintf(stderr, "ICO: not an icon or cursor directory\n");
    return nullptr;
  }
  const Entry entry = chooseEntry(data, size);
  if (!entry.data) {
    std::fprintf(stderr, "ICO: no entry lies within the file\n");
    return nullptr;
  }
  return isPng(entry.data, entry.size) ? decodePng(entry.data, entry.size) : decodeDibEntry(entry.data, entry.size);
}
