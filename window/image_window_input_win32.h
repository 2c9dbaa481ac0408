// The window procedure of the image windows: mouse, keys, drops and the open
// request of a second instance, turned into image window and application operations.
#pragma once

#include <windows.h>

// The open request's replies that name no window.
constexpr LRESULT kOpenRequestWithoutText = 3;
constexpr LRESULT kOpenRequestOutOfMemory = 4;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
