/*
 * Draws a RasterImage into a GDI device context. paint sends an image with an alpha plane to
 * paintOverCheckerboard, which composites only the clip box's rows into a 24-bit band buffer and
 * draws them band by band. Other images go out in one SetDIBitsToDevice call, after ensurePalette
 * has built a GDI palette through mkLogPalette for images below 16 bits. A failing GDI call is
 * reported in the window by paintError, at a fixed row for each call.
 */
#include "image/image_view_win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "image/allocation.h"
#include "image/checkerboard.h"

LOGPALETTE* ImageView::mkLogPalette(const RasterImage* image) {
  // LOGPALETTE already holds one entry, so 255 more make room for 256.
  auto* logPalette =
      static_cast<LOGPALETTE*>(std::malloc(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY)));
  if (!logPalette) {
    MessageBoxA(nullptr, "Not enough memory to make a logical palette",
                "ImageView::mkLogPalette", MB_OK);
    return nullptr;
  }
  logPalette->palVersion = 0x300;
  logPalette->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& colour = image->colours[i];
    // The colour table is blue-green-red, while GDI entries are red-green-blue with no flags.
    logPalette->palPalEntry[i] = {colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0};
  }
  return logPalette;
}

void ImageView::ensurePalette(RasterImage* image) {
  // A palette, once made, is kept; a failed CreatePalette leaves it null, so the next paint tries
  // again.
  if (image->header.biBitCount >= 16 || image->palette) return;
  image->logPalette = mkLogPalette(image);
  if (image->logPalette) {
    image->palette = CreatePalette(image->logPalette);
    std::free(image->logPalette);
  }
  // Only CreatePalette needs the LOGPALETTE, so the field never keeps it.
  image->logPalette = nullptr;
}

void ImageView::paintOverCheckerboard(HDC dc, const RasterImage* image, int xOffset, int yOffset) {
  const int32_t width = image->header.biWidth;
  // Only the bands the paint needs: a picture larger than the screen is not
  // composited whole at every paint.
  RECT clip = {0, 0, width, image->height};
  GetClipBox(dc, &clip);
  // Clip rows are device rows, and adding yOffset turns them into image rows; the sum is taken in
  // 64 bits so it cannot overflow.
  const auto bands = planCompositeBands(width, image->height, int64_t{clip.top} + yOffset, int64_t{clip.bottom} + yOffset);
  if (!bands) return;
  std::unique_ptr<uint8_t, BlockRelease> band(static_cast<uint8_t*>(allocateBlock(bands->bandBytes)));
  if (!band) return;  // nothing shown until the next paint finds the memory
  const size_t stride = size_t(rowStride(width, 24));
  BITMAPINFOHEADER header = image->header;
  header.biBitCount = 24;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(&header);
  for (int32_t top = bands->first; top < bands->end; top += bands->bandRows) {
    const int32_t rows = std::min(bands->bandRows, bands->end - top);
    for (int32_t r = 0; r < rows; ++r) compositeRow(image, top + r, band.get() + size_t(r) * stride);
    // A negative height makes the band top-down, so band row 0 is image row top and lands at
    // device row top - yOffset.
    header.biHeight = -rows;
    if (!SetDIBitsToDevice(dc, -xOffset, top - yOffset, DWORD(width), DWORD(rows), 0, 0, 0, UINT(rows),
                           band.get(), info, DIB_RGB_COLORS)) {
      paintError(dc, "SetDIBitsToDevice", 80);
      return;
    }
  }
}

void ImageView::paint(HDC dc, RasterImage* image, int xOffset, int yOffset) {
  if (!image) return;
  if (image->alpha) {
    paintOverCheckerboard(dc, image, xOffset, yOffset);
    return;
  }
  // Palette devices need the palette selected and realised before drawing; the error rows 1, 40
  // and 80 keep the messages from overlapping.
  if (image->header.biBitCount < 16) {
    ensurePalette(image);
    if (!SelectPalette(dc, image->palette, FALSE)) paintError(dc, "SelectPalette", 1);
    if (RealizePalette(dc) == GDI_ERROR) paintError(dc, "RealizePalette", 40);
  }
  const auto* info = reinterpret_cast<const BITMAPINFO*>(&image->header);
  if (!SetDIBitsToDevice(dc, -xOffset, -yOffset, DWORD(image->header.biWidth),
                         DWORD(image->height), 0, 0, 0, UINT(image->height), image->bits, info,
                         DIB_RGB_COLORS))
    paintError(dc, "SetDIBitsToDevice", 80);
}

void ImageView::paintError(HDC dc, const char* callName, int y) {
  char text[128] = "";
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), 0, text,
                      sizeof text, nullptr))
    text[0] = '\0';
  char line[256];
  const int length = std::snprintf(line, sizeof line, "%s: %s", callName, text);
  // snprintf returns the untruncated length, so a longer line is cut to the 255 characters the
  // buffer holds.
  TextOutA(dc, 1, y, line, length < int(sizeof line) ? length : int(sizeof line) - 1);
}
