#include "image/image_view_win32.h"

#include <cstdio>
#include <cstdlib>

LOGPALETTE* ImageView::mkLogPalette(const RasterImage* image) {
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
    logPalette->palPalEntry[i] = {colour.rgbRed, colour.rgbGreen, colour.rgbBlue, 0};
  }
  return logPalette;
}

void ImageView::ensurePalette(RasterImage* image) {
  if (image->header.biBitCount >= 16 || image->palette) return;
  image->logPalette = mkLogPalette(image);
  if (image->logPalette) {
    image->palette = CreatePalette(image->logPalette);
    std::free(image->logPalette);
  }
  image->logPalette = nullptr;
}

void ImageView::paint(HDC dc, RasterImage* image, int xOffset, int yOffset) {
  if (!image) return;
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
  TextOutA(dc, 1, y, line, length < int(sizeof line) ? length : int(sizeof line) - 1);
}
