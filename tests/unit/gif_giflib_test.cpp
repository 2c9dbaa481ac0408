// decodeGif against giflib on many files made by giflib's own encoder.
//
// Where this decoder's rules knowingly differ from giflib, the files are made
// so the two formats agree and the difference is checked against our rules:
// - literal codes run up to the logical screen's colour count, not the code
//   size: the global table is never larger than 2^(code size), and without a
//   global table the screen's size field is set to the code size (giflib
//   ignores that field then);
// - colour-table entries beyond the file's tables are zero, or the built-in
//   default colours when there is no global table (giflib has no such entries).
// The other quirks are tested on hand-made streams in gif_decoder_test.cpp.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/gif_decode.h"
#include "support/gif_frames_walk.h"

namespace {

struct MemoryFile {
  std::vector<uint8_t> bytes;
  size_t readPos = 0;
};

int writeToMemory(GifFileType* gif, const GifByteType* data, int length) {
  auto* file = static_cast<MemoryFile*>(gif->UserData);
  file->bytes.insert(file->bytes.end(), data, data + length);
  return length;
}

int readFromMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* file = static_cast<MemoryFile*>(gif->UserData);
  const size_t count = std::min(size_t(length), file->bytes.size() - file->readPos);
  std::memcpy(data, file->bytes.data() + file->readPos, count);
  file->readPos += count;
  return int(count);
}

struct ColourMap {
  explicit ColourMap(int bits, std::mt19937& random) {
    std::vector<GifColorType> colours(size_t(1) << bits);
    for (GifColorType& c : colours)
      c = {GifByteType(random()), GifByteType(random()), GifByteType(random())};
    map = GifMakeMapObject(int(colours.size()), colours.data());
  }
  ~ColourMap() { GifFreeMapObject(map); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
  ColorMapObject* map;
};

struct ImageSpec {
  int width, height;
  bool interlaced;
  int localBits;  // 0: no local table
  std::vector<GifPixelType> pixels;
};

struct FileSpec {
  bool gif89a;
  int globalBits;  // 0: no global table
  bool extensions;
  std::vector<ImageSpec> images;
};

std::vector<int> rowOrder(int height, bool interlaced) {
  std::vector<int> order;
  if (!interlaced) {
    for (int r = 0; r < height; ++r) order.push_back(r);
    return order;
  }
  const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int r = starts[pass]; r < height; r += steps[pass]) order.push_back(r);
  return order;
}

// Pixels below valueLimit: noise, smooth bands (long LZW strings) or a mix.
std::vector<GifPixelType> makePixels(int width, int height, int valueLimit, std::mt19937& random) {
  std::vector<GifPixelType> pixels(size_t(width) * size_t(height));
  const int kind = int(random() % 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int smooth = (x / 5 + y / 3) % valueLimit;
      const int noise = int(random() % unsigned(valueLimit));
      const int value = kind == 0 ? noise : kind == 1 ? smooth : (random() % 4 ? smooth : noise);
      pixels[size_t(y) * size_t(width) + size_t(x)] = GifPixelType(value);
    }
  }
  return pixels;
}

std::vector<uint8_t> encode(const FileSpec& spec, std::mt19937& random) {
  MemoryFile file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, writeToMemory, &error);
  EXPECT_NE(gif, nullptr);
  EGifSetGifVersion(gif, spec.gif89a);
  const ImageSpec& first = spec.images[0];
  const ColourMap global(std::max(spec.globalBits, 1), random);
  EXPECT_EQ(EGifPutScreenDesc(gif, first.width, first.height, 8, 0,
                              spec.globalBits ? global.map : nullptr), GIF_OK);
  if (spec.extensions) {
    EGifPutComment(gif, "made by giflib for the differential test");
    const uint8_t control[4] = {0, 10, 0, 0};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutExtension(gif, APPLICATION_EXT_FUNC_CODE, 11, "NETSCAPE2.0");
  }
  for (const ImageSpec& image : spec.images) {
    const ColourMap local(std::max(image.localBits, 1), random);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, image.width, image.height, image.interlaced,
                               image.localBits ? local.map : nullptr), GIF_OK);
    for (int r : rowOrder(image.height, image.interlaced)) {
      std::vector<GifPixelType> line(image.pixels.begin() + long(r) * image.width,
                                     image.pixels.begin() + long(r + 1) * image.width);
      EXPECT_EQ(EGifPutLine(gif, line.data(), image.width), GIF_OK);
    }
    // giflib's encoder keeps a copy of each local table and releases only
    // the last; release each here so the sanitizer build sees no leak.
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  return file.bytes;
}

int codeSizeOf(const FileSpec& spec) {
  return std::max(2, spec.images[0].localBits ? spec.images[0].localBits : spec.globalBits);
}

// A random file on which the two decoders' rules agree (see the top of the file).
FileSpec makeSpec(std::mt19937& random) {
  static const int kSizes[] = {1, 2, 3, 5, 7, 8, 13, 31, 64, 99, 173, 255, 301};
  const auto bits = [&random] { return 1 + int(random() % 8); };
  FileSpec spec{};
  spec.gif89a = random() % 2 != 0;
  spec.extensions = random() % 2 != 0;
  const int firstLocal = random() % 2 ? bits() : 0;
  if (firstLocal) {  // global table at most 2^(code size), or none
    spec.globalBits = random() % 3 == 0 ? 0 : 1 + int(random() % unsigned(std::max(2, firstLocal)));
  } else {
    spec.globalBits = bits();
  }
  const int imageCount = 1 + int(random() % 3);
  for (int i = 0; i < imageCount; ++i) {
    ImageSpec image{};
    image.width = kSizes[random() % std::size(kSizes)];
    image.height = kSizes[random() % std::size(kSizes)];
    image.interlaced = random() % 2 != 0;
    image.localBits = i == 0 ? firstLocal : (random() % 2 || !spec.globalBits ? bits() : 0);
    // Values every table of the image covers.
    const int valueBits = std::min(image.localBits ? image.localBits : 8, spec.globalBits ? spec.globalBits : 8);
    image.pixels = makePixels(image.width, image.height, 1 << valueBits, random);
    spec.images.push_back(std::move(image));
  }
  return spec;
}

struct GiflibImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<GifColorType> colours;
  GraphicsControlBlock control{};
};

// Every image of the file as giflib's DGifSlurp reads it; nothing when it fails.
std::vector<GiflibImage> slurpWithGiflib(const std::vector<uint8_t>& bytes) {
  MemoryFile file{bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&file, readFromMemory, &error);
  std::vector<GiflibImage> result;
  if (!gif) return result;
  if (DGifSlurp(gif) == GIF_OK) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      GiflibImage out;
      out.left = image.ImageDesc.Left;
      out.top = image.ImageDesc.Top;
      out.width = image.ImageDesc.Width;
      out.height = image.ImageDesc.Height;
      out.indices.assign(image.RasterBits, image.RasterBits + size_t(out.width) * size_t(out.height));
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      if (map) out.colours.assign(map->Colors, map->Colors + map->ColorCount);
      out.control.TransparentColor = NO_TRANSPARENT_COLOR;
      DGifSavedExtensionToGCB(gif, i, &out.control);
      result.push_back(std::move(out));
    }
  }
  DGifCloseFile(gif, &error);
  return result;
}

GiflibImage decodeWithGiflib(const std::vector<uint8_t>& bytes) {
  std::vector<GiflibImage> images = slurpWithGiflib(bytes);
  return images.empty() ? GiflibImage{} : std::move(images[0]);
}

// Every frame of the walker against giflib's images: rectangle, indices,
// colour table entries and Graphic Control Extension.
void expectFramesMatchGiflib(const std::vector<uint8_t>& bytes) {
  const std::vector<GiflibImage> reference = slurpWithGiflib(bytes);
  ASSERT_FALSE(reference.empty());
  GifFrameStep last = GifFrameStep::Frame;
  const std::vector<giftest::WalkedFrame> frames = giftest::walkFrames(bytes, &last);
  EXPECT_EQ(last, GifFrameStep::End);
  ASSERT_EQ(frames.size(), reference.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    const giftest::WalkedFrame& ours = frames[i];
    const GiflibImage& theirs = reference[i];
    EXPECT_EQ(ours.left, theirs.left);
    EXPECT_EQ(ours.top, theirs.top);
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.height, theirs.height);
    EXPECT_EQ(ours.indices, theirs.indices);
    for (size_t c = 0; c < theirs.colours.size(); ++c) {
      EXPECT_EQ(ours.colours[c].rgbRed, theirs.colours[c].Red) << c;
      EXPECT_EQ(ours.colours[c].rgbGreen, theirs.colours[c].Green) << c;
      EXPECT_EQ(ours.colours[c].rgbBlue, theirs.colours[c].Blue) << c;
    }
    EXPECT_EQ(ours.delay, theirs.control.DelayTime);
    EXPECT_EQ(ours.disposal, theirs.control.DisposalMode);
    EXPECT_EQ(ours.transparentIndex, theirs.control.TransparentColor);
  }
}

TEST(GifGiflib, FirstImageMatchesGiflibsDecoder) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    const FileSpec spec = makeSpec(random);
    std::vector<uint8_t> bytes = encode(spec, random);
    ASSERT_GT(bytes.size(), 13u);
    if (!spec.globalBits) bytes[10] = uint8_t((bytes[10] & ~7) | (codeSizeOf(spec) - 1));
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << spec.images[0].width << "x"
                                    << spec.images[0].height << " global bits " << spec.globalBits
                                    << " local bits " << spec.images[0].localBits << " interlaced "
                                    << spec.images[0].interlaced << " images " << spec.images.size());
    const GiflibImage reference = decodeWithGiflib(bytes);
    ASSERT_EQ(reference.indices, std::vector<uint8_t>(spec.images[0].pixels.begin(), spec.images[0].pixels.end()));
    giftest::ImagePtr image = giftest::decodeChecked(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->header.biWidth, reference.width);
    EXPECT_EQ(image->height, reference.height);
    EXPECT_EQ(giftest::indicesOf(*image), reference.indices);

    // giflib's table of the first image, then our rules for the other entries.
    static const uint8_t kDefaultRed[16] = {0, 0, 0, 0, 128, 128, 128, 200,
                                            100, 100, 100, 100, 255, 255, 255, 255};
    const int globalCount = spec.globalBits ? 1 << spec.globalBits : 0;
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& ours = image->colours[i];
      EXPECT_EQ(ours.rgbReserved, 0);
      if (i < int(reference.colours.size())) {
        EXPECT_EQ(ours.rgbRed, reference.colours[i].Red) << i;
        EXPECT_EQ(ours.rgbGreen, reference.colours[i].Green) << i;
        EXPECT_EQ(ours.rgbBlue, reference.colours[i].Blue) << i;
      } else if (i < globalCount) {  // global colours behind a smaller local table
        const size_t at = 13 + 3 * size_t(i);
        EXPECT_EQ(ours.rgbRed, bytes[at]) << i;
        EXPECT_EQ(ours.rgbBlue, bytes[at + 2]) << i;
      } else if (globalCount) {
        EXPECT_EQ(ours.rgbRed | ours.rgbGreen | ours.rgbBlue, 0) << i;
      } else {
        EXPECT_EQ(ours.rgbRed, kDefaultRed[i % 16]) << i;
      }
    }
  }
}

}  // namespace

namespace {

TEST(GifGiflib, EveryFrameMatchesGiflibsDecoder) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 200; ++round) {
    // Frames after the first take their literals below the clear code, as giflib does.
    const FileSpec written = makeSpec(random);
    std::vector<uint8_t> bytes = encode(written, random);
    if (!written.globalBits) bytes[10] = uint8_t((bytes[10] & ~7) | (codeSizeOf(written) - 1));
    SCOPED_TRACE(testing::Message() << "round " << round << ": images " << written.images.size());
    expectFramesMatchGiflib(bytes);
  }
}

TEST(GifGiflib, AnimationFixturesMatchGiflibsDecoder) {
  for (const char* name : {"pillow-delays.gif", "pillow-forever.gif", "pillow-once.gif", "magick-pages.gif"}) {
    SCOPED_TRACE(name);
    expectFramesMatchGiflib(giftest::readAnimationFixture(name));
  }
}

}  // namespace
