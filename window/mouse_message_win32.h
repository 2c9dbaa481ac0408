// Mouse positions as window messages carry them.
#pragma once

#include <windows.h>

#include "window/geometry.h"

// The client point of a mouse message: two signed 16-bit values in lParam.
inline Point clientPoint(LPARAM lParam) {
  return {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// A client point of the window in screen coordinates.
inline Point toScreen(HWND hwnd, Point client) {
  POINT point = {client.x, client.y};
  ClientToScreen(hwnd, &point);
  return {point.x, point.y};
}
