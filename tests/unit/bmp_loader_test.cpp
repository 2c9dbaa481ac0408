// The BMP loader against Pillow: files written at test time by ImageMagick
// (BMP2, BMP3 and BMP with their subtypes, RLE8) and by Pillow, and files
// crafted byte by byte for what no tool writes (the core header's table,
// 52-, 56- and 64-byte headers, V4 and V5 alpha masks, 5-6-5 pixels, RLE8 and
// RLE4 with deltas, top-down rows), every pixel compared as red, green, blue,
// alpha, with no tolerance.  Where Pillow 9.4 reads a file otherwise by design
// or by fault, it reads an equivalent file in its place: a V4 header for the
// 52- and 56-byte ones and alpha bit fields it does not know, the colour
// table padded with black for indices past it (Pillow shows those grey), and
// the same indices uncompressed for RLE (its reader takes four bytes for a
// delta and drops the last pixel of an odd RLE4 absolute run).  Cut, damaged
// and oversized files must end in nothing or a well-formed picture.
#include "image/decode/bmp_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/decode/picture_loader.h"
#include "support/captured_decode.h"
#include "support/dib_files.h"
#include "support/pillow_reader.h"
#include "support/resident_memory.h"
#include "support/rgba_pictures.h"
#include "support/rle_writer.h"
#include "support/record_shape.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum class Kind { Indexed, Colour, ColourAlpha };

struct Case {
  std::string name;
  Bytes file;
  Kind kind;
  Bytes reference;  // what Pillow reads in the file's place; empty: the file itself
};

// BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_ALPHABITFIELDS.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct Size {
  int32_t width, height;
};
const Size kSizes[] = {{1, 1}, {3, 5}, {33, 1}, {33, 17}};

std::string sizeName(Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }


void expectKind(const RasterImage& image, Kind kind) {
  expectWellFormed(image);
  EXPECT_EQ(image.header.biBitCount, kind == Kind::Indexed ? 8 : 24);
  EXPECT_EQ(image.alpha != nullptr, kind == Kind::ColourAlpha);
}

void expectCase(const Case& c, const PillowReading& reading) {
  SCOPED_TRACE(c.name);
  ASSERT_EQ(reading.error, "");
  const auto [image, messages] = decodeCapturing(decodeBmp, c.file);
  ASSERT_NE(image, nullptr) << messages;
  EXPECT_EQ(messages, "");
  expectKind(*image, c.kind);
  expectSamePixels(*image, reading.picture, "Pillow");
}

// A photograph-like picture with an alpha channel of its own, made by ImageMagick.
std::string writeSourcePicture(const ScratchDir& dir, Size size) {
  const std::string path = dir.file("source-" + sizeName(size) + ".png");
  const std::string geometry = " -size " + sizeName(size) + " ";
  run("convert -seed 3" + geometry + "plasma:fractal \\( -seed 4" + geometry +
      "plasma:fractal -colorspace gray \\) -alpha off -compose copy_opacity -composite 'PNG32:" + path + "'");
  return path;
}

struct Writer {
  const char* name;
  const char* options;  // ImageMagick's, before the output; BMP2:, BMP3: and BMP: choose the header
  Kind kind;
};

// ImageMagick's writer: the core header of BMP2, the 40 bytes of BMP3, the
// V4 and V5 headers of BMP, palettes of 1, 4 and 8 bits, RLE8, 5-6-5 and
// 5-5-5 bit fields and 32-bit pixels with alpha.
const Writer kImageMagick[] = {
    {"BMP2 24-bit", "-alpha off BMP2:", Kind::Colour},
    {"BMP2 8-bit palette", "-alpha off -colors 200 -type palette BMP2:", Kind::Indexed},
    {"BMP2 4-bit palette", "-alpha off -colors 16 -type palette BMP2:", Kind::Indexed},
    {"BMP3 24-bit", "-alpha off BMP3:", Kind::Colour},
    {"BMP3 8-bit palette", "-alpha off -colors 200 -type palette BMP3:", Kind::Indexed},
    {"BMP3 4-bit palette", "-alpha off -colors 16 -type palette BMP3:", Kind::Indexed},
    {"BMP3 1-bit palette", "-alpha off -colors 2 -type palette BMP3:", Kind::Indexed},
    {"BMP3 RLE8", "-alpha off -colors 200 -type palette -compress RLE BMP3:", Kind::Indexed},
    {"BMP V5 RLE8", "-alpha off -colors 60 -type palette -compress RLE BMP:", Kind::Indexed},
    {"BMP V5 24-bit", "-alpha off BMP:", Kind::Colour},
    {"BMP 32-bit with alpha", "BMP:", Kind::ColourAlpha},
    {"BMP 5-6-5", "-alpha off -define bmp:subtype=RGB565 BMP:", Kind::Colour},
    {"BMP 5-5-5", "-alpha off -define bmp:subtype=RGB555 BMP:", Kind::Colour},
};

TEST(BmpLoader, ImageMagickFilesMatchPillow) {
  ScratchDir dir;
  std::vector<Case> cases;
  for (const Size size : kSizes) {
    const std::string source = writeSourcePicture(dir, size);
    for (const Writer& writer : kImageMagick) {
      const std::string out = dir.file("out.bmp");
      run("convert '" + source + "' " + writer.options + "'" + out + "'");
      cases.push_back({std::string(writer.name) + " " + sizeName(size), readFile(out), writer.kind, {}});
    }
  }
  expectEachAgainstPillow(cases, ".bmp", expectCase);
}

// Pillow's writer: 1-bit, grey, palette and colour pictures, and RGBA written
// as 32-bit pixels without masks, whose fourth byte a reader leaves alone.
TEST(BmpLoader, PillowFilesMatchPillow) {
  ScratchDir dir;
  std::vector<Case> cases;
  const struct {
    const char* mode;
    Kind kind;
  } modes[] = {
      {"1", Kind::Indexed}, {"L", Kind::Indexed}, {"P", Kind::Indexed}, {"RGB", Kind::Colour}, {"RGBA", Kind::Colour}};
  for (const Size size : kSizes) {
    const std::string source = writeSourcePicture(dir, size), out = dir.file("pillow-");
    run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGBA'); "
        "[im.convert(m).save(sys.argv[2] + m + '.bmp') for m in ('1', 'L', 'RGB', 'RGBA')]; "
        "im.convert('RGB').quantize(100).save(sys.argv[2] + 'P.bmp')\" '" +
        source + "' '" + out + "'");
    for (const auto& mode : modes)
      cases.push_back({std::string("Pillow ") + mode.mode + " " + sizeName(size),
                       readFile(out + mode.mode + ".bmp"),
                       mode.kind,
                       {}});
  }
  expectEachAgainstPillow(cases, ".bmp", expectCase);
}

DibPicture withFields(DibPicture picture, uint32_t compression, std::vector<uint32_t> masks) {
  picture.compression = compression;
  picture.masks = std::move(masks);
  return picture;
}

DibPicture topDown(DibPicture picture, uint32_t seed) {
  picture.height = -picture.height;
  picture.pixels = packPixels(picture.width, picture.height, picture.bitCount,
                              [seed](int32_t x, int32_t y) { return pixelNoise(seed, x, y); });
  return picture;
}

DibPicture withHeader(DibPicture picture, uint32_t headerBytes) {
  picture.headerBytes = headerBytes;
  return picture;
}

const std::vector<uint32_t> kBgra = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// What no tool here writes, every header size and mask layout Pillow reads.
TEST(BmpLoader, CraftedFilesMatchPillow) {
  std::vector<Case> cases;
  uint32_t seed = 100;
  for (const Size size : kSizes) {
    const auto add = [&](const char* name, const DibPicture& picture, Kind kind, Bytes reference = {}) {
      cases.push_back({std::string(name) + " " + sizeName(size), bmpFile(picture), kind, std::move(reference)});
    };
    for (const uint16_t bits : {1, 4, 8})
      add(("core header " + std::to_string(bits) + "-bit").c_str(),
          noisePicture(12, size.width, size.height, bits, ++seed), Kind::Indexed);
    add("core header 24-bit", noisePicture(12, size.width, size.height, 24, ++seed), Kind::Colour);
    add("40 bytes 16-bit, 5-5-5 without masks", noisePicture(40, size.width, size.height, 16, ++seed), Kind::Colour);
    add("40 bytes 5-6-5",
        withFields(noisePicture(40, size.width, size.height, 16, ++seed), kBitFields, {0xF800, 0x7E0, 0x1F}),
        Kind::Colour);
    add("40 bytes 5-5-5 bit fields",
        withFields(noisePicture(40, size.width, size.height, 16, ++seed), kBitFields, {0x7C00, 0x3E0, 0x1F}),
        Kind::Colour);
    add("40 bytes 32-bit, fourth byte reserved", noisePicture(40, size.width, size.height, 32, ++seed), Kind::Colour);
    add("40 bytes 32-bit bit fields, colour in the high bytes",
        withFields(noisePicture(40, size.width, size.height, 32, ++seed), kBitFields, {0xFF000000, 0xFF0000, 0xFF00}),
        Kind::Colour);
    add("V4 32-bit blue, green, red, alpha",
        withFields(noisePicture(108, size.width, size.height, 32, ++seed), kBitFields, kBgra), Kind::ColourAlpha);
    add("V5 32-bit red, green, blue, alpha",
        withFields(noisePicture(124, size.width, size.height, 32, ++seed), kBitFields,
                   {0xFF, 0xFF00, 0xFF0000, 0xFF000000}),
        Kind::ColourAlpha);
    add("V5 32-bit alpha, blue, green, red",
        withFields(noisePicture(124, size.width, size.height, 32, ++seed), kBitFields,
                   {0xFF000000, 0xFF0000, 0xFF00, 0xFF}),
        Kind::ColourAlpha);
    add("V5 32-bit without compression: the alpha mask unused",
        withFields(noisePicture(124, size.width, size.height, 32, ++seed), kRgb, kBgra), Kind::Colour);
    add("V5 5-6-5",
        withFields(noisePicture(124, size.width, size.height, 16, ++seed), kBitFields, {0xF800, 0x7E0, 0x1F}),
        Kind::Colour);
    add("OS/2 64 bytes 8-bit", noisePicture(64, size.width, size.height, 8, ++seed), Kind::Indexed);
    add("OS/2 64 bytes 24-bit", noisePicture(64, size.width, size.height, 24, ++seed), Kind::Colour);
    add("top-down 24-bit", topDown(noisePicture(40, size.width, size.height, 24, ++seed), seed), Kind::Colour);
    add("top-down 8-bit", topDown(noisePicture(40, size.width, size.height, 8, ++seed), seed), Kind::Indexed);
    add("top-down 1-bit", topDown(noisePicture(40, size.width, size.height, 1, ++seed), seed), Kind::Indexed);
    add("top-down V5 32-bit with alpha",
        topDown(withFields(noisePicture(124, size.width, size.height, 32, ++seed), kBitFields, kBgra), seed),
        Kind::ColourAlpha);

    // Headers Pillow does not know, against the V4 header with the same masks.
    const DibPicture fiveSixFive =
        withFields(noisePicture(52, size.width, size.height, 16, ++seed), kBitFields, {0xF800, 0x7E0, 0x1F});
    add("52 bytes 5-6-5", fiveSixFive, Kind::Colour, bmpFile(withHeader(fiveSixFive, 108)));
    const DibPicture bgra = withFields(noisePicture(56, size.width, size.height, 32, ++seed), kBitFields, kBgra);
    add("56 bytes with alpha", bgra, Kind::ColourAlpha, bmpFile(withHeader(bgra, 108)));
    const DibPicture alphaFields =
        withFields(noisePicture(40, size.width, size.height, 32, ++seed), kAlphaBitFields, kBgra);
    add("alpha bit fields after 40 bytes", alphaFields, Kind::ColourAlpha,
        bmpFile(withFields(withHeader(alphaFields, 108), kBitFields, kBgra)));

    // Tables shorter than the indices reach, against the table padded with black.
    for (const uint16_t bits : {4, 8}) {
      DibPicture shortTable = noisePicture(40, size.width, size.height, bits, ++seed);
      shortTable.coloursUsed = 5;
      shortTable.table.resize(5 * 4);
      DibPicture padded = shortTable;
      padded.coloursUsed = 0;
      padded.table.resize(size_t(4) << bits, 0);
      add((std::to_string(bits) + "-bit, 5 colours, indices past them black").c_str(), shortTable, Kind::Indexed,
          bmpFile(padded));
    }

    // Writers that left the pixels' offset zero meant them after the table.
    Bytes offsetLeftZero = bmpFile(noisePicture(40, size.width, size.height, 8, ++seed));
    std::fill(offsetLeftZero.begin() + 10, offsetLeftZero.begin() + 14, 0);
    cases.push_back({"8-bit, pixels' offset zero " + sizeName(size), offsetLeftZero, Kind::Indexed, {}});
  }
  expectEachAgainstPillow(cases, ".bmp", expectCase);
}

// Indices with stretches of 0, runs of one and of two values, noise and
// whole rows of 0, for the RLE writer to use every code on.
std::vector<uint8_t> runsAndNoise(Size size, int levels, uint32_t seed) {
  std::vector<uint8_t> indices;
  for (int32_t y = 0; y < size.height; ++y) {
    const bool emptyRow = pixelNoise(seed, -1, y) % 5 == 0;
    for (int32_t x = 0; x < size.width; ++x) {
      const uint32_t stretch = pixelNoise(seed, x / 6, y);
      const uint32_t value = stretch % 4 == 0   ? 0
                             : stretch % 4 == 1 ? stretch >> 8
                             : stretch % 4 == 2 ? (x % 2 ? stretch >> 8 : stretch >> 16)
                                                : pixelNoise(seed, x, y);
      indices.push_back(emptyRow ? 0 : uint8_t(value % uint32_t(levels)));
    }
  }
  return indices;
}

// RLE8 and RLE4 with every code, against Pillow reading the same indices uncompressed.
TEST(BmpLoader, RleFilesMatchTheirIndicesUncompressed) {
  std::vector<Case> cases;
  uint32_t seed = 300;
  for (const Size size : {Size{1, 1}, Size{3, 5}, Size{33, 1}, Size{33, 17}, Size{300, 7}}) {
    for (const bool fourBits : {false, true}) {
      const std::vector<uint8_t> indices = runsAndNoise(size, fourBits ? 16 : 256, ++seed);
      DibPicture plain;
      plain.width = size.width;
      plain.height = size.height;
      plain.bitCount = fourBits ? 4 : 8;
      plain.table = colourTable(spreadColours(fourBits ? 16 : 256, seed));
      plain.pixels = packPixels(size.width, size.height, plain.bitCount, [&](int32_t x, int32_t y) {
        return indices[size_t(y) * size_t(size.width) + size_t(x)];
      });
      DibPicture compressed = plain;
      compressed.compression = fourBits ? kRle4 : kRle8;
      compressed.pixels = rleEncode(indices, size.width, size.height, fourBits);
      cases.push_back({std::string(fourBits ? "RLE4 " : "RLE8 ") + sizeName(size), bmpFile(compressed), Kind::Indexed,
                       bmpFile(plain)});
    }
  }
  expectEachAgainstPillow(cases, ".bmp", expectCase);
}

// The indices of an RLE picture 6 wide and 3 high, from a stream written by
// hand: rows from the top, one hexadecimal digit a pixel.
struct RleFixture {
  const char* name;
  bool fourBits;
  Bytes stream;
  const char* rows;  // top, middle, bottom: the stream starts at the bottom
  bool complete;     // no message: the stream reached its end code or last row
};

const RleFixture kRleFixtures[] = {
    {"a run past the row's end stops there", false, {9, 5, 0, 0, 2, 7, 0, 1}, "000000 770000 555555", true},
    {"a delta skips right and up, leaving index 0",
     false,
     {2, 1, 0, 2, 2, 1, 1, 3, 0, 1},
     "000000 000030 110000",
     true},
    {"a delta past the last row ends the picture", false, {1, 4, 0, 2, 0, 5, 3, 9}, "000000 000000 400000", true},
    {"an early end of bitmap leaves index 0", false, {6, 2, 0, 1}, "000000 000000 222222", true},
    {"an odd absolute run is padded to a word", false, {0, 3, 1, 2, 3, 0, 2, 4, 0, 1}, "000000 000000 123440", true},
    {"an absolute run past the row's end stops there",
     false,
     {0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 9, 0, 1},
     "000000 900000 123456",
     true},
    {"an end of line on the last row completes the picture",
     false,
     {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0},
     "300000 200000 100000",
     true},
    {"data ending inside an absolute run keeps its pixels", false, {0, 5, 1, 2}, "000000 000000 120000", false},
    {"data ending inside a delta", false, {1, 1, 0, 2, 3}, "000000 000000 100000", false},
    {"data ending without an end", false, {2, 1}, "000000 000000 110000", false},
    {"an RLE4 run alternates its two nibbles", true, {5, 0x12, 0, 1}, "000000 000000 121210", true},
    {"an odd RLE4 absolute run is padded to a word",
     true,
     {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x70, 0, 1},
     "000000 000000 123457",
     true},
    {"an RLE4 absolute run of three takes two bytes",
     true,
     {0, 3, 0xAB, 0xC0, 1, 0xD0, 0, 1},
     "000000 000000 abcd00",
     true},
    {"data ending inside an RLE4 absolute run keeps its whole bytes",
     true,
     {0, 6, 0x12, 0x34},
     "000000 000000 123400",
     false},
};

TEST(BmpLoader, RleCodesAtTheirEdges) {
  for (const RleFixture& fixture : kRleFixtures) {
    SCOPED_TRACE(fixture.name);
    DibPicture picture;
    picture.width = 6;
    picture.height = 3;
    picture.bitCount = fixture.fourBits ? 4 : 8;
    picture.compression = fixture.fourBits ? kRle4 : kRle8;
    picture.table = colourTable(spreadColours(fixture.fourBits ? 16 : 256, 7));
    picture.pixels = fixture.stream;
    const auto [image, messages] = decodeCapturing(decodeBmp, bmpFile(picture));
    ASSERT_NE(image, nullptr) << messages;
    expectKind(*image, Kind::Indexed);
    std::string rows;
    for (int32_t y = 0; y < 3; ++y) {
      if (y > 0) rows += ' ';
      for (int32_t x = 0; x < 6; ++x) rows += "0123456789abcdef"[image->rows[y][x] & 15];
    }
    EXPECT_EQ(rows, fixture.rows);
    EXPECT_EQ(messages, fixture.complete ? "" : "BMP: the compressed pixels end early\n");
  }
}

// Channels Pillow cannot read, by the scaling the loader states:
// floor(v × 255 / (2^n − 1)).
TEST(BmpLoader, ChannelsOfAnyWidthScaleToEightBits) {
  const struct {
    const char* name;
    uint16_t bitCount;
    std::vector<uint32_t> masks;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> rgba;  // 0xRRGGBBAA
  } cases[] = {
      {"4-4-4-4", 16, {0xF00, 0xF0, 0xF, 0xF000}, {0xF8C4, 0x0000, 0x1F2E}, {0x88CC44FF, 0x00000000, 0xFF22EE11}},
      {"1-5-5-5",
       16,
       {0x7C00, 0x3E0, 0x1F, 0x8000},
       {0x8000 | 31 << 10 | 16 << 5 | 1, 5 << 10 | 30},
       {0xFF8308FF, 0x2900F600}},
      {"10-10-10-2",
       32,
       {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
       {1023u << 20 | 512u << 10 | 1u | 2u << 30, 3u << 30},
       {0xFF7F00AA, 0x000000FF}},
      {"a red mask left empty reads zero", 16, {0, 0x3E0, 0x1F}, {0x7FFF, 0x0421}, {0x00FFFFFF, 0x000808FF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DibPicture picture;
    picture.headerBytes = 124;
    picture.width = int32_t(c.pixels.size());
    picture.height = 1;
    picture.bitCount = c.bitCount;
    picture.compression = kBitFields;
    picture.masks = c.masks;
    picture.pixels = packPixels(picture.width, 1, c.bitCount, [&c](int32_t x, int32_t) { return c.pixels[size_t(x)]; });
    const auto [image, messages] = decodeCapturing(decodeBmp, bmpFile(picture));
    ASSERT_NE(image, nullptr) << messages;
    expectKind(*image, c.masks.size() > 3 ? Kind::ColourAlpha : Kind::Colour);
    const RgbaPicture rgba = rgbaOf(*image);
    for (size_t x = 0; x < c.rgba.size(); ++x) {
      const uint8_t* p = rgba.row(0) + 4 * x;
      EXPECT_EQ(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3], c.rgba[x]) << "pixel " << x;
    }
  }
}

// A file with byte 'at' set to a little-endian value of 'bytes' bytes.
Bytes patched(Bytes file, size_t at, uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
  return file;
}

// Offsets in a BMP file of the info header's fields.
constexpr size_t kWidthAt = 18, kHeightAt = 22, kBitCountAt = 28, kCompressionAt = 30, kColoursUsedAt = 46;

// Damaged headers, masks and tables end in nothing and one line that says why.
TEST(BmpLoader, DamagedHeadersAreRefusedWithAReason) {
  const Bytes colour = bmpFile(noisePicture(40, 5, 4, 24, 1));
  const Bytes palette = bmpFile(noisePicture(40, 5, 4, 8, 2));
  const Bytes fields = bmpFile(withFields(noisePicture(40, 5, 4, 16, 3), kBitFields, {0xF800, 0x7E0, 0x1F}));
  const Bytes os2 = bmpFile(noisePicture(64, 5, 4, 24, 4));
  const Bytes rle = bmpFile(withFields(noisePicture(40, 5, 4, 8, 5), kRle8, {}));
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"file header alone cut", Bytes(colour.begin(), colour.begin() + 10), "BMP: file header cut short\n"},
      {"info header cut", Bytes(colour.begin(), colour.begin() + 30), "BMP: header cut short\n"},
      {"a header of 20 bytes", patched(colour, 14, 20), "BMP: a header of 20 bytes is not one known\n"},
      {"no width", patched(colour, kWidthAt, 0), "BMP: a picture of 0 x 4 pixels\n"},
      {"negative width", patched(colour, kWidthAt, uint32_t(-5)), "BMP: a picture of -5 x 4 pixels\n"},
      {"no height", patched(colour, kHeightAt, 0), "BMP: a picture of 5 x 0 pixels\n"},
      {"height that cannot be turned", patched(colour, kHeightAt, 0x80000000u),
       "BMP: a picture of 5 x -2147483648 pixels\n"},
      {"2 bits a pixel", patched(palette, kBitCountAt, 2, 2), "BMP: 2 bits a pixel are not read\n"},
      {"0 bits a pixel", patched(colour, kBitCountAt, 0, 2), "BMP: 0 bits a pixel are not read\n"},
      {"JPEG compression", patched(colour, kCompressionAt, 4), "BMP: JPEG-compressed pixels are not read\n"},
      {"PNG compression", patched(colour, kCompressionAt, 5), "BMP: PNG-compressed pixels are not read\n"},
      {"OS/2 Huffman coding", patched(os2, kCompressionAt, 3), "BMP: OS/2 Huffman-coded pixels are not read\n"},
      {"OS/2 RLE24", patched(os2, kCompressionAt, 4), "BMP: OS/2 RLE24 pixels are not read\n"},
      {"compression 11", patched(colour, kCompressionAt, 11), "BMP: compression 11 is not read\n"},
      {"RLE8 of 4-bit pixels", patched(rle, kBitCountAt, 4, 2), "BMP: RLE8 compression of 4-bit pixels\n"},
      {"RLE top-down", patched(rle, kHeightAt, uint32_t(-4)), "BMP: a compressed picture cannot be stored top-down\n"},
      {"bit fields of 8-bit pixels", patched(palette, kCompressionAt, kBitFields), "BMP: bit fields of 8-bit pixels\n"},
      {"overlapping masks", patched(fields, 54, 0x0FE0), "BMP: bit masks overlap\n"},
      {"a mask in two runs", patched(fields, 54, 0xF00F), "BMP: bit mask 0000f00f is not one run of bits\n"},
      {"a mask past the pixel's bits", patched(fields, 54, 0x1F800),
       "BMP: bit mask 0001f800 passes the pixel's 16 bits\n"},
      {"masks cut short", Bytes(fields.begin(), fields.begin() + 60), "BMP: bit masks cut short\n"},
      {"colour table cut short", Bytes(palette.begin(), palette.begin() + 54 + 1000), "BMP: colour table cut short\n"},
      {"pixels' offset past the end", patched(colour, 10, 1 << 20), "BMP: no pixels: the data ends before them\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [image, messages] = decodeCapturing(decodeBmp, c.file);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(messages, c.message);
  }
}

// A count of colours past what the pixels can index reads the table they can.
TEST(BmpLoader, AbsurdColourCountReadsTheTableThePixelsIndex) {
  const DibPicture picture = noisePicture(40, 7, 3, 8, 9);
  const auto [image, messages] = decodeCapturing(decodeBmp, patched(bmpFile(picture), kColoursUsedAt, 0xFFFFFFFF));
  ASSERT_NE(image, nullptr) << messages;
  const auto [plain, plainMessages] = decodeCapturing(decodeBmp, bmpFile(picture));
  expectSamePixels(*image, rgbaOf(*plain), "the file with its count right");
}

// Pictures over the bound are refused from the header, before anything is
// allocated, with the line decodeFitsLimit gives: at 8 bits a palette picture,
// at 24 the others, with the alpha plane counted when there is one.
TEST(BmpLoader, PicturesOverTheLimitAreRefusedFromTheHeader) {
  const Bytes core = bmpFile(noisePicture(12, 4, 4, 24, 1));
  const Bytes palette = bmpFile(noisePicture(40, 4, 4, 1, 2));
  const Bytes alpha = bmpFile(withFields(noisePicture(124, 4, 4, 32, 3), kBitFields, kBgra));
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"core header at its largest", patched(patched(core, 18, 65535, 2), 20, 65535, 2),
       "picture of 65535 x 65535 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"1-bit a row as wide as can be", patched(palette, kWidthAt, 0x7FFFFFFF),
       "picture of 2147483647 x 4 pixels at 8 bits is too large: over 2147483647 bytes\n"},
      {"8-bit top-down", patched(patched(palette, kWidthAt, 46341), kHeightAt, uint32_t(-46341)),
       "picture of 46341 x 46341 pixels at 8 bits is too large: over 2147483647 bytes\n"},
      // The colour alone would fit; with its alpha plane it does not.
      {"alpha", patched(patched(alpha, kWidthAt, 16384), kHeightAt, 43690),
       "picture of 16384 x 43690 pixels at 24 bits is too large: over 2147483647 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = residentBytes();
    const auto [image, messages] = decodeCapturing(decodeBmp, c.file);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(messages, c.message);
    EXPECT_LT(residentBytes() - before, int64_t{16} << 20);
  }
}

// A file claiming 20000 × 30000 at 24 bits (within the bound) whose pixels
// end after two rows: those are the bottom rows, the rest read zero, and
// the memory of the rest is never touched.
TEST(BmpLoader, CutHugePictureTakesOnlyTheMemoryOfItsRows) {
  DibPicture twoRows = noisePicture(40, 20000, 2, 24, 11);
  const Bytes file = patched(bmpFile(twoRows), kHeightAt, 30000);
  const int64_t before = residentBytes();
  const auto [image, messages] = decodeCapturing(decodeBmp, file);
  const int64_t grown = residentBytes() - before;
  if (sizeof(size_t) == 4 && !image) return;  // a 32-bit process may lack the room
  ASSERT_NE(image, nullptr) << messages;
  EXPECT_EQ(messages, "BMP: pixel data cut short after 2 of 30000 rows\n");
  const auto [whole, wholeMessages] = decodeCapturing(decodeBmp, bmpFile(twoRows));
  for (int32_t y = 0; y < 2; ++y)
    EXPECT_EQ(std::memcmp(image->rows[29998 + y], whole->rows[y], 20000 * 3), 0) << "row " << y;
  for (const int32_t y : {0, 15000, 29997}) EXPECT_TRUE(rowIsZero(*image, y)) << "row " << y;
  EXPECT_LT(grown, int64_t{64} << 20);
}

struct Uncompressed {
  const char* name;
  DibPicture picture;
};

// Cut anywhere, an uncompressed file gives nothing until one stored row is
// whole and then those rows (the bottom ones, bottom-up), every other row zero
// and a line saying so; a row whose padding alone is missing is whole.  Pillow, keeping the rows of a cut file, keeps
// the same rows, or one fewer when the cut leaves the last row without its padding.
TEST(BmpLoader, CutFilesKeepTheirWholeRows) {
  const Uncompressed kinds[] = {
      {"24-bit bottom-up", noisePicture(40, 33, 17, 24, 21)},
      {"8-bit top-down", topDown(noisePicture(40, 33, 17, 8, 22), 22)},
      {"1-bit bottom-up", noisePicture(40, 33, 17, 1, 23)},
      {"core 4-bit", noisePicture(12, 33, 17, 4, 24)},
      {"V5 32-bit with alpha", withFields(noisePicture(124, 13, 17, 32, 25), kBitFields, kBgra)},
      {"5-6-5", withFields(noisePicture(40, 33, 17, 16, 26), kBitFields, {0xF800, 0x7E0, 0x1F})},
  };
  ScratchDir dir;
  for (const Uncompressed& kind : kinds) {
    const Bytes whole = bmpFile(kind.picture);
    const auto [intact, intactMessages] = decodeCapturing(decodeBmp, whole);
    ASSERT_NE(intact, nullptr) << intactMessages;
    const RgbaPicture intactRgba = rgbaOf(*intact);
    const size_t pixelsAt = whole.size() - kind.picture.pixels.size();
    const size_t stride = kind.picture.pixels.size() / size_t(intact->height);
    const size_t pixelBytes = (size_t(kind.picture.width) * kind.picture.bitCount + 7) / 8;
    const bool bottomUp = kind.picture.height > 0;
    std::vector<std::string> paths;
    std::vector<int32_t> keptAt;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(cut));
      const Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
      const auto [image, messages] = decodeCapturing(decodeBmp, file);
      const int32_t wholeRows = cut < pixelsAt + pixelBytes
                                    ? 0
                                    : std::min(intact->height, int32_t((cut - pixelsAt - pixelBytes) / stride + 1));
      // Only the last row's padding missing, the picture is whole.
      if (wholeRows < intact->height) EXPECT_NE(messages, "");
      if (wholeRows == 0) {
        EXPECT_EQ(image, nullptr);
        continue;
      }
      ASSERT_NE(image, nullptr) << messages;
      expectWellFormed(*image);
      const RgbaPicture ours = rgbaOf(*image);
      for (int32_t y = 0; y < image->height; ++y) {
        const bool kept = bottomUp ? y >= image->height - wholeRows : y < wholeRows;
        if (kept)
          EXPECT_EQ(rowDifference(ours, intactRgba, y, "the whole file"), "") << "row " << y;
        else
          EXPECT_TRUE(rowIsZero(*image, y)) << "row " << y;
      }
      if (cut % 5 == 0) {
        paths.push_back(dir.file("cut" + std::to_string(paths.size()) + ".bmp"));
        writeFile(paths.back(), file);
        keptAt.push_back(wholeRows);
      }
    }
    const std::vector<PillowReading> readings = readWithPillow(paths, PillowCuts::RowsKept);
    for (size_t i = 0; i < paths.size(); ++i) {
      if (!readings[i].error.empty()) continue;  // a header Pillow could not read
      int32_t pillowRows = 0;
      const RgbaPicture& theirs = readings[i].picture;
      for (int32_t s = 0; s < theirs.height; ++s) {
        const int32_t y = bottomUp ? theirs.height - 1 - s : s;
        if (!rowDifference(intactRgba, theirs, y, "Pillow").empty()) break;
        ++pillowRows;
      }
      EXPECT_TRUE(keptAt[i] == pillowRows || keptAt[i] == pillowRows + 1)
          << kind.name << ": ours " << keptAt[i] << " rows, Pillow's " << pillowRows;
    }
  }
}

// Cut anywhere in its pixels, an RLE file gives its pixels in the stream's
// order as the whole file has them up to some point and index 0 after it.
TEST(BmpLoader, CutRleFilesKeepWhatCameBeforeTheCut) {
  for (const bool fourBits : {false, true}) {
    const Size size{33, 17};
    const std::vector<uint8_t> indices = runsAndNoise(size, fourBits ? 16 : 256, 40);
    DibPicture picture;
    picture.width = size.width;
    picture.height = size.height;
    picture.bitCount = fourBits ? 4 : 8;
    picture.compression = fourBits ? kRle4 : kRle8;
    picture.table = colourTable(spreadColours(fourBits ? 16 : 256, 41));
    picture.pixels = rleEncode(indices, size.width, size.height, fourBits);
    const Bytes whole = bmpFile(picture);
    const size_t pixelsAt = whole.size() - picture.pixels.size();
    for (size_t cut = pixelsAt; cut < whole.size(); ++cut) {
      SCOPED_TRACE(std::string(fourBits ? "RLE4" : "RLE8") + " cut at " + std::to_string(cut));
      const auto [image, messages] =
          decodeCapturing(decodeBmp, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
      if (cut == pixelsAt) {
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(messages, "BMP: no pixels: the data ends before them\n");
        continue;
      }
      ASSERT_NE(image, nullptr) << messages;
      EXPECT_EQ(messages, "BMP: the compressed pixels end early\n");
      expectKind(*image, Kind::Indexed);
      bool parted = false;
      for (int32_t line = 0; line < size.height; ++line) {
        const int32_t y = size.height - 1 - line;
        for (int32_t x = 0; x < size.width; ++x) {
          const uint8_t ours = image->rows[y][x], theirs = indices[size_t(y) * size_t(size.width) + size_t(x)];
          parted = parted || ours != theirs;
          if (parted) ASSERT_EQ(ours, 0) << "pixel " << x << "," << y;
        }
      }
    }
  }
}

// Every byte flipped in turn, in the headers and the pixels: nothing with a
// line saying why, or a well-formed picture.
TEST(BmpLoader, FlippedBytesEndCleanly) {
  DibPicture rle = noisePicture(40, 33, 9, 8, 55);
  rle.compression = kRle8;
  rle.pixels = rleEncode(runsAndNoise({33, 9}, 256, 55), 33, 9, false);
  const Bytes all[] = {
      bmpFile(noisePicture(40, 9, 5, 8, 51)),
      bmpFile(withFields(noisePicture(124, 7, 5, 32, 52), kBitFields, kBgra)),
      bmpFile(withFields(noisePicture(40, 9, 5, 16, 53), kBitFields, {0xF800, 0x7E0, 0x1F})),
      bmpFile(noisePicture(12, 9, 5, 4, 54)),
      bmpFile(rle),
  };
  for (const Bytes& whole : all) {
    for (size_t at = 0; at < whole.size(); ++at) {
      for (const uint8_t flip : {uint8_t(1 << at % 8), uint8_t(0xFF)}) {
        SCOPED_TRACE("byte " + std::to_string(at) + " flipped by " + std::to_string(flip));
        Bytes file = whole;
        file[at] ^= flip;
        const auto [image, messages] = decodeCapturing(decodeBmp, file);
        if (image)
          expectWellFormed(*image);
        else
          EXPECT_NE(messages, "");
      }
    }
  }
}

// imgdump decode reads BMP and icon files through loadPicture, as the viewer does.
TEST(BmpLoader, ImgdumpDecodesBmpAndIcon) {
  const std::string tool = toolPath("imgdump");
  if (tool.empty()) GTEST_SKIP() << "VEMLO_TOOLS_DIR is not set (run through ctest)";
  ScratchDir dir;
  const Bytes bmp = bmpFile(withFields(noisePicture(124, 5, 3, 32, 61), kBitFields, kBgra));
  IconEntry entry;
  entry.width = 5;
  entry.height = 3;
  entry.bitCount = 24;
  entry.data = iconDib(noisePicture(40, 5, 3, 24, 62), [](int32_t x, int32_t y) { return (x + y) % 3 == 0; });
  const Bytes icon = iconFile({entry});
  for (const auto& [name, file] : {std::pair<const char*, const Bytes*>{"picture.bmp", &bmp}, {"picture.ico", &icon}}) {
    SCOPED_TRACE(name);
    writeFile(dir.file(name), *file);
    ASSERT_EQ(exitStatusOf(tool + " decode '" + dir.file(name) + "' '" + dir.file("out.bmp") + "'"), 0);
    // The tool writes the record top-down, 32 bits deep: blue, green, red, alpha.
    const Bytes out = readFile(dir.file("out.bmp"));
    ASSERT_EQ(out.size(), 54u + 5u * 3u * 4u);
    const ImagePtr image(decodePicture(pictureFormatOf(file->data(), file->size()), file->data(), file->size()));
    ASSERT_NE(image, nullptr);
    const RgbaPicture expected = rgbaOf(*image);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        const uint8_t* p = out.data() + 54 + 4 * (5 * y + x);
        const uint8_t* q = expected.row(y) + 4 * x;
        EXPECT_TRUE(p[0] == q[2] && p[1] == q[1] && p[2] == q[0] && p[3] == q[3]) << "pixel " << x << "," << y;
      }
  }
}

}  // namespace
