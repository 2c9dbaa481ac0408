// The transparency mask: classification, erosion and the four clean-up passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape/wregion.h"
#include "support/mask_fixtures.h"

namespace {

using Rows = std::vector<std::string>;

// Returns "(none)" when makeMask leaves mask null, so a case that expects rows fails with a
// printable value instead of dereferencing null.
Rows maskOf(const RasterImage* image) {
  WRegion work;
  work.makeMask(image);
  return work.mask ? maskText(work.mask) : Rows{"(none)"};
}

TEST(MakeMask, CleanUpPassesOnPaletteImages) {
  struct Case {
    const char* name;
    Rows image;  // palette indices; the key is the top-left one
    Rows mask;
  };
  // As the cases show, an interior 1 whose four edge neighbours are 0 becomes 0, and an interior 0
  // ringed by 1 becomes 1. In a 2 x 2 block, 0 1 over 1 0 turns its top-left 0 into 1, and 1 0
  // over 0 1 turns its top-left 1 into 0. A speck in row 0 is kept.
  const Case cases[] = {
      {"indices are compared, not colours", {"0020", "0120", "0000"}, {"0010", "0110", "0000"}},
      {"lone speck removed", {".....", "..#..", "....."}, {"00000", "00000", "00000"}},
      {"speck on the border stays", {"..#..", ".....", "....."}, {"00100", "00000", "00000"}},
      {"pinhole filled", {".###.", ".#.#.", ".###."}, {"01110", "01110", "01110"}},
      {"rising diagonal: 0 1 over 1 0", {".#", "#."}, {"11", "10"}},
      {"falling diagonal: 0 1 0 over 0 0 1", {".#.", "..#"}, {"000", "001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImagePtr image = imageFromText(c.image);
    // A second palette entry of the key's colour must not matter.
    image->colours[2] = image->colours[0];
    EXPECT_EQ(maskOf(image.get()), c.mask);
  }
}

// Width 5 at 8 bits uses 5 bytes per row, stored in 8. A biHeight of −3 marks the rows as
// top-down, while height stays 3.
TEST(MakeMask, HeaderColourTableAndRows) {
  ImagePtr image = blankImage8(5, 3, 7);
  WRegion work;
  work.makeMask(image.get());
  ASSERT_NE(work.mask, nullptr);
  const RasterImage& mask = *work.mask;
  EXPECT_EQ(mask.header.biSize, 40u);
  EXPECT_EQ(mask.header.biWidth, 5);
  EXPECT_EQ(mask.header.biHeight, -3);
  EXPECT_EQ(mask.height, 3);
  EXPECT_EQ(mask.header.biPlanes, 1);
  EXPECT_EQ(mask.header.biBitCount, 8);
  EXPECT_EQ(mask.header.biCompression, 0u);
  EXPECT_EQ(mask.header.biClrUsed, 0u);
  EXPECT_EQ(mask.scanCount, 0);
  EXPECT_EQ(mask.rows[2], mask.bits + 2 * 8) << "rows padded to 8 bytes";
  // Mask values index this table, so 0 shows as white and 1 as black.
  const int expected[][3] = {{255, 255, 255}, {0, 0, 0},     {255, 180, 180}, {0, 170, 0},
                             {0, 255, 255},   {255, 255, 0}, {255, 0, 255},   {0, 0, 0}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(mask.colours[i].rgbRed, expected[i][0]) << i;
    EXPECT_EQ(mask.colours[i].rgbGreen, expected[i][1]) << i;
    EXPECT_EQ(mask.colours[i].rgbBlue, expected[i][2]) << i;
  }
  // The loop starts at 7, so the last fixed entry has its reserved byte checked too, along with
  // the 248 unused entries.
  for (int i = 7; i < 256; ++i)
    EXPECT_EQ(mask.colours[i].rgbRed | mask.colours[i].rgbGreen | mask.colours[i].rgbBlue |
                  mask.colours[i].rgbReserved, 0) << i;
}

TEST(MakeMask, ColourToleranceIsSixteen) {
  // Height 3: no erosion, so the classification shows directly.
  struct Case {
    int byte;
    uint8_t value;
    char expected;
  };
  // The key is 100 in every byte. A byte 15 away in either direction still counts as background;
  // 16 or more away marks the pixel as foreground.
  const Case cases[] = {{0, 100 + 15, '0'}, {1, 100 - 15, '0'}, {2, 100 + 16, '1'}, {0, 100 - 16, '1'}, {2, 255, '1'}};
  for (const Case& c : cases) {
    ImagePtr image = blankImage24(3, 3, 100, 100, 100);
    // This is byte c.byte of pixel (2, 0), at three bytes per pixel.
    image->rows[0][3 * 2 + c.byte] = c.value;
    const Rows mask = maskOf(image.get());
    EXPECT_EQ(mask[0][2], c.expected) << "byte " << c.byte << " = " << int{c.value};
  }
  // Byte x of row y is raised by (x + y) % 16, and the key pixel's bytes by 0, 1 and 2. With x ≤
  // 11 and y ≤ 3, every byte differs from the key's by at most 12.
  ImagePtr near = blankImage24(4, 4, 50, 60, 70);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) near->rows[y][x] = static_cast<uint8_t>(near->rows[y][x] + (x + y) % 16);
  EXPECT_EQ(maskOf(near.get()), (Rows{"0000", "0000", "0000", "0000"}));
}

TEST(MakeMask, ColourImagesAreErodedTwice) {
  // An 8 x 7 foreground block with a background corner: two erosions clear
  // row 0 and the outer columns of rows 0 to h − 3, eat two pixels into the
  // block, and leave rows h − 2 and h − 1 as classified.
  ImagePtr image = blankImage24(8, 7, 200, 200, 200);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 24; ++x) image->rows[y][x] = 0;
  image->rows[0][0] = image->rows[0][1] = image->rows[0][2] = 200;
  // After the first pass, rows 1 to 4 hold 0 only in columns 0 and 7. The second pass spreads
  // those zeros and the cleared row 0 inward, leaving 00111100 in rows 2 to 4.
  EXPECT_EQ(maskOf(image.get()), (Rows{"00000000", "00000000", "00111100", "00111100", "00111100", "11111111",
                                       "11111111"}));
}

TEST(ErodeMask, BorderRowsAndTheLastEvaluatedRow) {
  struct Case {
    const char* name;
    Rows before, after;
  };
  // In the first case, the hole at (2, 3) spreads 0 into row 2, while rows 3 and 4 are copied
  // unchanged. In the last case, (2, 2) becomes 0 from the hole above it, yet (2, 3) stays 1; a
  // pass that read its own writes would have carried that 0 further down.
  const Case cases[] = {
      {"row h - 3 is eroded, rows h - 2 and h - 1 kept",
       {"#####", "#####", "#####", "##.##", "#####"},
       {"00000", "01110", "01010", "11011", "11111"}},
      {"height 3 is left alone", {"###", "###", "###"}, {"111", "111", "111"}},
      {"width 2 clears rows 0 to h - 3", {"##", "##", "##", "##", "##"}, {"00", "00", "00", "11", "11"}},
      {"width 1 too", {"#", "#", "#", "#"}, {"0", "0", "1", "1"}},
      {"reads the mask as it was before the pass", {"#####", "##.##", "#####", "#####", "#####", "#####"},
       {"00000", "00000", "01010", "01110", "11111", "11111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImagePtr mask = imageFromText(c.before);
    // With width 2 or 1, every column is an outer one, so rows 0 to h − 3 clear entirely.
    erodeMask(mask.get(), 0);
    EXPECT_EQ(maskText(mask.get()), c.after);
  }
}

TEST(MakeMask, NoMaskForAbsentOrUnsupportedImages) {
  WRegion work;
  work.makeMask(nullptr);
  EXPECT_EQ(work.mask, nullptr);
  // None of these bit counts yields a mask, even when the same WRegion is reused.
  for (int bitCount : {16, 32, 1, 4}) {
    ImagePtr image = blankImage8(4, 4, 0);
    image->header.biBitCount = static_cast<uint16_t>(bitCount);
    work.makeMask(image.get());
    EXPECT_EQ(work.mask, nullptr) << bitCount;
  }
}

TEST(MakeMask, ReplacesTheMaskAndAcceptsEmptyImages) {
  WRegion work;
  ImagePtr first = blankImage8(4, 4, 0);
  work.makeMask(first.get());
  ASSERT_NE(work.mask, nullptr);
  // A width of 0 still yields a mask, which replaces the 4 x 4 one and keeps height 3.
  ImagePtr empty = blankImage8(0, 3, 0);
  work.makeMask(empty.get());
  ASSERT_NE(work.mask, nullptr);
  EXPECT_EQ(work.mask->header.biWidth, 0);
  EXPECT_EQ(work.mask->height, 3);
}

TEST(MakeMask, PixelBufferTooLargeShowsTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer aborts on the oversized request instead of failing it";
#endif
  // At 2^30 by 2^30 and 8 bits, the pixels need about 2^60 bytes, so the request fails and mask
  // stays null.
  RasterImage huge{};
  huge.header.biWidth = 1 << 30;
  huge.header.biBitCount = 8;
  huge.height = 1 << 30;
  huge.header.biHeight = -huge.height;
  WRegion work;
  testing::internal::CaptureStderr();
  work.makeMask(&huge);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vemlo: Not enough memory for mask.\n");
  EXPECT_EQ(work.mask, nullptr);
}

}  // namespace
