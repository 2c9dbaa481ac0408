/*
 * Writes small PNG files by hand: an IHDR for 8-bit red, green, blue and alpha, one IDAT holding
 * the rows in stored deflate blocks, and IEND. Both checksums are computed here, so no compression
 * library is needed. rgbaPng builds the bytes, writeRgbaPng saves them in the test temporary
 * folder, and stickerPixels supplies a fixed picture for tests.
 */
#include "support/png_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

uint32_t crc32Of(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // CRC-32 computed bit by bit. The mask is all ones when the low bit is set and zero otherwise,
    // which avoids a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  putBigEndian(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian(out, crc32Of(out.data() + start, out.size() - start));
}

// A zlib stream of stored blocks: valid deflate that any decoder inflates.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t at = 0;
  // The do loop writes at least one block, even for empty input, so the stream stays well formed.
  // Blocks hold at most 65535 bytes; for example, 70000 bytes become blocks of 65535 and 4465.
  do {
    const size_t length = std::min<size_t>(raw.size() - at, 65535);
    out.push_back(at + length == raw.size() ? 1 : 0);  // last block flag, type 0
    // The stored block header gives the length low byte first, then its ones' complement.
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(~length));
    out.push_back(uint8_t(~length >> 8));
    out.insert(out.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + length));
    at += length;
  } while (at < raw.size());
  // Adler-32 of the raw bytes, appended big-endian after the blocks.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian(out, b << 16 | a);
  return out;
}

}  // namespace

std::vector<uint8_t> rgbaPng(const RgbaPicture& picture) {
  std::vector<RgbaPixel> pixels;
  // Trailing bytes short of a whole pixel are dropped.
  for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
    pixels.push_back({picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], picture.pixels[i + 3]});
  return rgbaPng(picture.width, picture.height, pixels);
}

std::vector<uint8_t> rgbaPng(int width, int height, const std::vector<RgbaPixel>& pixels) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBigEndian(header, uint32_t(width));
  putBigEndian(header, uint32_t(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, colour with alpha, no interlace
  putChunk(png, "IHDR", header);
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    // Each row starts with a filter byte, so raw holds height × (1 + 4 × width) bytes.
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      // pixels needs at least width × height entries, in row order.
      const RgbaPixel& p = pixels[size_t(y) * size_t(width) + size_t(x)];
      raw.insert(raw.end(), {p.red, p.green, p.blue, p.alpha});
    }
  }
  putChunk(png, "IDAT", storedZlib(raw));
  putChunk(png, "IEND", {});
  return png;
}

std::string writeRgbaPng(const std::string& name, int width, int height, const std::vector<RgbaPixel>& pixels) {
  const std::string path = testing::TempDir() + name;
  const std::vector<uint8_t> bytes = rgbaPng(width, height, pixels);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::vector<RgbaPixel> stickerPixels() {
  std::vector<RgbaPixel> pixels(120 * 80, RgbaPixel{255, 255, 255, 0});
  for (int y = 20; y < 60; ++y)
    for (int x = 30; x < 90; ++x)
      if (x < 50 || x >= 70 || y < 32 || y >= 48) pixels[size_t(y) * 120 + size_t(x)] = {200, 40, 30, 255};
  return pixels;
}
