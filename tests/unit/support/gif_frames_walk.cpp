/*
 * Runs the GIF frame walker over a file and copies each frame into a WalkedFrame for tests to
 * inspect. It checks the allocation door's live-block count before opening and after closing, so
 * the walker and frame must free everything. readAnimationFixture reads a file from the animation
 * fixtures folder.
 */
#include "support/gif_frames_walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "image/allocation.h"

namespace giftest {

namespace {
constexpr size_t kMostFrames = 10000;  // a walk longer than any test file is a fault
}

std::vector<WalkedFrame> walkFrames(const std::vector<uint8_t>& bytes, GifFrameStep* last, int32_t* loopCount) {
  std::vector<WalkedFrame> frames;
  // Counted before opening, so the leak check covers the walker and the frame buffers.
  const int64_t liveBefore = liveBlockCount();
  GifFrameWalker* walker = openGifFrames(bytes.data(), bytes.size());
  EXPECT_NE(walker, nullptr);
  if (!walker) return frames;
  if (loopCount) *loopCount = gifLoopCount(*walker);
  GifFrame frame = emptyGifFrame();
  GifFrameStep step = GifFrameStep::Frame;
  // One GifFrame is reused for each step. The walk ends on the first non-Frame step, or at the cap
  // with step still Frame.
  while (frames.size() < kMostFrames && (step = nextGifFrame(*walker, frame)) == GifFrameStep::Frame) {
    WalkedFrame out{frame.left,  frame.top,   frame.width, frame.height, frame.screenWidth, frame.screenHeight,
                    frame.transparentIndex, frame.disposal, frame.delay, {}, {}};
    // Copies width × height indices and all 256 palette entries while the frame still holds them.
    out.indices.assign(frame.indices, frame.indices + size_t(frame.width) * size_t(frame.height));
    out.colours.assign(frame.colours, frame.colours + 256);
    frames.push_back(std::move(out));
  }
  // Reaching the cap counts as a failure.
  EXPECT_LT(frames.size(), kMostFrames);
  if (last) *last = step;
  // The frame is released and the walker closed before the leak check, since either may still hold
  // blocks.
  releaseGifFrame(frame);
  closeGifFrames(walker);
  EXPECT_EQ(liveBlockCount(), liveBefore) << "the walk leaked a block";
  return frames;
}

std::vector<uint8_t> readAnimationFixture(const std::string& name) {
  std::ifstream file(VEMLO_SOURCE_DIR "/tests/fixtures/animation/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace giftest
