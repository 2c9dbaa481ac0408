// The window classes of the program's popup windows.
#pragma once

#include <windows.h>

// Registers a class with double clicks, the system's application icon and the
// stock grey background.  Every creation registers; a repeat fails harmlessly.
inline void registerPopupClass(HINSTANCE instance, const char* name, WNDPROC procedure,
                               HCURSOR cursor) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = cursor;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = name;
  RegisterClassExA(&windowClass);
}
