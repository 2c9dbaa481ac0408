#include "image/png_loader.h"

#include <spng.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "image/file_bytes.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kLargestAncillaryBytes = size_t{16} << 20;

// How a decoded row of the library's output format becomes row y of the image.
enum class Conversion {
  Copy,         // already the image's bytes: palette indices or 8-bit grey
  SwapRedBlue,  // red, green, blue → blue, green, red, in place
  SplitAlpha,   // red, green, blue, alpha → the colour row and the alpha row
  Unpack,       // 1-, 2- or 4-bit palette indices → one byte each
  HighBytes,    // 16-bit grey (host order) → its high byte
};

struct Plan {
  int format;  // the library's output format
  int flags;
  Conversion conversion;
  int32_t bitCount;  // of the image
};

bool decodesInPlace(Conversion conversion) {
  return conversion == Conversion::Copy || conversion == Conversion::SwapRedBlue;
}

// The plan for the picture, given whether it has a tRNS chunk.
Plan planFor(const spng_ihdr& header, bool hasTransparencyChunk) {
  if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
      header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || hasTransparencyChunk)
    return {SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, Conversion::SplitAlpha, 24};
  if (header.color_type == SPNG_COLOR_TYPE_INDEXED)
    return {SPNG_FMT_PNG, 0, header.bit_depth == 8 ? Conversion::Copy : Conversion::Unpack, 8};
  if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE) {
    // Low-bit grey comes scaled to 0..255, so the grey ramp gives its own levels.
    if (header.bit_depth == 16) return {SPNG_FMT_PNG, 0, Conversion::HighBytes, 8};
    return {SPNG_FMT_G8, 0, Conversion::Copy, 8};
  }
  return {SPNG_FMT_RGB8, 0, Conversion::SwapRedBlue, 24};
}

void convertRow(const Plan& plan, int32_t bitDepth, const uint8_t* decoded, RasterImage* image, int32_t y) {
  const int32_t width = image->header.biWidth;
  uint8_t* row = image->rows[y];
  switch (plan.conversion) {
    case Conversion::Copy:
      break;
    case Conversion::SwapRedBlue:
      for (int32_t x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
      break;
    case Conversion::SplitAlpha: {
      uint8_t* alpha = alphaRow(image, y);
      for (int32_t x = 0; x < width; ++x, decoded += 4) {
        row[3 * x] = decoded[2];
        row[3 * x + 1] = decoded[1];
        row[3 * x + 2] = decoded[0];
        alpha[x] = decoded[3];
      }
      break;
    }
    case Conversion::Unpack: {
      const int32_t perByte = 8 / bitDepth;
      const uint8_t mask = static_cast<uint8_t>((1 << bitDepth) - 1);
      for (int32_t x = 0; x < width; ++x) {
        const int32_t shift = 8 - bitDepth * (x % perByte + 1);  // leftmost pixel in the high bits
        row[x] = static_cast<uint8_t>(decoded[x / perByte] >> shift & mask);
      }
      break;
    }
    case Conversion::HighBytes: {
      for (int32_t x = 0; x < width; ++x) {
        uint16_t sample;
        std::memcpy(&sample, decoded + 2 * x, sizeof sample);
        row[x] = static_cast<uint8_t>(sample >> 8);
      }
      break;
    }
  }
}

void setColours(spng_ctx* png, const spng_ihdr& header, const Plan& plan, RasterImage* image) {
  if (plan.bitCount != 8) return;
  if (header.color_type == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte palette;
    if (spng_get_plte(png, &palette) != 0) return;
    for (uint32_t i = 0; i < palette.n_entries && i < 256; ++i)
      image->colours[i] = RGBQUAD{palette.entries[i].blue, palette.entries[i].green, palette.entries[i].red, 0};
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i);
    image->colours[i] = RGBQUAD{level, level, level, 0};
  }
}

bool shapeImage(RasterImage* image, const spng_ihdr& header, const Plan& plan) {
  image->header.biWidth = static_cast<int32_t>(header.width);
  image->height = static_cast<int32_t>(header.height);
  image->header.biHeight = -image->height;
  image->header.biBitCount = static_cast<WORD>(plan.bitCount);
  if (!allocatePixels(image, rowStride(image->header.biWidth, plan.bitCount))) return false;
  return plan.conversion != Conversion::SplitAlpha || allocateAlpha(image);
}

// Zeroes rows from..height − 1 of a picture the data ended inside.
void clearRowsFrom(RasterImage* image, int32_t from) {
  const size_t stride = size_t(rowStride(image->header.biWidth, image->header.biBitCount));
  const size_t alphaStride = size_t(rowStride(image->header.biWidth, 8));
  for (int32_t y = from; y < image->height; ++y) {
    std::memset(image->rows[y], 0, stride);
    if (image->alpha) std::memset(alphaRow(image, y), 0, alphaStride);
  }
}

struct ContextFree {
  void operator()(spng_ctx* png) const { spng_ctx_free(png); }
};

// The library's memory comes through the allocation door too.
spng_alloc kDoorAllocator = {allocateBlock, reallocateBlock, allocateZeroedBlock, releaseBlock};

int report(int status) {
  std::fprintf(stderr, "PNG: %s\n", spng_strerror(status));
  return status;
}

}  // namespace

bool isPng(const uint8_t* data, size_t size) {
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

RasterImage* decodePng(const uint8_t* data, size_t size) {
  std::unique_ptr<spng_ctx, ContextFree> png(spng_ctx_new2(&kDoorAllocator, 0));
  if (!png) return nullptr;
  // Text, profiles and other ancillary chunks are never shown; their limits
  // (not the image data's) keep a compressed-text bomb from inflating for long.
  spng_set_chunk_limits(png.get(), kLargestAncillaryBytes, kLargestAncillaryBytes);
  spng_set_png_buffer(png.get(), data, size);
  spng_ihdr header;
  if (int status = spng_get_ihdr(png.get(), &header); status != 0) {
    report(status);
    return nullptr;
  }
  // Looking for tRNS reads the chunks up to the image data: a damaged one is
  // reported here, as the library found it.
  spng_trns transparency;
  const int chunkStatus = spng_get_trns(png.get(), &transparency);
  if (chunkStatus != 0 && chunkStatus != SPNG_ECHUNKAVAIL) {
    report(chunkStatus);
    return nullptr;
  }
  const Plan plan = planFor(header, chunkStatus == 0);
  // The header's size decides before anything is allocated for the picture.
  if (!pictureFitsLimit(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), plan.bitCount))
    return nullptr;
  size_t decodedBytes = 0;
  if (int status = spng_decoded_image_size(png.get(), plan.format, &decodedBytes); status != 0) {
    report(status);
    return nullptr;
  }
  const size_t rowBytes = decodedBytes / header.height;
  const bool interlaced = header.interlace_method != 0;

  RasterImageOwner image(newRasterImage());
  if (!image || !shapeImage(image.get(), header, plan)) return nullptr;
  setColours(png.get(), header, plan, image.get());
  // Rows that are not decoded where they end up go through a scratch row, or,
  // for an interlaced picture whose rows come back pass after pass, a scratch image.
  std::unique_ptr<uint8_t, BlockRelease> scratch;
  if (!decodesInPlace(plan.conversion)) {
    const auto scratchBytes = checkedProduct(interlaced ? int64_t{header.height} : 1, int64_t(rowBytes));
    // Cleared: the library ORs packed pixels of interlaced rows into place.
    scratch.reset(scratchBytes ? static_cast<uint8_t*>(allocateZeroedBlock(1, *scratchBytes)) : nullptr);
    if (!scratch) return nullptr;
  }
  const auto decodedRow = [&](uint32_t y) {
    if (!scratch) return image->rows[y];
    return scratch.get() + (interlaced ? size_t(y) * rowBytes : 0);
  };

  int status = spng_decode_image(png.get(), nullptr, 0, plan.format, plan.flags | SPNG_DECODE_PROGRESSIVE);
  int32_t rowsDone = 0;
  // One round per row of every pass; the library ends with SPNG_EOI or an error.
  while (status == 0) {
    spng_row_info info;
    status = spng_get_row_info(png.get(), &info);
    if (status != 0) break;
    status = spng_decode_row(png.get(), decodedRow(info.row_num), rowBytes);
    if (status != 0 && status != SPNG_EOI) break;
    if (!interlaced) {
      convertRow(plan, header.bit_depth, decodedRow(info.row_num), image.get(), int32_t(info.row_num));
      rowsDone = int32_t(info.row_num) + 1;
    }
  }
  if (status != SPNG_EOI) {
    report(status);
    // Whole rows delivered before the damage are kept, as for a cut JPEG.
    if (interlaced || rowsDone == 0) return nullptr;
    clearRowsFrom(image.get(), rowsDone);
    return image.release();
  }
  if (interlaced)
    for (int32_t y = 0; y < image->height; ++y)
      convertRow(plan, header.bit_depth, decodedRow(uint32_t(y)), image.get(), y);
  return image.release();
}

RasterImage* loadPng(const char* path) {
  size_t size = 0;
  const FileBytes bytes = readFileBytes(path, size);
  return bytes ? decodePng(bytes.get(), size) : nullptr;
}
