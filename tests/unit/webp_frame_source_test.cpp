// The animated-WebP frame source: animations from webpmux, img2webp and
// Pillow composed frame for frame, pixel for pixel, as Pillow composes them
// (through libwebp's animation decoder, in straight RGBA), with the same
// delays and plays; stills and single frames left with the caller; cut and
// damaged files ending at their last good frame; rewinds replaying; a canvas
// past the decode bound and short memory refused cleanly.
#include "image/animation/webp_frame_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "image/allocation.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kPeer = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_webp_animation.py' ";

// The files pillow_webp_animation.py writes, made once for the test program.
const ScratchDir& corpus() {
  static const ScratchDir dir;
  static const bool written = (run(kPeer + "write '" + dir.file("") + "'"), true);
  (void)written;
  return dir;
}

Bytes corpusFile(const std::string& name) { return readFile(corpus().file(name)); }

// The bytes in a block of the counted door, as the viewer reads a file.
FileBytes heldBytes(const Bytes& file) {
  FileBytes bytes(static_cast<uint8_t*>(allocateBlock(file.size())));
  if (!file.empty()) std::memcpy(bytes.get(), file.data(), file.size());
  return bytes;
}

// A canvas as red, green, blue, alpha rows, Pillow's layout.
Bytes rgbaOf(const RasterImage& canvas) {
  Bytes rgba;
  for (int32_t y = 0; y < canvas.height; ++y)
    for (int32_t x = 0; x < canvas.header.biWidth; ++x) {
      const uint8_t* pixel = canvas.rows[y] + 3 * x;
      rgba.insert(rgba.end(), {pixel[2], pixel[1], pixel[0], alphaRow(&canvas, y)[x]});
    }
  return rgba;
}

struct Playing {
  std::vector<Bytes> canvases;
  std::vector<int32_t> delays;
  FrameStep last = FrameStep::Frame;
};

// Every frame up to the first step that is not one (the corpus holds a few).
Playing play(FrameSource& source) {
  Playing played;
  for (int frame = 0; frame < 100 && (played.last = source.next()) == FrameStep::Frame; ++frame) {
    played.canvases.push_back(rgbaOf(source.canvas()));
    played.delays.push_back(source.delay());
  }
  return played;
}

struct PillowPlaying {
  uint32_t plays = 0;
  Playing frames;
};

PillowPlaying playWithPillow(const std::string& path) {
  ScratchDir dir;
  std::istringstream lines(outputOf(kPeer + "frames '" + path + "' '" + dir.file("") + "'"));
  PillowPlaying pillow;
  size_t count = 0;
  lines >> pillow.plays >> count;
  for (size_t index = 0; index < count; ++index) {
    int32_t delay = 0;
    lines >> delay;
    pillow.frames.delays.push_back(delay);
    char name[16];
    std::snprintf(name, sizeof name, "frame%02zu.rgba", index);
    pillow.frames.canvases.push_back(readFile(dir.file(name)));
  }
  return pillow;
}

// The canvases of played against expected, each frame's first differing pixel named.
void expectCanvases(const std::vector<Bytes>& played, const std::vector<Bytes>& expected, size_t count) {
  ASSERT_GE(played.size(), count);
  ASSERT_GE(expected.size(), count);
  for (size_t frame = 0; frame < count; ++frame) {
    ASSERT_EQ(played[frame].size(), expected[frame].size()) << "frame " << frame;
    const auto difference = std::mismatch(played[frame].begin(), played[frame].end(), expected[frame].begin());
    EXPECT_TRUE(difference.first == played[frame].end())
        << "frame " << frame << " differs first at pixel " << (difference.first - played[frame].begin()) / 4;
  }
}

struct Chunk {
  std::string tag;
  size_t offset, length;  // the length with the header and pad byte
};

// The chunks webpinfo lists, nested ones in file order among the others.
std::vector<Chunk> chunksOf(const std::string& path) {
  std::istringstream lines(outputOf("webpinfo '" + path + "'"));
  std::vector<Chunk> chunks;
  for (std::string line; std::getline(lines, line);) {
    char tag[5] = {};
    size_t offset = 0, length = 0;
    if (std::sscanf(line.c_str(), "Chunk %4c at offset %zu, length %zu", tag, &offset, &length) == 3)
      chunks.push_back({tag, offset, length});
  }
  return chunks;
}

std::vector<Chunk> framesOf(const std::string& path) {
  std::vector<Chunk> frames;
  for (const Chunk& chunk : chunksOf(path))
    if (chunk.tag == "ANMF") frames.push_back(chunk);
  return frames;
}

TEST(WebpFrameSource, PlaysAsPillowAndReplaysAfterARewind) {
  for (const char* name : {"muxed.webp", "encoded.webp", "mixed.webp"}) {
    SCOPED_TRACE(name);
    const std::string path = corpus().file(name);
    const PillowPlaying pillow = playWithPillow(path);
    const Bytes file = readFile(path);
    FileBytes bytes = heldBytes(file);
    const std::unique_ptr<FrameSource> source = openWebpAnimation(bytes, file.size());
    ASSERT_TRUE(source);
    EXPECT_FALSE(bytes);
    EXPECT_EQ(source->width(), 40);
    EXPECT_EQ(source->height(), 30);
    EXPECT_EQ(source->plays(), pillow.plays);
    const Playing first = play(*source);
    EXPECT_EQ(first.last, FrameStep::End);
    EXPECT_EQ(source->next(), FrameStep::End);
    EXPECT_EQ(first.delays, pillow.frames.delays);
    ASSERT_EQ(first.canvases.size(), pillow.frames.canvases.size());
    expectCanvases(first.canvases, pillow.frames.canvases, first.canvases.size());
    ASSERT_TRUE(source->rewind());
    const Playing again = play(*source);
    EXPECT_EQ(again.last, FrameStep::End);
    EXPECT_EQ(again.delays, first.delays);
    EXPECT_TRUE(again.canvases == first.canvases);
  }
}

// The plays and delays the corpus was made with, so that Pillow's agreement
// is not agreement on nothing.
TEST(WebpFrameSource, DelaysAndPlaysAreTheFilesOwn) {
  const struct {
    const char* name;
    uint32_t plays;
    std::vector<int32_t> delays;
  } cases[] = {{"muxed.webp", 3, {70, 0, 1, 250, 40, 100, 30}},
               {"encoded.webp", 0, {50, 0, 120, 1, 65535, 33}},
               {"mixed.webp", 2, {5, 15, 25, 35, 45, 55}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = corpusFile(c.name);
    FileBytes bytes = heldBytes(file);
    const std::unique_ptr<FrameSource> source = openWebpAnimation(bytes, file.size());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->plays(), c.plays);
    EXPECT_EQ(play(*source).delays, c.delays);
  }
}

TEST(WebpFrameSource, StillsSingleFramesAndOtherFilesStayWithTheCaller) {
  const Bytes tooShort = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E'};
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {{"still", corpusFile("still.webp")},
               {"one frame", corpusFile("one_frame.webp")},
               {"png", corpusFile("still.png")},
               {"too short", tooShort}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileBytes bytes = heldBytes(c.file);
    const uint8_t* held = bytes.get();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(openWebpAnimation(bytes, c.file.size()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(bytes.get(), held);
    EXPECT_EQ(std::memcmp(bytes.get(), c.file.data(), c.file.size()), 0);
  }
}

// Cut at a frame's end, a byte into the next frame's chunk and in its middle,
// a file plays the frames before the cut as the whole file does; with fewer
// than two, the bytes go back to the caller as they came.
TEST(WebpFrameSource, CutAnimationPlaysItsWholeFrames) {
  const std::string path = corpus().file("muxed.webp");
  const Bytes file = readFile(path);
  const std::vector<Chunk> frames = framesOf(path);
  ASSERT_EQ(frames.size(), 7u);
  const PillowPlaying pillow = playWithPillow(path);
  for (size_t whole = 0; whole < frames.size(); ++whole) {
    const Chunk& next = frames[whole];
    for (const size_t cut : {next.offset, next.offset + 1, next.offset + next.length / 2, next.offset + next.length - 1}) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      FileBytes bytes = heldBytes(file);
      const std::unique_ptr<FrameSource> source = openWebpAnimation(bytes, cut);
      if (whole < 2) {
        ASSERT_FALSE(source);
        EXPECT_EQ(std::memcmp(bytes.get(), file.data(), file.size()), 0);
        continue;
      }
      ASSERT_TRUE(source);
      const Playing played = play(*source);
      EXPECT_EQ(played.canvases.size(), whole);
      EXPECT_EQ(played.last, FrameStep::Damaged);
      EXPECT_EQ(source->next(), FrameStep::End);
      expectCanvases(played.canvases, pillow.frames.canvases, whole);
    }
  }
}

TEST(WebpFrameSource, DamagedFrameEndsTheAnimationAfterTheFramesBefore) {
  const std::string path = corpus().file("muxed.webp");
  Bytes file = readFile(path);
  const PillowPlaying pillow = playWithPillow(path);
  // The fourth frame's lossless bitstream after its 5-byte header: codes no decoder accepts.
  const std::vector<Chunk> chunks = chunksOf(path);
  size_t lossless = 0;
  for (const Chunk& chunk : chunks)
    if (chunk.tag == "VP8L" && ++lossless == 2)
      std::memset(file.data() + chunk.offset + 8 + 5, 0xFF, chunk.length - 8 - 5);
  FileBytes bytes = heldBytes(file);
  const std::unique_ptr<FrameSource> source = openWebpAnimation(bytes, file.size());
  ASSERT_TRUE(source);
  for (int round = 0; round < 2; ++round) {
    testing::internal::CaptureStderr();
    const Playing played = play(*source);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WebP: "), std::string::npos);
    EXPECT_EQ(played.last, FrameStep::Damaged);
    EXPECT_EQ(source->next(), FrameStep::End);
    EXPECT_EQ(played.canvases.size(), 3u);
    expectCanvases(played.canvases, pillow.frames.canvases, 3);
    ASSERT_TRUE(source->rewind());
  }
}

// A canvas of 16384 × 16384 (frames still within it) passes 2^31 bytes: it
// is refused from the header, before our canvas or the library's is made.
TEST(WebpFrameSource, CanvasPastTheDecodeBoundIsRefusedBeforeAllocating) {
  Bytes file = corpusFile("muxed.webp");
  const size_t canvasSize = 12 + 8 + 4;  // VP8X's payload: flags, reserved, then the sizes less one
  for (size_t side = 0; side < 2; ++side) {
    file[canvasSize + 3 * side] = 0xFF;
    file[canvasSize + 3 * side + 1] = 0x3F;
    file[canvasSize + 3 * side + 2] = 0;
  }
  FileBytes bytes = heldBytes(file);
  const int64_t liveBlocks = liveBlockCount();
  testing::internal::CaptureStderr();
  startAllocationCount(0);
  EXPECT_FALSE(openWebpAnimation(bytes, file.size()));
  EXPECT_EQ(allocationCount(), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("too large"), std::string::npos);
  EXPECT_EQ(liveBlockCount(), liveBlocks);
  EXPECT_EQ(std::memcmp(bytes.get(), file.data(), file.size()), 0);
}

// Each request of the counted door refused in turn: nothing comes back and
// the bytes stay the caller's, or the animation plays whole; nothing leaks.
TEST(WebpFrameSource, ShortMemoryGivesNothingAndLeaksNothing) {
  const Bytes file = corpusFile("muxed.webp");
  const PillowPlaying pillow = playWithPillow(corpus().file("muxed.webp"));
  bool playedWhole = false;
  for (uint64_t refuse = 1; !playedWhole && refuse < 50; ++refuse) {
    SCOPED_TRACE("refusing request " + std::to_string(refuse));
    FileBytes bytes = heldBytes(file);
    const int64_t liveBlocks = liveBlockCount();
    testing::internal::CaptureStderr();
    startAllocationCount(refuse);
    std::unique_ptr<FrameSource> source = openWebpAnimation(bytes, file.size());
    const bool refused = allocationCount() >= refuse;
    startAllocationCount(0);
    testing::internal::GetCapturedStderr();
    if (refused) {
      EXPECT_FALSE(source);
      EXPECT_EQ(std::memcmp(bytes.get(), file.data(), file.size()), 0);
      EXPECT_EQ(liveBlockCount(), liveBlocks);
      continue;
    }
    ASSERT_TRUE(source);
    playedWhole = true;
    const Playing played = play(*source);
    EXPECT_EQ(played.last, FrameStep::End);
    expectCanvases(played.canvases, pillow.frames.canvases, pillow.frames.canvases.size());
    source.reset();
    EXPECT_EQ(liveBlockCount(), liveBlocks - 1);  // the bytes went with the source
  }
  EXPECT_TRUE(playedWhole);
}

}  // namespace
