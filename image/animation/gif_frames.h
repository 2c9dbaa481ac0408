// The frames of a GIF one at a time, in file order: what an animation player
// composes onto the logical screen.  The first frame is exactly decodeGif's
// image; later frames take their literal codes below their clear code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/raster_image.h"

// One frame as the file describes it.  indices is the caller's block to read
// and release (releaseGifFrame); the walker grows it through the counted
// allocator and overwrites it with each frame.
struct GifFrame {
  int32_t left, top, width, height;  // as stored: the frame may reach beyond the screen
  int32_t screenWidth, screenHeight;
  uint8_t* indices;  // width × height bytes, rows top first, de-interlaced
  size_t indicesCapacity;
  size_t indicesWritten;  // bytes the last decode may have made non-zero
  RGBQUAD colours[256];  // the local table over the global one (or the default colours)
  int32_t transparentIndex;  // -1: none
  int32_t disposal;          // 0-3; the undefined 4-7 read as 0
  int32_t delay;             // hundredths of a second, as stored
};

struct GifFrameWalker;

enum class GifFrameStep { Frame, End, Damaged };

// Opens a walk over input[0, size), which stays the caller's and must outlive
// the walker.  Nothing when the input is not a GIF or memory is short.
GifFrameWalker* openGifFrames(const uint8_t* input, size_t size);
void closeGifFrames(GifFrameWalker* walker);

// The loop count of the first NETSCAPE2.0 or ANIMEXTS1.0 extension: 0 loops
// for ever; -1 when there is none (play once).
int32_t gifLoopCount(const GifFrameWalker& walker);

// True when a second image follows the first, found without decoding either:
// a still picture is told apart at the cost of a skim.  The walk is rewound.
bool gifHoldsSeveralImages(GifFrameWalker& walker);

// Reads the next frame into frame.  End after the last frame (the trailer,
// the input's end or an unknown block); Damaged, with frame's indices left
// undefined, when the input ends before a frame's last pixel code, the
// frame is larger than the decode bound allows or memory is short.  Either
// way the walk ends at the last whole frame: a cut frame is never given,
// though decodeGif still shows the rows a cut first image delivered.  A frame
// whose codes stop short of its size on their own is whole, its rest 0.
// Once the walk has ended every call gives End until a rewind.
GifFrameStep nextGifFrame(GifFrameWalker& walker, GifFrame& frame);

// Goes back to the first frame.
void rewindGifFrames(GifFrameWalker& walker);

// A frame with nothing in it, and the release of its indices.
GifFrame emptyGifFrame();
void releaseGifFrame(GifFrame& frame);
