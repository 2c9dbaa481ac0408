/*
 * Frees a palette handle with the Windows DeleteObject call.
 */
#include "image/palette_handle.h"

void deletePaletteHandle(HPALETTE palette) { DeleteObject(palette); }
