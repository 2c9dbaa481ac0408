// The PNG loader against libpng's classic reading (expanded, 16-bit samples
// cut to their high byte, grey made colour, opaque pictures given alpha 255,
// no gamma): every pixel compared as red, green, blue, alpha.  The corpus is
// the test pictures of Debian's libpng source package (scripts/setup fetches
// it) and files written at test time; damaged and cut files must end in
// nothing or in the rows that decoded with the rest zero.
#include "image/decode/png_loader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/captured_decode.h"
#include "support/libpng_trap.h"
#include "support/png_files.h"
#include "support/record_shape.h"
#include "support/resident_memory.h"
#include "support/rgba_pictures.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What libpng's classic reading makes of a file.
struct LibpngReading {
  bool headerRead = false;
  bool complete = false;  // every row of every pass read
  int32_t rowsRead = 0;   // rows read in order before an error (not interlaced)
  bool interlaced = false;
  bool transparent = false;  // an alpha channel or a tRNS chunk
  int colourType = 0;
  std::string error;
  RgbaPicture picture;  // rows not read are zero
};

struct ReadSource {
  const Bytes* file;
  size_t at;
};

void readBytes(png_structp png, png_bytep out, png_size_t size) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  if (size > source->file->size() - source->at) png_error(png, "read past the end");
  std::memcpy(out, source->file->data() + source->at, size);
  source->at += size;
}

// The reading is kept in a record reached through a pointer, so that
// longjmp leaves nothing in a register that setjmp would restore stale.
void readInto(LibpngReading* reading, const Bytes& file, bool ignoreChecksums) {
  ReadSource source{&file, 0};
  LibpngTrap trap;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &trap, trapLibpngError, ignoreLibpngWarning);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (setjmp(trap.resume)) {
    reading->error = trap.message;
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_set_read_fn(png, &source, readBytes);
  // Ancillary chunks with a bad checksum are dropped either way, as libspng does.
  if (ignoreChecksums) {
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  }
  png_read_info(png, info);
  reading->headerRead = true;
  reading->colourType = png_get_color_type(png, info);
  reading->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  reading->transparent = (reading->colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  RgbaPicture& picture = reading->picture;
  picture.width = int32_t(png_get_image_width(png, info));
  picture.height = int32_t(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != size_t(picture.width) * 4) png_error(png, "not 4 bytes a pixel");
  picture.pixels.assign(size_t(picture.width) * size_t(picture.height) * 4, 0);
  for (int32_t y = 0; y < picture.height; ++y)
    rows.push_back(picture.pixels.data() + size_t(y) * size_t(picture.width) * 4);
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < picture.height; ++y) {
      png_read_row(png, rows[size_t(y)], nullptr);
      if (passes == 1) reading->rowsRead = y + 1;
    }
  }
  reading->complete = true;
  png_read_end(png, nullptr);  // what follows the image data does not change it
  png_destroy_read_struct(&png, &info, nullptr);
}

// Critical chunks and the image data's stream used whatever their checksums
// say (libspng checks neither after the last row): what their bytes hold.
constexpr bool kIgnoreChecksums = true;

LibpngReading readWithLibpng(const Bytes& file, bool ignoreChecksums = false) {
  LibpngReading reading;
  readInto(&reading, file, ignoreChecksums);
  return reading;
}


// Opaque palette and grey pictures are 8-bit, everything else 24-bit; an
// alpha plane exactly when the file has transparency.
void expectKind(const RasterImage& image, const LibpngReading& reference) {
  const bool indexed = reference.colourType == PNG_COLOR_TYPE_PALETTE || reference.colourType == PNG_COLOR_TYPE_GRAY;
  EXPECT_EQ(image.header.biBitCount, !reference.transparent && indexed ? 8 : 24);
  EXPECT_EQ(image.alpha != nullptr, reference.transparent);
}

// A whole file: the same kind and every pixel the same as libpng's.
void expectSameAsLibpng(const Bytes& file) {
  const LibpngReading reference = readWithLibpng(file);
  ASSERT_TRUE(reference.complete) << "libpng: " << reference.error;
  const auto [image, messages] = decodeCapturing(decodePng, file);
  ASSERT_NE(image, nullptr) << messages;
  EXPECT_EQ(messages, "");
  expectWellFormed(*image);
  expectKind(*image, reference);
  expectSamePixels(*image, reference.picture, "libpng");
}

// What a damaged or cut file gave: nothing, or a well-formed record whose
// first rows are the references' and the rest zero (expectKeptRowsThenZero).
// Returns the rows kept, 0 for nothing.
int32_t expectCleanResult(const RasterImage* image, const std::vector<const RgbaPicture*>& references,
                          int32_t trusted) {
  if (!image) return 0;
  expectWellFormed(*image);
  return expectKeptRowsThenZero(*image, references, trusted, "libpng");
}

// Debian's libpng source, as scripts/build-library fetches it (scripts/setup).
std::string libpngSource() {
  const char* cache = std::getenv("VEMLO_CACHE");
  const char* home = std::getenv("HOME");
  const std::string root = cache ? cache : std::string(home ? home : "") + "/.cache/vemlo";
  return root + "/src/libpng1.6-1.6.39";
}

std::vector<std::string> pngFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".png") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The folders of libpng's test pictures: the basic suite (interlaced too),
// every colour type and depth with and without tRNS and gamma chunks, and
// files with many chunks.
std::vector<std::string> suiteFiles() {
  const std::string source = libpngSource();
  std::vector<std::string> files;
  for (const char* folder : {"/contrib/pngsuite", "/contrib/pngsuite/interlaced", "/contrib/testpngs",
                             "/contrib/gregbook", "/contrib/visupng", ""}) {
    const std::vector<std::string> found = pngFilesIn(source + folder);
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

TEST(PngLoader, LibpngTestPicturesMatchLibpng) {
  const std::vector<std::string> files = suiteFiles();
  ASSERT_GT(files.size(), 150u) << "libpng's test pictures are missing under " << libpngSource()
                                << ": scripts/setup fetches them";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    expectSameAsLibpng(readFile(path));
  }
}

// The files libpng keeps for its own crash tests: bad checksums, huge
// ancillary chunks.  A picture that comes back has libpng's pixels as far as
// libpng reads them with its checksum test off.
TEST(PngLoader, LibpngCrashTestFilesEndCleanly) {
  const std::vector<std::string> files = pngFilesIn(libpngSource() + "/contrib/testpngs/crashers");
  ASSERT_FALSE(files.empty()) << "scripts/setup fetches libpng's test pictures";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const Bytes file = readFile(path);
    const auto [image, messages] = decodeCapturing(decodePng, file);
    if (!image) {
      EXPECT_NE(messages, "");
      continue;
    }
    const LibpngReading reference = readWithLibpng(file, kIgnoreChecksums);
    ASSERT_TRUE(reference.headerRead) << reference.error;
    expectCleanResult(image.get(), {&reference.picture},
                      reference.complete ? reference.picture.height : reference.rowsRead);
  }
}

constexpr int kGrey = PNG_COLOR_TYPE_GRAY, kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA, kColour = PNG_COLOR_TYPE_RGB,
              kColourAlpha = PNG_COLOR_TYPE_RGB_ALPHA, kPalette = PNG_COLOR_TYPE_PALETTE;
constexpr Transparency kOpaque = Transparency::None, kTrns = Transparency::Chunk;

struct Crafted {
  const char* name;
  PngLayout layout;
};

// {width, height, colour type, depth, interlaced, transparency, palette entries, IDAT bytes, seed}
const Crafted kCrafted[] = {
    {"grey 1-bit 13x7", {13, 7, kGrey, 1, false, kOpaque, 0, 0, 1}},
    {"grey 2-bit 9x5", {9, 5, kGrey, 2, false, kOpaque, 0, 0, 2}},
    {"grey 4-bit 17x3", {17, 3, kGrey, 4, false, kOpaque, 0, 0, 3}},
    {"grey 8-bit 1x1", {1, 1, kGrey, 8, false, kOpaque, 0, 0, 4}},
    {"grey 16-bit 7x9", {7, 9, kGrey, 16, false, kOpaque, 0, 0, 5}},
    {"grey 1-bit key", {11, 4, kGrey, 1, false, kTrns, 0, 0, 6}},
    {"grey 2-bit key", {11, 4, kGrey, 2, false, kTrns, 0, 0, 7}},
    {"grey 8-bit key", {21, 6, kGrey, 8, false, kTrns, 0, 0, 8}},
    {"grey 16-bit key, high byte alone matching", {21, 6, kGrey, 16, false, kTrns, 0, 0, 9}},
    {"grey and alpha 8-bit 5x3", {5, 3, kGreyAlpha, 8, false, kOpaque, 0, 0, 10}},
    {"grey and alpha 16-bit 19x4", {19, 4, kGreyAlpha, 16, false, kOpaque, 0, 0, 11}},
    {"colour 8-bit 33x17", {33, 17, kColour, 8, false, kOpaque, 0, 0, 12}},
    {"colour 16-bit 3x5", {3, 5, kColour, 16, false, kOpaque, 0, 0, 13}},
    {"colour 8-bit key", {26, 5, kColour, 8, false, kTrns, 0, 0, 14}},
    {"colour 16-bit key, high bytes alone matching", {26, 5, kColour, 16, false, kTrns, 0, 0, 15}},
    {"colour and alpha 8-bit 17x9", {17, 9, kColourAlpha, 8, false, kOpaque, 0, 0, 16}},
    {"colour and alpha 16-bit 6x6", {6, 6, kColourAlpha, 16, false, kOpaque, 0, 0, 17}},
    {"palette 1-bit 2 entries", {19, 3, kPalette, 1, false, kOpaque, 2, 0, 18}},
    {"palette 2-bit, indices past 3 entries", {10, 10, kPalette, 2, false, kOpaque, 3, 0, 19}},
    {"palette 4-bit 16 entries", {15, 2, kPalette, 4, false, kOpaque, 16, 0, 20}},
    {"palette 8-bit, indices past 200 entries", {37, 11, kPalette, 8, false, kOpaque, 200, 0, 21}},
    {"palette 1-bit with tRNS", {9, 9, kPalette, 1, false, kTrns, 2, 0, 22}},
    {"palette 4-bit with tRNS", {23, 7, kPalette, 4, false, kTrns, 16, 0, 23}},
    {"palette 8-bit with tRNS, indices past 100 entries", {31, 8, kPalette, 8, false, kTrns, 100, 0, 24}},
    {"one row 259 wide", {259, 1, kColour, 8, false, kOpaque, 0, 0, 25}},
    {"one column 40 high", {1, 40, kPalette, 2, false, kOpaque, 4, 0, 26}},
    {"interlaced 1x1", {1, 1, kColour, 8, true, kOpaque, 0, 0, 27}},
    {"interlaced 3x5 palette 2-bit", {3, 5, kPalette, 2, true, kOpaque, 4, 0, 28}},
    {"interlaced 2x9 grey 16-bit", {2, 9, kGrey, 16, true, kOpaque, 0, 0, 29}},
    {"interlaced 17x9 grey 1-bit", {17, 9, kGrey, 1, true, kOpaque, 0, 0, 30}},
    {"interlaced 17x9 grey 8-bit", {17, 9, kGrey, 8, true, kOpaque, 0, 0, 31}},
    {"interlaced 33x13 colour 8-bit", {33, 13, kColour, 8, true, kOpaque, 0, 0, 32}},
    {"interlaced 33x13 colour 16-bit key", {33, 13, kColour, 16, true, kTrns, 0, 0, 33}},
    {"interlaced 12x20 colour and alpha", {12, 20, kColourAlpha, 8, true, kOpaque, 0, 0, 34}},
    {"interlaced 9x9 palette 4-bit with tRNS", {9, 9, kPalette, 4, true, kTrns, 12, 0, 35}},
    {"interlaced 30x7 palette 8-bit", {30, 7, kPalette, 8, true, kOpaque, 256, 0, 36}},
    {"many short IDAT chunks", {40, 30, kColour, 8, false, kOpaque, 0, 64, 37}},
};

TEST(PngLoader, WrittenFilesMatchLibpng) {
  for (const Crafted& crafted : kCrafted) {
    SCOPED_TRACE(crafted.name);
    expectSameAsLibpng(pngFile(crafted.layout));
  }
}

// Of an animated file the image data is shown, whether it is the first frame
// or a picture outside the animation; libpng, which knows no animation, reads
// the same.
TEST(PngLoader, AnimatedFilesShowTheirDefaultImage) {
  const Crafted kAnimated[] = {
      {"colour", {23, 11, kColour, 8, false, kOpaque, 0, 0, 40}},
      {"colour and alpha", {16, 16, kColourAlpha, 8, false, kOpaque, 0, 0, 41}},
      {"interlaced palette with tRNS", {13, 9, kPalette, 4, true, kTrns, 16, 0, 42}},
  };
  for (const Crafted& animated : kAnimated) {
    for (const bool defaultIsFirstFrame : {true, false}) {
      SCOPED_TRACE(std::string(animated.name) + (defaultIsFirstFrame ? ", image is frame 1" : ", image outside"));
      const Bytes file = animatedPngFile(animated.layout, defaultIsFirstFrame);
      ASSERT_EQ(readWithLibpng(file).picture.pixels, readWithLibpng(pngFile(animated.layout)).picture.pixels);
      expectSameAsLibpng(file);
    }
  }
}

// Files in many short IDAT chunks cut at every chunk boundary and between.
// Not interlaced, the rows before the cut come back as the whole file has
// them and the rest zero: as many as libpng reads, give or take one (libspng
// reads a row's data with the next row's filter byte, and needs no checksum
// after the last row).  Interlaced, nothing unless every pass decoded.  One
// kind for each way a row reaches the image.
TEST(PngLoader, CutFilesKeepTheirWholeRows) {
  const Crafted kinds[] = {
      {"colour", {40, 30, kColour, 8, false, kOpaque, 0, 128, 50}},
      {"grey 8-bit", {61, 25, kGrey, 8, false, kOpaque, 0, 64, 51}},
      {"grey 16-bit", {30, 20, kGrey, 16, false, kOpaque, 0, 64, 52}},
      {"palette 8-bit", {50, 20, kPalette, 8, false, kOpaque, 256, 64, 53}},
      {"palette 2-bit", {90, 30, kPalette, 2, false, kOpaque, 4, 32, 54}},
      {"colour and alpha", {20, 30, kColourAlpha, 8, false, kOpaque, 0, 128, 55}},
      {"palette with tRNS", {50, 20, kPalette, 8, false, kTrns, 256, 64, 56}},
      {"interlaced colour", {40, 30, kColour, 8, true, kOpaque, 0, 128, 57}},
      {"interlaced palette 4-bit", {40, 30, kPalette, 4, true, kOpaque, 16, 64, 58}},
  };
  for (const Crafted& kind : kinds) {
    const Bytes whole = pngFile(kind.layout);
    const LibpngReading intact = readWithLibpng(whole);
    ASSERT_TRUE(intact.complete) << kind.name;
    const int32_t height = kind.layout.height;
    std::vector<size_t> cuts;
    for (const ChunkPlace& chunk : chunksOf(whole))
      cuts.insert(cuts.end(), {chunk.offset, chunk.offset + 8 + chunk.length / 2});
    for (size_t cut = 0; cut < whole.size(); cut += 7) cuts.push_back(cut);
    int32_t mostKept = 0;
    for (const size_t cut : cuts) {
      if (cut >= chunksOf(whole).back().offset) continue;  // only IEND lost: the picture is whole
      SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
      const Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
      const auto [image, messages] = decodeCapturing(decodePng, file);
      const int32_t kept = expectCleanResult(image.get(), {&intact.picture}, height);
      if (kept < height) EXPECT_NE(messages, "");
      if (kind.layout.interlaced) {
        EXPECT_TRUE(kept == 0 || kept == height) << kept;
        continue;
      }
      const LibpngReading reference = readWithLibpng(file);
      EXPECT_NEAR(kept, reference.rowsRead, 1);
      mostKept = std::max(mostKept, kept);
    }
    // Cuts in the last chunks keep nearly everything.
    if (!kind.layout.interlaced) EXPECT_GE(mostKept, height - 2) << kind.name;
  }
}

// Flipped bits: as they come, a chunk's checksum catches them; with the
// checksum made right again, only the decoder's own checks can.  Either way
// the result is nothing, or rows as libpng reads them (checksums aside) and
// the rest zero.
TEST(PngLoader, DamagedFilesEndCleanly) {
  const Crafted kinds[] = {
      {"colour", {23, 17, kColour, 8, false, kOpaque, 0, 100, 80}},
      {"palette 2-bit with tRNS", {37, 12, kPalette, 2, false, kTrns, 3, 40, 81}},
      {"grey 16-bit key", {19, 15, kGrey, 16, false, kTrns, 0, 100, 82}},
      {"interlaced colour and alpha", {21, 18, kColourAlpha, 8, true, kOpaque, 0, 200, 83}},
  };
  for (const Crafted& kind : kinds) {
    const Bytes whole = pngFile(kind.layout);
    const LibpngReading intact = readWithLibpng(whole);
    const std::vector<ChunkPlace> chunks = chunksOf(whole);
    for (size_t at = 8; at < whole.size(); at += std::max<size_t>(1, whole.size() / 60)) {
      for (const bool checksumRight : {false, true}) {
        SCOPED_TRACE(std::string(kind.name) + ", bit " + std::to_string(at % 8) + " of byte " + std::to_string(at) +
                     (checksumRight ? ", checksum made right" : ""));
        Bytes file = whole;
        file[at] ^= uint8_t(1 << at % 8);
        const auto chunk = std::find_if(chunks.begin(), chunks.end(), [at](const ChunkPlace& c) {
          return at >= c.offset + 4 && at < c.offset + 8 + c.length;
        });
        if (checksumRight) {
          if (chunk == chunks.end()) continue;  // the flip is in a length or checksum
          const Bytes data(file.begin() + std::ptrdiff_t(chunk->offset + 8),
                           file.begin() + std::ptrdiff_t(chunk->offset + 8 + chunk->length));
          const Bytes remade = pngChunk(std::string(file.begin() + std::ptrdiff_t(chunk->offset + 4),
                                                    file.begin() + std::ptrdiff_t(chunk->offset + 8))
                                            .c_str(),
                                        data);
          std::copy(remade.begin(), remade.end(), file.begin() + std::ptrdiff_t(chunk->offset));
        }
        const auto [image, messages] = decodeCapturing(decodePng, file);
        if (!image) {
          EXPECT_NE(messages, "");
          continue;
        }
        const LibpngReading reference = readWithLibpng(file, kIgnoreChecksums);
        if (!reference.headerRead) {
          // A chunk name libpng refuses outright and libspng passes over.
          expectWellFormed(*image);
          continue;
        }
        // libspng stops at the last row: damage after it, which libpng meets
        // when it reads the stream to its end, leaves rows libpng wrote
        // before failing, or the intact picture's.
        const int32_t kept =
            expectCleanResult(image.get(), {&reference.picture, &intact.picture}, reference.picture.height);
        if (kept < image->height) EXPECT_NE(messages, "");
        if (reference.complete) expectKind(*image, reference);
      }
    }
  }
}

// The file with its IHDR claiming width × height.
Bytes claimingSize(Bytes file, uint32_t width, uint32_t height) {
  Bytes header(file.begin() + 16, file.begin() + 29);
  for (int i = 0; i < 4; ++i) {
    header[size_t(i)] = uint8_t(width >> (24 - 8 * i));
    header[size_t(4 + i)] = uint8_t(height >> (24 - 8 * i));
  }
  const Bytes chunk = pngChunk("IHDR", header);
  std::copy(chunk.begin(), chunk.end(), file.begin() + 8);
  return file;
}

// Small files that claim pictures over the limit are refused on their header,
// with a line that names the size at the depth the picture would have: a
// grey picture with a tRNS chunk counts at 24 bits.
TEST(PngLoader, PicturesOverTheLimitAreRefusedWithAMessage) {
  const struct {
    const char* name;
    PngLayout layout;
    uint32_t width, height;
    const char* message;
  } cases[] = {
      {"colour",
       {8, 8, kColour, 8, false, kOpaque, 0, 0, 60},
       30000,
       30000,
       "picture of 30000 x 30000 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"palette",
       {8, 8, kPalette, 8, false, kOpaque, 256, 0, 61},
       65536,
       32768,
       "picture of 65536 x 32768 pixels at 8 bits is too large: over 2147483647 bytes\n"},
      {"grey 16-bit",
       {8, 8, kGrey, 16, false, kOpaque, 0, 0, 62},
       46341,
       46341,
       "picture of 46341 x 46341 pixels at 8 bits is too large: over 2147483647 bytes\n"},
      {"grey with tRNS",
       {8, 8, kGrey, 8, false, kTrns, 0, 0, 63},
       50000,
       15000,
       "picture of 50000 x 15000 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      // The colour alone would fit; with its alpha plane it does not.
      {"colour and alpha",
       {8, 8, kColourAlpha, 8, false, kOpaque, 0, 0, 64},
       16384,
       43690,
       "picture of 16384 x 43690 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"colour and alpha, interlaced",
       {8, 8, kColourAlpha, 8, true, kOpaque, 0, 0, 65},
       24000,
       24000,
       "picture of 24000 x 24000 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      // Wide and low: the library's own two rows of stored samples tip it over.
      {"colour and alpha 16-bit, four rows",
       {8, 4, kColourAlpha, 16, false, kOpaque, 0, 0, 66},
       60000000,
       4,
       "picture of 60000000 x 4 pixels at 24 bits is too large: over 2147483647 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [image, messages] = decodeCapturing(decodePng, claimingSize(pngFile(c.layout), c.width, c.height));
    EXPECT_EQ(messages, c.message);
    EXPECT_EQ(image, nullptr);
  }
}

// A file claiming 16384 × 32000 with alpha (within the bound) whose data ends
// after two rows: the rows that came are shown, the rest read zero, and the
// memory of rows never decoded is never touched (before, clearing them took
// seconds and the whole 2 GB).
TEST(PngLoader, CutHugePictureTakesOnlyTheMemoryOfItsRows) {
  const Bytes twoRows = pngFile({16384, 2, kColourAlpha, 8, false, kOpaque, 0, 0, 67});
  const LibpngReading reference = readWithLibpng(twoRows);
  ASSERT_TRUE(reference.complete);
  const Bytes file = claimingSize(twoRows, 16384, 32000);
  const int64_t before = residentBytes();
  const auto [image, messages] = decodeCapturing(decodePng, file);
  const int64_t grown = residentBytes() - before;
  if (sizeof(size_t) == 4 && !image) return;  // a 32-bit process may lack the room
  ASSERT_NE(image, nullptr) << messages;
  EXPECT_NE(messages, "");
  ASSERT_EQ(image->height, 32000);
  int32_t kept = 0;
  while (kept < image->height && !rowIsZero(*image, kept)) ++kept;
  EXPECT_GE(kept, 1);
  EXPECT_LE(kept, 2);
  for (int32_t y = 0; y < kept; ++y) {
    for (int32_t x = 0; x < 16384; ++x) {
      const uint8_t* ours = image->rows[y] + 3 * x;
      const uint8_t* theirs = reference.picture.row(y) + 4 * x;
      ASSERT_TRUE(ours[0] == theirs[2] && ours[1] == theirs[1] && ours[2] == theirs[0] &&
                  alphaRow(image.get(), y)[x] == theirs[3])
          << "row " << y << " pixel " << x;
    }
  }
  for (const int32_t y : {kept, 16000, 31999}) EXPECT_TRUE(rowIsZero(*image, y)) << "row " << y;
  EXPECT_LT(grown, int64_t{64} << 20);
}

// The file with chunks put in before the chunk at index `at`.
Bytes withChunksBefore(const Bytes& file, size_t at, const Bytes& chunks) {
  Bytes out = file;
  const auto place = out.begin() + std::ptrdiff_t(chunksOf(file)[at].offset);
  out.insert(place, chunks.begin(), chunks.end());
  return out;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Chunks the viewer never shows never refuse a picture: a thousand and one
// text chunks (libspng's count limit is a thousand), an empty one and a
// compressed bomb's worth of compressed text (which libspng refuses), an
// international one and suggested palettes, before and after the image data.
TEST(PngLoader, TextAndPaletteSuggestionsNeverRefuseAPicture) {
  for (const PngLayout& layout : {PngLayout{23, 11, kColour, 8, false, kOpaque, 0, 0, 90},
                                  PngLayout{14, 9, kPalette, 4, true, kTrns, 12, 0, 91}}) {
    const Bytes plain = pngFile(layout);
    const auto [picture, plainMessages] = decodeCapturing(decodePng, plain);
    ASSERT_NE(picture, nullptr) << plainMessages;
    Bytes ancillary;
    const auto add = [&ancillary](const char* type, const Bytes& data) {
      const Bytes chunk = pngChunk(type, data);
      ancillary.insert(ancillary.end(), chunk.begin(), chunk.end());
    };
    for (int i = 0; i < 1001; ++i) add("tEXt", bytesOf(std::string("Comment", 8) + std::to_string(i)));
    add("tEXt", {});
    // 64 MB of zeros compressed: past the limit the library keeps for chunks.
    Bytes zeros(size_t{64} << 20), deflated(compressBound(uLong(zeros.size())));
    uLongf deflatedSize = uLongf(deflated.size());
    ASSERT_EQ(compress2(deflated.data(), &deflatedSize, zeros.data(), uLong(zeros.size()), 9), Z_OK);
    Bytes ztxt = bytesOf(std::string("Comment\0\0", 9));
    ztxt.insert(ztxt.end(), deflated.begin(), deflated.begin() + std::ptrdiff_t(deflatedSize));
    add("zTXt", ztxt);
    add("iTXt", bytesOf(std::string("Title\0\0\0en\0Titel\0A picture", 26)));
    add("sPLT", bytesOf(std::string("suggested\0\x08\x10\x20\x30\xff\0\x01", 17)));
    Bytes file = withChunksBefore(plain, 1, ancillary);
    file = withChunksBefore(file, chunksOf(file).size() - 1, pngChunk("tEXt", bytesOf(std::string("After", 6) + "x")));
    const auto [image, messages] = decodeCapturing(decodePng, file);
    ASSERT_NE(image, nullptr) << messages;
    EXPECT_EQ(messages, "");
    expectSamePixels(*image, rgbaOf(*picture), "the picture without them");
  }
}

// A file cut anywhere among chunks that are passed over, or in the middle of
// one's length or type, ends cleanly in nothing and a message.
TEST(PngLoader, FilesCutAmongTextChunksEndCleanly) {
  const Bytes plain = pngFile({9, 4, kColour, 8, false, kOpaque, 0, 0, 92});
  Bytes ancillary;
  for (const auto& [type, data] : {std::pair<const char*, Bytes>{"tEXt", bytesOf(std::string("Comment\0one", 11))},
                                   {"tEXt", {}},
                                   {"zTXt", bytesOf(std::string("Comment\0\0\x78\x9c\x03\0\0\0\0\x01", 17))},
                                   {"sPLT", bytesOf(std::string("s\0\x08\x10\x20\x30\xff\0\x01", 9))}}) {
    const Bytes chunk = pngChunk(type, data);
    ancillary.insert(ancillary.end(), chunk.begin(), chunk.end());
  }
  const Bytes file = withChunksBefore(plain, 1, ancillary);
  const size_t imageData = chunksOf(file).back().offset;  // IEND: every cut before it loses rows
  for (size_t cut = 0; cut < imageData; ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const auto [image, messages] = decodeCapturing(decodePng, Bytes(file.begin(), file.begin() + std::ptrdiff_t(cut)));
    if (!image) EXPECT_NE(messages, "");
    if (image) expectWellFormed(*image);
  }
}

// The header's place stays the header's: a chunk passed over elsewhere is
// handed on there, so a file that does not start with IHDR is refused, as
// libpng refuses it.
TEST(PngLoader, PassedOverChunkBeforeTheHeaderIsRefused) {
  const Bytes plain = pngFile({6, 6, kColour, 8, false, kOpaque, 0, 0, 93});
  for (const char* type : {"tEXt", "sPLT"}) {
    SCOPED_TRACE(type);
    const Bytes file = withChunksBefore(plain, 0, pngChunk(type, bytesOf(std::string("Comment\0x", 9))));
    ASSERT_FALSE(readWithLibpng(file).headerRead);
    const auto [image, messages] = decodeCapturing(decodePng, file);
    EXPECT_EQ(image, nullptr);
    EXPECT_NE(messages, "");
  }
}

// A refused file is reported with libspng's reason for refusing it.
TEST(PngLoader, RefusalsNameTheLibrarysReason) {
  const Bytes whole = pngFile({12, 8, kPalette, 8, false, kOpaque, 20, 0, 70});
  const ChunkPlace palette = chunksOf(whole)[1];
  ASSERT_EQ(palette.type, "PLTE");
  Bytes badChecksum = whole;
  badChecksum[palette.offset + 12 + palette.length - 1] ^= 1;
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"signature alone", Bytes(whole.begin(), whole.begin() + 8), "PNG: end of stream\n"},
      {"cut inside the palette", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(palette.offset + 20)),
       "PNG: end of stream\n"},
      {"palette checksum wrong", badChecksum, "PNG: invalid chunk checksum\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [image, messages] = decodeCapturing(decodePng, c.file);
    EXPECT_EQ(messages, c.message);
    EXPECT_EQ(image, nullptr);
  }
}

}  // namespace
