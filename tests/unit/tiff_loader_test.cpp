// The TIFF loader against libtiff's own RGBA interface (rows as stored) and,
// for transparent pictures, Pillow's straight RGBA, over files made at test
// time with ImageMagick and tiffcp in every layout, colour space and
// compression, and with libtiff itself for the damaged-file tests.  Cut and
// damaged files must end in nothing or in the rows libtiff delivers before
// the damage, the rest zero.
#include "image/decode/tiff_loader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/captured_decode.h"
#include "support/resident_memory.h"
#include "support/rgba_pictures.h"
#include "support/noise_pam.h"
#include "support/record_shape.h"
#include "support/scratch_dir.h"
#include "support/tiff_files.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pillow's decode of the first page as straight red, green, blue, alpha.
RgbaPicture decodeWithPillow(const ScratchDir& dir, const std::string& tiff) {
  const std::string raw = dir.file("pillow.rgba");
  run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "open(sys.argv[2], 'wb').write(im.convert('RGBA').tobytes()); print(im.size[0], im.size[1])\" '" +
      tiff + "' '" + raw + "' > '" + raw + ".size'");
  RgbaPicture picture;
  std::istringstream(outputOf("cat '" + raw + ".size'")) >> picture.width >> picture.height;
  picture.pixels = readFile(raw);
  return picture;
}

// Colour as libtiff's RGBA interface gives it with alpha: premultiplied,
// rounded as it rounds.
RgbaPicture premultiplied(RgbaPicture picture) {
  for (size_t i = 0; i < picture.pixels.size(); i += 4)
    for (size_t c = 0; c < 3; ++c)
      picture.pixels[i + c] = uint8_t((picture.pixels[i + c] * picture.pixels[i + 3] + 127) / 255);
  return picture;
}


// Whether libtiff's RGBA interface premultiplies what it gives of a
// transparent page: RGB with either kind of alpha does (associated alpha is
// stored so); grey with unassociated alpha comes straight.
enum class LibtiffColour { Straight, Premultiplied };

struct Encoding {
  const char* name;
  int32_t width, height;
  bool alpha;  // the source has alpha, and so must the image
  LibtiffColour libtiffColour;
  // For transparent pictures, how far Pillow's straight colour may be from
  // ours: in values, or for associated alpha in steps of 255 / alpha (the
  // colour a step of the stored premultiplied value makes).
  int pillowTolerance;
  bool associated;
  const char* command;  // {in}: the source picture, {in2} another, {out}: the TIFF to write
};

// Where tiffcp starts from: the source written by ImageMagick, uncompressed.
#define BASE "convert {in} -depth 8 -compress none {out}.base.tif && "

// clang-format off
const Encoding kEncodings[] = {
    {"RGB uncompressed", 37, 23, false, {}, 0, false, "convert {in} -depth 8 -compress none {out}"},
    {"RGB PackBits", 37, 23, false, {}, 0, false, BASE "tiffcp -c packbits {out}.base.tif {out}"},
    {"RGB LZW with predictor", 37, 23, false, {}, 0, false, BASE "tiffcp -c lzw:2 {out}.base.tif {out}"},
    {"RGB Deflate with predictor", 37, 23, false, {}, 0, false, BASE "tiffcp -c zip:2 {out}.base.tif {out}"},
    {"RGB ZSTD", 37, 23, false, {}, 0, false, BASE "tiffcp -c zstd {out}.base.tif {out}"},
    {"RGB LZMA", 37, 23, false, {}, 0, false, BASE "tiffcp -c lzma {out}.base.tif {out}"},
    {"RGB WebP", 37, 23, false, {}, 0, false, BASE "tiffcp -c webp {out}.base.tif {out}"},
    {"YCbCr JPEG", 37, 23, false, {}, 0, false, BASE "tiffcp -c jpeg {out}.base.tif {out}"},
    {"RGB JPEG", 37, 23, false, {}, 0, false, BASE "tiffcp -c jpeg:r {out}.base.tif {out}"},
    {"strips of one row", 37, 23, false, {}, 0, false, BASE "tiffcp -r 1 -c lzw {out}.base.tif {out}"},
    {"strips of five rows", 37, 23, false, {}, 0, false, BASE "tiffcp -r 5 -c zip {out}.base.tif {out}"},
    {"tiles, LZW", 37, 23, false, {}, 0, false, BASE "tiffcp -t -w 16 -l 16 -c lzw {out}.base.tif {out}"},
    {"tiles, YCbCr JPEG", 37, 23, false, {}, 0, false, BASE "tiffcp -t -w 16 -l 16 -c jpeg {out}.base.tif {out}"},
    {"wide strips, YCbCr JPEG", 2100, 37, false, {}, 0, false, BASE "tiffcp -r 32 -c jpeg {out}.base.tif {out}"},
    {"wide tiles", 600, 37, false, {}, 0, false, BASE "tiffcp -t -w 256 -l 256 -c lzw {out}.base.tif {out}"},
    {"wide planar strips", 2100, 37, false, {}, 0, false, BASE "tiffcp -p separate -r 16 {out}.base.tif {out}"},
    {"planar strips", 37, 23, false, {}, 0, false, BASE "tiffcp -p separate -c lzw {out}.base.tif {out}"},
    {"planar tiles", 37, 23, false, {}, 0, false, BASE "tiffcp -p separate -t -w 16 -l 16 -c zip {out}.base.tif {out}"},
    {"RGB 16-bit", 29, 17, false, {}, 0, false, "convert {in} -depth 16 -compress zip {out}"},
    {"RGB 16-bit planar", 29, 17, false, {}, 0, false, "convert {in} -depth 16 -interlace plane -compress zip {out}"},
    {"CMYK", 29, 17, false, {}, 0, false, "convert {in} -colorspace CMYK -compress lzw {out}"},
    {"CMYK planar", 29, 17, false, {}, 0, false,
     "convert {in} -colorspace CMYK -compress none {out}.base.tif && tiffcp -p separate {out}.base.tif {out}"},
    {"palette, 8-bit", 37, 23, false, {}, 0, false, "convert {in} -colors 200 -type Palette {out}"},
    {"palette, 4-bit", 37, 23, false, {}, 0, false, "convert {in} -colors 16 -type Palette {out}"},
    {"palette, 2-bit", 37, 23, false, {}, 0, false, "convert {in} -colors 4 -type Palette {out}"},
    {"grey, 8-bit", 37, 23, false, {}, 0, false, "convert {in} -colorspace Gray -depth 8 -compress lzw {out}"},
    {"grey, 4-bit", 37, 23, false, {}, 0, false, "convert {in} -colorspace Gray -depth 4 {out}"},
    {"grey, 2-bit", 37, 23, false, {}, 0, false, "convert {in} -colorspace Gray -depth 2 {out}"},
    {"grey, 16-bit", 37, 23, false, {}, 0, false, "convert {in} -colorspace Gray -depth 16 {out}"},
    {"grey, min-is-white", 37, 23, false, {}, 0, false,
     "convert {in} -colorspace Gray -depth 8 {out} && tiffset -s 262 0 {out}"},
    {"bilevel", 37, 23, false, {}, 0, false, "convert {in} -monochrome -compress none {out}"},
    {"bilevel, CCITT G3", 37, 23, false, {}, 0, false, "convert {in} -monochrome -compress Fax {out}"},
    {"bilevel, CCITT G4", 37, 23, false, {}, 0, false, "convert {in} -monochrome -compress Group4 {out}"},
    {"1x1", 1, 1, false, {}, 0, false, BASE "tiffcp -c lzw {out}.base.tif {out}"},
    {"3x5 YCbCr JPEG", 3, 5, false, {}, 0, false, BASE "tiffcp -c jpeg {out}.base.tif {out}"},
    {"3x5 tiles", 3, 5, false, {}, 0, false, BASE "tiffcp -t -w 16 -l 16 {out}.base.tif {out}"},
    {"33x1 palette", 33, 1, false, {}, 0, false, "convert {in} -colors 8 -type Palette {out}"},
    {"33x1 CCITT G4", 33, 1, false, {}, 0, false, "convert {in} -monochrome -compress Group4 {out}"},
    {"many pages: the first", 37, 23, false, {}, 0, false, "convert {in} {in2} -compress lzw {out}"},
    {"RGBA, unassociated", 37, 23, true, LibtiffColour::Premultiplied, 0, false,
     "convert {in} -depth 8 -define tiff:alpha=unassociated {out}"},
    {"RGBA, associated", 37, 23, true, LibtiffColour::Premultiplied, 1, true,
     "convert {in} -depth 8 -define tiff:alpha=associated {out}"},
    {"RGBA 16-bit, unassociated", 29, 17, true, LibtiffColour::Premultiplied, 1, false,
     "convert {in} -depth 16 -define tiff:alpha=unassociated {out}"},
    {"RGBA 16-bit, associated", 29, 17, true, LibtiffColour::Premultiplied, 2, true,
     "convert {in} -depth 16 -define tiff:alpha=associated {out}"},
    {"RGBA planar", 37, 23, true, LibtiffColour::Premultiplied, 0, false,
     "convert {in} -depth 8 -compress none {out}.base.tif && tiffcp -p separate -c lzw {out}.base.tif {out}"},
    {"RGBA tiles", 37, 23, true, LibtiffColour::Premultiplied, 0, false,
     "convert {in} -depth 8 -compress none {out}.base.tif && tiffcp -t -w 16 -l 16 -c zip {out}.base.tif {out}"},
    {"grey and alpha", 37, 23, true, LibtiffColour::Straight, 0, false,
     "convert {in} -colorspace Gray -depth 8 -define tiff:alpha=unassociated {out}"},
};
// clang-format on

std::string expand(std::string command, const ScratchDir& dir) {
  for (const char* name : {"in2", "in", "out"}) {
    const std::string field = std::string("{") + name + "}";
    const std::string path = std::string(name) == "out" ? dir.file("out.tif") : dir.file(std::string(name) + ".pam");
    for (size_t at; (at = command.find(field)) != std::string::npos;)
      command.replace(at, field.size(), "'" + path + "'");
  }
  return command;
}

// Red, green, blue and alpha of both within tolerance, pixel by pixel; with
// perAlphaStep, colour within that many steps of 255 / alpha.
void expectClose(const RgbaPicture& ours, const RgbaPicture& reference, int tolerance, bool perAlphaStep = false) {
  ASSERT_EQ(ours.width, reference.width);
  ASSERT_EQ(ours.height, reference.height);
  ASSERT_EQ(ours.pixels.size(), reference.pixels.size());
  for (size_t i = 0; i < ours.pixels.size(); ++i) {
    const size_t pixel = i / 4;
    const int alpha = std::max(1, int(ours.pixels[pixel * 4 + 3]));
    const int allowed = perAlphaStep && i % 4 != 3 ? (tolerance * 255 + alpha - 1) / alpha : tolerance;
    ASSERT_LE(std::abs(int(ours.pixels[i]) - int(reference.pixels[i])), allowed)
        << "pixel (" << pixel % size_t(ours.width) << ", " << pixel / size_t(ours.width) << ") sample " << i % 4;
  }
}

// The compression of a file's first page.
uint16_t compressionOf(const Bytes& file) {
  const TagArray field = findTagArray(file, 259);
  return field.count == 1 ? uint16_t(file.at(field.offset) | file.at(field.offset + 1) << 8) : COMPRESSION_NONE;
}

void PrintTo(const Encoding& encoding, std::ostream* out) { *out << encoding.name; }

class TiffEncoding : public testing::TestWithParam<Encoding> {};

TEST_P(TiffEncoding, MatchesLibtiff) {
  const Encoding& encoding = GetParam();
  ScratchDir dir;
  writeNoisePam(dir.file("in.pam"), encoding.width, encoding.height, encoding.alpha, 7);
  writeNoisePam(dir.file("in2.pam"), encoding.width + 4, encoding.height + 2, encoding.alpha, 8);
  run(expand(encoding.command, dir));
  const Bytes file = readFile(dir.file("out.tif"));
  const uint16_t compression = compressionOf(file);
  if (!TIFFIsCODECConfigured(compression)) GTEST_SKIP() << "libtiff is built without compression " << compression;
  const LibtiffDecode reference = decodeWithLibtiff(file);
  ASSERT_TRUE(reference.complete) << "libtiff cannot read the file";
  ASSERT_EQ(reference.picture.width, encoding.width);
  const CapturedDecode decoded = decodeCapturing(decodeTiff, file);
  ASSERT_NE(decoded.image, nullptr) << decoded.messages;
  EXPECT_EQ(decoded.messages, "");
  expectWellFormed(*decoded.image, 24);
  EXPECT_EQ(decoded.image->alpha != nullptr, encoding.alpha);
  const RgbaPicture ours = rgbaOf(*decoded.image);
  if (!encoding.alpha || encoding.libtiffColour == LibtiffColour::Straight) {
    expectSamePixels(*decoded.image, reference.picture, "libtiff");
  } else {
    expectClose(premultiplied(ours), reference.picture, 0);
  }
  // Straight colour, as Pillow unpremultiplies (truncating) and scales 16-bit
  // samples (by their high byte) on its own.
  if (encoding.alpha)
    expectClose(ours, decodeWithPillow(dir, dir.file("out.tif")), encoding.pillowTolerance, encoding.associated);
}

std::string testNameOf(const testing::TestParamInfo<Encoding>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(TiffLoader, TiffEncoding, testing::ValuesIn(kEncodings), testNameOf);

// YCbCr subsampled in every way libtiff converts, uncompressed, narrow and
// odd, and wide enough that a strip or tile converts in several chunks, each
// starting on a whole row of subsampling blocks.
TEST(TiffLoader, SubsampledYCbCrMatchesLibtiff) {
  const uint16_t subsamplings[][2] = {{1, 1}, {2, 1}, {2, 2}, {4, 1}, {4, 2}, {4, 4}};
  for (const auto& [horizontal, vertical] : subsamplings) {
    for (const TiffLayout& shape :
         {TiffLayout{37, 23, 3, COMPRESSION_NONE, 8, 0, false}, TiffLayout{2101, 29, 3, COMPRESSION_NONE, 16, 0, false},
          TiffLayout{301, 70, 3, COMPRESSION_LZW, 0, 256, false}}) {
      // libtiff's 4 × 4 routine steps past a partial tile's hidden columns by
      // 10 bytes a block instead of 18: what it gives there drifts with the
      // rows it is handed at once, so no two callers agree.
      if (horizontal == 4 && vertical == 4 && shape.tileSize > 0 && shape.width % int32_t(shape.tileSize) != 0)
        continue;
      TiffLayout layout = shape;
      layout.ycbcrHorizontal = horizontal;
      layout.ycbcrVertical = vertical;
      SCOPED_TRACE(std::to_string(horizontal) + "x" + std::to_string(vertical) + " subsampling, " +
                   std::to_string(layout.width) + " wide, " + (layout.tileSize ? "tiles" : "strips"));
      const Bytes file = frontDirectoryTiff(layout);
      const LibtiffDecode reference = decodeWithLibtiff(file);
      ASSERT_TRUE(reference.complete);
      const CapturedDecode decoded = decodeCapturing(decodeTiff, file);
      ASSERT_NE(decoded.image, nullptr) << decoded.messages;
      EXPECT_EQ(decoded.messages, "");
      expectSamePixels(*decoded.image, reference.picture, "libtiff");
    }
  }
}

// The Orientation tag is left to the caller: rows come as stored, the same
// as without the tag, where libtiff asked for the top-left view flips them.
TEST(TiffLoader, RowsComeAsStoredWhateverTheOrientation) {
  for (const char* orientation : {"2", "3", "4", "5", "8"}) {
    SCOPED_TRACE(std::string("orientation ") + orientation);
    ScratchDir dir;
    writeNoisePam(dir.file("in.pam"), 19, 11, false, 3);
    run(expand("convert {in} -depth 8 -compress lzw {out}", dir));
    const CapturedDecode plain = decodeCapturing(decodeTiff, readFile(dir.file("out.tif")));
    run("tiffset -s 274 " + std::string(orientation) + " '" + dir.file("out.tif") + "'");
    const Bytes tagged = readFile(dir.file("out.tif"));
    const CapturedDecode decoded = decodeCapturing(decodeTiff, tagged);
    ASSERT_NE(plain.image, nullptr);
    ASSERT_NE(decoded.image, nullptr) << decoded.messages;
    expectSamePixels(*decoded.image, rgbaOf(*plain.image), "the untagged file");
    expectSamePixels(*decoded.image, decodeWithLibtiff(tagged).picture, "libtiff");
  }
}

// Pages libtiff's RGBA interface cannot show: nothing, and its reason.
TEST(TiffLoader, PagesLibtiffCannotShowGiveNothing) {
  const struct {
    const char* name;
    const char* command;
    const char* message;
  } cases[] = {
      {"32-bit float samples",
       "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.new('F', (9, 5), 1.5).save(sys.argv[1])\" {out}",
       "TIFF: Sorry, can not handle images with 32-bit samples\n"},
      {"not a TIFF", "printf 'II*\\0garbage' > {out}", nullptr},
      {"empty", "printf '' > {out}", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeNoisePam(dir.file("in.pam"), 9, 5, false, 1);
    run(expand(c.command, dir));
    const CapturedDecode decoded = decodeCapturing(decodeTiff, readFile(dir.file("out.tif")));
    EXPECT_EQ(decoded.image, nullptr);
    if (c.message) EXPECT_EQ(decoded.messages, c.message);
    EXPECT_EQ(decoded.messages.rfind("TIFF: ", 0), 0u) << decoded.messages;
    EXPECT_EQ(std::count(decoded.messages.begin(), decoded.messages.end(), '\n'), 1) << decoded.messages;
  }
}

// --- Damaged files -----------------------------------------------------------------

// Nothing, or exactly the rows libtiff's strip and tile readers deliver from
// the same bytes and the rest zero, with a message when rows are missing.
// Returns the rows kept.
int32_t expectLibtiffsRows(const CapturedDecode& decoded, const Bytes& file, bool alpha) {
  const LibtiffDecode reference = decodeWithLibtiff(file);
  if (!decoded.image) {
    EXPECT_NE(decoded.messages, "");
    // libtiff's reader here refuses pictures above 2^26 pixels, which may decode.
    EXPECT_EQ(reference.rows, 0);
    return 0;
  }
  expectWellFormed(*decoded.image, 24);
  if (reference.picture.pixels.empty()) return decoded.image->height;  // a damaged size only we could show
  EXPECT_EQ(decoded.image->alpha != nullptr, alpha);
  const RgbaPicture ours = alpha ? premultiplied(rgbaOf(*decoded.image)) : rgbaOf(*decoded.image);
  EXPECT_EQ(ours.width, reference.picture.width);
  EXPECT_EQ(ours.height, reference.picture.height);
  if (ours.width != reference.picture.width || ours.height != reference.picture.height) return 0;
  for (int32_t y = 0; y < reference.rows; ++y) {
    const std::string difference = rowDifference(ours, reference.picture, y, "libtiff");
    if (!difference.empty()) {
      ADD_FAILURE() << difference;
      return y;
    }
  }
  for (int32_t y = reference.rows; y < decoded.image->height; ++y)
    if (!rowIsZero(*decoded.image, y)) {
      ADD_FAILURE() << "row " << y << " is past libtiff's " << reference.rows << " and not zero";
      return y;
    }
  EXPECT_EQ(decoded.messages.empty(), reference.rows == decoded.image->height) << decoded.messages;
  return reference.rows;
}

// Files with their directory first, so that a cut keeps it and the first strips.
const TiffLayout kDamageLayouts[] = {
    {48, 40, 3, COMPRESSION_NONE, 4, 0, false},          {48, 40, 3, COMPRESSION_LZW, 3, 0, false},
    {48, 40, 3, COMPRESSION_ADOBE_DEFLATE, 8, 0, false}, {48, 40, 3, COMPRESSION_PACKBITS, 5, 0, false},
    {48, 40, 3, COMPRESSION_LZW, 0, 16, false},          {48, 40, 3, COMPRESSION_NONE, 6, 0, true},
    {48, 40, 4, COMPRESSION_LZW, 4, 0, false},           {48, 40, 4, COMPRESSION_ADOBE_DEFLATE, 0, 16, true},
};

std::string describe(const TiffLayout& layout) {
  return std::to_string(layout.samples) + " samples, compression " + std::to_string(layout.compression) +
         (layout.tileSize ? ", tiles" : ", strips") + (layout.planar ? ", planar" : "");
}

TEST(TiffLoader, CutFilesKeepTheirWholeStrips) {
  for (const TiffLayout& layout : kDamageLayouts) {
    const Bytes whole = frontDirectoryTiff(layout);
    int32_t mostKept = 0;
    for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / 60)) {
      SCOPED_TRACE(describe(layout) + " cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
      const Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
      mostKept = std::max(mostKept, expectLibtiffsRows(decodeCapturing(decodeTiff, file), file, layout.samples == 4));
    }
    EXPECT_GE(mostKept, layout.height / 2) << describe(layout);
  }
}

// Flips a bit at about 80 places in turn: every result ends cleanly.
void expectFlipsEndCleanly(const Bytes& whole, bool alpha) {
  for (size_t at = 0; at < whole.size(); at += std::max<size_t>(1, whole.size() / 80)) {
    SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(whole.size()));
    Bytes file = whole;
    file[at] ^= uint8_t(0x01 << (at % 8));
    expectLibtiffsRows(decodeCapturing(decodeTiff, file), file, alpha);
  }
}

TEST(TiffLoader, FlippedBytesEndCleanly) {
  for (const TiffLayout& layout : kDamageLayouts) {
    SCOPED_TRACE(describe(layout));
    expectFlipsEndCleanly(frontDirectoryTiff(layout), layout.samples == 4);
  }
}

TEST(TiffLoader, FlippedBytesInJpegEndCleanly) {
  if (!TIFFIsCODECConfigured(COMPRESSION_JPEG)) GTEST_SKIP() << "libtiff is built without JPEG";
  ScratchDir dir;
  writeNoisePam(dir.file("in.pam"), 40, 32, false, 5);
  run(expand(BASE "tiffcp -r 16 -c jpeg {out}.base.tif {out}", dir));
  expectFlipsEndCleanly(readFile(dir.file("out.tif")), false);
}

// A strip or tile placed past the end of the file, or claiming more bytes than
// the file holds: what libtiff delivers (the rows before it, or, where the
// library reads the block as far as the file goes, more), the rest zero, and
// libtiff's reason.
TEST(TiffLoader, BlocksPastTheEndEndCleanly) {
  const struct {
    const char* name;
    TiffLayout layout;
    uint16_t tag;
  } cases[] = {
      {"strip offset past the end", {48, 40, 3, COMPRESSION_LZW, 4, 0, false}, 273},
      {"strip byte count past the end", {48, 40, 3, COMPRESSION_LZW, 4, 0, false}, 279},
      {"uncompressed strip byte count past the end", {48, 40, 3, COMPRESSION_NONE, 4, 0, false}, 279},
      {"tile offset past the end", {48, 40, 3, COMPRESSION_ADOBE_DEFLATE, 0, 16, false}, 324},
      {"tile byte count past the end", {48, 40, 3, COMPRESSION_NONE, 0, 16, false}, 325},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = frontDirectoryTiff(c.layout);
    const TagArray array = findTagArray(file, c.tag);
    ASSERT_GT(array.count, 4u);
    // The fourth block: from row 12 for strips, the second row of tiles from row 16.
    putValue(file, array, 3, array.valueBytes == 2 ? 0xffff : uint32_t(file.size() + 100));
    const CapturedDecode decoded = decodeCapturing(decodeTiff, file);
    ASSERT_NE(decoded.image, nullptr) << decoded.messages;
    const int32_t kept = expectLibtiffsRows(decoded, file, false);
    EXPECT_GE(kept, c.layout.tileSize ? 16 : 12);
    EXPECT_LT(kept, c.layout.height);
    EXPECT_NE(decoded.messages, "");
  }
}

// A 64 × 64 single-strip LZW file whose size fields claim width × height in one strip.
Bytes claimingSize(uint32_t width, uint32_t height) {
  Bytes file = frontDirectoryTiff({64, 64, 3, COMPRESSION_LZW, 64, 0, false});
  for (const auto& [tag, value] : {std::pair<uint16_t, uint32_t>{256, width}, {257, height}, {278, height}}) {
    const TagArray field = findTagArray(file, tag);
    EXPECT_EQ(field.count, 1u) << tag;
    putValue(file, field, 0, value);
  }
  return file;
}

// The header decides: planes and the strip's buffer past the bound are refused
// before anything is allocated.
TEST(TiffLoader, PictureWhoseDecodePassesTheBoundIsRefused) {
  const CapturedDecode decoded = decodeCapturing(decodeTiff, claimingSize(30000, 30000));
  EXPECT_EQ(decoded.image, nullptr);
  // A 32-bit libtiff refuses the page while opening it: its strip's size overflows its own sizes first.
  EXPECT_EQ(decoded.messages, sizeof(size_t) == 4 ? "TIFF: Integer overflow\n"
                                                  : "picture of 30000 x 30000 pixels at 24 bits is too large: over 2147483647 bytes\n");
}

// A few hundred bytes claiming a 16000 × 16000 strip: the strip's buffer and
// the planes are taken but never touched beyond what the data decodes.
TEST(TiffLoader, TinyFileClaimingAHugeStripTakesLittleMemory) {
  const Bytes file = claimingSize(16000, 16000);
  EXPECT_LT(file.size(), 20000u);
  const int64_t before = residentBytes();
  const CapturedDecode decoded = decodeCapturing(decodeTiff, file);
  const int64_t grown = residentBytes() - before;
  EXPECT_EQ(decoded.image, nullptr);
  EXPECT_NE(decoded.messages, "");
  EXPECT_LT(grown, int64_t{64} << 20);
}

// A 16000 × 16000 picture of which only the first three strips were written:
// they are shown, the rest read zero, and the memory of rows never decoded is
// never touched.
TEST(TiffLoader, CutHugePictureTakesOnlyTheMemoryOfItsRows) {
  const Bytes file = frontDirectoryTiff({16000, 16000, 3, COMPRESSION_LZW, 16, 0, false, 3});
  const int64_t before = residentBytes();
  const CapturedDecode decoded = decodeCapturing(decodeTiff, file);
  const int64_t grown = residentBytes() - before;
  if (sizeof(size_t) == 4 && !decoded.image) return;  // a 32-bit process may lack the room
  ASSERT_NE(decoded.image, nullptr) << decoded.messages;
  EXPECT_NE(decoded.messages, "");
  const RasterImage& image = *decoded.image;
  for (const int32_t y : {0, 47}) EXPECT_FALSE(rowIsZero(image, y)) << "row " << y;
  for (const int32_t y : {48, image.height / 2, image.height - 1}) EXPECT_TRUE(rowIsZero(image, y)) << "row " << y;
  EXPECT_LT(grown, int64_t{64} << 20);
}

// The imgdump tool reads a TIFF through the picture loader: its BMP is the
// picture ImageMagick reads from the TIFF.
TEST(TiffLoader, ImgdumpDecodesATiff) {
  const std::string tool = toolPath("imgdump");
  if (tool.empty()) GTEST_SKIP() << "VEMLO_TOOLS_DIR is not set (run through ctest)";
  ScratchDir dir;
  writeNoisePam(dir.file("in.pam"), 21, 13, false, 9);
  run(expand(BASE "tiffcp -c lzw:2 -t -w 16 -l 16 {out}.base.tif {out}", dir));
  ASSERT_EQ(exitStatusOf(tool + " decode '" + dir.file("out.tif") + "' '" + dir.file("out.bmp") + "'"), 0);
  EXPECT_EQ(outputOf("compare -metric AE '" + dir.file("out.tif") + "' '" + dir.file("out.bmp") + "' null: 2>&1"), "0");
}

}  // namespace
