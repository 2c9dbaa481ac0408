// ImageView: draws a RasterImage into a device context with one
// SetDIBitsToDevice call, making its GDI palette on first use; a picture with
// its own transparency is drawn over a checkerboard, band by band.
#pragma once

#include <windows.h>

#include "image/raster_image.h"

class ImageView {
 public:
  // A 256-entry LOGPALETTE from the image's colour table (red first, as GDI
  // wants), or nothing after telling the user memory ran out.  Caller frees it.
  static LOGPALETTE* mkLogPalette(const RasterImage* image);

  // Creates the image's palette once, for images below 16 bits per pixel.
  static void ensurePalette(RasterImage* image);

  // Draws the whole image with its top-left corner at (-xOffset, -yOffset).
  // Failing calls write their error into the window and drawing goes on.
  static void paint(HDC dc, RasterImage* image, int xOffset, int yOffset);

  // Draws the rows of a picture with an alpha plane that the device context's
  // clip box needs, blended over the checkerboard.
  static void paintOverCheckerboard(HDC dc, const RasterImage* image, int xOffset, int yOffset);

  // Writes "call: system text" for the thread's last error at (1, y).
  static void paintError(HDC dc, const char* callName, int y);
};
