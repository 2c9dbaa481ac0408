/*
 * Builds BMP and icon files byte by byte for the loader tests. dibBytes writes a header of the
 * requested size, then the masks, colour table and pixels, and bmpFile puts a 14-byte file header
 * in front that points past all but the pixels. packPixels turns a per-pixel function into padded
 * rows in stored order; noisePicture feeds it pixelNoise and pairs it with a table from
 * spreadColours. iconFile writes a directory and then each entry's data, and iconDib appends an
 * AND mask below an entry's colour rows. Every multi-byte number goes through putLittle, so all of
 * them are little-endian.
 */
#include "support/dib_files.h"

#include <algorithm>

namespace {

// Appends the low `bytes` bytes of value, least significant first: 2835 with 4 bytes gives 13 0B
// 00 00.
void putLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Masks the header holds: three in a 52-byte one, four from 56 bytes on
// (OS/2's 64 bytes have other fields there).
size_t masksInHeader(uint32_t headerBytes) {
  if (headerBytes == 52) return 3;
  // 56, 108 and 124 hold four masks; 12, 40 and 64 hold none, so dibBytes writes all of their
  // masks after the header.
  return headerBytes >= 56 && headerBytes != 64 ? 4 : 0;
}

}  // namespace

std::vector<uint8_t> dibBytes(const DibPicture& picture) {
  std::vector<uint8_t> out;
  putLittle(out, picture.headerBytes, 4);
  // The 12-byte core header has 16-bit width and height and nothing after the bit count, so a
  // negative height keeps only its low 16 bits.
  if (picture.headerBytes == 12) {
    putLittle(out, uint32_t(picture.width), 2);
    putLittle(out, uint32_t(picture.height), 2);
    putLittle(out, 1, 2);
    putLittle(out, picture.bitCount, 2);
  } else {
    putLittle(out, uint32_t(picture.width), 4);
    putLittle(out, uint32_t(picture.height), 4);
    putLittle(out, 1, 2);
    putLittle(out, picture.bitCount, 2);
    putLittle(out, picture.compression, 4);
    // The image-size field is the length of the stored pixel array, whatever the dimensions say.
    putLittle(out, uint32_t(picture.pixels.size()), 4);
    putLittle(out, 2835, 4);  // 72 dots an inch
    putLittle(out, 2835, 4);
    putLittle(out, picture.coloursUsed, 4);
    putLittle(out, 0, 4);
    // Writes only the masks that both fit in the header and exist; the resize below leaves any
    // unused mask slots zero.
    const size_t inHeader = std::min(masksInHeader(picture.headerBytes), picture.masks.size());
    for (size_t i = 0; i < inHeader; ++i) putLittle(out, picture.masks[i], 4);
    // Pads the header with zeros to exactly headerBytes, which zeroes the colour-space fields of
    // the 108- and 124-byte headers apart from the tag set next.
    out.resize(picture.headerBytes, 0);
    // These are the little-endian bytes of the LCS_sRGB colour-space type, at its offset in V4 and
    // V5 headers.
    if (picture.headerBytes >= 108) out[56] = 'B', out[57] = 'G', out[58] = 'R', out[59] = 's';  // LCS_sRGB
    // Masks beyond the header's room follow it; a 40-byte header with three bit-field masks puts
    // all three here.
    for (size_t i = masksInHeader(picture.headerBytes); i < picture.masks.size(); ++i)
      putLittle(out, picture.masks[i], 4);
  }
  // The table and pixels are copied as given, with no check against bitCount.
  out.insert(out.end(), picture.table.begin(), picture.table.end());
  out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
  return out;
}

std::vector<uint8_t> bmpFile(const DibPicture& picture) {
  const std::vector<uint8_t> dib = dibBytes(picture);
  // The offset skips the file header, DIB header, masks and table. For a 40-byte header and an
  // 8-bit 256-entry table it is 14 + 40 + 1024 = 1078.
  const auto offset = uint32_t(14 + dib.size() - picture.pixels.size());
  std::vector<uint8_t> out = {'B', 'M'};
  putLittle(out, uint32_t(14 + dib.size()), 4);
  putLittle(out, 0, 4);
  putLittle(out, offset, 4);
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

std::vector<uint8_t> packPixels(int32_t width, int32_t height, int bitCount, const PixelValue& value) {
  const int32_t rows = height < 0 ? -height : height;
  // Each row's bits round up to whole 32-bit words: width 5 at 24 bits is 120 bits, so (120 + 31)
  // / 32 = 3 words, or 12 bytes.
  const size_t stride = (size_t(width) * size_t(bitCount) + 31) / 32 * 4;
  std::vector<uint8_t> out(stride * size_t(rows), 0);
  for (int32_t stored = 0; stored < rows; ++stored) {
    // With a positive height the rows are stored bottom-up, so stored row 0 holds y = rows − 1.
    const int32_t y = height > 0 ? rows - 1 - stored : stored;
    uint8_t* row = out.data() + size_t(stored) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = value(x, y);
      if (bitCount < 8) {
        const size_t bit = size_t(x) * size_t(bitCount);
        // The value is masked to bitCount bits and packed from the high bit down. At 4 bits, x = 1
        // starts at bit 4, so the shift is 8 − 4 − 4 = 0 and it fills the low nibble of byte 0.
        row[bit / 8] |= uint8_t((v & ((1u << bitCount) - 1)) << (8 - bitCount - bit % 8));
      } else {
        // At 8 bits and above, the value's low bitCount/8 bytes are written least significant
        // first; padding bytes stay zero.
        for (int i = 0; i < bitCount / 8; ++i)
          row[size_t(x) * size_t(bitCount / 8) + size_t(i)] = uint8_t(v >> (8 * i));
      }
    }
  }
  return out;
}

std::vector<uint8_t> colourTable(const std::vector<uint32_t>& rgbColours, bool coreEntries) {
  std::vector<uint8_t> out;
  for (const uint32_t rgb : rgbColours) {
    // Turns 0xRRGGBB into blue, green, red, and adds a zero fourth byte unless the entries are
    // 3-byte core ones.
    out.insert(out.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)});
    if (!coreEntries) out.push_back(0);
  }
  return out;
}

uint32_t pixelNoise(uint32_t seed, int32_t x, int32_t y) {
  uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

std::vector<uint32_t> spreadColours(int n, uint32_t seed) {
  std::vector<uint32_t> colours;
  // Hashing with y = −1, a row no picture has, keeps the table colours apart from the pixel hashes
  // of the same seed.
  for (int i = 0; i < n; ++i) colours.push_back(pixelNoise(seed, i, -1) & 0xFFFFFF);
  return colours;
}

DibPicture noisePicture(uint32_t headerBytes, int32_t width, int32_t height, uint16_t bitCount, uint32_t seed) {
  DibPicture picture;
  picture.headerBytes = headerBytes;
  picture.width = width;
  picture.height = height;
  picture.bitCount = bitCount;
  // Below 16 bits the table has all 2^bitCount entries, so any index packPixels keeps is in range.
  // It uses 3-byte entries after a 12-byte header.
  if (bitCount <= 8) picture.table = colourTable(spreadColours(1 << bitCount, seed), headerBytes == 12);
  picture.pixels = packPixels(width, height, bitCount, [seed](int32_t x, int32_t y) { return pixelNoise(seed, x, y); });
  return picture;
}

std::vector<uint8_t> iconFile(const std::vector<IconEntry>& entries, uint16_t type) {
  std::vector<uint8_t> out;
  putLittle(out, 0, 2);
  putLittle(out, type, 2);
  putLittle(out, uint32_t(entries.size()), 2);
  // Data starts after the 6-byte header and 16 bytes per entry: with two entries the first data
  // sits at 38.
  size_t offset = 6 + 16 * entries.size();
  for (const IconEntry& entry : entries) {
    out.insert(out.end(), {entry.width, entry.height, entry.colours, 0});
    putLittle(out, entry.planes, 2);
    putLittle(out, entry.bitCount, 2);
    // A negative claim means the true value. offset adds up the real sizes, so a false claim does
    // not move later entries.
    putLittle(out, uint32_t(entry.claimedBytes >= 0 ? entry.claimedBytes : int64_t(entry.data.size())), 4);
    putLittle(out, uint32_t(entry.claimedOffset >= 0 ? entry.claimedOffset : int64_t(offset)), 4);
    offset += entry.data.size();
  }
  for (const IconEntry& entry : entries) out.insert(out.end(), entry.data.begin(), entry.data.end());
  return out;
}

std::vector<uint8_t> iconDib(DibPicture colour, const std::function<bool(int32_t x, int32_t y)>& mask) {
  const std::vector<uint8_t> maskRows =
      packPixels(colour.width, colour.height, 1, [&mask](int32_t x, int32_t y) { return mask(x, y) ? 1u : 0u; });
  // The mask is packed at the original height, in the same row order. The header then gives double
  // the height to cover the colour rows plus the mask rows.
  colour.height *= 2;
  // The image-size field counts the mask rows too, because dibBytes uses pixels.size().
  colour.pixels.insert(colour.pixels.end(), maskRows.begin(), maskRows.end());
  return dibBytes(colour);
}
