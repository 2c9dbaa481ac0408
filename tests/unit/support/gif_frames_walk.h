// The frame walker's output gathered for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/animation/gif_frames.h"

namespace giftest {

// A frame's record with its indices copied out.
struct WalkedFrame {
  int32_t left, top, width, height, screenWidth, screenHeight;
  int32_t transparentIndex, disposal, delay;
  std::vector<uint8_t> indices;
  std::vector<RGBQUAD> colours;
};

// Walks every frame of bytes (at most maxFrames); the step that ended the walk
// goes to last.  Records a test failure when the walker cannot open the file
// or leaks a block.
std::vector<WalkedFrame> walkFrames(const std::vector<uint8_t>& bytes, GifFrameStep* last = nullptr,
                                    int32_t* loopCount = nullptr);

// A file of tests/fixtures/animation/.
std::vector<uint8_t> readAnimationFixture(const std::string& name);

}  // namespace giftest
