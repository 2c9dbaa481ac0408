// The JPEG XL loader against libjxl's own djxl, over files made at test time
// with cjxl from PNGs of every kind: every pixel compared as red, green, blue,
// alpha.  A cut file must give what djxl --allow_partial_files gives, or
// nothing; damaged files and pictures past the bound must end cleanly.
#include "image/decode/jxl_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/captured_decode.h"
#include "support/jxl_files.h"
#include "support/pnm_reader.h"
#include "support/resident_memory.h"
#include "support/rgba_pictures.h"
#include "support/record_shape.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

// djxl's decode of a file (of an animation, its first frame), or an empty
// picture when it refuses it.  To .ppm it writes P6, or P5 for grey, or P7
// with alpha; a file of several frames as one file each, numbered from 0.
RgbaPicture decodeWithDjxl(const ScratchDir& dir, const Bytes& file, const std::string& options = "") {
  const std::string jxl = dir.file("djxl-in.jxl"), ppm = dir.file("djxl.ppm"), first = dir.file("djxl-0.ppm");
  writeFile(jxl, file);
  std::remove(ppm.c_str());
  std::remove(first.c_str());
  if (std::system(("djxl '" + jxl + "' '" + ppm + "' " + options + " >/dev/null 2>&1").c_str()) != 0)
    return RgbaPicture();
  const RgbaPicture single = readPnm(ppm);
  return single.width > 0 ? single : readPnm(first);
}

// What the loader wrote to stderr, less the lines Debian's libjxl writes
// itself (built to report its failures, each line naming its source file).
std::string loaderMessages(const CapturedDecode& decoded) {
  std::string kept;
  size_t start = 0;
  for (size_t end; (end = decoded.messages.find('\n', start)) != std::string::npos; start = end + 1)
    if (decoded.messages.compare(start, 10, "./lib/jxl/") != 0) kept += decoded.messages.substr(start, end + 1 - start);
  return kept;
}


// Our picture is djxl's, every pixel of it.
void expectDjxlPicture(const CapturedDecode& decoded, const RgbaPicture& reference) {
  ASSERT_NE(decoded.image, nullptr) << decoded.messages;
  expectWellFormed(*decoded.image, 24);
  expectSamePixels(*decoded.image, reference, "djxl", kFloatRounding);
}

struct Encoding {
  const char* name;
  JxlSource source;
  const char* options;  // cjxl's
};

// Lossless and lossy, VarDCT and modular, 8 and 16 bits, grey and alpha,
// odd sizes and pictures of several 256 × 256 groups (drawn by both threads).
// All match to the last level, lossy 16-bit ones too, which djxl gives at 16
// bits and the reader rounds to 8.  (cjxl 0.7 declares a 16-bit picture's
// alpha 8 bits deep, which djxl 0.7 then refuses to write: alpha comes at 8
// bits only.)
const Encoding kEncodings[] = {
    {"lossless", {37, 29, false, false, 8}, "-d 0"},
    {"lossless, fastest", {37, 29, false, false, 8}, "-d 0 -e 1"},
    {"lossless, 16-bit", {37, 29, false, false, 16}, "-d 0"},
    {"lossless grey", {37, 29, true, false, 8}, "-d 0"},
    {"lossless grey, 16-bit", {21, 13, true, false, 16}, "-d 0"},
    {"lossless grey with alpha", {23, 17, true, true, 8}, "-d 0"},
    {"lossless with alpha", {37, 29, false, true, 8}, "-d 0"},
    {"lossless, several groups", {300, 270, false, true, 8}, "-d 0 -e 2"},
    {"lossless 1x1", {1, 1, false, false, 8}, "-d 0"},
    {"lossless 3x5 with alpha", {3, 5, false, true, 8}, "-d 0"},
    {"lossy", {64, 48, false, false, 8}, "-d 1"},
    {"lossy, 16-bit", {64, 48, false, false, 16}, "-d 1"},
    {"lossy grey", {64, 48, true, false, 8}, "-d 1"},
    {"lossy with alpha", {37, 29, false, true, 8}, "-d 1"},
    {"lossy modular", {37, 29, false, false, 8}, "-d 1 -m 1"},
    {"lossy, several groups", {300, 270, false, false, 8}, "-d 1"},
    {"lossy, several groups, progressive", {300, 270, false, false, 8}, "-d 1 -p"},
    {"lossy 1x1", {1, 1, false, false, 8}, "-d 1"},
    {"lossy 3x5", {3, 5, false, false, 8}, "-d 1"},
    {"lossy 33x1", {33, 1, false, false, 8}, "-d 1"},
    {"lossy in a container", {40, 21, false, false, 8}, "-d 1 --container=1"},
};

TEST(JxlLoader, EveryPixelMatchesDjxl) {
  int bare = 0, boxed = 0;
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(encoding.name);
    ScratchDir dir;
    const Bytes file = cjxlFile(dir, encoding.source, encoding.options);
    ASSERT_GE(file.size(), 12u);
    bare += file[0] == 0xFF && file[1] == 0x0A;
    boxed += std::string(file.begin() + 4, file.begin() + 8) == "JXL ";
    const RgbaPicture reference = decodeWithDjxl(dir, file);
    ASSERT_EQ(reference.width, encoding.source.width);
    const CapturedDecode decoded = decodeCapturing(decodeJxl, file);
    EXPECT_EQ(decoded.messages, "");
    expectDjxlPicture(decoded, reference);
    EXPECT_EQ(decoded.image && decoded.image->alpha, encoding.source.alpha);
  }
  // cjxl writes a bare codestream unless told otherwise or the file needs a box.
  EXPECT_GT(bare, 0);
  EXPECT_GT(boxed, 0);
}

// A JPEG recompressed losslessly decodes to its pixels, not to the JPEG.
TEST(JxlLoader, RecompressedJpegDecodesToPixels) {
  ScratchDir dir;
  writeSourcePng(dir.file("photo.png"), {45, 31, false, false, 8}, 3);
  run("convert '" + dir.file("photo.png") + "' -quality 85 '" + dir.file("photo.jpg") + "' && cjxl '" +
      dir.file("photo.jpg") + "' '" + dir.file("photo.jxl") + "' --quiet");
  const Bytes file = readFile(dir.file("photo.jxl"));
  ASSERT_EQ(std::string(file.begin() + 4, file.begin() + 8), "JXL ");  // with its reconstruction box
  const CapturedDecode decoded = decodeCapturing(decodeJxl, file);
  EXPECT_EQ(decoded.messages, "");
  expectDjxlPicture(decoded, decodeWithDjxl(dir, file));
}

// An animation shows its first frame, as djxl writes it, with alpha as the
// file has it.
TEST(JxlLoader, AnimationShowsItsFirstFrame) {
  const struct {
    const char* name;
    const char* options;
  } cases[] = {{"lossless", "-d 0"}, {"lossy", "-d 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeSourcePng(dir.file("frame1.png"), {29, 23, false, false, 8}, 1);
    writeSourcePng(dir.file("frame2.png"), {29, 23, false, false, 8}, 2);
    run("convert -delay 10 '" + dir.file("frame1.png") + "' '" + dir.file("frame2.png") + "' -loop 0 '" +
        dir.file("anim.gif") + "' && cjxl '" + dir.file("anim.gif") + "' '" + dir.file("anim.jxl") + "' " +
        c.options + " --quiet");
    const Bytes file = readFile(dir.file("anim.jxl"));
    run("djxl '" + dir.file("anim.jxl") + "' '" + dir.file("all.ppm") + "' --quiet");
    const RgbaPicture first = readPnm(dir.file("all-0.ppm")), second = readPnm(dir.file("all-1.ppm"));
    ASSERT_EQ(second.width, 29) << "not an animation of two frames";
    const CapturedDecode decoded = decodeCapturing(decodeJxl, file);
    EXPECT_EQ(decoded.messages, "");
    expectDjxlPicture(decoded, first);
  }
}

// A picture whose alpha is premultiplied comes with straight alpha: libjxl
// divides the colour by alpha, to the nearest level (no pixel here is near a
// half), and leaves colour where alpha is 0 black.  The fixture's pixels, as
// stored: red, green, blue already multiplied by alpha, then alpha.
TEST(JxlLoader, PremultipliedAlphaComesStraight) {
  const uint8_t stored[12][4] = {{0, 0, 0, 0},       {127, 86, 253, 255}, {96, 43, 128, 129}, {16, 22, 62, 64},
                                 {0, 0, 0, 1},       {150, 68, 199, 201}, {4, 5, 16, 17},     {49, 34, 97, 99},
                                 {190, 84, 253, 254}, {0, 2, 1, 3},       {80, 53, 160, 161}, {57, 26, 75, 77}};
  const CapturedDecode decoded =
      decodeCapturing(decodeJxl, readFile(VEMLO_SOURCE_DIR "/tests/fixtures/jxl/premultiplied.jxl"));
  ASSERT_NE(decoded.image, nullptr) << decoded.messages;
  const RgbaPicture ours = rgbaOf(*decoded.image);
  ASSERT_EQ(ours.width, 4);
  ASSERT_EQ(ours.height, 3);
  for (int i = 0; i < 12; ++i) {
    const uint8_t* pixel = ours.pixels.data() + 4 * i;
    const int alpha = stored[i][3];
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(pixel[c], alpha ? (510 * stored[i][c] + alpha) / (2 * alpha) : 0) << "pixel " << i << " sample " << c;
    EXPECT_EQ(pixel[3], alpha) << "pixel " << i;
  }
}

// Files made for cutting and damaging: a picture of several groups of each
// kind of frame, and a recompressed JPEG in its container.
struct Sample {
  const char* name;
  JxlSource source;
  const char* options;
};

const Sample kSamples[] = {
    {"lossy", {300, 270, false, false, 8}, "-d 1"},
    {"lossy, progressive", {300, 270, false, false, 8}, "-d 1 -p"},
    {"lossy with alpha", {300, 270, false, true, 8}, "-d 2"},
    {"lossless with alpha", {300, 270, false, true, 8}, "-d 0 -e 2"},
    {"lossless grey, 16-bit", {300, 270, true, false, 16}, "-d 0 -e 1"},
};

// A cut file gives exactly what djxl --allow_partial_files gives (libjxl
// drawing what it has), or nothing where djxl has nothing, and says so.
TEST(JxlLoader, CutFilesGiveWhatLibjxlDraws) {
  for (const Sample& sample : kSamples) {
    ScratchDir dir;
    const Bytes whole = cjxlFile(dir, sample.source, sample.options);
    int drawn = 0;
    for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / 40)) {
      SCOPED_TRACE(std::string(sample.name) + " cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
      const Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
      const RgbaPicture partial = decodeWithDjxl(dir, file, "--allow_partial_files");
      const CapturedDecode decoded = decodeCapturing(decodeJxl, file);
      EXPECT_EQ(loaderMessages(decoded), "JXL: file ends early\n");
      if (partial.width == 0) {
        EXPECT_EQ(decoded.image, nullptr);
      } else {
        expectDjxlPicture(decoded, partial);
        ++drawn;
      }
    }
    EXPECT_GE(drawn, 10) << sample.name;
  }
}

// Damaged bytes: where djxl decodes the file, ours is its picture; where it
// refuses it, ours is nothing, with one line saying why, or a sound picture.
TEST(JxlLoader, DamagedFilesEndCleanly) {
  for (const Sample& sample : kSamples) {
    ScratchDir dir;
    const Bytes whole = cjxlFile(dir, sample.source, sample.options);
    for (size_t at = 0; at < whole.size(); at += std::max<size_t>(1, whole.size() / 60)) {
      SCOPED_TRACE(std::string(sample.name) + " byte " + std::to_string(at) + " of " + std::to_string(whole.size()));
      Bytes file = whole;
      file[at] ^= uint8_t(0x01 << (at % 8));
      const RgbaPicture reference = decodeWithDjxl(dir, file);
      const CapturedDecode decoded = decodeCapturing(decodeJxl, file);
      if (reference.width > 0) {
        EXPECT_EQ(loaderMessages(decoded), "");
        expectDjxlPicture(decoded, reference);
      } else if (decoded.image) {
        expectWellFormed(*decoded.image, 24);
      } else {
        const std::string messages = loaderMessages(decoded);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
        EXPECT_EQ(messages.rfind("JXL: ", 0), 0u) << messages;
      }
    }
  }
}

// Files that are no picture: nothing, and a message.
TEST(JxlLoader, FilesWithoutAPictureGiveNothing) {
  const std::string container("\0\0\0\x0cJXL \r\n\x87\n\0\0\0\x14" "ftypjxl \0\0\0\0jxl ", 32);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"signature alone", {0xFF, 0x0A}},
      {"container without a codestream", Bytes(container.begin(), container.end())},
      {"not JPEG XL", {'G', 'I', 'F', '8', '9', 'a'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CapturedDecode decoded = decodeCapturing(decodeJxl, c.file);
    EXPECT_EQ(decoded.image, nullptr);
    EXPECT_NE(loaderMessages(decoded), "");
  }
}

// A header claiming a huge picture in a few bytes: refused from the header
// when the decode (our planes and libjxl's estimated share) passes the bound;
// otherwise the planes are made, untouched, and the cut file gives nothing.
TEST(JxlLoader, HeaderClaimingAHugePictureEndsCleanly) {
  const struct {
    const char* name;
    Bytes file;
    const char* messages;
  } cases[] = {
      {"40000 x 30000", sizeClaimingCodestream(40000, 30000),
       "picture of 40000 x 30000 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"just past the bound", sizeClaimingCodestream(7500, 7400),
       "picture of 7500 x 7400 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"just within the bound", sizeClaimingCodestream(7400, 7400), "JXL: file ends early\n"},
      {"2^31 wide through the aspect ratio 2:1", sizeClaimingCodestream(0, 1u << 30, 7),
       "JXL: picture too large\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.file.size(), 16u);
    const int64_t before = residentBytes();
    const CapturedDecode decoded = decodeCapturing(decodeJxl, c.file);
    EXPECT_LT(residentBytes() - before, int64_t{64} << 20);  // 7400 x 7400 has 164 MB of planes
    EXPECT_EQ(decoded.image, nullptr);
    EXPECT_EQ(loaderMessages(decoded), c.messages);
  }
}

// The imgdump tool reads a JPEG XL file by its signature, whatever its name,
// and writes the picture djxl decodes.
TEST(JxlLoader, ImgdumpDecodesAJxlFile) {
  const std::string tool = toolPath("imgdump");
  if (tool.empty()) GTEST_SKIP() << "VEMLO_TOOLS_DIR is not set (run through ctest)";
  ScratchDir dir;
  const Bytes file = cjxlFile(dir, {27, 14, false, false, 8}, "-d 0");
  writeFile(dir.file("picture.dat"), file);
  ASSERT_EQ(exitStatusOf(tool + " decode '" + dir.file("picture.dat") + "' '" + dir.file("picture.bmp") + "'"), 0);
  run("djxl '" + dir.file("source.jxl") + "' '" + dir.file("djxl.png") + "' --quiet");
  EXPECT_EQ(outputOf("compare -metric AE '" + dir.file("djxl.png") + "' '" + dir.file("picture.bmp") + "' null: 2>&1"),
            "0");
}

}  // namespace
