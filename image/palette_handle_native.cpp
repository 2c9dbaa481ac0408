#include "image/palette_handle.h"

// Without a window system no palette is ever made, so there is nothing to free.
void deletePaletteHandle(HPALETTE) {}
