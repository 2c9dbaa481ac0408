// A picture's own transparency on its way through the viewer: reduced with
// its colour, shaping the window, shown over the checkerboard; and the loader
// that picks PNG and WebP files by their first bytes, whatever their names.
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "image/checkerboard.h"
#include "image/image_reduction.h"
#include "image/decode/picture_loader.h"
#include "image/decode/png_loader.h"
#include "shape/wregion.h"
#include "support/box_gif.h"
#include "support/mask_fixtures.h"
#include "support/png_files.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::string>;

// A 24-bit picture of one colour (blue, green, red) with the alpha values
// given row by row.
ImagePtr pictureWithAlpha(int32_t width, const Bytes& alpha, Bytes colour = {10, 20, 30}) {
  const auto height = int32_t(alpha.size() / size_t(width));
  ImagePtr image = blankImage24(width, height, colour[0], colour[1], colour[2]);
  EXPECT_TRUE(allocateAlpha(image.get()));
  for (int32_t y = 0; y < height; ++y) std::memcpy(alphaRow(image.get(), y), &alpha[size_t(y * width)], size_t(width));
  return image;
}

// The alpha plane row by row.
Bytes alphaOf(const RasterImage& image) {
  Bytes values;
  for (int32_t y = 0; y < image.height; ++y)
    values.insert(values.end(), alphaRow(&image, y), alphaRow(&image, y) + image.header.biWidth);
  return values;
}

// Each reduced alpha is the truncated average of the values its block covers,
// partial blocks at the right and bottom over the values they have.
TEST(AlphaPipeline, ReducedAlphaIsTheBoxAverage) {
  struct Case {
    const char* name;
    int32_t width, n;
    Bytes alpha;
    int32_t reducedWidth;
    Bytes reduced;
  };
  const Case cases[] = {
      {"n 1 keeps every value", 3, 1, {0, 128, 255, 7, 8, 9}, 3, {0, 128, 255, 7, 8, 9}},
      {"2x2 block, truncated", 2, 2, {0, 255, 255, 255}, 1, {191}},
      {"3 wide: a last column of one", 3, 2, {10, 20, 31, 10, 20, 31}, 2, {15, 31}},
      {"3 high: a last row of one", 2, 2, {0, 0, 0, 0, 201, 100}, 1, {0, 150}},
      // Rows 9 9 9 40 / 9 9 9 41 / 9 9 18 42 / 1 2 4 255.
      {"4x4 at 3: blocks of 9, 3, 3 and 1", 4, 3, {9, 9, 9, 40, 9, 9, 9, 41, 9, 9, 18, 42, 1, 2, 4, 255}, 2,
       {10, 41, 2, 255}},
      {"1x1 at 5", 1, 5, {77}, 1, {77}},
      {"all clear stays clear", 5, 2, Bytes(15, 0), 3, Bytes(6, 0)},
      {"all opaque stays opaque", 5, 4, Bytes(15, 255), 2, Bytes(2, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImagePtr source = pictureWithAlpha(c.width, c.alpha);
    const ImagePtr reduced(reduceImage(source.get(), c.n));
    ASSERT_NE(reduced, nullptr);
    ASSERT_NE(reduced->alpha, nullptr);
    ASSERT_EQ(reduced->header.biWidth, c.reducedWidth);
    EXPECT_EQ(alphaOf(*reduced), c.reduced);
    // One colour stays that colour wherever it shows.
    for (int32_t y = 0; y < reduced->height; ++y)
      for (int32_t x = 0; x < reduced->header.biWidth; ++x)
        if (alphaRow(reduced.get(), y)[x] > 0)
          EXPECT_EQ(Bytes(reduced->rows[y] + 3 * x, reduced->rows[y] + 3 * x + 3), (Bytes{10, 20, 30}));
  }
}

// A reduced colour is weighted by alpha: pixels that do not show lend it
// nothing, however they are stored (green behind a clear half turned the edge
// olive, clear black darkened it).
TEST(AlphaPipeline, ReducedColourIsWeightedByAlpha) {
  struct Case {
    const char* name;
    Bytes first, second;  // blue, green, red, alpha of a 2 × 1 block reduced at 2
    Bytes reduced;        // blue, green, red, alpha
  };
  const Case cases[] = {
      {"clear green beside opaque red", {0, 255, 0, 0}, {0, 0, 255, 255}, {0, 0, 255, 127}},
      {"clear black beside half-seen white", {0, 0, 0, 0}, {255, 255, 255, 128}, {255, 255, 255, 64}},
      // (100 × 255 + 200 × 85) / 340 = 125; (7 × 255 + 9 × 85) / 340 = 7.5, truncated
      {"weights 255 and 85", {100, 7, 0, 255}, {200, 9, 255, 85}, {125, 7, 63, 170}},
      {"nothing shows: black", {10, 20, 30, 0}, {40, 50, 60, 0}, {0, 0, 0, 0}},
      {"opaque: the plain average, truncated", {1, 10, 200, 255}, {2, 11, 255, 255}, {1, 10, 227, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImagePtr source = blankImage24(2, 1, 0, 0, 0);
    ASSERT_TRUE(allocateAlpha(source.get()));
    for (int p = 0; p < 2; ++p) {
      const Bytes& pixel = p == 0 ? c.first : c.second;
      std::memcpy(source->rows[0] + 3 * p, pixel.data(), 3);
      alphaRow(source.get(), 0)[p] = pixel[3];
    }
    const ImagePtr reduced(reduceImage(source.get(), 2));
    ASSERT_NE(reduced, nullptr);
    ASSERT_NE(reduced->alpha, nullptr);
    EXPECT_EQ((Bytes{reduced->rows[0][0], reduced->rows[0][1], reduced->rows[0][2], alphaRow(reduced.get(), 0)[0]}),
              c.reduced);
  }
}

// Opaque through an alpha plane, a picture reduces to the very bytes it
// reduces to without one, at every factor and at every edge.
TEST(AlphaPipeline, OpaqueAlphaReducesAsNoAlpha) {
  uint32_t noise = 99;
  for (const int32_t width : {1, 7, 31, 64}) {
    for (const int32_t height : {1, 5, 18}) {
      ImagePtr plain = blankImage24(width, height, 0, 0, 0);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t k = 0; k < 3 * width; ++k) plain->rows[y][k] = uint8_t((noise = noise * 1664525u + 1013904223u) >> 24);
      ImagePtr opaque = blankImage24(width, height, 0, 0, 0);
      for (int32_t y = 0; y < height; ++y) std::memcpy(opaque->rows[y], plain->rows[y], size_t(3 * width));
      ASSERT_TRUE(allocateAlpha(opaque.get()));
      for (int32_t y = 0; y < height; ++y) std::memset(alphaRow(opaque.get(), y), 255, size_t(width));
      for (int32_t n = 1; n <= 9; ++n) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << n);
        const ImagePtr expected(reduceImage(plain.get(), n)), reduced(reduceImage(opaque.get(), n));
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(reduced, nullptr);
        for (int32_t y = 0; y < expected->height; ++y)
          ASSERT_EQ(Bytes(reduced->rows[y], reduced->rows[y] + 3 * expected->header.biWidth),
                    Bytes(expected->rows[y], expected->rows[y] + 3 * expected->header.biWidth))
              << "row " << y;
      }
    }
  }
}

TEST(AlphaPipeline, OpaquePicturesReduceWithoutAlpha) {
  const ImagePtr palette = imageFromText({"#..#", ".##.", "#..#"});
  const ImagePtr colour = blankImage24(5, 5, 1, 2, 3);
  for (const RasterImage* source : {palette.get(), colour.get()}) {
    const ImagePtr reduced(reduceImage(source, 2));
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->alpha, nullptr);
  }
}

Rows maskOf(const RasterImage* image) {
  WRegion work;
  work.makeMask(image);
  return work.mask ? maskText(work.mask) : Rows{"(none)"};
}

// Alpha from text: '.' 0, 'a' 127, 'b' 128, '#' 255.
Bytes alphaFromText(const Rows& rows) {
  Bytes alpha;
  for (const std::string& row : rows)
    for (const char c : row) alpha.push_back(c == '#' ? 255 : c == 'b' ? 128 : c == 'a' ? 127 : 0);
  return alpha;
}

// A picture with its own alpha is inside where alpha is at least 128, whatever
// its colours: every pixel here has the top-left pixel's colour, which would
// key all of it away.  No thinning follows; the clean-up passes do.
TEST(AlphaPipeline, MaskFollowsAlpha) {
  struct Case {
    const char* name;
    Rows alpha;
    Rows mask;
  };
  const Case cases[] = {
      {"127 outside, 128 inside", {"aabb", "aabb", "aabb", "aabb", "aabb"}, {"0011", "0011", "0011", "0011", "0011"}},
      {"a line one pixel wide stays",
       {"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#...."},
       {"00010000", "00010000", "00010000", "00010000", "00010000", "00010000", "00010000"}},
      {"opaque top-left corner", {"##..", "##..", "....", "...."}, {"1100", "1100", "0000", "0000"}},
      {"lone speck still removed", {".....", "..#..", "....."}, {"00000", "00000", "00000"}},
      {"pinhole still filled", {".###.", ".#a#.", ".###."}, {"01110", "01110", "01110"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImagePtr picture = pictureWithAlpha(int32_t(c.alpha[0].size()), alphaFromText(c.alpha));
    EXPECT_EQ(maskOf(picture.get()), c.mask);
  }
}

// The same line drawn in colour on a keyed background is thinned away: the
// difference alpha makes.
TEST(AlphaPipeline, ColourKeyedLineIsErodedWhereTheAlphaLineStays) {
  const Rows line(7, "...#....");
  ImagePtr keyed = blankImage24(8, 7, 255, 255, 255);
  for (int32_t y = 0; y < 7; ++y) std::memset(keyed->rows[y] + 3 * 3, 0, 3);
  const Rows keyedMask = maskOf(keyed.get());
  EXPECT_EQ(keyedMask[3], "00000000");
  const ImagePtr withAlpha = pictureWithAlpha(8, alphaFromText(line));
  EXPECT_EQ(maskOf(withAlpha.get())[3], "00010000");
}

// Each pixel blended over its 8-pixel square, light (255) at the picture's
// corner, dark (204) next to it, rows of squares alternating; rounded.
TEST(AlphaPipeline, CompositeOverTheCheckerboard) {
  struct Case {
    int32_t x, y;
    Bytes colour;  // blue, green, red
    uint8_t alpha;
    Bytes shown;
  };
  const Case cases[] = {
      {0, 0, {10, 20, 30}, 0, {255, 255, 255}},  // clear over light
      {8, 0, {10, 20, 30}, 0, {204, 204, 204}},  // clear over dark
      {7, 7, {10, 20, 30}, 0, {255, 255, 255}},  // last light pixel
      {0, 8, {10, 20, 30}, 0, {204, 204, 204}},  // the next row of squares starts dark
      {8, 8, {10, 20, 30}, 0, {255, 255, 255}},    {16, 16, {10, 20, 30}, 0, {255, 255, 255}},
      {3, 3, {10, 20, 30}, 255, {10, 20, 30}},      // opaque: the colour itself
      {0, 0, {0, 0, 255}, 128, {127, 127, 255}},    // 255 × 127 / 255 exactly
      {9, 1, {255, 0, 100}, 128, {230, 102, 152}},  // 229.6, 101.6, 151.8 rounded
      {9, 2, {200, 200, 200}, 3, {204, 204, 204}},  // 203.95 rounds up
      {1, 2, {100, 0, 0}, 100, {194, 155, 155}},    // 194.2, 155
  };
  const int32_t width = 24, height = 17;
  for (const Case& c : cases) {
    SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
    Bytes alpha(size_t(width * height), 255);
    alpha[size_t(c.y * width + c.x)] = c.alpha;
    ImagePtr picture = pictureWithAlpha(width, alpha, c.colour);
    Bytes out(size_t(width) * 3);
    compositeRow(picture.get(), c.y, out.data());
    EXPECT_EQ(Bytes(out.begin() + 3 * c.x, out.begin() + 3 * c.x + 3), c.shown);
  }
}

// A paint composites the rows its clip needs, in a band no taller than those
// rows: the widest picture of one row (44739244 pixels, 134 MB a row) takes
// one row of band in every build, where 32 rows would pass a 32-bit size.
TEST(AlphaPipeline, CompositeBandsCoverTheClipInABandThatFits) {
  struct Case {
    int32_t width, height;
    int64_t top, bottom;
    std::optional<CompositeBands> bands;
  };
  const Case cases[] = {
      {44739244, 1, 0, 1, CompositeBands{0, 1, 1, 134217732}},
      {10, 100, 0, 100, CompositeBands{0, 100, 32, 32 * 32}},
      {10, 100, 40, 45, CompositeBands{32, 45, 13, 13 * 32}},  // from the band's first row
      {10, 100, -5, 3, CompositeBands{0, 3, 3, 3 * 32}},
      {10, 100, 90, 500, CompositeBands{64, 100, 32, 32 * 32}},
      {10, 5, 0, 1024, CompositeBands{0, 5, 5, 5 * 32}},
      {10, 100, 100, 120, std::nullopt},  // below the picture
      {10, 100, 50, 50, std::nullopt},
      {INT32_MAX, 1, 0, 1, std::nullopt},  // no 24-bit row of it fits 31 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", rows " << c.top << ".." << c.bottom);
    const auto bands = planCompositeBands(c.width, c.height, c.top, c.bottom);
    ASSERT_EQ(bands.has_value(), c.bands.has_value());
    if (!bands) continue;
    EXPECT_EQ(bands->first, c.bands->first);
    EXPECT_EQ(bands->end, c.bands->end);
    EXPECT_EQ(bands->bandRows, c.bands->bandRows);
    EXPECT_EQ(bands->bandBytes, c.bands->bandBytes);
  }
  // 32 rows of the widest one-row picture's stride: more than a 32-bit size holds.
  const auto tall = planCompositeBands(44739244, 32, 0, 32);
  EXPECT_EQ(tall.has_value(), sizeof(size_t) > 4);
}

// Files named for another kind load as what their first bytes say.
TEST(AlphaPipeline, LoadPictureGoesByTheFirstBytes) {
  const Bytes png = pngFile({7, 5, 6 /* colour and alpha */, 8, false, Transparency::None, 0, 0, 1});
  Bytes webp;
  {
    const Bytes rgba(9 * 4 * 4, 200);  // alpha 200 too
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), 9, 4, 9 * 4, &encoded);
    webp.assign(encoded, encoded + size);
    WebPFree(encoded);
  }
  const Bytes gif = boxesGif(6, 3, {{1, 1, 2, 2}});
  const Bytes jpeg = readFile(VEMLO_SOURCE_DIR "/tests/fixtures/jpeg/pattern.jpg");
  struct Case {
    const char* name;  // the file's name
    const Bytes* bytes;
    int32_t width;
    bool alpha;
  };
  const Case cases[] = {
      {"png.jpg", &png, 7, true},     {"png.gif", &png, 7, true},  {"webp.png", &webp, 9, true},
      {"webp.jpg", &webp, 9, true},   {"gif.png", &gif, 6, false}, {"gif.webp", &gif, 6, false},
      {"jpeg.png", &jpeg, 37, false},
  };
  ScratchDirectory scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.name, *c.bytes);
    testing::internal::CaptureStderr();
    const ImagePtr image(loadPicture(c.name));
    // Chosen by signature, no other loader is tried first and leaves a message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->header.biWidth, c.width);
    EXPECT_EQ(image->alpha != nullptr, c.alpha);
  }
}

// A damaged PNG is the PNG loader's to report: no other loader is tried.
TEST(AlphaPipeline, DamagedPngIsReportedAsPng) {
  Bytes png = pngFile({7, 5, 2 /* colour */, 8, false, Transparency::None, 0, 0, 1});
  png[16] ^= 0xFF;  // the width, under the header's checksum
  ScratchDirectory scratch;
  writeFile("damaged.jpg", png);
  testing::internal::CaptureStderr();
  const ImagePtr image(loadPicture("damaged.jpg"));
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(messages.rfind("PNG: ", 0), 0u) << messages;
  EXPECT_EQ(messages.find("JPEG"), std::string::npos) << messages;
}

// imgdump decode writes a picture with alpha 32 bits deep: each pixel's blue,
// green, red as decoded, then its alpha, not premultiplied.
TEST(AlphaPipeline, ImgdumpWritesAlphaAsTheFourthByte) {
  const std::string tool = toolPath("imgdump");
  if (tool.empty()) GTEST_SKIP() << "VEMLO_TOOLS_DIR is not set (run through ctest)";
  const Bytes png = pngFile({5, 3, 6 /* colour and alpha */, 8, false, Transparency::None, 0, 0, 9});
  const ImagePtr image(decodePng(png.data(), png.size()));
  ASSERT_NE(image, nullptr);
  ScratchDirectory scratch;
  writeFile("alpha.png", png);
  ASSERT_EQ(exitStatusOf(tool + " decode alpha.png alpha.bmp"), 0);
  const Bytes bmp = readFile("alpha.bmp");
  ASSERT_EQ(bmp.size(), 14u + 40u + 5u * 3u * 4u);
  EXPECT_EQ(bmp[10], 54);  // the pixels follow the header: no colour table
  EXPECT_EQ(bmp[14 + 14], 32);  // bits per pixel
  EXPECT_EQ(int32_t(bmp[22] | bmp[23] << 8 | bmp[24] << 16 | uint32_t(bmp[25]) << 24), -3);  // top-down
  Bytes expected;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      expected.insert(expected.end(), {image->rows[y][3 * x], image->rows[y][3 * x + 1], image->rows[y][3 * x + 2],
                                       alphaRow(image.get(), y)[x]});
  EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.end()), expected);
}

}  // namespace
