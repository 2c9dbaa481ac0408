/*
 * Paints in-memory RasterImages into a real Win32 test window with ImageView::paint and reads the
 * pixels back through TestWindow. Two builders make the inputs. One is an 8-bit image whose
 * four-entry colour table is easy to recognise. The other is a 24-bit card whose every pixel
 * cardColour can compute. The tests cover the logical palette made from a colour table, the
 * HPALETTE made once per indexed image and deleted with it, pixel-exact drawing, alpha compositing
 * over the checkerboard under a clip and from an offset, painting of no image, and the error line
 * drawn when the draw call fails.
 */
#include "image/image_view_win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "image/checkerboard.h"
#include "support/test_window.h"

namespace {

// An 8-bit image of the given size whose pixel (x, y) is index (x + y) % 4.
RasterImage* makeIndexedImage(int32_t width, int32_t height) {
  RasterImage* image = newRasterImage();
  image->header.biBitCount = 8;
  image->header.biWidth = width;
  image->height = height;
  // A negative biHeight marks the DIB top-down, so row 0 is painted at window row 0, which every
  // pixel check at (x, y) relies on; image->height keeps the positive count.
  image->header.biHeight = -height;
  EXPECT_TRUE(allocatePixels(image, rowStride(width, 8)));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) image->rows[y][x] = uint8_t((x + y) % 4);
  // RGBQUAD is blue, green, red, reserved, so entries 0 to 3 show as red, green, blue and RGB(120,
  // 80, 40).
  const RGBQUAD colours[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {40, 80, 120, 0}};
  std::memcpy(image->colours, colours, sizeof colours);
  return image;
}

// A 24-bit card of 203 × 121 (rows padded) whose pixel (x, y) is red x,
// green 2y, blue 200 or 40 in a 16-pixel checkerboard.
constexpr int32_t kCardWidth = 203, kCardHeight = 121;

COLORREF cardColour(int32_t x, int32_t y) {
  // Every channel fits a byte: x is at most 202 and 2y at most 240. Example: (17, 33) gives red
  // 17, green 66, and 17/16 + 33/16 = 3 is odd, so blue 200.
  return RGB(x, 2 * y, (x / 16 + y / 16) % 2 ? 200 : 40);
}

RasterImage* makeCard() {
  RasterImage* image = newRasterImage();
  image->header.biBitCount = 24;
  image->header.biWidth = kCardWidth;
  image->height = kCardHeight;
  image->header.biHeight = -kCardHeight;
  EXPECT_TRUE(allocatePixels(image, rowStride(kCardWidth, 24)));
  for (int32_t y = 0; y < kCardHeight; ++y) {
    for (int32_t x = 0; x < kCardWidth; ++x) {
      const COLORREF colour = cardColour(x, y);
      // Each row holds 203 × 3 = 609 bytes of pixels, not a multiple of four, so rows carry
      // padding and a wrong stride would skew every later row.
      uint8_t* pixel = image->rows[y] + 3 * x;
      // 24-bit DIB pixels are stored blue, green, red, the reverse of COLORREF's order.
      pixel[0] = GetBValue(colour);
      pixel[1] = GetGValue(colour);
      pixel[2] = GetRValue(colour);
    }
  }
  return image;
}

}  // namespace

TEST(ImageView, LogPaletteSwapsToRedFirst) {
  RasterImage* image = newRasterImage();
  image->colours[5] = {10, 20, 30, 0};
  // The RGBQUAD above is blue 10, green 20, red 30, so the log palette entry must carry red 30
  // first; all 256 slots are expected even though only entry 5 was set.
  LOGPALETTE* palette = ImageView::mkLogPalette(image);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->palVersion, 0x300);
  EXPECT_EQ(palette->palNumEntries, 256);
  const PALETTEENTRY& entry = palette->palPalEntry[5];
  EXPECT_EQ(entry.peRed, 30);
  EXPECT_EQ(entry.peGreen, 20);
  EXPECT_EQ(entry.peBlue, 10);
  EXPECT_EQ(entry.peFlags, 0);
  // The palette is released with std::free, so the test takes it as owned by the caller and
  // allocated with malloc.
  std::free(palette);
  freeRasterImage(image);
}

TEST(ImageView, PaletteIsMadeOnceForIndexedImagesOnly) {
  TestWindow window(64, 32);
  RasterImage* indexed = makeIndexedImage(64, 32);
  ImageView::paint(window.dc(), indexed, 0, 0);
  const HPALETTE first = indexed->palette;
  // The first paint of an 8-bit image leaves an HPALETTE on the image and keeps no logPalette
  // behind.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(indexed->logPalette, nullptr);
  ImageView::paint(window.dc(), indexed, 0, 0);
  // The second paint must reuse the same handle rather than make another.
  EXPECT_EQ(indexed->palette, first);
  EXPECT_EQ(GetObjectType(first), DWORD(OBJ_PAL));
  freeRasterImage(indexed);
  // freeRasterImage deleted the palette with the image.
  EXPECT_EQ(GetObjectType(first), 0u);

  RasterImage* card = makeCard();
  ImageView::paint(window.dc(), card, 0, 0);
  ImageView::paint(window.dc(), card, 0, 0);
  // A 24-bit image is painted without any palette, even after two paints.
  EXPECT_EQ(card->palette, nullptr);
  freeRasterImage(card);
}

TEST(ImageView, PaintDrawsTheImagePixelForPixel) {
  TestWindow window(kCardWidth, kCardHeight);
  RasterImage* card = makeCard();
  ImageView::paint(window.dc(), card, 0, 0);
  // (202, 0) and (202, 120) are the last column and row, where a wrong stride or row order would
  // show first.
  for (const POINT p : {POINT{0, 0}, POINT{202, 0}, POINT{17, 33}, POINT{202, 120}, POINT{100, 60}}) {
    EXPECT_EQ(window.pixel(p.x, p.y), cardColour(p.x, p.y)) << p.x << "," << p.y;
  }
  freeRasterImage(card);
}

// The card with an alpha plane: its left half opaque, its right half clear.
RasterImage* makeHalfClearCard() {
  RasterImage* image = makeCard();
  // The alpha plane is 255 for columns 0 to 99 and 0 from column 100 on, so the opaque edge lies
  // between x = 99 and x = 100.
  EXPECT_TRUE(allocateAlpha(image));
  for (int32_t y = 0; y < kCardHeight; ++y)
    for (int32_t x = 0; x < kCardWidth; ++x) alphaRow(image, y)[x] = x < 100 ? 255 : 0;
  return image;
}

// What the half-clear card shows at (x, y): the card, or the checkerboard.
COLORREF halfClearColour(int32_t x, int32_t y) {
  if (x < 100) return cardColour(x, y);
  // A square is dark when exactly one of its column and row parities is odd, so the shades
  // alternate along both axes.
  const uint8_t level = ((x / kCheckerSquare) % 2 == 1) != ((y / kCheckerSquare) % 2 == 1) ? kCheckerDark : kCheckerLight;
  return RGB(level, level, level);
}

// A picture with alpha is composited over the checkerboard for the rows the
// clip asks for and no others, also from an offset.
TEST(ImageView, TransparentPictureIsCompositedWhereTheClipAsks) {
  TestWindow window(kCardWidth, kCardHeight);
  RasterImage* card = makeHalfClearCard();
  window.fill(RGB(1, 2, 3));
  // Drawing is restricted to rows 40 to 44; the bottom edge 45 is exclusive.
  IntersectClipRect(window.dc(), 0, 40, kCardWidth, 45);
  ImageView::paint(window.dc(), card, 0, 0);
  // GDI clips the later reads and fills too, so the clip is removed before they run.
  SelectClipRgn(window.dc(), nullptr);
  for (int32_t y : {40, 44})
    for (int32_t x : {0, 99, 100, 108, 202}) EXPECT_EQ(window.pixel(x, y), halfClearColour(x, y)) << x << "," << y;
  // Everything outside the clip keeps the fill colour, proving paint drew no rows beyond it.
  EXPECT_EQ(window.countPixelsNot(RGB(1, 2, 3), RECT{0, 0, kCardWidth, 40}), 0);
  EXPECT_EQ(window.countPixelsNot(RGB(1, 2, 3), RECT{0, 45, kCardWidth, kCardHeight}), 0);
  // From (3, 70) of the picture: window pixel (x, y) shows picture pixel (x + 3, y + 70).
  window.fill(RGB(1, 2, 3));
  ImageView::paint(window.dc(), card, 3, 70);
  // Window (96, 10) shows picture (99, 80), the last opaque column, and (97, 10) shows (100, 80),
  // the first clear one.
  for (const POINT p : {POINT{0, 0}, POINT{96, 10}, POINT{97, 10}, POINT{150, 50}})
    EXPECT_EQ(window.pixel(p.x, p.y), halfClearColour(p.x + 3, p.y + 70)) << p.x << "," << p.y;
  // From row 70 only 121 − 70 = 51 picture rows remain, so window rows 51 and below must stay
  // untouched.
  EXPECT_EQ(window.countPixelsNot(RGB(1, 2, 3), RECT{0, kCardHeight - 70, kCardWidth, kCardHeight}), 0);
  freeRasterImage(card);
}

TEST(ImageView, IndexedImageIsDrawnThroughItsColourTable) {
  TestWindow window(8, 8);
  RasterImage* indexed = makeIndexedImage(8, 8);
  ImageView::paint(window.dc(), indexed, 0, 0);
  // The index is (x + y) % 4: (0, 0) is 0, red; (1, 0) is 1, green; (1, 1) is 2, blue; (2, 1) is
  // 3.
  EXPECT_EQ(window.pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(window.pixel(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(window.pixel(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(window.pixel(2, 1), RGB(120, 80, 40));
  freeRasterImage(indexed);
}

TEST(ImageView, PaintOfNoImageDrawsNothing) {
  TestWindow window(32, 32);
  window.fill(RGB(1, 2, 3));
  // A null image must return without drawing anything.
  ImageView::paint(window.dc(), nullptr, 0, 0);
  EXPECT_EQ(window.countPixelsNot(RGB(1, 2, 3)), 0);
}

TEST(ImageView, FailedDrawWritesTheCallNameAtRow80) {
  TestWindow window(400, 120);
  window.fill(RGB(255, 255, 255));
  RasterImage* card = makeCard();
  // An unknown compression makes the header invalid, so SetDIBitsToDevice fails.
  card->header.biCompression = 99;
  // The paint fails inside SetDIBitsToDevice and reports the failure as a line of text instead of
  // pixels.
  ImageView::paint(window.dc(), card, 0, 0);
  // The text line starts at (1, 80); nothing is written above it.
  EXPECT_GT(window.countPixelsNot(RGB(255, 255, 255), RECT{0, 80, 400, 100}), 20);
  // RECT bottom 79 is exclusive, so rows 0 to 78 are the ones checked.
  EXPECT_EQ(window.countPixelsNot(RGB(255, 255, 255), RECT{0, 0, 400, 79}), 0);
  freeRasterImage(card);
}

TEST(ImageView, ErrorLineIsTheCallNameThenTheSystemText) {
  TestWindow window(400, 40);
  window.fill(RGB(255, 255, 255));
  // The test expects paintError to take its message from the thread's last error, so that error is
  // set just before the call.
  SetLastError(ERROR_INVALID_PARAMETER);
  ImageView::paintError(window.dc(), "SetDIBitsToDevice", 1);
  TestWindow reference(400, 40);
  reference.fill(RGB(255, 255, 255));
  char text[128] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_INVALID_PARAMETER, 0, text,
                 sizeof text, nullptr);
  // An empty system text would leave the comparison checking only the call name.
  ASSERT_NE(text[0], '\0');
  const std::string line = std::string("SetDIBitsToDevice: ") + text;
  // The reference draws the expected line at (1, 1) in the default font, so samePixelsAs holds
  // only if paintError drew exactly this text at this spot.
  TextOutA(reference.dc(), 1, 1, line.c_str(), int(line.size()));
  // Guards against both windows staying white, where samePixelsAs would pass trivially.
  EXPECT_GT(window.countPixelsNot(RGB(255, 255, 255)), 20);
  EXPECT_TRUE(window.samePixelsAs(reference));
}
