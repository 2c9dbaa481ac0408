// The last resort for a picture, Windows' own codecs, on DirectDraw Surfaces
// (which Wine's codecs read and vemlo's loaders do not), against what
// ImageMagick decodes from the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/allocation.h"
#include "image/decode/system_codecs_win32.h"
#include "support/app_fixture.h"
#include "support/raster_image_ptr.h"
#include "support/rgba_pictures.h"

namespace {

const std::string kFixtures = std::string("Z:") + VEMLO_SOURCE_DIR + "/tests/fixtures/dds/";

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What ImageMagick decodes from a fixture, kept beside it.
RgbaPicture reference(const std::string& name, int32_t width, int32_t height) {
  return {width, height, readBytes(kFixtures + name + ".rgba")};
}

// The largest difference of one sample between two pictures of one size.
int largestDifference(const RgbaPicture& ours, const RgbaPicture& theirs) {
  int largest = 0;
  for (size_t i = 0; i < ours.pixels.size(); ++i) largest = std::max(largest, std::abs(ours.pixels[i] - theirs.pixels[i]));
  return largest;
}

void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(value >> (8 * k));
}

// An uncompressed 32-bit DDS of the picture: blue, green, red, alpha in each pixel.
std::vector<uint8_t> ddsOf(const RgbaPicture& picture) {
  std::vector<uint8_t> bytes(128);
  std::memcpy(bytes.data(), "DDS ", 4);
  putWord(bytes, 4, 124);                     // the header's size
  putWord(bytes, 8, 0x100F);                  // caps, height, width, pitch, pixel format
  putWord(bytes, 12, uint32_t(picture.height));
  putWord(bytes, 16, uint32_t(picture.width));
  putWord(bytes, 20, uint32_t(picture.width) * 4);
  putWord(bytes, 76, 32);                     // the pixel format's size
  putWord(bytes, 80, 0x41);                   // RGB with alpha
  putWord(bytes, 88, 32);                     // bits a pixel
  const uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  for (int k = 0; k < 4; ++k) putWord(bytes, 92 + 4 * k, masks[k]);
  putWord(bytes, 108, 0x1000);                // a texture
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    const uint8_t* p = picture.pixels.data() + i;
    bytes.insert(bytes.end(), {p[2], p[1], p[0], p[3]});
  }
  return bytes;
}

}  // namespace

TEST(SystemCodecsWin32, DecodeWhatImageMagickDecodesWithAlphaOnlyWhenAPixelShowsIt) {
  const struct {
    const char* name;
    int tolerance;
    bool alpha;
  } cases[] = {
      {"plasma", 0, false},
      {"translucent", 0, true},  // row 0 is opaque: the plane starts at row 1
      // Decoded as premultiplied blue, green, red, alpha, yet every pixel is opaque.
      {"plasma-dxt1", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaPicture theirs = reference(c.name, 37, 23);
    ASSERT_EQ(theirs.pixels.size(), 37u * 23 * 4);
    ImagePtr image(loadWithSystemCodecs((kFixtures + c.name + ".dds").c_str()));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->header.biWidth, 37);
    ASSERT_EQ(image->height, 23);
    EXPECT_EQ(image->header.biBitCount, 24);
    EXPECT_EQ(image->alpha != nullptr, c.alpha);
    EXPECT_LE(largestDifference(rgbaOf(*image), theirs), c.tolerance);
  }
}

// A picture taller than one band of converted rows, transparent only in a
// pixel of its last band: every band lands in its rows, and the alpha plane,
// started there, reads opaque above.
TEST(SystemCodecsWin32, BandsLandInTheirRowsAndLateTransparencyKeepsTheRowsAboveOpaque) {
  RgbaPicture picture{1024, 600, std::vector<uint8_t>(1024 * 600 * 4)};
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      uint8_t* p = picture.pixels.data() + 4 * (size_t(y) * 1024 + x);
      p[0] = uint8_t(x ^ y);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x);
      p[3] = 255;
    }
  picture.pixels[4 * (590 * 1024 + 700) + 3] = 7;
  const std::string path = testing::TempDir() + "vemlo-bands.dds";
  writeBytes(path, ddsOf(picture));

  ImagePtr image(loadWithSystemCodecs(path.c_str()));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->alpha, nullptr);
  expectSamePixels(*image, picture, "the written picture");
}

TEST(SystemCodecsWin32, AFileNoCodecReadsGivesNothing) {
  const std::vector<uint8_t> whole = readBytes(kFixtures + "plasma.dds");
  const std::string cut = testing::TempDir() + "vemlo-cut.dds";
  writeBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + 1400));
  for (const std::string& path : {kFixtures + "README.md", kFixtures + "missing.dds", cut}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadWithSystemCodecs(path.c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("system codecs: "), std::string::npos);
  }
}

// An 18-byte TGA header that claims 60000 × 60000 pixels: refused from the
// size the codec reports, before anything is allocated for it.
TEST(SystemCodecsWin32, AHugePictureIsRefusedFromItsSize) {
  const std::vector<uint8_t> bomb = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0xEA, 0x60, 0xEA, 24, 0x20,
                                     0x81, 1, 2, 3};
  const std::string path = testing::TempDir() + "vemlo-bomb.tga";
  writeBytes(path, bomb);
  testing::internal::CaptureStderr();
  EXPECT_EQ(loadWithSystemCodecs(path.c_str()), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("60000 x 60000"), std::string::npos);
}

TEST(SystemCodecsWin32, EveryRefusedAllocationGivesNothingAndLeaksNothing) {
  const std::string path = kFixtures + "translucent.dds";
  const int64_t before = liveBlockCount();
  // One round per request the decode makes, until a round that no refusal
  // reaches decodes the whole picture.
  uint64_t refuse = 1;
  for (; refuse < 100; ++refuse) {
    SCOPED_TRACE(refuse);
    startAllocationCount(refuse);
    ImagePtr image(loadWithSystemCodecs(path.c_str()));
    const bool refused = allocationCount() >= refuse;
    startAllocationCount(0);
    if (!refused) {
      EXPECT_NE(image, nullptr);
      break;
    }
    EXPECT_EQ(image, nullptr);
    image.reset();
    EXPECT_EQ(liveBlockCount(), before);
  }
  // The name, the record, the band, the colour plane, its row table, the alpha plane.
  EXPECT_EQ(refuse, 7u);
}

class SystemCodecsWindowWin32 : public AppFixture<> {};

TEST_F(SystemCodecsWindowWin32, AWindowShowsThePictureOnlyTheSystemCodecsRead) {
  ImageWindow* window = app.openWindow((kFixtures + "plasma.dds").c_str(), SW_SHOW);
  ASSERT_NE(window, nullptr);
  pumpMessages();
  ASSERT_FALSE(window->loadFailed);
  EXPECT_FALSE(window->hasRegion);
  HWND handle = windowHandle(*window);
  RECT rect;
  GetWindowRect(handle, &rect);
  EXPECT_EQ(rect.right - rect.left, 37);
  EXPECT_EQ(rect.bottom - rect.top, 23);
  const RgbaPicture theirs = reference("plasma", 37, 23);
  for (const POINT p : {POINT{0, 0}, POINT{36, 22}, POINT{18, 11}}) {
    const uint8_t* rgba = theirs.row(p.y) + 4 * p.x;
    EXPECT_EQ(windowPixel(handle, p.x, p.y), RGB(rgba[0], rgba[1], rgba[2])) << p.x << "," << p.y;
  }
}
