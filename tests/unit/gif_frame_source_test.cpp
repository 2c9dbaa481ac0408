// The animated GIF's source at its edges; its frames are compared with
// giflib's in animation_reference_test.cpp.
#include "image/animation/gif_frame_source.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/gif_writer.h"

namespace {

// Two 2 × 2 frames on a screen of the size.
std::vector<uint8_t> twoFrames(uint16_t width, uint16_t height) {
  giftest::GifWriter gif;
  gif.screen(width, height, 0x81).colours(giftest::testColours(4));
  for (int frame = 0; frame < 2; ++frame) gif.image(2, 2, 0).pixels(2, {0, 1, 2, uint8_t(frame)});
  return gif.trailer().bytes();
}

// A screen without area has nothing to show frames on: the file is left to
// the still picture's decoder, which shows the first image at its own size.
TEST(GifFrameSource, ScreenWithoutAreaIsLeftToTheStillDecoder) {
  for (const auto& [width, height, animated] : {std::tuple{0, 9, false}, {9, 0, false}, {0, 0, false}, {1, 1, true}}) {
    const std::vector<uint8_t> file = twoFrames(uint16_t(width), uint16_t(height));
    FileBytes bytes(static_cast<uint8_t*>(allocateBlock(file.size())));
    ASSERT_TRUE(bytes);
    std::memcpy(bytes.get(), file.data(), file.size());
    const std::unique_ptr<FrameSource> source = openGifAnimation(bytes, file.size());
    EXPECT_EQ(source != nullptr, animated) << width << " x " << height;
    EXPECT_EQ(bytes == nullptr, animated) << "the bytes stay with the caller unless taken";
  }
}

}  // namespace
