// An animated GIF's frames composed on its logical screen.
#pragma once

#include <cstddef>
#include <memory>

#include "image/animation/frame_source.h"
#include "image/decode/file_bytes.h"

// The source of the GIF in bytes[0, size) when it holds at least two frames,
// taking the bytes; otherwise nothing, the bytes left with the caller, for
// the still picture's decoder.  Each frame is drawn at its offset, clipped to
// the screen; a transparent index leaves the canvas under it; disposal 0 and
// 1 keep the frame, 2 clears its rectangle to transparent (not to the
// background colour, as browsers do) and 3 puts back what it covered.  Plays:
// once without a looping extension, for ever for a count of 0, and one more
// than a count of n, which counts repetitions.
std::unique_ptr<FrameSource> openGifAnimation(FileBytes& bytes, size_t size);
