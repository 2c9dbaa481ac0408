// The frames of an animated PNG as its chunks describe them: the animation
// control (acTL), each frame's control (fcTL) and where its compressed data
// lies (the IDAT chunks for a frame whose control precedes them, fdAT chunks
// without their sequence number for the others).  Nothing is decompressed.
//
// Damage ends the animation at the last good frame, keeping the frames before
// it: a chunk cut by the end of the file or failing its CRC, a sequence number
// out of order (fcTL and fdAT share one count from 0), a rectangle empty or
// outside the canvas, an unknown dispose or blend operation, a frame with no
// data.  A frame is good once the next frame's control or IEND follows it, so
// a file cut at a chunk boundary loses its last frame too.  Fewer frames than
// acTL declares simply play fewer; more stop at the declared count.
//
// For the compositor: the first frame's Previous disposal acts as Background
// (there is no earlier canvas to go back to); it is recorded as the file says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/allocation.h"

// A PNG file's signature, a chunk's framing (its length, type and CRC) and
// the header chunk's data: what the reader walks and a frame's own PNG is
// made of again.
constexpr uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t kPngChunkFraming = 12;
constexpr size_t kPngHeaderBytes = 13;

enum class ApngDispose : uint8_t { None = 0, Background = 1, Previous = 2 };
enum class ApngBlend : uint8_t { Source = 0, Over = 1 };

// Compressed bytes of a frame, as an offset into the file's bytes.
struct ApngDataSpan {
  size_t offset;
  size_t size;
};

struct ApngFrame {
  uint32_t width, height;  // > 0, and the rectangle lies within the canvas
  uint32_t x, y;
  uint16_t delayNumerator, delayDenominator;  // seconds, as the file says (a 0 denominator stands for 100)
  uint32_t delayMilliseconds;                 // the fraction rounded to the nearest millisecond
  ApngDispose dispose;
  ApngBlend blend;
  size_t firstSpan, spanCount;  // the frame's data: spans[firstSpan, firstSpan + spanCount), in order
};

struct ApngFrames {
  uint32_t canvasWidth, canvasHeight;  // IHDR's; 0 when the file does not start as a PNG
  bool animated;                       // acTL before IDAT, declaring at least one frame
  uint32_t declaredFrames;             // acTL's num_frames
  uint32_t plays;                      // acTL's num_plays; 0 plays for ever
  bool defaultImageIsFrame;            // a frame control precedes IDAT: that image is frames[0] if it is good
  bool damaged;                        // damage ended the animation before its declared frames
  // Where the data of IHDR lies and, before the image data, of PLTE and tRNS
  // (the last of each; size 0: none): what every frame's image shares.
  ApngDataSpan header, palette, transparency;
  std::unique_ptr<ApngFrame[], BlockRelease> frames;
  size_t frameCount;
  std::unique_ptr<ApngDataSpan[], BlockRelease> spans;
  size_t spanCount;
};

// Reads the animation chunks of data[0, size) into result, whose arrays grow
// through the counted door with the chunks actually present, never with a
// declared count.  False only when that memory was refused (result is then
// empty); a still, foreign or damaged file reads as what it holds.
bool readApngFrames(const uint8_t* data, size_t size, ApngFrames& result);
