/*
 * Compares the frames of a FrameSource with a reference animation. canvasDifference scans pixels
 * in row order and reports the first one outside tolerance, ignoring colour where both pixels are
 * fully clear. expectFramesAsReference checks size and play count, then walks the frames comparing
 * canvases and delays. It then expects the stream to end, rewinds and compares the first frame
 * once more.
 */
#include "support/reference_animation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "image/animation/animation_clock.h"

// For example, 10 ms and 0 ms both become 100, while 20 stays 20.
int32_t referencePlayedDelay(int32_t fileDelay) { return fileDelay <= 10 ? 100 : fileDelay; }

std::string canvasDifference(const RgbaPicture& ours, const RgbaPicture& reference, int tolerance) {
  if (ours.width != reference.width || ours.height != reference.height) return "the sizes differ";
  for (int32_t y = 0; y < ours.height; ++y) {
    for (int32_t x = 0; x < ours.width; ++x) {
      const uint8_t* a = ours.row(y) + 4 * x;
      const uint8_t* b = reference.row(y) + 4 * x;
      // Where both are clear the colour is not seen, whatever either keeps.
      const int samples = a[3] == 0 && b[3] == 0 ? 0 : 3;
      // Alpha is always compared; with tolerance 2, for example, alpha 0 against 3 differs.
      bool same = std::abs(a[3] - b[3]) <= tolerance;
      for (int s = 0; s < samples; ++s) same = same && std::abs(a[s] - b[s]) <= tolerance;
      if (!same) {
        std::ostringstream out;
        out << "at (" << x << ", " << y << ") ours " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << ","
            << int(a[3]) << " the reference's " << int(b[0]) << "," << int(b[1]) << "," << int(b[2]) << ","
            << int(b[3]);
        return out.str();
      }
    }
  }
  return "";
}

void expectFramesAsReference(FrameSource& source, const ReferenceAnimation& reference, size_t frames, bool damaged,
                             int tolerance) {
  ASSERT_EQ(reference.error, "");
  ASSERT_GE(reference.canvases.size(), frames);
  EXPECT_EQ(source.width(), reference.width);
  EXPECT_EQ(source.height(), reference.height);
  EXPECT_EQ(source.plays(), reference.plays);
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass, after a rewind, compares the first frame only.
    const size_t count = pass == 0 ? frames : 1;
    for (size_t index = 0; index < count; ++index) {
      // next must return Frame before that frame's canvas and delay are read.
      ASSERT_EQ(source.next(), FrameStep::Frame) << "frame " << index;
      EXPECT_EQ(canvasDifference(rgbaOf(source.canvas()), reference.canvases[index], tolerance), "")
          << "frame " << index << (pass ? " after a rewind" : "");
      EXPECT_EQ(source.delay(), reference.delays[index]) << "frame " << index;
      EXPECT_EQ(playedDelay(source.delay()), referencePlayedDelay(reference.delays[index])) << "frame " << index;
    }
    if (pass == 0) {
      // After the compared frames the source must report Damaged or End, then End again, so asking
      // again past the end is checked too.
      EXPECT_EQ(source.next(), damaged ? FrameStep::Damaged : FrameStep::End);
      EXPECT_EQ(source.next(), FrameStep::End);
      ASSERT_TRUE(source.rewind());
    }
  }
}
