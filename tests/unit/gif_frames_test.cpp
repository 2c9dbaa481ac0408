// The GIF frame walker: each frame's record against what the files were
// written with, the looping extensions, and cut, damaged and oversized files.
// Indices are compared with giflib in gif_giflib_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "image/allocation.h"
#include "image/animation/gif_frames.h"
#include "support/gif_decode.h"
#include "support/gif_frames_walk.h"
#include "support/gif_writer.h"

using giftest::GifWriter;
using giftest::testColours;
using giftest::walkFrames;
using giftest::WalkedFrame;

namespace {

constexpr uint8_t kGlobalTable4 = 0x81;
constexpr uint8_t kLocalTable8 = 0x82;
constexpr uint8_t kInterlaced = 0x40;
constexpr uint8_t kGraphicControl = 0xF9;
constexpr uint8_t kApplication = 0xFF;

std::vector<uint8_t> controlBlock(int disposal, int delay, int transparent) {
  const uint8_t packed = uint8_t(disposal << 2 | (transparent >= 0 ? 1 : 0));
  return {packed, uint8_t(delay & 0xFF), uint8_t(delay >> 8), uint8_t(transparent >= 0 ? transparent : 0)};
}

std::vector<uint8_t> applicationId(const char* id) { return std::vector<uint8_t>(id, id + 11); }

std::vector<uint8_t> loopBlock(int count) { return {1, uint8_t(count & 0xFF), uint8_t(count >> 8)}; }

GifWriter screen4(uint16_t width = 4, uint16_t height = 3) {
  GifWriter gif;
  gif.screen(width, height, kGlobalTable4).colours(testColours(4));
  return gif;
}

// Three frames: a full one with a control block, a positioned one with a
// local table and no control block, an interlaced one reaching beyond the screen.
GifWriter threeFrames() {
  GifWriter gif = screen4();
  gif.extension(kApplication, {applicationId("NETSCAPE2.0"), loopBlock(2)});
  gif.extension(kGraphicControl, {controlBlock(2, 11, 3)}).image(4, 3, 0).pixels(2, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2});
  gif.imageAt(1, 1, 2, 2, kLocalTable8).colours(testColours(8)).pixels(3, {7, 6, 5, 4});
  gif.extension(0xFE, {{'h', 'i'}});  // a comment between control block and image
  gif.extension(kGraphicControl, {controlBlock(3, 0, -1)});
  gif.imageAt(3, 2, 3, 5, kInterlaced).pixels(2, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 1, 2});
  return gif;
}

struct Record {
  int32_t left, top, width, height, delay, disposal, transparent;
};

void expectRecords(const std::vector<WalkedFrame>& frames, const std::vector<Record>& expected) {
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const WalkedFrame& f = frames[i];
    const Record& e = expected[i];
    EXPECT_EQ(f.left, e.left) << i;
    EXPECT_EQ(f.top, e.top) << i;
    EXPECT_EQ(f.width, e.width) << i;
    EXPECT_EQ(f.height, e.height) << i;
    EXPECT_EQ(f.delay, e.delay) << i;
    EXPECT_EQ(f.disposal, e.disposal) << i;
    EXPECT_EQ(f.transparentIndex, e.transparent) << i;
  }
}

bool sameFrame(const WalkedFrame& a, const WalkedFrame& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
         a.delay == b.delay && a.disposal == b.disposal && a.transparentIndex == b.transparentIndex &&
         a.indices == b.indices && std::memcmp(a.colours.data(), b.colours.data(), 256 * sizeof(RGBQUAD)) == 0;
}

TEST(GifFrames, RecordsOfHandMadeFrames) {
  int32_t loops = 0;
  GifFrameStep last = GifFrameStep::Frame;
  const auto frames = walkFrames(threeFrames().trailer().bytes(), &last, &loops);
  EXPECT_EQ(last, GifFrameStep::End);
  EXPECT_EQ(loops, 2);
  expectRecords(frames, {{0, 0, 4, 3, 11, 2, 3}, {1, 1, 2, 2, 0, 0, -1}, {3, 2, 3, 5, 0, 3, -1}});
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].screenWidth, 4);
  EXPECT_EQ(frames[2].screenHeight, 3);
  EXPECT_EQ(frames[1].indices, (std::vector<uint8_t>{7, 6, 5, 4}));
  // Interlaced rows arrive in the order 0, 4, 2, 1, 3.
  EXPECT_EQ(frames[2].indices, (std::vector<uint8_t>{0, 0, 0, 3, 3, 3, 2, 2, 2, 0, 1, 2, 1, 1, 1}));
  // The local table lies over the global one; the global table comes back after it.
  const auto local = testColours(8), global = testColours(4);
  EXPECT_EQ(frames[1].colours[7].rgbRed, local[7].red);
  EXPECT_EQ(frames[1].colours[7].rgbBlue, local[7].blue);
  EXPECT_EQ(frames[2].colours[3].rgbGreen, global[3].green);
  EXPECT_EQ(frames[2].colours[7].rgbRed | frames[2].colours[7].rgbGreen | frames[2].colours[7].rgbBlue, 0);
}

TEST(GifFrames, FirstFrameIsWhatDecodeGifGives) {
  std::vector<std::vector<uint8_t>> files = {threeFrames().trailer().bytes()};
  for (const auto& entry : std::filesystem::directory_iterator(VEMLO_SOURCE_DIR "/tests/fuzz/corpus/gif_fuzz")) {
    std::ifstream file(entry.path(), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  for (const char* name : {"pillow-delays.gif", "magick-pages.gif"}) files.push_back(giftest::readAnimationFixture(name));
  for (const auto& bytes : files) {
    giftest::ImagePtr image = giftest::decodeChecked(bytes);
    const auto frames = walkFrames(bytes);
    ASSERT_EQ(image != nullptr, !frames.empty());
    if (!image) continue;
    EXPECT_EQ(frames[0].width, image->header.biWidth);
    EXPECT_EQ(frames[0].height, image->height);
    EXPECT_EQ(frames[0].indices, giftest::indicesOf(*image));
    EXPECT_EQ(std::memcmp(frames[0].colours.data(), image->colours, sizeof image->colours), 0);
  }
}

// The indices block is reused: a frame whose data stops short reads 0 where
// its data ends, not what an earlier frame left there.
TEST(GifFrames, ShortDataLeavesZerosWhateverCameBefore) {
  for (uint8_t packed : {uint8_t(0), kInterlaced}) {
    GifWriter gif = screen4(4, 5);
    gif.image(4, 5, packed).pixels(2, std::vector<uint8_t>(20, 3));
    gif.image(4, 5, packed).pixels(2, {1, 2, 1, 2, 1, 2});
    gif.image(2, 2, 0).pixels(2, {});
    const auto frames = walkFrames(gif.trailer().bytes());
    ASSERT_EQ(frames.size(), 3u);
    std::vector<uint8_t> expected(20, 0);
    // Interlaced, the six values fill row 0 and two of row 4.
    const size_t second = packed ? 16 : 4;
    expected[0] = expected[2] = expected[second] = 1;
    expected[1] = expected[3] = expected[second + 1] = 2;
    EXPECT_EQ(frames[1].indices, expected) << int(packed);
    EXPECT_EQ(frames[2].indices, std::vector<uint8_t>(4, 0)) << int(packed);
  }
}

TEST(GifFrames, ControlBlockFields) {
  struct Case {
    std::vector<uint8_t> block;
    Record expected;
  };
  const Case cases[] = {
      {controlBlock(0, 0, -1), {0, 0, 1, 1, 0, 0, -1}},
      {controlBlock(1, 1, 0), {0, 0, 1, 1, 1, 1, 0}},
      {controlBlock(2, 10, 255), {0, 0, 1, 1, 10, 2, 255}},
      {controlBlock(3, 65535, 2), {0, 0, 1, 1, 65535, 3, 2}},
      {controlBlock(4, 7, -1), {0, 0, 1, 1, 7, 0, -1}},  // undefined disposals read as 0
      {controlBlock(7, 7, -1), {0, 0, 1, 1, 7, 0, -1}},
      {{0x01, 5, 0, 9, 0xAA}, {0, 0, 1, 1, 5, 0, 9}},  // a longer block: the extra byte skipped
      {{0x09, 5, 0}, {0, 0, 1, 1, 0, 0, -1}},          // too short to hold the fields
      {{0x08, 5, 0, 3}, {0, 0, 1, 1, 5, 2, -1}},       // an index without the flag is no transparency
  };
  for (const Case& c : cases) {
    GifWriter gif = screen4(1, 1);
    gif.extension(kGraphicControl, {c.block}).image(1, 1, 0).pixels(2, {1});
    gif.image(1, 1, 0).pixels(2, {2});  // no block of its own: nothing carries over
    const auto frames = walkFrames(gif.trailer().bytes());
    SCOPED_TRACE(int(c.block[0]));
    expectRecords(frames, {c.expected, {0, 0, 1, 1, 0, 0, -1}});
  }
}

TEST(GifFrames, LoopCounts) {
  struct Case {
    std::vector<std::vector<std::vector<uint8_t>>> applications;  // before the first image
    bool afterFirstImage;
    int32_t expected;
  };
  const auto netscape = [](std::vector<uint8_t> block) {
    return std::vector<std::vector<uint8_t>>{applicationId("NETSCAPE2.0"), std::move(block)};
  };
  const Case cases[] = {
      {{}, false, -1},
      {{netscape(loopBlock(0))}, false, 0},
      {{netscape(loopBlock(5))}, false, 5},
      {{netscape(loopBlock(65535))}, false, 65535},
      {{{applicationId("ANIMEXTS1.0"), loopBlock(4)}}, false, 4},
      {{netscape(loopBlock(6))}, true, 6},                                  // after the first image
      {{netscape(loopBlock(1)), netscape(loopBlock(9))}, false, 1},         // the first one counts
      {{{applicationId("XMP DataXMP"), loopBlock(3)}}, false, -1},          // another application
      {{netscape({2, 5, 0})}, false, -1},                                   // not a loop sub-block
      {{netscape({1, 5})}, false, -1},                                      // too short
  };
  for (const Case& c : cases) {
    GifWriter gif = screen4(1, 1);
    if (c.afterFirstImage) gif.image(1, 1, 0).pixels(2, {0});
    for (const auto& blocks : c.applications) gif.extension(kApplication, blocks);
    gif.image(1, 1, 0).pixels(2, {1}).trailer();
    int32_t loops = -2;
    const auto frames = walkFrames(gif.bytes(), nullptr, &loops);
    EXPECT_EQ(loops, c.expected) << &c - cases;
    EXPECT_EQ(frames.size(), c.afterFirstImage ? 2u : 1u);
  }
}

// Files written by Pillow and ImageMagick (make_fixtures.sh there says how).
TEST(GifFrames, RecordsOfWrittenFixtures) {
  struct Case {
    const char* name;
    int32_t loops;
    std::vector<Record> frames;
  };
  const Case cases[] = {
      {"pillow-delays.gif", 3, {{0, 0, 20, 12, 0, 0, 5}, {0, 0, 20, 12, 1, 1, 5}, {0, 0, 20, 12, 10, 2, 5}, {0, 0, 20, 12, 11, 3, 5}}},
      {"pillow-forever.gif", 0, {{0, 0, 20, 12, 7, 0, -1}, {0, 0, 20, 12, 7, 0, -1}, {0, 0, 20, 12, 7, 0, -1}}},
      {"pillow-once.gif", -1, {{0, 0, 20, 12, 5, 0, -1}, {0, 0, 20, 12, 5, 0, -1}}},
      // ImageMagick stores -loop 7 as 6: it counts the first play.
      {"magick-pages.gif", 6, {{0, 0, 16, 10, 11, 1, -1}, {3, 2, 6, 4, 1, 2, -1}, {12, 7, 8, 8, 0, 3, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t loops = -2;
    const auto frames = walkFrames(giftest::readAnimationFixture(c.name), nullptr, &loops);
    EXPECT_EQ(loops, c.loops);
    expectRecords(frames, c.frames);
    for (const WalkedFrame& f : frames) {
      EXPECT_EQ(f.screenWidth, c.frames[0].width);
      EXPECT_EQ(f.screenHeight, c.frames[0].height);
    }
  }
}

// Every cut of a file gives a prefix of its whole walk: each frame either
// whole or, when its pixels were cut, not at all.
TEST(GifFrames, CutFilesEndAtTheLastWholeFrame) {
  for (const std::vector<uint8_t>& whole : {threeFrames().trailer().bytes(), giftest::readAnimationFixture("magick-pages.gif")}) {
    const auto all = walkFrames(whole);
    ASSERT_EQ(all.size(), 3u);
    size_t previousCount = 0;
    for (size_t size = 13; size < whole.size(); ++size) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
      GifFrameStep last = GifFrameStep::Frame;
      const auto frames = walkFrames(cut, &last);
      ASSERT_LE(frames.size(), all.size());
      EXPECT_GE(frames.size(), previousCount) << size;
      for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(sameFrame(frames[i], all[i])) << size << " frame " << i;
      previousCount = frames.size();
    }
    // Without its last block terminator and trailer a file still has every frame.
    const std::vector<uint8_t> unterminated(whole.begin(), whole.end() - 2);
    EXPECT_EQ(walkFrames(unterminated).size(), 3u);
  }
}

TEST(GifFrames, PixelsCutShortAreDamage) {
  const auto whole = threeFrames().trailer().bytes();
  // Cut inside the third frame's data: two frames, then damage.
  GifWriter gif = threeFrames();
  const auto bytes = gif.bytes();
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
  GifFrameStep last = GifFrameStep::Frame;
  EXPECT_EQ(walkFrames(cut, &last).size(), 2u);
  EXPECT_EQ(last, GifFrameStep::Damaged);
  // An unknown block ends the walk quietly.
  std::vector<uint8_t> stray(whole.begin(), whole.end() - 1);
  stray.insert(stray.end(), {0x99, 0x2C, 0, 0});
  EXPECT_EQ(walkFrames(stray, &last).size(), 3u);
  EXPECT_EQ(last, GifFrameStep::End);
}

TEST(GifFrames, FramesBeyondTheDecodeBoundAreRefused) {
  GifWriter gif = screen4(1, 1);
  gif.image(1, 1, 0).pixels(2, {1});
  gif.image(65535, 65535, 0).pixels(2, {1, 2, 3});
  gif.image(1, 1, 0).pixels(2, {2}).trailer();
  GifFrameStep last = GifFrameStep::Frame;
  EXPECT_EQ(walkFrames(gif.bytes(), &last).size(), 1u);
  EXPECT_EQ(last, GifFrameStep::Damaged);
}

// The walker holds one frame's indices and its scratch, however many frames
// go by: a long animation is walked in the memory of its largest frame.
TEST(GifFrames, MemoryStaysOneFrameThroughALongWalk) {
  constexpr int kFrames = 300;
  GifWriter gif = screen4(64, 64);
  const std::vector<uint8_t> pixels(64 * 64, 2);
  for (int i = 0; i < kFrames; ++i) {
    const uint16_t side = uint16_t(i % 2 ? 64 : 32);
    gif.extension(kGraphicControl, {controlBlock(i % 4, i, -1)}).image(side, side, 0);
    gif.pixels(2, std::vector<uint8_t>(pixels.begin(), pixels.begin() + side * side));
  }
  const auto bytes = gif.trailer().bytes();
  const int64_t liveBefore = liveBlockCount();
  GifFrameWalker* walker = openGifFrames(bytes.data(), bytes.size());
  ASSERT_NE(walker, nullptr);
  GifFrame frame = emptyGifFrame();
  int count = 0;
  while (nextGifFrame(*walker, frame) == GifFrameStep::Frame) {
    EXPECT_EQ(frame.delay, count);
    EXPECT_EQ(liveBlockCount() - liveBefore, 3) << count;  // walker, its scratch, the indices
    EXPECT_EQ(frame.indicesCapacity, count == 0 ? 32u * 32u : 64u * 64u) << count;
    ++count;
  }
  EXPECT_EQ(count, kFrames);
  releaseGifFrame(frame);
  closeGifFrames(walker);
  EXPECT_EQ(liveBlockCount(), liveBefore);
}

TEST(GifFrames, RewindWalksTheSameFramesAgain) {
  // An image past the trailer is never read.
  const auto bytes = threeFrames().trailer().image(1, 1, 0).pixels(2, {1}).bytes();
  GifFrameWalker* walker = openGifFrames(bytes.data(), bytes.size());
  ASSERT_NE(walker, nullptr);
  GifFrame frame = emptyGifFrame();
  for (int round = 0; round < 2; ++round) {
    std::vector<int32_t> widths;
    while (nextGifFrame(*walker, frame) == GifFrameStep::Frame) widths.push_back(frame.width);
    EXPECT_EQ(widths, (std::vector<int32_t>{4, 2, 3})) << round;
    EXPECT_EQ(nextGifFrame(*walker, frame), GifFrameStep::End);
    EXPECT_EQ(nextGifFrame(*walker, frame), GifFrameStep::End);
    rewindGifFrames(*walker);
  }
  // The first frame's control block is read again after a rewind.
  ASSERT_EQ(nextGifFrame(*walker, frame), GifFrameStep::Frame);
  EXPECT_EQ(frame.delay, 11);
  releaseGifFrame(frame);
  closeGifFrames(walker);
}

TEST(GifFrames, RefusedAllocationsEndTheWalkWithoutLeaks) {
  const auto bytes = threeFrames().trailer().bytes();
  const auto all = walkFrames(bytes);
  for (uint64_t refuse = 1;; ++refuse) {
    const int64_t liveBefore = liveBlockCount();
    startAllocationCount(refuse);
    GifFrameWalker* walker = openGifFrames(bytes.data(), bytes.size());
    size_t count = 0;
    GifFrameStep step = GifFrameStep::Damaged;
    GifFrame frame = emptyGifFrame();
    if (walker) {
      while ((step = nextGifFrame(*walker, frame)) == GifFrameStep::Frame) ++count;
    }
    const uint64_t requests = allocationCount();
    startAllocationCount(0);
    releaseGifFrame(frame);
    closeGifFrames(walker);
    EXPECT_EQ(liveBlockCount(), liveBefore) << refuse;
    if (refuse > requests) {  // nothing was refused: the whole walk
      EXPECT_EQ(count, all.size());
      EXPECT_EQ(step, GifFrameStep::End);
      break;
    }
    EXPECT_TRUE(walker == nullptr || step == GifFrameStep::Damaged) << refuse;
  }
}

}  // namespace
