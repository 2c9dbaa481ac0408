// The Win32 bitmap structures a RasterImage embeds.  On Windows they are the
// real ones; elsewhere they are layout-identical stand-ins, so the record can
// be handed to SetDIBitsToDevice unchanged and the core builds anywhere.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t WORD;
typedef uint8_t BYTE;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// Opaque outside Windows: only the Win32 drawing layer ever makes these.
struct tagLOGPALETTE;
typedef tagLOGPALETTE LOGPALETTE;
typedef struct HPALETTE__* HPALETTE;

constexpr DWORD BI_RGB = 0;
#endif

#include <cstddef>

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4, "biWidth offset");
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == 8, "biHeight offset");
static_assert(offsetof(BITMAPINFOHEADER, biPlanes) == 12, "biPlanes offset");
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14, "biBitCount offset");
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16, "biCompression offset");
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20, "biSizeImage offset");
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32, "biClrUsed offset");
static_assert(offsetof(BITMAPINFOHEADER, biClrImportant) == 36, "biClrImportant offset");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
static_assert(offsetof(RGBQUAD, rgbRed) == 2, "RGBQUAD stores blue first");
