// An animated PNG's frames composed on its canvas.
#pragma once

#include <cstddef>
#include <memory>

#include "image/animation/frame_source.h"
#include "image/decode/file_bytes.h"

// The source of the PNG in bytes[0, size) when its animation has at least two
// good frames, taking the bytes; otherwise nothing, the bytes left with the
// caller, for the still picture's decoder (which shows the default image).
// The frames are those readApngFrames finds; each is decompressed by libspng
// from a PNG made of the file's header, palette and transparency with the
// frame's size and data, so that every colour type, depth and interlacing
// reads as the still picture would.  A frame that does not decompress ends the
// animation before it.
std::unique_ptr<FrameSource> openApngAnimation(FileBytes& bytes, size_t size);
