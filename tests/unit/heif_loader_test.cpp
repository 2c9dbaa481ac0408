// The HEIF loader against libheif's own heif-convert and libavif's avifdec,
// over HEIC and AVIF files made at test time with heif-enc (x265, aom) and
// avifenc from PNGs written here: every pixel compared as red, green, blue,
// alpha.  Lossless files are compared with their source as well.  Cut,
// damaged and lying files must end in libheif's picture or in nothing with
// a reason.
#include "image/decode/heif_loader.h"
#include "image/orientation.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/captured_decode.h"
#include "support/heif_files.h"
#include "support/rgba_pictures.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

// A smooth picture with some texture, at 8 or 16 bits a sample; with alpha,
// every seventh column clear, the next opaque, the rest graded.  The 8-bit
// picture it is (16-bit samples by their high byte), colours premultiplied
// when asked, which is what is written then.
struct Source {
  int32_t width, height;
  bool alpha;
  int bitDepth;
  uint32_t seed;
  bool premultiplied = false;
};

uint16_t sampleAt(const Source& source, int32_t x, int32_t y, int channel, uint32_t noise) {
  const int32_t wide = std::max(1, source.width - 1), tall = std::max(1, source.height - 1);
  switch (channel) {
    case 0: return uint16_t(x * 65535 / wide);
    case 1: return uint16_t(y * 65535 / tall);
    case 2: return uint16_t((((x ^ y) * 8 + int32_t(noise >> 28) + int32_t(source.seed) * 40) & 255) * 257 ^ (noise & 0xff));
    default: return uint16_t(x % 7 == 0 ? 0 : x % 7 == 1 ? 65535 : ((x * 13 + y * 7) & 255) * 257);
  }
}

RgbaPicture writeSourcePng(const std::string& path, const Source& source) {
  const int channels = source.alpha ? 4 : 3, sampleBytes = source.bitDepth / 8;
  RgbaPicture picture{source.width, source.height, {}};
  std::vector<uint8_t> rows(size_t(source.width) * source.height * channels * sampleBytes);
  uint32_t noise = source.seed;
  size_t at = 0;
  for (int32_t y = 0; y < source.height; ++y) {
    for (int32_t x = 0; x < source.width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const uint16_t alpha = source.alpha ? sampleAt(source, x, y, 3, noise) : 65535;
      for (int channel = 0; channel < 4; ++channel) {
        uint16_t sample = sampleAt(source, x, y, channel, noise);
        if (source.bitDepth == 8) sample = uint16_t(sample >> 8 << 8 | sample >> 8);
        if (source.premultiplied && channel < 3) sample = uint16_t((uint32_t(sample >> 8) * (alpha >> 8) + 127) / 255 * 257);
        if (channel == 3) sample = alpha;
        picture.pixels.push_back(uint8_t(sample >> 8));
        if (channel == 3 && !source.alpha) continue;
        if (sampleBytes == 2) rows[at++] = uint8_t(sample >> 8);
        rows[at++] = uint8_t(sample);
      }
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, uint32_t(source.width), uint32_t(source.height), source.bitDepth,
               source.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < source.height; ++y)
    png_write_row(png, rows.data() + size_t(y) * source.width * channels * sampleBytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return picture;
}

// A PNG as red, green, blue, alpha at 8 bits: 16-bit samples by their high
// byte, opaque pictures with alpha 255.  Empty when it cannot be read.
RgbaPicture readPng(const std::string& path) {
  RgbaPicture picture;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return RgbaPicture();
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  picture.width = int32_t(png_get_image_width(png, info));
  picture.height = int32_t(png_get_image_height(png, info));
  picture.pixels.resize(size_t(picture.width) * picture.height * 4);
  for (int32_t y = 0; y < picture.height; ++y) png_read_row(png, picture.pixels.data() + size_t(y) * picture.width * 4, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

// A tool's decode of a file into PNG (heif-convert or avifdec), or nothing
// (an empty picture) when it refuses it.
RgbaPicture decodeWith(const ScratchDir& dir, const std::string& command, const std::string& file) {
  const std::string png = dir.file("reference.png");
  std::remove(png.c_str());
  if (std::system((command + " '" + file + "' '" + png + "' >/dev/null 2>&1").c_str()) != 0) return RgbaPicture();
  return readPng(png);
}

// The largest difference of any sample, or 256 when the sizes differ.
int largestDifference(const RgbaPicture& ours, const RgbaPicture& reference) {
  if (ours.width != reference.width || ours.height != reference.height) return 256;
  int largest = 0;
  for (size_t i = 0; i < ours.pixels.size(); ++i) largest = std::max(largest, std::abs(ours.pixels[i] - reference.pixels[i]));
  return largest;
}

void expectWellFormed(const RasterImage& image, bool alpha) {
  EXPECT_EQ(image.header.biBitCount, 24);
  EXPECT_EQ(image.header.biHeight, -image.height);
  EXPECT_EQ(image.alpha != nullptr, alpha);
  const int32_t stride = rowStride(image.header.biWidth, 24);
  for (int32_t y = 0; y < image.height; ++y) ASSERT_EQ(image.rows[y], image.bits + size_t(y) * size_t(stride)) << y;
}

// Replaces {in} and {out} in a command.
std::string withFiles(std::string command, const std::string& in, const std::string& out) {
  for (const auto& [field, path] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
    for (size_t at; (at = command.find(field)) != std::string::npos;) command.replace(at, field.size(), "'" + path + "'");
  return command;
}

const char* const kHeicLossless = "heif-enc -L -p chroma=444 --matrix_coefficients=0 {in} -o {out}";
const char* const kAvifLossless = "heif-enc -A -L -p chroma=444 --matrix_coefficients=0 {in} -o {out}";

struct Encoding {
  const char* name;
  Source source;
  const char* command;  // {in} the PNG, {out} the file
  const char* extension;
  int sourceLimit;  // lossless files: largest difference from the source (-1: lossy)
};

// Every file decodes exactly as heif-convert decodes it, deeper ones too:
// libheif converts them to red, green and blue at their depth and keeps the
// top 8 bits, which heif-convert's 16-bit PNG holds as its high bytes.
// avifdec converts with its own rounding, one step off at places (asked for
// nearest chroma, as libheif upsamples).  heif-enc's lossless files come back
// one step off the source at places, from every decoder: libheif 1.15 turns
// red, green and blue into the coded planes with a rounding of its own;
// avifenc's lossless files are exact.
constexpr int kAvifdecLimit = 1;

const Encoding kEncodings[] = {
    {"HEIC 4:2:0", {64, 48, false, 8, 1}, "heif-enc -q 50 {in} -o {out}", "heic", -1},
    {"HEIC 4:4:4", {40, 72, false, 8, 2}, "heif-enc -q 70 -p chroma=444 {in} -o {out}", "heic", -1},
    {"HEIC 4:2:2", {72, 66, false, 8, 3}, "heif-enc -q 70 -p chroma=422 {in} -o {out}", "heic", -1},
    {"HEIC 10-bit", {64, 64, false, 16, 4}, "heif-enc -q 60 -b 10 {in} -o {out}", "heic", -1},
    {"HEIC 12-bit 4:4:4", {66, 64, false, 16, 5}, "heif-enc -q 60 -b 12 -p chroma=444 {in} -o {out}", "heic", -1},
    {"HEIC lossless", {70, 65, false, 8, 6}, kHeicLossless, "heic", 1},
    {"HEIC with alpha", {67, 64, true, 8, 7}, "heif-enc -q 60 {in} -o {out}", "heic", -1},
    {"HEIC lossless with alpha", {64, 70, true, 8, 8}, kHeicLossless, "heic", 1},
    {"HEIC 1x1", {1, 1, false, 8, 9}, "heif-enc -q 80 {in} -o {out}", "heic", -1},
    {"HEIC 3x5", {3, 5, false, 8, 10}, kHeicLossless, "heic", 1},
    {"HEIC 33x1 with alpha", {33, 1, true, 8, 11}, "heif-enc -q 80 {in} -o {out}", "heic", -1},
    {"AVIF 4:2:0", {64, 48, false, 8, 12}, "heif-enc -A -q 50 {in} -o {out}", "avif", -1},
    {"AVIF 4:4:4", {40, 72, false, 8, 13}, "avifenc -s 9 -y 444 --min 10 --max 30 {in} {out}", "avif", -1},
    {"AVIF 10-bit", {61, 47, false, 16, 14}, "avifenc -s 9 -d 10 -y 420 --min 10 --max 30 {in} {out}", "avif", -1},
    {"AVIF 12-bit 4:4:4", {48, 40, false, 16, 15}, "avifenc -s 9 -d 12 -y 444 --min 10 --max 30 {in} {out}", "avif", -1},
    {"AVIF lossless", {45, 39, false, 8, 16}, kAvifLossless, "avif", 1},
    {"AVIF with alpha", {37, 29, true, 8, 17}, "avifenc -s 9 -y 420 --min 10 --max 30 {in} {out}", "avif", -1},
    {"AVIF lossless with alpha", {29, 37, true, 8, 18}, "avifenc -s 9 -l {in} {out}", "avif", 0},
    {"AVIF grey", {50, 31, false, 8, 22}, "avifenc -s 9 -y 400 --min 10 --max 30 {in} {out}", "avif", -1},
    {"AVIF 1x1", {1, 1, false, 8, 19}, "avifenc -s 9 -y 420 {in} {out}", "avif", -1},
    {"AVIF 3x5", {3, 5, true, 8, 20}, "avifenc -s 9 -l {in} {out}", "avif", 0},
    {"AVIF 33x1", {33, 1, false, 8, 21}, "heif-enc -A -q 80 {in} -o {out}", "avif", -1},
};

TEST(HeifLoader, EveryPixelMatchesTheLibrariesOwnDecoders) {
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(encoding.name);
    ScratchDir dir;
    const std::string png = dir.file("source.png"), file = dir.file(std::string("picture.") + encoding.extension);
    const RgbaPicture source = writeSourcePng(png, encoding.source);
    run(withFiles(encoding.command, png, file));
    const CapturedDecode decoded = decodeHeifCapturing(readFile(file));
    ASSERT_NE(decoded.image, nullptr) << decoded.messages;
    EXPECT_EQ(decoded.messages, "");
    expectWellFormed(*decoded.image, encoding.source.alpha);
    const RgbaPicture ours = rgbaOf(*decoded.image);
    const RgbaPicture reference = decodeWith(dir, "heif-convert --quiet", file);
    ASSERT_EQ(reference.width, encoding.source.width);
    EXPECT_LE(largestDifference(ours, reference), kFloatRounding) << "against heif-convert";
    if (std::string(encoding.extension) == "avif")
      EXPECT_LE(largestDifference(ours, decodeWith(dir, "avifdec -d 8 -u nearest", file)), kAvifdecLimit)
          << "against avifdec";
    if (encoding.sourceLimit >= 0)
      EXPECT_LE(largestDifference(ours, source), encoding.sourceLimit) << "against the source";
  }
}

// A premultiplied picture comes straight: its colours, premultiplied again,
// are the ones libheif decodes (heif-convert writes them as stored), and a
// clear pixel is black.
TEST(HeifLoader, PremultipliedAlphaComesStraight) {
  for (const char* command : {kHeicLossless, kAvifLossless}) {
    SCOPED_TRACE(command);
    ScratchDir dir;
    const std::string png = dir.file("source.png"), file = dir.file("picture.heif");
    writeSourcePng(png, {57, 43, true, 8, 31, true});
    run(withFiles(std::string(command) + " --premultiplied-alpha", png, file));
    const CapturedDecode decoded = decodeHeifCapturing(readFile(file));
    ASSERT_NE(decoded.image, nullptr) << decoded.messages;
    const RgbaPicture ours = rgbaOf(*decoded.image);
    const RgbaPicture stored = decodeWith(dir, "heif-convert --quiet", file);
    ASSERT_EQ(ours.pixels.size(), stored.pixels.size());
    int mismatched = 0, straightened = 0;
    std::string first;
    for (size_t i = 0; i < ours.pixels.size(); i += 4) {
      const int alpha = stored.pixels[i + 3];
      for (size_t c = 0; c < 4; ++c) {
        // A stored colour above its alpha (the encoder is off by one at
        // places) can only come back as full colour.
        const int again = c == 3 ? ours.pixels[i + c] : (ours.pixels[i + c] * alpha + 127) / 255;
        const int expected = c == 3 ? alpha : std::min<int>(stored.pixels[i + c], alpha);
        const bool wrong = again != expected || (alpha == 0 && ours.pixels[i + c] != 0);
        if (wrong && mismatched++ == 0) first = "pixel " + std::to_string(i / 4) + " sample " + std::to_string(c);
        straightened += ours.pixels[i + c] != stored.pixels[i + c];
      }
    }
    EXPECT_EQ(mismatched, 0) << "first at " << first;
    EXPECT_GT(straightened, 100);
  }
}

// Tiles of a picture, each its own lossless HEIC (so one step off at places,
// as above), and a grid of them showing less than they cover, the right and
// bottom tiles cut.
struct GridCase {
  int columns, rows;
  int32_t tileWidth, tileHeight, width, height;
};

Bytes losslessGrid(const ScratchDir& dir, const GridCase& grid, RgbaPicture& whole,
                   const Transformations& transformations = {}) {
  const Source source{grid.columns * grid.tileWidth, grid.rows * grid.tileHeight, false, 8, 41};
  whole = writeSourcePng(dir.file("whole.png"), source);
  std::vector<Bytes> tiles;
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      const std::string name = dir.file("tile" + std::to_string(tiles.size()));
      run("convert '" + dir.file("whole.png") + "' -crop " + std::to_string(grid.tileWidth) + "x" +
          std::to_string(grid.tileHeight) + "+" + std::to_string(column * grid.tileWidth) + "+" +
          std::to_string(row * grid.tileHeight) + " +repage PNG24:'" + name + ".png'");
      run(withFiles(kHeicLossless, name + ".png", name + ".heic"));
      tiles.push_back(readFile(name + ".heic"));
    }
  }
  return gridHeic(tiles, grid.columns, grid.rows, uint32_t(grid.width), uint32_t(grid.height), transformations);
}

RgbaPicture topLeft(const RgbaPicture& picture, int32_t width, int32_t height) {
  RgbaPicture part{width, height, {}};
  for (int32_t y = 0; y < height; ++y)
    part.pixels.insert(part.pixels.end(), picture.row(y), picture.row(y) + size_t(width) * 4);
  return part;
}

TEST(HeifLoader, GridDecodesWhole) {
  const GridCase grids[] = {{2, 2, 64, 64, 120, 100}, {3, 2, 64, 72, 192, 144}, {1, 3, 80, 64, 80, 130}};
  for (const GridCase& grid : grids) {
    SCOPED_TRACE(std::to_string(grid.columns) + " x " + std::to_string(grid.rows) + " tiles");
    ScratchDir dir;
    RgbaPicture whole;
    const Bytes file = losslessGrid(dir, grid, whole);
    writeFile(dir.file("grid.heic"), file);
    const CapturedDecode decoded = decodeHeifCapturing(file);
    ASSERT_NE(decoded.image, nullptr) << decoded.messages;
    EXPECT_EQ(decoded.messages, "");
    expectWellFormed(*decoded.image, false);
    const RgbaPicture ours = rgbaOf(*decoded.image);
    EXPECT_LE(largestDifference(ours, topLeft(whole, grid.width, grid.height)), 1) << "against the source";
    EXPECT_LE(largestDifference(ours, decodeWith(dir, "heif-convert --quiet", dir.file("grid.heic"))), kFloatRounding)
        << "against heif-convert";
  }
}

// The clean aperture is cut as the picture is decoded; the turn and the
// mirror come as its orientation, for the caller to apply: together what
// heif-convert shows.  Asked for no metadata, the loader gives the same
// picture.
TEST(HeifLoader, CleanApertureIsCutAndTheTurnReported) {
  ScratchDir dir;
  RgbaPicture whole;
  // Cropped to 80 x 60 about the centre, turned a quarter anticlockwise,
  // mirrored left to right.
  const Bytes file = losslessGrid(dir, {2, 2, 64, 64, 120, 100}, whole, {80, 60, 1, true});
  writeFile(dir.file("turned.heic"), file);
  PictureMetadata metadata;
  const CapturedDecode decoded = decodeCapturing(decodeHeif, file, &metadata);
  ASSERT_NE(decoded.image, nullptr) << decoded.messages;
  EXPECT_EQ(decoded.messages, "");
  EXPECT_EQ(metadata.orientation, Orientation::Transverse);
  RgbaPicture centre{80, 60, {}};
  for (int32_t y = 20; y < 80; ++y) centre.pixels.insert(centre.pixels.end(), whole.row(y) + 20 * 4, whole.row(y) + 100 * 4);
  EXPECT_LE(largestDifference(rgbaOf(*decoded.image), centre), 1) << "against the source";
  EXPECT_EQ(rgbaOf(*decodeHeifCapturing(file).image).pixels, rgbaOf(*decoded.image).pixels);
  ASSERT_TRUE(orientImage(decoded.image.get(), metadata.orientation));
  EXPECT_LE(largestDifference(rgbaOf(*decoded.image), decodeWith(dir, "heif-convert --quiet", dir.file("turned.heic"))),
            kFloatRounding)
      << "against heif-convert";
}

// libheif's decode of the bytes as the loader asks for it, or nothing.
RgbaPicture libheifDecode(const Bytes& file) {
  RgbaPicture picture;
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  heif_decoding_options* options = heif_decoding_options_alloc();
  options->ignore_transformations = 1;
  if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options).code ==
          heif_error_Ok) {
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    picture.width = heif_image_get_width(image, heif_channel_interleaved);
    picture.height = heif_image_get_height(image, heif_channel_interleaved);
    for (int32_t y = 0; y < picture.height; ++y)
      picture.pixels.insert(picture.pixels.end(), pixels + size_t(y) * stride,
                            pixels + size_t(y) * stride + size_t(picture.width) * 4);
  }
  heif_decoding_options_free(options);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return picture;
}

// Nothing with a reason, or the picture libheif makes of the same bytes.
// Returns whether there was a picture.
bool expectLibheifsPictureOrNothing(const Bytes& file) {
  const CapturedDecode decoded = decodeHeifCapturing(file);
  if (!decoded.image) {
    // The decoders may have had their say on stderr before libheif's reason.
    const size_t reason = decoded.messages.rfind("HEIF: ");
    EXPECT_TRUE(reason != std::string::npos && (reason == 0 || decoded.messages[reason - 1] == '\n') &&
                decoded.messages.find('\n', reason) == decoded.messages.size() - 1)
        << decoded.messages;
    return false;
  }
  expectWellFormed(*decoded.image, decoded.image->alpha != nullptr);
  const RgbaPicture reference = libheifDecode(file);
  EXPECT_EQ(largestDifference(rgbaOf(*decoded.image), reference), 0) << "differs from libheif's";
  return true;
}

struct Sample {
  const char* name;
  Source source;
  const char* command;
};

const Sample kSamples[] = {
    {"HEIC", {96, 64, false, 8, 51}, "heif-enc -q 60 {in} -o {out}"},
    {"HEIC with alpha", {64, 80, true, 8, 52}, "heif-enc -q 60 {in} -o {out}"},
    {"AVIF", {96, 64, false, 8, 53}, "heif-enc -A -q 60 {in} -o {out}"},
    {"AVIF 10-bit with alpha", {64, 80, true, 16, 54}, "avifenc -s 9 -d 10 --min 10 --max 30 {in} {out}"},
};

Bytes sampleFile(const ScratchDir& dir, const Sample& sample) {
  writeSourcePng(dir.file("sample.png"), sample.source);
  run(withFiles(sample.command, dir.file("sample.png"), dir.file("sample.heif")));
  return readFile(dir.file("sample.heif"));
}

// Cut at many points and with single bits flipped, every file ends as
// libheif's picture or as nothing with its reason.  The whole file decodes.
TEST(HeifLoader, CutAndDamagedFilesEndCleanly) {
  for (const Sample& sample : kSamples) {
    ScratchDir dir;
    const Bytes whole = sampleFile(dir, sample);
    EXPECT_TRUE(expectLibheifsPictureOrNothing(whole)) << sample.name;
    for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / 50)) {
      SCOPED_TRACE(std::string(sample.name) + " cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
      expectLibheifsPictureOrNothing(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
    }
    for (size_t at = 0; at < whole.size(); at += std::max<size_t>(1, whole.size() / 120)) {
      SCOPED_TRACE(std::string(sample.name) + " byte " + std::to_string(at) + " of " + std::to_string(whole.size()));
      Bytes file = whole;
      file[at] ^= uint8_t(0x01 << (at % 8));
      expectLibheifsPictureOrNothing(file);
    }
  }
}

// Sizes the data does not hold are refused from the header, each with its
// reason: past libheif's own limit, past the bound of a whole decode, tiles
// that claim more than their grid, and a picture coded larger than its header
// says (only the header's size was checked).
TEST(HeifLoader, SizesClaimingTooMuchAreRefused) {
  ScratchDir dir;
  writeSourcePng(dir.file("small.png"), {33, 21, false, 8, 61});
  run(withFiles("heif-enc -q 60 {in} -o {out}", dir.file("small.png"), dir.file("small.heic")));
  writeSourcePng(dir.file("plain.png"), {64, 64, false, 8, 62});
  run(withFiles("heif-enc -q 60 {in} -o {out}", dir.file("plain.png"), dir.file("plain.heic")));
  run(withFiles("heif-enc -A -q 60 {in} -o {out}", dir.file("plain.png"), dir.file("plain.avif")));
  // heif-enc writes a picture smaller than 64 pixels as a grid of one 64 x 64
  // tile: its first size property is the tile's, the second the grid's.
  const struct {
    const char* name;
    const char* file;
    uint32_t width, height;
    int index;
    const char* message;
  } cases[] = {
      {"100000 x 100000", "plain.heic", 100000, 100000, -1,
       "HEIF: Memory allocation error: Security limit exceeded: Image size 100000x100000 exceeds the maximum image "
       "size 32768x32768\n"},
      {"30000 x 30000", "plain.avif", 30000, 30000, -1,
       "picture of 30000 x 30000 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"a tile of 20000 x 20000", "small.heic", 20000, 20000, 0,
       "HEIF: Memory allocation error: Security limit exceeded: Image size 20000x20000 exceeds the maximum image "
       "size 513x513\n"},
      {"HEVC coded larger", "plain.heic", 16, 16, -1, "HEIF: decoded picture of 64 x 64 pixels, not the 16 x 16 its header claims\n"},
      {"AV1 coded larger", "plain.avif", 64, 20, -1, "HEIF: decoded picture of 64 x 64 pixels, not the 64 x 20 its header claims\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = readFile(dir.file(c.file));
    setImageSizes(file, c.width, c.height, c.index);
    const CapturedDecode decoded = decodeHeifCapturing(file);
    EXPECT_EQ(decoded.image, nullptr);
    EXPECT_EQ(decoded.messages, c.message);
  }
}

// A grid whose one tile is the grid itself: refused at once.  libheif
// 1.15.1-1+deb12u1 followed the loop until memory ran out (found by the
// fuzzer); Debian's security update (deb12u3) refuses it.
TEST(HeifLoader, GridMadeOfItselfIsRefused) {
  ScratchDir dir;
  writeSourcePng(dir.file("small.png"), {33, 21, false, 8, 63});
  run(withFiles("heif-enc -q 60 {in} -o {out}", dir.file("small.png"), dir.file("small.heic")));
  // heif-enc writes so small a picture as a grid (item 2) of one tile (item
  // 1): the iref box ends with the tile's number.
  Bytes file = readFile(dir.file("small.heic"));
  const IsoBox iref = findBox(file, "meta/iref");
  ASSERT_NE(iref.size, 0u);
  ASSERT_EQ(file[iref.offset + iref.size - 1], 1);
  file[iref.offset + iref.size - 1] = 2;
  const CapturedDecode decoded = decodeHeifCapturing(file);
  EXPECT_EQ(decoded.image, nullptr);
  EXPECT_EQ(decoded.messages, "HEIF: Invalid input: Unspecified: Image reference cycle\n");
}

// ISO files that hold no picture: nothing, with libheif's reason.
TEST(HeifLoader, FilesWithoutAPictureGiveNothing) {
  const auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"empty", {}, "HEIF: Invalid input: No 'ftyp' box\n"},
      {"ftyp alone", bytes(std::string("\0\0\0\x14" "ftypheic\0\0\0\0mif1", 20)),
       "HEIF: Invalid input: No 'meta' box\n"},
      {"a video's ftyp", bytes(std::string("\0\0\0\x18" "ftypisom\0\0\2\0isomiso2\0\0\0\x08" "free", 32)),
       "HEIF: Unsupported file-type: Unspecified: File does not include any supported brands.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CapturedDecode decoded = decodeHeifCapturing(c.file);
    EXPECT_EQ(decoded.image, nullptr);
    EXPECT_EQ(decoded.messages, c.message);
  }
}

// imgdump decode reads HEIC and AVIF files: its BMP holds the loader's record.
TEST(HeifLoader, ImgdumpDecodesHeicAndAvif) {
  const std::string tool = toolPath("imgdump");
  if (tool.empty()) GTEST_SKIP() << "VEMLO_TOOLS_DIR is not set (run through ctest)";
  ScratchDir dir;
  writeSourcePng(dir.file("source.png"), {21, 13, false, 8, 71});
  for (const char* command : {"heif-enc -q 60 {in} -o {out}", "heif-enc -A -q 60 {in} -o {out}"}) {
    SCOPED_TRACE(command);
    const std::string file = dir.file("picture"), bmp = dir.file("picture.bmp");
    run(withFiles(command, dir.file("source.png"), file));
    ASSERT_EQ(exitStatusOf(tool + " decode '" + file + "' '" + bmp + "'"), 0);
    const Bytes bytes = readFile(file);
    const CapturedDecode decoded = decodeHeifCapturing(bytes);
    ASSERT_NE(decoded.image, nullptr);
    const Bytes written = readFile(bmp);
    const size_t pixelBytes = size_t(rowStride(21, 24)) * 13;
    ASSERT_EQ(written.size(), 14 + 40 + pixelBytes);
    EXPECT_TRUE(std::equal(written.begin() + 14 + 40, written.end(), decoded.image->bits));
  }
}

}  // namespace
