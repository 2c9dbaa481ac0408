// Releasing a palette handle is the one window-system call the core needs;
// each platform links its own definition.
#pragma once

#include "image/bitmap_types.h"

void deletePaletteHandle(HPALETTE palette);
