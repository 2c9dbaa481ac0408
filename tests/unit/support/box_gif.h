// Pictures for window and tool tests: a background of index 0 (30, 160, 40)
// with filled boxes of index 1 (200, 50, 60), as GIF bytes or a temporary file.
// Portable: the Win32 tests under Wine use it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "window/geometry.h"

std::vector<uint8_t> boxesGif(int width, int height, const std::vector<Rect>& boxes);

// Writes boxesGif with one box into the test temporary folder; returns its path.
std::string writeBoxGif(const std::string& name, int width, int height, Rect box);

// An animation looping for ever whose frame k shows box k in index 1 on a
// transparent screen, for delay hundredths of a second, its rectangle
// cleared before the next.
std::vector<uint8_t> movingBoxGif(int width, int height, const std::vector<Rect>& boxes, int delay);

// Writes bytes into the test temporary folder; returns its path.
std::string writeTestFile(const std::string& name, const std::vector<uint8_t>& bytes);
