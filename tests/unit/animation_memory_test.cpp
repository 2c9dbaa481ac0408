// A long animation of a large canvas plays in bounded memory: thousands of
// tiny frames on a 4000 × 4000 screen, 64 MB a canvas, are far more than the
// frame cache's budget, so none is kept and each is made afresh as played.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "image/animation/animation_frames.h"
#include "image/animation/gif_frame_source.h"
#include "support/gif_writer.h"

namespace {

constexpr uint16_t kScreen = 4000;
constexpr int kFrames = 3000, kSide = 8;

// 8 × 8 frames of four colours scattered over the screen, every disposal.
std::vector<uint8_t> longAnimation() {
  giftest::GifWriter gif;
  gif.screen(kScreen, kScreen, 0x81).colours(giftest::testColours(4));
  std::vector<uint8_t> values(kSide * kSide);
  for (int index = 0; index < kFrames; ++index) {
    for (size_t k = 0; k < values.size(); ++k) values[k] = uint8_t((k + size_t(index)) % 4);
    gif.extension(0xF9, {{uint8_t((index % 4) << 2), 2, 0, 0}});
    gif.imageAt(uint16_t(index * 37 % (kScreen - kSide)), uint16_t(index * 53 % (kScreen - kSide)), kSide, kSide, 0);
    gif.pixels(2, values);
  }
  return gif.trailer().bytes();
}

// Plays frames 0 to 50 and 0 again; the exit status says whether each was made.
[[noreturn]] void playInChild(const std::vector<uint8_t>& file) {
  FileBytes bytes(static_cast<uint8_t*>(allocateBlock(file.size())));
  if (!bytes) _exit(2);
  std::memcpy(bytes.get(), file.data(), file.size());
  AnimationFrames frames(openGifAnimation(bytes, file.size()), Orientation::AsStored, nullptr);
  for (size_t index = 0; index <= 50; ++index) {
    const ShownFrame shown = frames.frame(index);
    if (!shown.image || shown.image->header.biWidth != kScreen || shown.delay != 20) _exit(4);
  }
  if (!frames.frame(0).image) _exit(5);
  _exit(0);
}

TEST(AnimationMemory, LongAnimationOfALargeCanvasPlaysInBoundedMemory) {
  const std::vector<uint8_t> file = longAnimation();
  // A process of its own, so that its peak is this playing's alone.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) playInChild(file);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const int64_t peakBytes = int64_t(usage.ru_maxrss) * 1024;
  // Every frame kept would be 3000 × 64 MB; the canvas, the frame made from
  // it and the source's scratch are a few hundred MB at most (more under the
  // sanitizer's quarantine).
  EXPECT_LT(peakBytes, int64_t{1} << 30);
  RecordProperty("peak_resident_mb", int(peakBytes >> 20));
}

}  // namespace
