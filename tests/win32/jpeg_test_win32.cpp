// The JPEG loader as cross-built for Windows, with its own libjpeg-turbo,
// against what the native djpeg decodes from the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/image_view_win32.h"
#include "image/decode/jpeg_loader.h"
#include "support/test_window.h"

namespace {

// Fixture files are read from the source tree through drive Z:.
const std::string kFixtures = std::string("Z:") + VEMLO_SOURCE_DIR + "/tests/fixtures/jpeg/";

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file as raw bytes, with no text translation.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(JpegWin32, LoadsTheBytesDjpegDecodesAndPaintsThem) {
  const std::vector<uint8_t> ppm = readBytes(kFixtures + "pattern.ppm");
  // A binary PPM of 37 × 23 with maximum 255, followed by red, green, blue triples row by row from
  // the top.
  const std::string header = "P6\n37 23\n255\n";
  ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + long(header.size())), header);
  const uint8_t* reference = ppm.data() + header.size();

  RasterImage* image = loadJpeg((kFixtures + "pattern.jpg").c_str());
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->header.biBitCount, 24);
  ASSERT_EQ(image->header.biWidth, 37);
  ASSERT_EQ(image->height, 23);
  int differing = 0;
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      for (int c = 0; c < 3; ++c)
        differing += image->rows[y][3 * x + c] != reference[3 * (y * 37 + x) + (2 - c)];
  EXPECT_EQ(differing, 0);

  TestWindow window(37, 23);
  ImageView::paint(window.dc(), image, 0, 0);
  for (const POINT p : {POINT{0, 0}, POINT{36, 22}, POINT{18, 11}}) {
    const uint8_t* rgb = reference + 3 * (p.y * 37 + p.x);
    // The window pixel must equal djpeg's red, green, blue at the same point, so painting adds no
    // change.
    EXPECT_EQ(window.pixel(p.x, p.y), RGB(rgb[0], rgb[1], rgb[2])) << p.x << "," << p.y;
  }
  freeRasterImage(image);
}

TEST(JpegWin32, AFileThatIsNotJpegGivesNothing) {
  // A file that is not JPEG and a missing file must both give a null image.
  EXPECT_EQ(loadJpeg((kFixtures + "README.md").c_str()), nullptr);
  EXPECT_EQ(loadJpeg((kFixtures + "missing.jpg").c_str()), nullptr);
}
