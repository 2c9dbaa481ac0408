// The frames of an animated WebP as libwebp's animation decoder composes them:
// each frame blended and disposed as the library does, a disposed rectangle
// left transparent (the file's background colour is advice the library
// ignores, as browsers do).
//
// A file cut short plays the frames whose chunks lie whole before the cut,
// then gives Damaged: the library's demuxer refuses a file shorter than its
// RIFF header claims, so the header's size is made to end after the last
// whole chunk, in the source's own bytes.
// A frame whose data does not decode ends the animation as Damaged after the
// frames before it.  A file whose chunks do not hold together is refused
// whole, as the library refuses it.
#pragma once

#include <cstddef>
#include <memory>

#include "image/animation/frame_source.h"
#include "image/decode/file_bytes.h"

// The animation held in bytes[0, size) when it has at least two frames: the
// source then owns the bytes (bytes is left empty).  Otherwise nothing, and
// the bytes stay the caller's, unchanged: for a still picture, a single
// frame or a file that is not a WebP quietly; after a line on stderr for a
// canvas past the decode bound, memory short or chunks the library refuses.
std::unique_ptr<FrameSource> openWebpAnimation(FileBytes& bytes, size_t size);
