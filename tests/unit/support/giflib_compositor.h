// The GIF tests' reference animation: giflib reads the file (DGifSlurp) and a
// naive compositor, written from the rules and sharing nothing with
// image/animation, draws its frames on an RGBA canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "support/reference_animation.h"

// The animation of the GIF in bytes: the logical screen, fully transparent at
// first; each frame drawn at its offset and clipped to the screen, its
// transparent index leaving the canvas as it is; disposal 2 clears the
// frame's rectangle to transparent, 3 puts back the whole canvas as it was
// before the frame, others keep it.  Plays: 1 without a NETSCAPE2.0 loop, for
// ever for a count of 0, count + 1 otherwise.  A file giflib cannot read to
// its end gives the frames it read whole.
ReferenceAnimation composeWithGiflib(const std::vector<uint8_t>& bytes);
