#include "image/decode/png_loader.h"

#include <spng.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/decode/png_chunk_filter.h"
#include "image/metadata/exif_orientation.h"

namespace {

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

// Where the pixels of one decoded scanline go in their image row: pixel k to
// pixel first + k × step.  A picture that is not interlaced fills whole rows.
struct Placement {
  int32_t first, step, count;
};

// Adam7: the column each pass starts at and the columns between its pixels.
constexpr int32_t kPassFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int32_t kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

Placement placementOf(int32_t width, bool interlaced, int pass) {
  if (!interlaced) return {0, 1, width};
  const int32_t first = kPassFirstColumn[pass], step = kPassColumnStep[pass];
  return {first, step, width > first ? (width - first + step - 1) / step : 0};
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

// Bytes of a row as stored in the file, its filter byte left out.
uint64_t storedRowBytes(const spng_ihdr& header) {
  const int channels = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                       : header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                       : header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                              : 1;
  return (uint64_t{header.width} * channels * header.bit_depth + 7) / 8;
}

// Bytes of a whole decoded row in the plan's output format.
uint64_t decodedRowBytes(const spng_ihdr& header, const Plan& plan) {
  switch (plan.format) {
    case SPNG_FMT_RGBA8: return 4 * uint64_t{header.width};
    case SPNG_FMT_RGB8: return 3 * uint64_t{header.width};
    case SPNG_FMT_G8: return header.width;
    default: return storedRowBytes(header);
  }
}

// True when rows decode straight into the image: whole rows already in the
// image's bytes, or turned so in place.
bool decodesInPlace(const Plan& plan, bool interlaced) {
  return !interlaced && (plan.conversion == Conversion::Copy || plan.conversion == Conversion::SwapRedBlue);
}

// What the decode holds beside the image's planes: the row it decodes into
// when not straight into the image, and the library's two stored rows (each
// with its filter byte and 32 bytes of its own) and, interlaced, its row.
uint64_t scratchBytes(const spng_ihdr& header, const Plan& plan, bool interlaced) {
  const uint64_t decoded = decodedRowBytes(header, plan);
  return (decodesInPlace(plan, interlaced) ? 0 : decoded) + 2 * (storedRowBytes(header) + 1 + 32) +
         (interlaced ? decoded : 0);
}

// Places a decoded scanline in image row y.  decoded may be that row itself
// (step 1), which each case reads before it writes.
template <bool Spread>
void convertScanline(const Plan& plan, int32_t bitDepth, const uint8_t* decoded, RasterImage* image, int32_t y,
                     Placement at) {
  uint8_t* row = image->rows[y];
  const auto column = [&at](int32_t k) { return Spread ? at.first + k * at.step : k; };
  switch (plan.conversion) {
    case Conversion::Copy:
      if (decoded != row)
        for (int32_t k = 0; k < at.count; ++k) row[column(k)] = decoded[k];
      break;
    case Conversion::SwapRedBlue:
      for (int32_t k = 0; k < at.count; ++k) {
        const uint8_t red = decoded[3 * k], green = decoded[3 * k + 1], blue = decoded[3 * k + 2];
        uint8_t* pixel = row + 3 * column(k);
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
      }
      break;
    case Conversion::SplitAlpha: {
      uint8_t* alpha = alphaRow(image, y);
      for (int32_t k = 0; k < at.count; ++k, decoded += 4) {
        uint8_t* pixel = row + 3 * column(k);
        pixel[0] = decoded[2];
        pixel[1] = decoded[1];
        pixel[2] = decoded[0];
        alpha[column(k)] = decoded[3];
      }
      break;
    }
    case Conversion::Unpack: {
      const int32_t perByte = 8 / bitDepth;
      const uint8_t mask = static_cast<uint8_t>((1 << bitDepth) - 1);
      for (int32_t k = 0; k < at.count; ++k) {
        const int32_t shift = 8 - bitDepth * (k % perByte + 1);  // leftmost pixel in the high bits
        row[column(k)] = static_cast<uint8_t>(decoded[k / perByte] >> shift & mask);
      }
      break;
    }
    case Conversion::HighBytes: {
      for (int32_t k = 0; k < at.count; ++k) {
        uint16_t sample;
        std::memcpy(&sample, decoded + 2 * k, sizeof sample);
        row[column(k)] = static_cast<uint8_t>(sample >> 8);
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

struct ContextFree {
  void operator()(spng_ctx* png) const { spng_ctx_free(png); }
};

// The library's memory comes through the allocation door too.
spng_alloc kDoorAllocator = {allocateBlock, reallocateBlock, allocateZeroedBlock, releaseBlock};

void readOrientation(spng_ctx* png, PictureMetadata& metadata) {
  spng_exif exif;
  if (spng_get_exif(png, &exif) == 0)
    metadata.orientation =
        orientationOfNumber(exifOrientation(reinterpret_cast<const uint8_t*>(exif.data), exif.length));
}

// The profile wins over the sRGB chunk, as the format ranks them.  The
// library passes over a damaged chunk of either kind as if it were not there.
// gAMA and cHRM alone are not honoured: what writes them without the others
// mostly means sRGB by them, which a pure gamma would darken in the shadows.
// False when memory is short for the profile's copy, as it would have been
// for the library's.
bool readColour(spng_ctx* png, PictureColour& colour) {
  spng_iccp iccp;
  uint8_t intent = 0;
  if (spng_get_iccp(png, &iccp) == 0) {
    if (!copyIccProfile(colour.profile, reinterpret_cast<const uint8_t*>(iccp.profile), iccp.profile_len))
      return false;
    colour.source = ColourSource::Profile;
  } else if (spng_get_srgb(png, &intent) == 0) {
    colour.source = ColourSource::Srgb;
  }
  return true;
}

int report(int status) {
  std::fprintf(stderr, "PNG: %s\n", spng_strerror(status));
  return status;
}

}  // namespace

RasterImage* decodePng(const uint8_t* data, size_t size, PictureMetadata* metadata) {
  std::unique_ptr<spng_ctx, ContextFree> png(spng_ctx_new2(&kDoorAllocator, 0));
  if (!png) return nullptr;
  // Profiles and the other ancillary chunks that remain are never shown; their
  // limits (not the image data's) keep a compressed bomb from inflating for long.
  spng_set_chunk_limits(png.get(), kLargestAncillaryBytes, kLargestAncillaryBytes);
  PngChunkFilter filter;
  readThroughFilter(png.get(), filter, data, size, metadata != nullptr);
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
  if (metadata) {
    readOrientation(png.get(), *metadata);
    if (!readColour(png.get(), metadata->colour)) return nullptr;
  }
  const Plan plan = planFor(header, chunkStatus == 0);
  const bool interlaced = header.interlace_method != 0;
  // The header decides, before anything is allocated for the picture.  The
  // library caps both sides at 2^31 − 1.
  const auto width = static_cast<int32_t>(header.width), height = static_cast<int32_t>(header.height);
  if (!decodeFitsLimit({width, height, plan.bitCount, plan.conversion == Conversion::SplitAlpha,
                        scratchBytes(header, plan, interlaced)}))
    return nullptr;
  const auto rowBytes = size_t(decodedRowBytes(header, plan));  // within the bound just checked

  RasterImageOwner image(newPicture(width, height, plan.bitCount, plan.conversion == Conversion::SplitAlpha));
  if (!image) return nullptr;
  setColours(png.get(), header, plan, image.get());
  // Rows that are not decoded where they end up go through one scratch row;
  // an interlaced picture's passes are placed from it into the image's rows.
  std::unique_ptr<uint8_t, BlockRelease> scratch;
  if (!decodesInPlace(plan, interlaced)) {
    scratch.reset(static_cast<uint8_t*>(allocateBlock(rowBytes)));
    if (!scratch) return nullptr;
  }

  int status = spng_decode_image(png.get(), nullptr, 0, plan.format, plan.flags | SPNG_DECODE_PROGRESSIVE);
  int32_t rowsDone = 0;
  // One round per row of every pass; the library ends with SPNG_EOI (after
  // the last row) or an error.
  while (status == 0) {
    spng_row_info info;
    status = spng_get_row_info(png.get(), &info);
    if (status != 0) break;
    const auto y = int32_t(info.row_num);
    uint8_t* decoded = scratch ? scratch.get() : image->rows[y];
    status = spng_decode_scanline(png.get(), decoded, rowBytes);
    if (status != 0 && status != SPNG_EOI) break;
    const Placement at = placementOf(width, interlaced, info.pass);
    if (interlaced) {
      convertScanline<true>(plan, header.bit_depth, decoded, image.get(), y, at);
    } else {
      convertScanline<false>(plan, header.bit_depth, decoded, image.get(), y, at);
      rowsDone = y + 1;
    }
  }
  // eXIf may also follow the image data, where the library reads it now.
  if (metadata && status == SPNG_EOI && metadata->orientation == Orientation::AsStored)
    readOrientation(png.get(), *metadata);
  if (status != SPNG_EOI) {
    report(status);
    // Whole rows delivered before the damage are kept, as for a cut JPEG; the
    // rest stay as the zeroed planes came.
    if (interlaced || rowsDone == 0) return nullptr;
  }
  return image.release();
}

bool readPngMetadata(const uint8_t* data, size_t size, PictureMetadata& metadata) {
  std::unique_ptr<spng_ctx, ContextFree> png(spng_ctx_new2(&kDoorAllocator, 0));
  if (!png) return false;
  spng_set_chunk_limits(png.get(), kLargestAncillaryBytes, kLargestAncillaryBytes);
  PngChunkFilter filter;
  readThroughFilter(png.get(), filter, data, size, true);
  // Asking for tRNS makes the library read every chunk up to the image data.
  spng_trns transparency;
  const int status = spng_get_trns(png.get(), &transparency);
  if (status != 0 && status != SPNG_ECHUNKAVAIL) return false;
  readOrientation(png.get(), metadata);
  return readColour(png.get(), metadata.colour);
}
