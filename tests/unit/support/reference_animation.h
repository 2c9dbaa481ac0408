// An animation as a reference peer composes it from the rules alone, and the
// frame-by-frame comparison of one of our frame sources against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/animation/frame_source.h"
#include "support/rgba_pictures.h"

struct ReferenceAnimation {
  int32_t width = 0, height = 0;
  uint32_t plays = 0;                 // 0: for ever
  std::vector<RgbaPicture> canvases;  // after each frame, straight colour
  std::vector<int32_t> delays;        // milliseconds as the file gives them
  std::string error;                  // why the peer could not compose the file; empty when it did
};

// The delay a viewer shows a frame for, from the rules rather than our clock:
// 10 ms and less (which browsers treat as unset) become 100 ms.
int32_t referencePlayedDelay(int32_t fileDelay);

// Reads `frames` frames from source and compares each canvas with the
// reference's (alpha everywhere, colour where alpha > 0, every sample within
// tolerance), its delays as given and as played, the size and the plays; then
// expects the step after them to be Damaged or End.  Rewinds and compares the
// first frame again.
void expectFramesAsReference(FrameSource& source, const ReferenceAnimation& reference, size_t frames, bool damaged,
                             int tolerance = 0);

// Empty when the canvases agree as above, else where they first differ.
std::string canvasDifference(const RgbaPicture& ours, const RgbaPicture& reference, int tolerance);
