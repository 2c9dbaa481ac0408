#include "image/decode/tiff_loader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "image/allocation.h"
#include "image/colour/cmyk_conversion.h"
#include "image/decode/tiff_memory_file.h"

namespace {

// --- What libtiff says -----------------------------------------------------------

// The first error libtiff reports: the one line the user is told when the
// picture comes out short or not at all.  Warnings say nothing a viewer can
// act on and are dropped.  Both handlers answer 1, so libtiff's global
// handlers never run.
struct Complaint {
  char text[256] = "";
};

int keepFirstError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* complaint = static_cast<Complaint*>(user);
  if (complaint->text[0] == '\0') {
    std::vsnprintf(complaint->text, sizeof complaint->text, format, arguments);
    std::replace(std::begin(complaint->text), std::end(complaint->text), '\n', ' ');
  }
  return 1;
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void report(const char* reason) { std::fprintf(stderr, "TIFF: %s\n", reason); }

void report(const Complaint& complaint, const char* otherwise) {
  report(complaint.text[0] != '\0' ? complaint.text : otherwise);
}

struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

TIFF* openInMemory(TiffMemoryFile& file, Complaint& complaint) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  // libtiff's own buffers (directory arrays, codec state) pass the same bound
  // as a whole decode.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kLargestDecodeBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &complaint);
  TIFFOpenOptionsSetWarningHandlerExtR(options, dropWarning, nullptr);
  TIFF* tiff = openTiffInMemory(file, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// --- The page's layout -----------------------------------------------------------

// libtiff's RGBA interface over the page.  Its get routines are not used: they
// take a whole strip's scratch from libtiff and clear it, which a tiny file
// claiming a huge strip turns into a huge allocation.  Its put routines
// convert the blocks decoded here (all but plain RGB, which is copied).
struct RgbaConverter {
  TIFFRGBAImage image;
  bool begun = false;
  ~RgbaConverter() {
    if (begun) TIFFRGBAImageEnd(&image);
  }
};

// How the page's samples are stored: in blocks (strips or tiles) decoded one
// at a time, and with planar samples one block of each plane per position.
struct Blocks {
  bool tiled;
  uint32_t width, height;  // of one block; strips are the page's width
  uint32_t colourPlanes;   // planar: the planes the put routine reads before alpha
  uint32_t planes;         // planes read per position: 1 when contiguous
  uint64_t bytes;          // of one plane's block, decoded
};

bool blocksOf(TIFF* tiff, const TIFFRGBAImage& page, Blocks& blocks) {
  blocks.tiled = TIFFIsTiled(tiff) != 0;
  if (blocks.tiled) {
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blocks.width) ||
        !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blocks.height))
      return false;
    blocks.bytes = TIFFTileSize64(tiff);
  } else {
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    blocks.width = page.width;
    blocks.height = std::min(rowsPerStrip, page.height);
    blocks.bytes = TIFFStripSize64(tiff);
  }
  // As libtiff's planar get routines read them: grey from one plane, colour
  // from three, then the alpha plane (CMYK's black, to the put routine).
  const bool grey = page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE ||
                    page.photometric == PHOTOMETRIC_PALETTE;
  blocks.colourPlanes = page.isContig ? 1 : grey ? 1 : 3;
  blocks.planes = page.isContig ? 1 : blocks.colourPlanes + (page.alpha != 0 ? 1 : 0);
  return blocks.width > 0 && blocks.height > 0 && blocks.bytes > 0;
}

// What becomes of the alpha the put routines deliver in each pixel's top byte.
enum class Alpha { None, Straight, Premultiplied };

// Only libtiff's 8- and 16-bit RGB routines and its 8-bit grey-and-alpha
// routine carry the alpha sample; the others deliver every pixel opaque.
// Planar grey goes through the RGB routines.  (A planar CMYK page sets
// alpha to reach its black plane: its photometric is not RGB or grey.)
Alpha alphaOf(const TIFFRGBAImage& page) {
  if (page.alpha != EXTRASAMPLE_ASSOCALPHA && page.alpha != EXTRASAMPLE_UNASSALPHA) return Alpha::None;
  const bool rgb = page.photometric == PHOTOMETRIC_RGB;
  const bool grey = page.photometric == PHOTOMETRIC_MINISBLACK || page.photometric == PHOTOMETRIC_MINISWHITE;
  const bool eightOrSixteenBits = page.bitspersample == 8 || page.bitspersample == 16;
  const bool carried =
      page.isContig ? (rgb && eightOrSixteenBits) || (grey && page.bitspersample == 8 && page.samplesperpixel == 2)
                    : (rgb || grey) && eightOrSixteenBits;
  if (!carried) return Alpha::None;
  return page.alpha == EXTRASAMPLE_ASSOCALPHA ? Alpha::Premultiplied : Alpha::Straight;
}

// libtiff premultiplies unassociated alpha through this table (alpha × 256 +
// value); made the identity, it passes the stored straight colour through.
void keepStraightColour(TIFFRGBAImage& page) {
  if (page.alpha != EXTRASAMPLE_UNASSALPHA || !page.UaToAa) return;
  for (uint32_t alpha = 0; alpha < 256; ++alpha)
    for (uint32_t value = 0; value < 256; ++value) page.UaToAa[alpha << 8 | value] = uint8_t(value);
}

// RGBA pixels are made this many at a time, in a scratch that stays in cache.
constexpr uint64_t kChunkPixels = 16384;

// Rows of one chunk: a block's whole height, or a multiple of 4 so that every
// chunk starts on a whole YCbCr subsampling block.
uint32_t chunkRowsOf(const Blocks& blocks, uint32_t chunkWidth) {
  const uint64_t fitting = std::max<uint64_t>(4, kChunkPixels / chunkWidth / 4 * 4);
  return uint32_t(std::min<uint64_t>(blocks.height, fitting));
}

// a × b and a + b, or the largest value when they do not fit: a size that
// large fails the bound anyway.
uint64_t saturatedProduct(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

uint64_t saturatedSum(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// --- Decoding ----------------------------------------------------------------------

// Decodes the blocks at (left, top), one per plane, into buffer.
bool readBlocks(TIFF* tiff, const Blocks& blocks, uint32_t left, uint32_t top, uint8_t* buffer) {
  for (uint32_t plane = 0; plane < blocks.planes; ++plane) {
    uint8_t* into = buffer + size_t(plane) * size_t(blocks.bytes);
    const auto sample = uint16_t(plane);
    const tmsize_t decoded =
        blocks.tiled
            ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, sample), into, tmsize_t(blocks.bytes))
            : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, sample), into, tmsize_t(blocks.bytes));
    if (decoded < 0) return false;
  }
  return true;
}

uint8_t unpremultiplied(uint32_t value, uint32_t alpha) {
  return alpha == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

// Chunk rows of packed RGBA (libtiff's ABGR words, red in the low byte) into
// the image from (left, top).
void placeChunk(const uint32_t* rgba, uint32_t columns, uint32_t rows, Alpha alpha, RasterImage* image, uint32_t left,
                uint32_t top) {
  for (uint32_t r = 0; r < rows; ++r, rgba += columns) {
    uint8_t* out = image->rows[top + r] + 3 * size_t(left);
    if (alpha == Alpha::None) {
      for (uint32_t x = 0; x < columns; ++x, out += 3) {
        const uint32_t pixel = rgba[x];
        out[0] = uint8_t(pixel >> 16);
        out[1] = uint8_t(pixel >> 8);
        out[2] = uint8_t(pixel);
      }
      continue;
    }
    uint8_t* alphaValues = alphaRow(image, int32_t(top + r)) + left;
    for (uint32_t x = 0; x < columns; ++x, out += 3) {
      const uint32_t pixel = rgba[x], a = pixel >> 24;
      alphaValues[x] = uint8_t(a);
      if (alpha == Alpha::Straight) {
        out[0] = uint8_t(pixel >> 16);
        out[1] = uint8_t(pixel >> 8);
        out[2] = uint8_t(pixel);
      } else {
        out[0] = unpremultiplied(pixel >> 16 & 0xff, a);
        out[1] = unpremultiplied(pixel >> 8 & 0xff, a);
        out[2] = unpremultiplied(pixel & 0xff, a);
      }
    }
  }
}

struct Decode {
  TIFF* tiff;
  TIFFRGBAImage* page;
  Blocks blocks;
  Alpha alpha;
  bool plainRgb;  // 8-bit RGB samples, opaque, contiguous: copied without the put routine
  const CmykConversion* cmyk;  // 8-bit CMYK samples through their profile, without the put routine
  uint32_t chunkRows;
  uint8_t* buffer;  // the blocks of one position, one plane after another
  uint32_t* rgba;   // one chunk
  RasterImage* image;
};

// The put routine of an opaque, contiguous 8-bit RGB page (and of YCbCr JPEG,
// which libjpeg turns into RGB for it) only copies each pixel's first three
// samples: done here straight into the rows, without the RGBA words between.
bool isPlainRgb(const TIFFRGBAImage& page) {
  return page.isContig && page.photometric == PHOTOMETRIC_RGB && page.bitspersample == 8 && page.alpha == 0;
}

void placePlainRgb(const Decode& decode, uint32_t left, uint32_t top, uint32_t columns, uint32_t rows) {
  const uint32_t samples = decode.page->samplesperpixel;
  const size_t rowBytes = size_t(decode.blocks.width) * samples;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* pixel = decode.buffer + r * rowBytes;
    uint8_t* out = decode.image->rows[top + r] + 3 * size_t(left);
    for (uint32_t x = 0; x < columns; ++x, pixel += samples, out += 3) {
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
    }
  }
}

// A page whose inks convert through its profile: contiguous 8-bit CMYK
// without extra samples.  The others the put routine converts plainly.
bool isProfiledCmyk(const TIFFRGBAImage& page) {
  return page.isContig && page.photometric == PHOTOMETRIC_SEPARATED && page.bitspersample == 8 &&
         page.samplesperpixel == 4;
}

void placeCmyk(const Decode& decode, uint32_t left, uint32_t top, uint32_t columns, uint32_t rows) {
  const size_t rowBytes = size_t(decode.blocks.width) * 4;
  for (uint32_t r = 0; r < rows; ++r)
    convertCmykRun(*decode.cmyk, decode.buffer + r * rowBytes, decode.image->rows[top + r] + 3 * size_t(left),
                   int32_t(columns));
}

// Converts the decoded blocks at (left, top), `columns` × `rows` of which lie
// in the page, chunk by chunk into the image.
void placeBlocks(const Decode& decode, uint32_t left, uint32_t top, uint32_t columns, uint32_t rows) {
  if (decode.plainRgb) return placePlainRgb(decode, left, top, columns, rows);
  if (decode.cmyk) return placeCmyk(decode, left, top, columns, rows);
  const Blocks& blocks = decode.blocks;
  // The put routines skip this many pixels at the end of each block row.
  const auto skip = int32_t(blocks.width - columns);
  for (uint32_t r = 0; r < rows; r += decode.chunkRows) {
    const uint32_t count = std::min(decode.chunkRows, rows - r);
    // Chunks start on whole subsampling blocks, where the block's size of r
    // rows is where row r starts.
    const uint64_t start = r == 0         ? 0
                           : blocks.tiled ? TIFFVTileSize64(decode.tiff, r)
                                          : TIFFVStripSize64(decode.tiff, r);
    uint8_t* first = decode.buffer + start;
    if (decode.page->isContig) {
      decode.page->put.contig(decode.page, decode.rgba, left, top + r, columns, count, skip, 0, first);
    } else {
      const auto plane = [&](uint32_t index) { return first + size_t(index) * size_t(blocks.bytes); };
      const uint32_t colour = blocks.colourPlanes;
      decode.page->put.separate(decode.page, decode.rgba, left, top + r, columns, count, skip, 0, plane(0),
                                plane(colour > 1 ? 1 : 0), plane(colour > 1 ? 2 : 0),
                                blocks.planes > colour ? plane(colour) : nullptr);
    }
    placeChunk(decode.rgba, columns, count, decode.alpha, decode.image, left, top + r);
  }
}

// Zeroes rows a failed band had partly filled.
void clearRows(RasterImage* image, uint32_t top, uint32_t rows) {
  const size_t stride = size_t(rowStride(image->header.biWidth, 24));
  std::memset(image->rows[top], 0, stride * rows);
  if (image->alpha) std::memset(alphaRow(image, int32_t(top)), 0, size_t(rowStride(image->header.biWidth, 8)) * rows);
}

// Decodes every band of blocks from the top; the rows of the bands decoded whole.
uint32_t decodeBands(const Decode& decode) {
  const Blocks& blocks = decode.blocks;
  const uint32_t width = decode.page->width, height = decode.page->height;
  // Each band and each block in it advances by at least one row or column.
  for (uint64_t top = 0; top < height; top += blocks.height) {
    const auto rows = uint32_t(std::min<uint64_t>(blocks.height, height - top));
    for (uint64_t left = 0; left < width; left += blocks.width) {
      if (!readBlocks(decode.tiff, blocks, uint32_t(left), uint32_t(top), decode.buffer)) {
        if (left > 0) clearRows(decode.image, uint32_t(top), rows);
        return uint32_t(top);
      }
      placeBlocks(decode, uint32_t(left), uint32_t(top), uint32_t(std::min<uint64_t>(blocks.width, width - left)),
                  rows);
    }
  }
  return height;
}

// --- What the page says beside its pixels ---------------------------------------------

struct CmykRelease {
  void operator()(CmykConversion* conversion) const { freeCmykConversion(conversion); }
};

// Reads the page's orientation and profile into metadata.  A CMYK page's
// profile describes its inks, not the colours the decode delivers: it is
// taken here, into the conversion of the inks to sRGB, when the page's layout
// lets the decode hand its samples over; such a page is left untagged.  False
// when memory is short.
bool readTiffMetadata(TIFF* tiff, const TIFFRGBAImage& page, PictureMetadata& metadata,
                      std::unique_ptr<CmykConversion, CmykRelease>& cmyk) {
  uint16_t orientation = ORIENTATION_TOPLEFT;
  if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation)) metadata.orientation = orientationOfNumber(orientation);
  uint32_t profileSize = 0;
  void* profile = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileSize, &profile) || profileSize == 0) return true;
  PictureColour colour;
  if (!copyIccProfile(colour.profile, static_cast<const uint8_t*>(profile), profileSize)) return false;
  colour.source = ColourSource::Profile;
  if (page.photometric != PHOTOMETRIC_SEPARATED) {
    metadata.colour = std::move(colour);
    return true;
  }
  if (!isProfiledCmyk(page)) return true;
  cmyk.reset(newCmykConversion(colour, false, DisplayColour{}));
  return cmyk != nullptr;
}

}  // namespace

RasterImage* decodeTiff(const uint8_t* data, size_t size, PictureMetadata* metadata) {
  TiffMemoryFile file = {data, size, 0};
  Complaint complaint;
  const std::unique_ptr<TIFF, TiffClose> tiff(openInMemory(file, complaint));
  if (!tiff) {
    report(complaint, "cannot open the file");
    return nullptr;
  }
  RgbaConverter converter;
  TIFFRGBAImage& page = converter.image;
  char reason[1024] = "";
  converter.begun = TIFFRGBAImageOK(tiff.get(), reason) && TIFFRGBAImageBegin(&page, tiff.get(), 1, reason);
  if (!converter.begun) {
    report(reason[0] != '\0' ? reason : complaint.text[0] != '\0' ? complaint.text : "unreadable page");
    return nullptr;
  }
  Blocks blocks = {};
  if (!blocksOf(tiff.get(), page, blocks)) {
    report(complaint, "no strips or tiles");
    return nullptr;
  }
  if (page.width == 0 || page.height == 0 || page.width > INT32_MAX || page.height > INT32_MAX) {
    std::fprintf(stderr, "TIFF: picture of %u x %u pixels\n", page.width, page.height);
    return nullptr;
  }
  const auto width = int32_t(page.width), height = int32_t(page.height);
  const Alpha alpha = alphaOf(page);
  const uint32_t chunkWidth = std::min(blocks.width, page.width);
  const uint32_t chunkRows = chunkRowsOf(blocks, chunkWidth);
  const uint64_t bufferBytes = saturatedProduct(blocks.bytes, blocks.planes);
  const bool plainRgb = isPlainRgb(page);
  std::unique_ptr<CmykConversion, CmykRelease> cmyk;
  if (metadata && !readTiffMetadata(tiff.get(), page, *metadata, cmyk)) return nullptr;
  const bool direct = plainRgb || cmyk;  // without the put routine and its RGBA words
  const uint64_t rgbaBytes = direct ? 0 : uint64_t(chunkWidth) * chunkRows * 4;  // below 2^34 × 4 × 4
  // The header decides, before anything is allocated for the picture.
  if (!decodeFitsLimit({width, height, 24, alpha != Alpha::None, saturatedSum(bufferBytes, rgbaBytes)})) return nullptr;

  RasterImageOwner image(newPicture(width, height, 24, alpha != Alpha::None));
  if (!image) return nullptr;
  // Zeroed pages cost nothing until a decoder writes them: a tiny file
  // claiming a huge strip takes only the memory of what it decodes.
  const std::unique_ptr<uint8_t, BlockRelease> buffer(
      static_cast<uint8_t*>(allocateZeroedBlock(size_t(bufferBytes), 1)));
  std::unique_ptr<uint32_t, BlockRelease> rgba;
  if (!direct) rgba.reset(static_cast<uint32_t*>(allocateBlock(size_t(rgbaBytes))));
  if (!buffer || (!direct && !rgba)) return nullptr;
  keepStraightColour(page);

  const uint32_t rowsDone =
      decodeBands({tiff.get(), &page, blocks, alpha, plainRgb, cmyk.get(), chunkRows, buffer.get(), rgba.get(), image.get()});
  if (rowsDone < page.height) {
    report(complaint, "file ends early");
    // Whole rows delivered before the damage are kept, as for a cut JPEG;
    // the rest stay as the zeroed planes came.
    if (rowsDone == 0) return nullptr;
  }
  return image.release();
}
