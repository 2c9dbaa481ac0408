// Our GIF and APNG frame sources against reference peers that compose from
// the rules alone: giflib's reading drawn by a naive compositor; Pillow's
// decoding of each frame composed by the rules, and Pillow's own composition
// where that is exact.  Frame by frame: every pixel, the delays as given and
// as played, the plays, and where a damaged file ends.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "image/animation/apng_frame_source.h"
#include "image/animation/gif_frame_source.h"
#include "support/apng_files.h"
#include "support/gif_writer.h"
#include "support/giflib_compositor.h"
#include "support/pillow_apng_compositor.h"
#include "support/reference_animation.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;
using giftest::GifWriter;

FileBytes fileBytesOf(const Bytes& bytes) {
  FileBytes copy(static_cast<uint8_t*>(allocateBlock(bytes.size())));
  if (copy) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// Blending over a partly transparent canvas: our compositor divides exactly
// and rounds once, Pillow's alpha_composite weighs by fixed-point factors it
// truncates first, so a sample may land one step away.
constexpr int kOverRounding = 1;

// --- GIF ---------------------------------------------------------------

struct GifFramePlan {
  uint16_t left, top, width, height;
  uint8_t disposal;
  int transparent;  // -1: none
  uint16_t delay;   // hundredths
  bool localColours, interlaced;
};

constexpr int kGlobalColours = 16, kLocalColours = 8;

struct GifFile {
  Bytes bytes;
  std::vector<size_t> dataAt;  // where each frame's image data (its code size byte) starts
};

// Frames of indices (x * 3 + y * 5 + frame) below their table's size, so
// that every transparent index appears.
GifFile gifFile(uint16_t width, uint16_t height, int loops, const std::vector<GifFramePlan>& frames) {
  GifWriter gif;
  gif.screen(width, height, 0x83).colours(giftest::testColours(kGlobalColours));
  if (loops >= 0)
    gif.extension(0xFF, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'},
                         {1, uint8_t(loops), uint8_t(loops >> 8)}});
  GifFile file;
  for (size_t index = 0; index < frames.size(); ++index) {
    const GifFramePlan& f = frames[index];
    const uint8_t flags = uint8_t(f.disposal << 2 | (f.transparent >= 0 ? 1 : 0));
    const uint8_t transparent = uint8_t(f.transparent >= 0 ? f.transparent : 0);
    gif.extension(0xF9, {{flags, uint8_t(f.delay), uint8_t(f.delay >> 8), transparent}});
    gif.imageAt(f.left, f.top, f.width, f.height, uint8_t((f.localColours ? 0x82 : 0) | (f.interlaced ? 0x40 : 0)));
    if (f.localColours) {
      std::vector<giftest::Rgb> local;
      for (int i = 0; i < kLocalColours; ++i)
        local.push_back({uint8_t(200 - 25 * i), uint8_t(31 * i), uint8_t(90 + index)});
      gif.colours(local);
    }
    const int colours = f.localColours ? kLocalColours : kGlobalColours;
    std::vector<uint8_t> values;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) values.push_back(uint8_t((x * 3 + y * 5 + int(index)) % colours));
    file.dataAt.push_back(gif.bytes().size());
    gif.pixels(f.localColours ? 3 : 4, values);
  }
  file.bytes = gif.trailer().bytes();
  return file;
}

// Every disposal where it matters (3 after 2, a rectangle partly off the
// screen), local tables, transparency and interlacing; delays 0, 1, 10 and 11
// hundredths.
const std::vector<GifFramePlan> kEveryDisposal = {
    {0, 0, 12, 10, 1, -1, 0, false, false},
    {2, 3, 5, 4, 2, 3, 1, false, false},
    {4, 2, 6, 6, 3, 5, 10, true, false},
    {9, 8, 4, 4, 3, -1, 11, false, true},
    {0, 0, 3, 3, 0, 2, 7, true, true},
    {10, 0, 5, 2, 2, -1, 20, false, false},
    {0, 0, 12, 10, 1, 0, 3, false, false},
};

// Restore on the first frame goes back to the clear canvas.
const std::vector<GifFramePlan> kRestoreFirst = {
    {1, 1, 6, 5, 3, 4, 5, false, false},
    {3, 2, 6, 6, 0, -1, 5, false, false},
    {0, 0, 2, 2, 2, 1, 5, true, false},
};

// A frame larger than the screen and one wholly off it.
const std::vector<GifFramePlan> kOffTheScreen = {
    {0, 0, 16, 12, 2, 9, 4, false, true},
    {30, 30, 4, 4, 0, -1, 4, false, false},
    {5, 5, 3, 3, 1, -1, 4, true, false},
};

struct GifCase {
  std::string name;
  Bytes file;
  Bytes intact;  // the reference reads this; the file may be its damaged copy
  size_t frames;
  bool damaged;
};

std::vector<GifCase> gifCases() {
  const GifFile every = gifFile(12, 10, 3, kEveryDisposal);
  std::vector<GifCase> cases = {
      {"every disposal, loop 3", every.bytes, {}, kEveryDisposal.size(), false},
      {"restore on the first frame, no loop", gifFile(12, 10, -1, kRestoreFirst).bytes, {}, 3, false},
      {"off the screen, loop for ever", gifFile(10, 8, 0, kOffTheScreen).bytes, {}, 3, false},
  };
  // Cut in the third frame's data.
  Bytes cut(every.bytes.begin(), every.bytes.begin() + long(every.dataAt[2] + 6));
  cases.push_back({"cut in the third frame", cut, every.bytes, 2, true});
  for (const char* name : {"magick-pages.gif", "pillow-delays.gif", "pillow-forever.gif", "pillow-once.gif"}) {
    const Bytes file = readFile(std::string(VEMLO_SOURCE_DIR "/tests/fixtures/animation/") + name);
    cases.push_back({name, file, {}, composeWithGiflib(file).canvases.size(), false});
  }
  return cases;
}

TEST(AnimationReference, GifFramesAsGiflibComposesThem) {
  for (const GifCase& test : gifCases()) {
    SCOPED_TRACE(test.name);
    const ReferenceAnimation reference = composeWithGiflib(test.intact.empty() ? test.file : test.intact);
    ASSERT_GE(test.frames, 2u);
    FileBytes bytes = fileBytesOf(test.file);
    const std::unique_ptr<FrameSource> source = openGifAnimation(bytes, test.file.size());
    ASSERT_NE(source, nullptr);
    expectFramesAsReference(*source, reference, test.frames, test.damaged);
  }
}

// --- APNG --------------------------------------------------------------

// On a 16 × 12 canvas: Previous on the first frame, Previous after
// Background, both blends, a 0 denominator and delays of 0, 10, 11 and 1500 ms.
const std::vector<ApngFramePlan> kMotions = {
    {16, 12, 0, 0, 1, 0, 2, 0},   {7, 5, 2, 3, 0, 100, 1, 1}, {6, 6, 5, 4, 11, 1000, 2, 1},
    {9, 4, 7, 8, 1, 100, 0, 1},   {5, 5, 11, 7, 3, 2, 2, 0},  {16, 12, 0, 0, 7, 100, 0, 1},
};

std::vector<ApngFramePlan> everyFrameReplaces() {
  std::vector<ApngFramePlan> frames = kMotions;
  for (ApngFramePlan& frame : frames) frame.blend = 0;
  return frames;
}

// A 16 × 12 canvas of the colour type and depth, interlaced or not.
constexpr PngLayout layoutOf(int colourType, int bitDepth, bool interlaced, uint32_t seed) {
  return {16, 12, colourType, bitDepth, interlaced, Transparency::None, 0, 0, seed};
}

constexpr PngLayout kRgba = layoutOf(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 11);
constexpr PngLayout kPalette = {16, 12, PNG_COLOR_TYPE_PALETTE, 8, false, Transparency::Chunk, 256, 0, 12};

struct ApngCase {
  std::string name;
  Bytes file;
  Bytes intact;  // the reference reads this; the file may be its damaged copy
  size_t frames;
  bool damaged;
  bool pillowExact;  // Pillow's own composition is compared too
};

std::vector<ApngCase> apngCases() {
  const Bytes rgba = apngFile({kRgba, 2, true, kMotions});
  std::vector<ApngCase> cases = {
      {"RGBA", rgba, {}, 6, false, false},
      {"RGBA, every frame replacing", apngFile({kRgba, 2, true, everyFrameReplaces()}), {}, 6, false, true},
      {"palette with transparency", apngFile({kPalette, 0, true, kMotions}), {}, 6, false, false},
      {"grey and alpha", apngFile({layoutOf(PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 13), 2, true, kMotions}), {}, 6,
       false, false},
      {"RGB at 16 bits", apngFile({layoutOf(PNG_COLOR_TYPE_RGB, 16, false, 14), 2, true, kMotions}), {}, 6, false,
       false},
      {"RGBA interlaced", apngFile({layoutOf(PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 15), 2, true, kMotions}), {}, 6, false,
       false},
      {"default image outside the animation", apngFile({kRgba, 0, false, kMotions}), {}, 6, false, false},
  };
  // The third frame's data is fdAT chunk 1: the first frame's is the image data.
  Bytes badCrc = rgba;
  resealChunk(badCrc, nthChunk(badCrc, "fdAT", 1), true);
  cases.push_back({"bad CRC in the third frame", badCrc, rgba, 2, true, false});
  Bytes badSequence = rgba;
  const ChunkPlace third = nthChunk(badSequence, "fdAT", 1);
  badSequence[third.offset + 11] = 99;
  resealChunk(badSequence, third);
  cases.push_back({"wrong sequence number in the third frame", badSequence, rgba, 2, true, false});
  // The third frame's rectangle moved to start at the canvas's right edge.
  Bytes outside = rgba;
  const ChunkPlace control = nthChunk(outside, "fcTL", 2);
  outside[control.offset + 8 + 15] = 16;
  resealChunk(outside, control);
  cases.push_back({"third frame outside the canvas", outside, rgba, 2, true, false});
  return cases;
}

void expectApngAsPillow(const ApngCase& test, const std::string& referencePath) {
  FileBytes bytes = fileBytesOf(test.file);
  std::unique_ptr<FrameSource> source = openApngAnimation(bytes, test.file.size());
  ASSERT_NE(source, nullptr);
  expectFramesAsReference(*source, composeWithPillow(referencePath, PillowComposition::Rules), test.frames,
                          test.damaged, kOverRounding);
  if (!test.pillowExact) return;
  bytes = fileBytesOf(test.file);
  source = openApngAnimation(bytes, test.file.size());
  ASSERT_NE(source, nullptr);
  expectFramesAsReference(*source, composeWithPillow(referencePath, PillowComposition::Pillow), test.frames,
                          test.damaged);
}

TEST(AnimationReference, ApngFramesAsPillowComposesThem) {
  ScratchDir dir;
  for (const ApngCase& test : apngCases()) {
    SCOPED_TRACE(test.name);
    const std::string intact = dir.file("intact.png");
    writeFile(intact, test.intact.empty() ? test.file : test.intact);
    expectApngAsPillow(test, intact);
  }
}

// Pillow's own files (partly transparent frames blended over, the default
// image in and outside the animation) and apngasm's (opaque frames cropped
// to what changes, which Pillow composes exactly).
TEST(AnimationReference, ApngFromPillowAndApngasm) {
  ScratchDir dir;
  const std::string peer = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_apng.py' ";
  for (const char* defaultOutside : {"0", "1"}) {
    const std::string path = dir.file(std::string("pillow") + defaultOutside + ".png");
    run(peer + "write '" + path + "' " + defaultOutside);
    const Bytes file = readFile(path);
    SCOPED_TRACE(path);
    expectApngAsPillow({path, file, {}, *defaultOutside == '1' ? 4u : 5u, false, false}, path);
  }
  run(peer + "strip '" + dir.file("") + "'");
  const std::string path = dir.file("apngasm.png");
  run("apngasm '" + path + "' '" + dir.file("frame") + "'*.png -l2 -z0");
  expectApngAsPillow({path, readFile(path), {}, 6, false, true}, path);
}

// --- imgdump frames ------------------------------------------------------

int32_t little32(const Bytes& bytes, size_t at) {
  return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                 uint32_t(bytes[at + 3]) << 24);
}

// A 32-bit top-down BMP as imgdump writes a canvas: blue, green, red, straight alpha.
RgbaPicture readCanvasBmp(const std::string& path) {
  const Bytes bmp = readFile(path);
  RgbaPicture picture;
  if (bmp.size() < 54 || little32(bmp, 28) >> 16 != 0 || (little32(bmp, 28) & 0xFFFF) != 32) return picture;
  picture.width = little32(bmp, 18);
  picture.height = -little32(bmp, 22);
  const size_t offset = size_t(little32(bmp, 10));
  if (picture.width <= 0 || picture.height <= 0) return RgbaPicture{};
  const size_t end = offset + size_t(picture.width) * size_t(picture.height) * 4;
  if (bmp.size() < end) return RgbaPicture{};
  for (size_t at = offset; at < end; at += 4)
    picture.pixels.insert(picture.pixels.end(), {bmp[at + 2], bmp[at + 1], bmp[at], bmp[at + 3]});
  return picture;
}

// imgdump's frames and the lines it prints against the reference: the whole
// path from the file through openAnimation to the BMPs.
void expectImgdumpFrames(const std::string& tool, const std::string& path, const ReferenceAnimation& reference,
                         int tolerance) {
  ScratchDir out;
  std::istringstream lines(outputOf(tool + " frames '" + path + "' '" + out.file("") + "'"));
  size_t index = 0;
  for (size_t printed = 0; lines >> printed;) {
    int32_t shownFor = 0;
    ASSERT_TRUE(lines >> shownFor);
    ASSERT_EQ(printed, index);
    ASSERT_LT(index, reference.canvases.size());
    EXPECT_EQ(shownFor, referencePlayedDelay(reference.delays[index])) << index;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04zu.bmp", index);
    EXPECT_EQ(canvasDifference(readCanvasBmp(out.file(name)), reference.canvases[index], tolerance), "") << index;
    ++index;
  }
  EXPECT_EQ(index, reference.canvases.size());
}

TEST(AnimationReference, ImgdumpFramesWritesTheReferenceCanvases) {
  const std::string tool = toolPath("imgdump");
  if (tool.empty()) GTEST_SKIP() << "VEMLO_TOOLS_DIR is not set (run through ctest)";
  ScratchDir dir;
  const std::string gif = dir.file("every.gif"), png = dir.file("rgba.png");
  const Bytes gifBytes = gifFile(12, 10, 3, kEveryDisposal).bytes;
  writeFile(gif, gifBytes);
  expectImgdumpFrames(tool, gif, composeWithGiflib(gifBytes), 0);
  writeFile(png, apngFile({kRgba, 2, true, kMotions}));
  expectImgdumpFrames(tool, png, composeWithPillow(png, PillowComposition::Rules), kOverRounding);
}

}  // namespace
