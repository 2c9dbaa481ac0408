// Turning pictures upright: every orientation on pictures of every kind
// beside Pillow's exif_transpose, composition checked by its action on a
// picture, and the refusals that leave a picture as stored.
#include "image/orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "support/raster_image_ptr.h"
#include "support/pillow_transpose.h"
#include "support/record_shape.h"
#include "support/rgba_pictures.h"
#include "support/scratch_dir.h"

namespace {

constexpr Orientation kAll[] = {Orientation::AsStored,        Orientation::MirrorLeftRight, Orientation::Turn180,
                                Orientation::MirrorTopBottom, Orientation::Transpose,       Orientation::TurnClockwise,
                                Orientation::Transverse,      Orientation::TurnAnticlockwise};

struct Layout {
  int32_t width, height, bitCount;
  bool alpha;
};

uint8_t noise(int32_t x, int32_t y, int channel) { return uint8_t((x * 73 + y * 151 + channel * 59) * 2654435761u >> 24); }

// A picture whose every pixel differs from its neighbours, with a colour
// table of 256 different colours when it has 8 bits.
ImagePtr picture(const Layout& layout) {
  ImagePtr image(newPicture(layout.width, layout.height, layout.bitCount, layout.alpha));
  const int pixelBytes = layout.bitCount / 8;
  for (int32_t y = 0; y < layout.height; ++y)
    for (int32_t x = 0; x < layout.width; ++x) {
      for (int c = 0; c < pixelBytes; ++c) image->rows[y][x * pixelBytes + c] = noise(x, y, c);
      if (layout.alpha) alphaRow(image.get(), y)[x] = noise(x, y, 3);
    }
  for (int i = 0; i < 256; ++i) image->colours[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A), 0};
  return image;
}

// Whether every byte past the pixels of each row, colour and alpha, is zero
// as newPicture made it.
bool paddingIsZero(const RasterImage& image) {
  const int32_t width = image.header.biWidth, used = width * image.header.biBitCount / 8;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t i = used; i < rowStride(width, image.header.biBitCount); ++i)
      if (image.rows[y][i]) return false;
    for (int32_t i = width; image.alpha && i < rowStride(width, 8); ++i)
      if (alphaRow(&image, y)[i]) return false;
  }
  return true;
}

// The stored picture placed into a new oriented one in bands of 1, 7 and 130
// rows in turn, as a loader that decodes a band at a time places them.
ImagePtr placedInBands(const RasterImage& stored, Orientation orientation) {
  const int32_t width = stored.header.biWidth, height = stored.height, bitCount = stored.header.biBitCount;
  const bool swaps = swapsSides(orientation);
  ImagePtr oriented(newPicture(swaps ? height : width, swaps ? width : height, bitCount, stored.alpha != nullptr));
  std::memcpy(oriented->colours, stored.colours, sizeof stored.colours);
  const int32_t bands[] = {1, 7, 130};
  for (int32_t first = 0, band = 0; first < height; ++band) {
    const int32_t count = std::min(bands[band % 3], height - first);
    const StoredRows rows{stored.rows[first], size_t(rowStride(width, bitCount)),
                          stored.alpha ? alphaRow(&stored, first) : nullptr, size_t(rowStride(width, 8)), first, count};
    EXPECT_TRUE(placeOrientedRows(oriented.get(), orientation, rows));
    first += count;
  }
  return oriented;
}

// Non-square pictures, with and without row padding, of every kind; pictures
// of one pixel, one row and one column; and pictures of several tiles with
// pieces of tiles at their edges.  Each turned whole by orientImage and
// placed band by band by placeOrientedRows.
TEST(Orientation, EveryOrientationBesidePillow) {
  const Layout layouts[] = {
      {5, 3, 24, false}, {7, 4, 24, false}, {5, 3, 8, false}, {6, 4, 8, false},   {5, 3, 24, true},
      {7, 2, 24, true},  {1, 1, 24, false}, {1, 1, 8, false}, {1, 6, 24, true},   {6, 1, 8, false},
      {9, 1, 24, true},  {1, 9, 8, false},  {150, 70, 24, true}, {131, 67, 8, false}, {64, 128, 24, false},
  };
  ScratchDir dir;
  std::vector<RgbaPicture> pictures;
  for (const Layout& layout : layouts) pictures.push_back(rgbaOf(*picture(layout)));
  const std::vector<std::vector<RgbaPicture>> transposed = pillowTransposed(dir, pictures);
  for (size_t i = 0; i < std::size(layouts); ++i) {
    const Layout& layout = layouts[i];
    for (const Orientation orientation : kAll) {
      SCOPED_TRACE(std::to_string(layout.width) + "x" + std::to_string(layout.height) + "x" +
                   std::to_string(layout.bitCount) + (layout.alpha ? " with alpha" : "") + ", orientation " +
                   std::to_string(int(orientation)));
      ImagePtr image = picture(layout);
      const RasterImage* record = image.get();
      ASSERT_TRUE(orientImage(image.get(), orientation));
      EXPECT_EQ(image.get(), record);
      expectWellFormed(*image, layout.bitCount);
      EXPECT_EQ(image->alpha != nullptr, layout.alpha);
      EXPECT_TRUE(paddingIsZero(*image));
      EXPECT_EQ(std::memcmp(image->colours, picture(layout)->colours, sizeof image->colours), 0);
      const RgbaPicture& pillow = transposed[i][int(orientation) - 1];
      EXPECT_EQ(difference(rgbaOf(*image), pillow), "");
      EXPECT_EQ(image->header.biWidth, swapsSides(orientation) ? layout.height : layout.width);
      const ImagePtr banded = placedInBands(*picture(layout), orientation);
      EXPECT_TRUE(paddingIsZero(*banded));
      EXPECT_EQ(difference(rgbaOf(*banded), pillow), "");
    }
  }
}

// The key operations are the quarter turns and the mirror; what the window
// shows is the file's orientation composed with the keys pressed since.
TEST(Orientation, KeyOperationsAndNamedCompositions) {
  struct Step {
    Orientation first, then, result;
  } steps[] = {
      {kTurnQuarterRight, kTurnQuarterRight, Orientation::Turn180},
      {kTurnQuarterRight, kTurnQuarterLeft, Orientation::AsStored},
      {kMirror, kMirror, Orientation::AsStored},
      {kMirror, kTurnQuarterRight, Orientation::Transverse},
      {kTurnQuarterRight, kMirror, Orientation::Transpose},
      {Orientation::TurnAnticlockwise, kMirror, Orientation::Transverse},
      {Orientation::TurnClockwise, kTurnQuarterLeft, Orientation::AsStored},
      {Orientation::MirrorTopBottom, kMirror, Orientation::Turn180},
      {Orientation::Transpose, kTurnQuarterLeft, Orientation::MirrorTopBottom},
  };
  for (const Step& step : steps)
    EXPECT_EQ(composed(step.first, step.then), step.result) << int(step.first) << " then " << int(step.then);
  Orientation shown = Orientation::AsStored;
  for (int turn = 0; turn < 4; ++turn) shown = composed(shown, kTurnQuarterLeft);
  EXPECT_EQ(shown, Orientation::AsStored);
}

// The eight orientations act on a picture as the symmetries of a rectangle do
// (the dihedral group of order 8): turning by first and then by then is
// turning once by composed(first, then), for all 64 pairs; as stored is
// the identity, and each orientation has exactly one inverse.
TEST(Orientation, CompositionIsTheGroupsProduct) {
  const Layout layout{3, 2, 24, true};
  const auto turned = [&](std::initializer_list<Orientation> orientations) {
    ImagePtr image = picture(layout);
    for (const Orientation orientation : orientations) EXPECT_TRUE(orientImage(image.get(), orientation));
    return rgbaOf(*image);
  };
  for (const Orientation first : kAll) {
    int inverses = 0;
    for (const Orientation then : kAll) {
      SCOPED_TRACE(std::to_string(int(first)) + " then " + std::to_string(int(then)));
      EXPECT_EQ(difference(turned({first, then}), turned({composed(first, then)})), "");
      inverses += composed(first, then) == Orientation::AsStored;
    }
    EXPECT_EQ(inverses, 1);
    EXPECT_EQ(composed(first, Orientation::AsStored), first);
    EXPECT_EQ(composed(Orientation::AsStored, first), first);
  }
}

TEST(Orientation, NumbersOutsideOneToEightAreAsStored) {
  for (const int number : {-1, 0, 9, 255}) EXPECT_EQ(orientationOfNumber(number), Orientation::AsStored) << number;
  for (int number = 1; number <= 8; ++number) EXPECT_EQ(int(orientationOfNumber(number)), number);
}

// A band that does not lie within the stored picture, or whose alpha does
// not match the picture's, is placed nowhere.
TEST(Orientation, BandsOutsideThePictureArePlacedNowhere) {
  const ImagePtr stored = picture({5, 3, 24, true});
  const uint8_t* colour = stored->rows[0];
  const uint8_t* alpha = alphaRow(stored.get(), 0);
  const StoredRows bands[] = {
      {colour, 16, alpha, 8, -1, 2}, {colour, 16, alpha, 8, 2, 2},    {colour, 16, alpha, 8, 0, -1},
      {colour, 16, alpha, 8, 4, 0},  {colour, 16, nullptr, 8, 0, 3},  {colour, 16, alpha, 8, INT32_MAX, 2},
  };
  for (const Orientation orientation : {Orientation::MirrorTopBottom, Orientation::TurnClockwise}) {
    const bool swaps = swapsSides(orientation);
    const ImagePtr oriented(newPicture(swaps ? 3 : 5, swaps ? 5 : 3, 24, true));
    for (const StoredRows& band : bands)
      EXPECT_FALSE(placeOrientedRows(oriented.get(), orientation, band)) << band.first << "+" << band.count;
    const ImagePtr opaque(newPicture(swaps ? 3 : 5, swaps ? 5 : 3, 24, false));
    EXPECT_FALSE(placeOrientedRows(opaque.get(), orientation, {colour, 16, alpha, 8, 0, 3}));
    for (int32_t y = 0; y < oriented->height; ++y) EXPECT_TRUE(rowIsZero(*oriented, y)) << y;
  }
}

// A picture within the decode bound whose turned copy would pass it keeps
// its planes; the check comes before any allocation, so the record's planes
// need not exist for it.
TEST(Orientation, TurnedCopyPastTheDecodeBoundIsRefused) {
  ImagePtr image(newRasterImage());
  image->header.biWidth = 30000;
  image->height = 20000;  // 1.8 GB at 24 bits: within the bound alone, not twice
  image->header.biHeight = -20000;
  image->header.biBitCount = 24;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(orientImage(image.get(), Orientation::TurnClockwise));
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message.rfind("orientation: ", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  EXPECT_EQ(image->header.biWidth, 30000);
  EXPECT_EQ(image->height, 20000);
  EXPECT_EQ(image->bits, nullptr);
}

}  // namespace
