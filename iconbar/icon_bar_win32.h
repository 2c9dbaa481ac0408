// The icon bar's window on Win32: its window procedure and the drawing of a
// strip, whole or one rectangle of it, into a device context.
#pragma once

#include <windows.h>

#include "image/raster_image.h"

// Draws the rectangle of the image at the same place on the device, or the whole
// image at (0, 0) without one.  Failing calls are reported with the system
// error box; a failed palette call does not stop the drawing.  No image: nothing.
void drawImageRect(HDC dc, RasterImage* image, const RECT* rect);

// The window procedure of the class "iconbar"; the window's user data holds its IconBar.
LRESULT CALLBACK iconBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
