// Where the arrangements put a window of size w × h in a work area whose right
// and bottom edges are W and H (the usable area runs from (0, 0)), given the
// generator's draws.  32-bit integers, products before divisions, truncating.
#pragma once

#include "window/geometry.h"

// Centred: ((W − w) / 2, (H − h) / 2).
Point stackCentreOrigin(Size size, int32_t W, int32_t H);
// Centre at a random point of [16, W − 16] × [16, H − 16].
Point spreadAcrossOrigin(int32_t draw1, int32_t draw2, Size size, int32_t W, int32_t H);
// Centre at a random point of the square of side H / 4 − 16 at the top-right corner.
Point spreadTopRightOrigin(int32_t draw1, int32_t draw2, Size size, int32_t W, int32_t H);
// Centred on (W − 32, 32).
Point shrinkStackOrigin(Size size, int32_t W);
