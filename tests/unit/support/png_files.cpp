/*
 * Builds PNG files for the loader tests. Pixels are seeded noise, packed into rows at the layout's
 * depth and written through libpng, whose errors reach a LibpngTrap that setjmp catches.
 * animatedPngFile calls pngFile for three seeds and splices the results chunk by chunk into an
 * animated file, re-wrapping the extra frames' IDAT data as fdAT chunks. chunksOf and pngChunk are
 * the shared low-level pieces: the first walks a buffer's chunk list, the second frames data with
 * its length and CRC.
 */
#include "support/png_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>

#include "support/libpng_trap.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low `bytes` bytes of value, most significant first; for example, value 10 with bytes
// 2 gives 0x00, 0x0A.
void putBigEndian(Bytes& out, uint32_t value, int bytes = 4) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// Reads the four bytes at `at` as one big-endian number; the caller keeps at + 4 within the
// buffer.
uint32_t bigEndianAt(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Mixes seed, position and channel into a well-spread value, so pixels differ from one another and
// from seed to seed yet stay reproducible.
uint32_t noise(uint32_t seed, int32_t x, int32_t y, int channel) {
  uint32_t h =
      seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u ^ uint32_t(channel) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Samples per pixel as the file stores them; grey and palette pictures both have one.
int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// The tRNS key of grey (channel 0) or colour pictures, at the layout's depth.
uint32_t keySample(const PngLayout& layout, int channel) {
  const uint32_t key16[3] = {0x1234, 0x5678, 0x9ABC};
  // The key is kept at 16 bits and shifted down to the depth; for example, at depth 8 channel 1
  // gives 0x5678 >> 8 = 0x56.
  return key16[channel] >> (16 - layout.bitDepth);
}

uint32_t sample(const PngLayout& layout, int32_t x, int32_t y, int channel) {
  // top is the largest sample at this depth, for example 15 at 4 bits. It serves both as full
  // alpha and as the mask on noise.
  const uint32_t top = (1u << layout.bitDepth) - 1;
  const bool alphaChannel = (layout.colourType & PNG_COLOR_MASK_ALPHA) && channel == channelsOf(layout.colourType) - 1;
  if (alphaChannel) {
    // Alpha columns cycle by seven: the first of each seven is fully clear, the next fully opaque
    // and the rest noise, so both extremes appear.
    if (x % 7 == 0) return 0;
    if (x % 7 == 1) return top;
  } else if (layout.transparency == Transparency::Chunk && layout.colourType != PNG_COLOR_TYPE_PALETTE) {
    // Pixels at x = 0, 5, 10 and so on carry the tRNS key exactly. At 16 bits the next pixel flips
    // only the low byte, so its high byte still equals the key's.
    if (x % 5 == 0) return keySample(layout, channel);
    if (x % 5 == 1 && layout.bitDepth == 16) return keySample(layout, channel) ^ 0xFF;
  }
  return noise(layout.seed, x, y, channel) & top;
}

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void flushNothing(png_structp) {}

// The rows of the picture as the file holds them: packed below 8 bits,
// big-endian at 16.
std::vector<Bytes> packedRows(const PngLayout& layout) {
  const int channels = channelsOf(layout.colourType);
  // Bits are rounded up to whole bytes; for example, 5 grey pixels at 2 bits need 10 bits, so 2
  // bytes.
  const size_t rowBytes = (size_t(layout.width) * size_t(channels) * size_t(layout.bitDepth) + 7) / 8;
  std::vector<Bytes> rows(size_t(layout.height), Bytes(rowBytes, 0));
  for (int32_t y = 0; y < layout.height; ++y) {
    Bytes& row = rows[size_t(y)];
    size_t bit = 0;
    for (int32_t x = 0; x < layout.width; ++x) {
      for (int c = 0; c < channels; ++c, bit += size_t(layout.bitDepth)) {
        const uint32_t value = sample(layout, x, y, c);
        if (layout.bitDepth == 16) {
          row[bit / 8] = uint8_t(value >> 8);
          row[bit / 8 + 1] = uint8_t(value);
        } else {
          // Below 8 bits, samples fill each byte from its high bits down. For example, at 2 bits a
          // sample at bit 2 is shifted left by 8 - 2 - 2 = 4. Rows start zeroed, so OR-ing the
          // bits in is enough.
          row[bit / 8] = uint8_t(row[bit / 8] | value << (8 - layout.bitDepth - bit % 8));
        }
      }
    }
  }
  return rows;
}

Bytes chunkData(const Bytes& png, const ChunkPlace& chunk) {
  // Skips the 4-byte length and the 4-byte type that come before the data.
  return Bytes(png.begin() + std::ptrdiff_t(chunk.offset + 8),
               png.begin() + std::ptrdiff_t(chunk.offset + 8 + chunk.length));
}

Bytes frameControl(uint32_t sequence, const PngLayout& layout) {
  Bytes data;
  putBigEndian(data, sequence);
  putBigEndian(data, uint32_t(layout.width));
  putBigEndian(data, uint32_t(layout.height));
  putBigEndian(data, 0);     // x offset
  putBigEndian(data, 0);     // y offset
  // The delay is written as numerator 1 over denominator 10, so every frame lasts the same time
  // and covers the whole canvas at the origin.
  putBigEndian(data, 1, 2);  // delay 1/10 s
  putBigEndian(data, 10, 2);
  data.push_back(0);  // dispose: none
  data.push_back(0);  // blend: source
  return pngChunk("fcTL", data);
}

// The image data of a file as fdAT chunks numbered from sequence on.
Bytes frameData(const Bytes& png, uint32_t& sequence) {
  Bytes out;
  for (const ChunkPlace& chunk : chunksOf(png)) {
    if (chunk.type != "IDAT") continue;
    Bytes data;
    // Each fdAT takes the next sequence number through the reference, so numbers keep rising
    // across fcTL and fdAT chunks alike.
    putBigEndian(data, sequence++);
    const Bytes idat = chunkData(png, chunk);
    data.insert(data.end(), idat.begin(), idat.end());
    const Bytes fdat = pngChunk("fdAT", data);
    out.insert(out.end(), fdat.begin(), fdat.end());
  }
  return out;
}

}  // namespace

Bytes pngFile(const PngLayout& layout) {
  Bytes out;
  LibpngTrap trap;
  // Errors jump back through trap.resume instead of ending the process; warnings are dropped.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trap, trapLibpngError, ignoreLibpngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null png also leaves info null, so this one check covers both allocations.
  if (!info) {
    ADD_FAILURE() << "libpng: no memory";
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  const std::vector<Bytes> rows = packedRows(layout);
  std::vector<png_bytep> rowPointers;
  // The row pointers point into rows, which must stay alive until png_write_image has read them.
  for (const Bytes& row : rows) rowPointers.push_back(const_cast<png_bytep>(row.data()));
  png_color palette[256];
  png_byte paletteAlpha[256];
  // Any libpng error raised by the calls below lands here after the jump. The partial output is
  // thrown away and an empty buffer is returned.
  if (setjmp(trap.resume)) {
    ADD_FAILURE() << "libpng: " << trap.message;
    png_destroy_write_struct(&png, &info);
    return Bytes();
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  // Indices past a short palette are written on purpose.
  png_set_check_for_invalid_index(png, 0);
  // A small buffer makes libpng split the image data into many short IDAT chunks.
  if (layout.idatBytes) png_set_compression_buffer_size(png, layout.idatBytes);
  png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < layout.paletteEntries; ++i) {
      palette[i] = {uint8_t(noise(layout.seed, i, -1, 0)), uint8_t(noise(layout.seed, i, -1, 1)),
                    uint8_t(noise(layout.seed, i, -1, 2))};
      // Palette alpha cycles by index: clear, opaque, then noise.
      paletteAlpha[i] = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : noise(layout.seed, i, -1, 3));
    }
    png_set_PLTE(png, info, palette, layout.paletteEntries);
    // Fewer alpha entries than colours: the rest are opaque.
    if (layout.transparency == Transparency::Chunk)
      png_set_tRNS(png, info, paletteAlpha, std::max(1, layout.paletteEntries * 2 / 3), nullptr);
  } else if (layout.transparency == Transparency::Chunk) {
    png_color_16 key = {};
    key.gray = png_uint_16(keySample(layout, 0));
    key.red = png_uint_16(keySample(layout, 0));
    key.green = png_uint_16(keySample(layout, 1));
    key.blue = png_uint_16(keySample(layout, 2));
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  // With interlace handling on, png_write_image makes the seven passes itself from full rows.
  if (layout.interlaced) png_set_interlace_handling(png);
  png_write_image(png, rowPointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes animatedPngFile(const PngLayout& layout, bool defaultIsFirstFrame) {
  // Three files of the same layout, with seeds seed, seed + 1 and seed + 2. The third is used only
  // when the IDAT picture is not itself a frame.
  const Bytes still = pngFile(layout);
  PngLayout other = layout;
  other.seed = layout.seed + 1;
  const Bytes second = pngFile(other);
  other.seed = layout.seed + 2;
  const Bytes third = pngFile(other);

  // Keeps the 8-byte signature, then copies the still's chunks in order and inserts the animation
  // chunks among them.
  Bytes out(still.begin(), still.begin() + 8);
  const auto append = [&out](const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  uint32_t sequence = 0;
  bool firstControlWritten = false;
  for (const ChunkPlace& chunk : chunksOf(still)) {
    // When the default image is frame 1, its fcTL goes only before the first IDAT, so several IDAT
    // chunks share one control.
    if (chunk.type == "IDAT" && defaultIsFirstFrame && !firstControlWritten) {
      append(frameControl(sequence++, layout));
      firstControlWritten = true;
    }
    // Extra frames are spliced in just before IEND, after all IDAT data. When the default image is
    // frame 1, the numbers run 0 for its fcTL, 1 for the second frame's fcTL, then its fdATs. When
    // it is not, the two extra frames each take an fcTL and then their fdATs.
    if (chunk.type == "IEND") {
      // Two frames in all: the image data and one more, or two after it.
      for (const Bytes* frame : {&second, &third}) {
        if (frame == &third && defaultIsFirstFrame) break;
        append(frameControl(sequence++, layout));
        append(frameData(*frame, sequence));
      }
    }
    append(Bytes(still.begin() + std::ptrdiff_t(chunk.offset),
                 still.begin() + std::ptrdiff_t(chunk.offset + 12 + chunk.length)));
    // acTL is placed right after IHDR, ahead of any image data.
    if (chunk.type == "IHDR") {
      Bytes control;
      putBigEndian(control, 2);  // frames
      putBigEndian(control, 0);  // plays: forever
      append(pngChunk("acTL", control));
    }
  }
  return out;
}

std::vector<ChunkPlace> chunksOf(const Bytes& png) {
  std::vector<ChunkPlace> chunks;
  // Each round passes one whole chunk of at least 12 bytes.
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = bigEndianAt(png, at);
    // Stops at the first chunk whose stated length runs past the buffer, so a cut file lists only
    // its whole chunks. Comparing with size - at - 12 cannot overflow, because the loop test keeps
    // at + 12 within the size.
    if (length > png.size() - at - 12) break;
    chunks.push_back(
        {at, length, std::string(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8))});
    at += 12 + length;
  }
  return chunks;
}

Bytes pngChunk(const char* type, const Bytes& data) {
  Bytes out;
  putBigEndian(out, uint32_t(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length field.
  uLong crc = crc32(0, out.data() + 4, uInt(out.size() - 4));
  putBigEndian(out, uint32_t(crc));
  return out;
}
