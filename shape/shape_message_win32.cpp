/*
 * Shows the message as a modal Win32 box with an OK button.
 */
#include <windows.h>

#include "shape/shape_message.h"

void showShapeMessage(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }
