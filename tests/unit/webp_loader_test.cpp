// The WebP loader against libwebp's own dwebp, over files made at test time
// with cwebp, img2webp and webpmux: every pixel compared as red, green, blue,
// alpha.  Cut and damaged files must end in nothing or in the rows that
// decoded with the rest zero.
#include "image/decode/webp_loader.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/captured_decode.h"
#include "support/pnm_reader.h"
#include "support/resident_memory.h"
#include "support/rgba_pictures.h"
#include "support/noise_pam.h"
#include "support/record_shape.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"
#include "support/webp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// dwebp's decode of a file, or nothing (an empty picture) when it refuses it.
RgbaPicture decodeWithDwebp(const ScratchDir& dir, const std::string& webp) {
  const std::string pam = dir.file("dwebp.pam");
  std::remove(pam.c_str());
  if (std::system(("dwebp -pam '" + webp + "' -o '" + pam + "' >/dev/null 2>&1").c_str()) != 0) return RgbaPicture();
  return readPnm(pam);
}


void expectSamePicture(const RasterImage& image, const RgbaPicture& reference, bool alpha) {
  expectWellFormed(image, 24);
  EXPECT_EQ(image.alpha != nullptr, alpha);
  expectSamePixels(image, reference, "reference");
}

// Nothing, or the reference's first rows and every row after them zero.
// Returns the rows kept, 0 for nothing.
int32_t expectCleanResult(const RasterImage* image, const RgbaPicture& reference) {
  if (!image) return 0;
  expectWellFormed(*image, 24);
  return expectKeptRowsThenZero(*image, {&reference}, reference.height, "reference");
}

// The rows libwebp's incremental decoder delivers from the bytes, in red,
// green, blue, alpha: the picture a cut or damaged file can give at most.
struct Delivered {
  RgbaPicture picture;
  int32_t rows = 0;
};

Delivered deliveredRows(const Bytes& file) {
  Delivered delivered;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK || features.has_animation) return delivered;
  RgbaPicture& picture = delivered.picture;
  picture.width = features.width;
  picture.height = features.height;
  picture.pixels.assign(size_t(picture.width) * size_t(picture.height) * 4, 0);
  WebPIDecoder* decoder = WebPINewRGB(MODE_RGBA, picture.pixels.data(), picture.pixels.size(), picture.width * 4);
  if (!decoder) return delivered;
  WebPIUpdate(decoder, file.data(), file.size());
  int lastRow = 0, width = 0, height = 0, stride = 0;
  if (WebPIDecGetRGB(decoder, &lastRow, &width, &height, &stride)) delivered.rows = lastRow;
  WebPIDelete(decoder);
  return delivered;
}

struct Encoding {
  const char* name;
  int32_t width, height;
  bool alpha;
  const char* options;  // cwebp's
};

const Encoding kEncodings[] = {
    {"lossy", 64, 48, false, "-q 80"},
    {"lossy 1x1", 1, 1, false, "-q 80"},
    {"lossy 3x5", 3, 5, false, "-q 80"},
    {"lossy 17x9", 17, 9, false, "-q 50 -sharp_yuv"},
    {"lossy 33x1", 33, 1, false, "-q 90 -sns 0 -f 0"},
    {"lossless", 17, 9, false, "-lossless"},
    {"lossless 1x1", 1, 1, false, "-lossless"},
    {"near-lossless", 40, 21, false, "-lossless -near_lossless 40"},
    {"lossy with lossy alpha", 37, 29, true, "-q 70 -alpha_q 50"},
    {"lossy with exact alpha", 37, 29, true, "-q 70 -alpha_q 100 -exact"},
    {"lossy alpha, best filter", 24, 17, true, "-q 70 -alpha_filter best"},
    {"lossy alpha 3x5", 3, 5, true, "-q 80 -alpha_q 90"},
    {"lossless alpha", 17, 9, true, "-lossless"},
    {"lossless exact alpha", 17, 9, true, "-lossless -exact"},
    {"lossless alpha 1x1", 1, 1, true, "-lossless -exact"},
};

TEST(WebpLoader, EveryPixelMatchesDwebp) {
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(encoding.name);
    ScratchDir dir;
    const std::string picture = dir.file("in.pam"), webp = dir.file("in.webp");
    writeNoisePam(picture, encoding.width, encoding.height, encoding.alpha, 7);
    run(std::string("cwebp ") + encoding.options + " '" + picture + "' -o '" + webp + "'");
    const RgbaPicture reference = decodeWithDwebp(dir, webp);
    ASSERT_GT(reference.width, 0);
    const CapturedDecode decoded = decodeCapturing(decodeWebp, readFile(webp));
    ASSERT_NE(decoded.image, nullptr) << decoded.messages;
    EXPECT_EQ(decoded.messages, "");
    expectSamePicture(*decoded.image, reference, encoding.alpha);
  }
}

// Whether the first frame of an animation has alpha, as webpmux -info lists it.
bool firstFrameHasAlpha(const std::string& webp) {
  const std::string text = outputOf("webpmux -info '" + webp + "'");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    int width = 0, height = 0;
    char alpha[8] = {};
    if (std::sscanf(line.c_str(), " 1: %d %d %7s", &width, &height, alpha) == 3) return std::string(alpha) == "yes";
  }
  ADD_FAILURE() << "no first frame in " << text;
  return false;
}

// An animation shows its first frame at the frame's own size, as a GIF shows
// its first image: the frame webpmux takes out, as dwebp decodes it.  An
// encoder that crops clear borders off the first frame crops the picture too.
TEST(WebpLoader, AnimationShowsItsFirstFrame) {
  struct Case {
    const char* name;
    const char* command;  // with {frame1} {frame2} {frame1alpha} {small} {framed} {out}
  };
  const Case cases[] = {
      {"img2webp lossless", "img2webp -loop 0 {frame1} {frame2} -o {out}"},
      {"img2webp lossy", "img2webp -lossy -q 80 {frame1} -d 50 {frame2} -o {out}"},
      {"img2webp lossy with alpha", "img2webp -lossy -q 80 {frame1alpha} {frame2} -o {out}"},
      {"gif2webp", "convert -delay 10 {frame1} {frame2} -loop 0 gif:- > {out}.gif && gif2webp {out}.gif -o {out}"},
      {"img2webp, first frame with a clear border", "img2webp -loop 0 {framed} {frame2} -o {out}"},
      {"webpmux, first frame inside the canvas",
       "cwebp -q 80 {small} -o {out}.1 && cwebp -lossless {frame2} -o {out}.2 && "
       "webpmux -frame {out}.1 +100+4+2 -frame {out}.2 +100 -o {out}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeNoisePam(dir.file("frame1.pam"), 21, 13, false, 1);
    writeNoisePam(dir.file("frame2.pam"), 21, 13, false, 2);
    writeNoisePam(dir.file("frame1alpha.pam"), 21, 13, true, 3);
    writeNoisePam(dir.file("small.pam"), 13, 7, false, 4);
    writeNoisePam(dir.file("framed.pam"), 21, 13, true, 5, 4);
    std::string command = c.command;
    for (const char* name : {"frame1alpha", "frame1", "frame2", "small", "framed", "out"}) {
      const std::string field = std::string("{") + name + "}";
      const std::string path =
          std::string(name) == "out" ? dir.file("anim.webp") : dir.file(std::string(name) + ".pam");
      for (size_t at; (at = command.find(field)) != std::string::npos;)
        command.replace(at, field.size(), "'" + path + "'");
    }
    run(command);
    const std::string webp = dir.file("anim.webp");
    run("webpmux -get frame 1 '" + webp + "' -o '" + dir.file("frame1.webp") + "'");
    const RgbaPicture frame = decodeWithDwebp(dir, dir.file("frame1.webp"));
    const CapturedDecode decoded = decodeCapturing(decodeWebp, readFile(webp));
    ASSERT_NE(decoded.image, nullptr) << decoded.messages;
    EXPECT_EQ(decoded.messages, "");
    expectSamePicture(*decoded.image, frame, firstFrameHasAlpha(webp));
  }
}

// Files made for cutting and damaging, one of each kind of bitstream.
struct Sample {
  const char* name;
  bool alpha;
  const char* options;
};

const Sample kSamples[] = {
    {"lossy", false, "-q 80"},
    {"lossy with alpha", true, "-q 80 -alpha_q 80"},
    {"lossless", false, "-lossless"},
    {"lossless with alpha", true, "-lossless -exact"},
};

Bytes sampleFile(const ScratchDir& dir, const Sample& sample) {
  writeNoisePam(dir.file("sample.pam"), 48, 64, sample.alpha, 11);
  run(std::string("cwebp ") + sample.options + " '" + dir.file("sample.pam") + "' -o '" + dir.file("sample.webp") +
      "'");
  return readFile(dir.file("sample.webp"));
}

// A cut file keeps the rows libwebp delivered before the cut, as the whole
// file has them, and the rest zero, with a message; cut in its headers, it
// gives nothing.
TEST(WebpLoader, CutFilesKeepTheirWholeRows) {
  for (const Sample& sample : kSamples) {
    ScratchDir dir;
    const Bytes whole = sampleFile(dir, sample);
    const RgbaPicture intact = decodeWithDwebp(dir, dir.file("sample.webp"));
    ASSERT_EQ(intact.height, 64) << sample.name;
    int32_t mostKept = 0;
    for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / 60)) {
      SCOPED_TRACE(std::string(sample.name) + " cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
      const Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
      const CapturedDecode decoded = decodeCapturing(decodeWebp, file);
      const int32_t kept = expectCleanResult(decoded.image.get(), intact);
      EXPECT_NE(decoded.messages, "");
      EXPECT_EQ(kept, deliveredRows(file).rows);
      mostKept = std::max(mostKept, kept);
    }
    EXPECT_GE(mostKept, 32) << sample.name;
  }
}

// A cut animation gives nothing or, cut after its first frame, that frame.
TEST(WebpLoader, CutAnimationGivesNothingOrItsFirstFrame) {
  ScratchDir dir;
  writeNoisePam(dir.file("frame1.pam"), 24, 20, true, 1);
  writeNoisePam(dir.file("frame2.pam"), 24, 20, false, 2);
  run("img2webp -lossy '" + dir.file("frame1.pam") + "' '" + dir.file("frame2.pam") + "' -o '" + dir.file("anim.webp") +
      "' && webpmux -get frame 1 '" + dir.file("anim.webp") + "' -o '" + dir.file("frame1.webp") + "'");
  const RgbaPicture first = decodeWithDwebp(dir, dir.file("frame1.webp"));
  ASSERT_EQ(first.height, 20);
  const Bytes whole = readFile(dir.file("anim.webp"));
  for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / 60)) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    const CapturedDecode decoded =
        decodeCapturing(decodeWebp, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
    if (expectCleanResult(decoded.image.get(), first) < first.height) EXPECT_NE(decoded.messages, "");
  }
}

// Nothing, or exactly the rows libwebp delivered and the rest zero.
void expectDeliveredRows(const RasterImage* image, const Delivered& delivered) {
  if (!image) return;
  expectWellFormed(*image, 24);
  expectRowsThenZero(*image, delivered.picture, delivered.rows, "reference");
}

// Damaged bytes: whatever libwebp's one-call decode (dwebp's) makes of the
// file, ours is the same; where it refuses the file, nothing or the rows the
// incremental decoder delivered and the rest zero.
TEST(WebpLoader, DamagedFilesEndCleanly) {
  for (const Sample& sample : kSamples) {
    ScratchDir dir;
    const Bytes whole = sampleFile(dir, sample);
    for (size_t at = 0; at < whole.size(); at += std::max<size_t>(1, whole.size() / 80)) {
      SCOPED_TRACE(std::string(sample.name) + " byte " + std::to_string(at) + " of " + std::to_string(whole.size()));
      Bytes file = whole;
      file[at] ^= uint8_t(0x01 << (at % 8));
      int width = 0, height = 0;
      const std::unique_ptr<uint8_t, decltype(&WebPFree)> reference(
          WebPDecodeRGBA(file.data(), file.size(), &width, &height), &WebPFree);
      const CapturedDecode decoded = decodeCapturing(decodeWebp, file);
      if (reference && decoded.image) {
        EXPECT_EQ(decoded.messages, "");
        const RgbaPicture ours = rgbaOf(*decoded.image);
        ASSERT_EQ(ours.width, width);
        ASSERT_EQ(ours.height, height);
        EXPECT_TRUE(std::equal(ours.pixels.begin(), ours.pixels.end(), reference.get())) << "differs from libwebp's";
      } else {
        // The incremental decoder may finish a picture the one-call decode
        // refuses (a RIFF size past the end): then there is nothing to report.
        const Delivered delivered = deliveredRows(file);
        if (!decoded.image || delivered.rows < delivered.picture.height) EXPECT_NE(decoded.messages, "");
        expectDeliveredRows(decoded.image.get(), delivered);
      }
    }
  }
}

// Files that are no picture at all: nothing, and a message.
TEST(WebpLoader, FilesWithoutAPictureGiveNothing) {
  const auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  const std::string riff("RIFF\x04\0\0\0WEBP", 12);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"RIFF header alone", bytes(riff)},
      {"RIFF of another type", bytes(std::string("RIFF\x04\0\0\0WAVE", 12))},
      {"an unknown chunk alone", bytes(std::string("RIFF\x0E\0\0\0WEBPABCD\x02\0\0\0xy", 22))},
      {"VP8X without image", bytes(std::string("RIFF\x16\0\0\0WEBPVP8X\x0A\0\0\0\x10\0\0\0\x09\0\0\x09\0\0", 30))},
      {"animation without frames",
       bytes(std::string("RIFF\x24\0\0\0WEBPVP8X\x0A\0\0\0\x02\0\0\0\x09\0\0\x09\0\0ANIM\x06\0\0\0\0\0\0\0\0\0", 44))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CapturedDecode decoded = decodeCapturing(decodeWebp, c.file);
    EXPECT_EQ(decoded.image, nullptr);
    EXPECT_NE(decoded.messages, "");
  }
}

// 16383 × 16383 with alpha in 34 bytes: the colour and alpha planes, the
// scratch the library writes into and its own copy of the whole picture pass
// the bound together, so the header refuses it.  Opaque it fits.
TEST(WebpLoader, PictureWhoseDecodePassesTheBoundIsRefused) {
  const Bytes file = craftedLosslessWebp(16383, 16383, true, 0);
  EXPECT_EQ(file.size(), 34u);
  const CapturedDecode decoded = decodeCapturing(decodeWebp, file);
  EXPECT_EQ(decoded.image, nullptr);
  EXPECT_EQ(decoded.messages, "picture of 16383 x 16383 pixels at 24 bits is too large: over 2147483647 bytes\n");
}

// A file claiming the largest picture and holding its first rows: they are
// shown, the rest read zero, and the memory of rows never decoded is never
// touched (before, clearing them took the whole 800 MB).
TEST(WebpLoader, CutHugePictureTakesOnlyTheMemoryOfItsRows) {
  const Bytes file = craftedLosslessWebp(16383, 16383, false, 40);
  const int64_t before = residentBytes();
  const CapturedDecode decoded = decodeCapturing(decodeWebp, file);
  const int64_t grown = residentBytes() - before;
  if (sizeof(size_t) == 4 && !decoded.image) return;  // a 32-bit process may lack the room
  ASSERT_NE(decoded.image, nullptr) << decoded.messages;
  const RasterImage& image = *decoded.image;
  EXPECT_EQ(decoded.messages, "WebP: file ends early\n");
  int32_t kept = 0;
  while (kept < image.height && !rowIsZero(image, kept)) ++kept;
  EXPECT_GE(kept, 16);
  EXPECT_LE(kept, 40);
  for (int32_t y = 0; y < kept; ++y) {
    for (int32_t x = 0; x < image.header.biWidth; ++x) {
      const uint8_t* pixel = image.rows[y] + 3 * x;
      ASSERT_TRUE(pixel[0] == 0x40 && pixel[2] == 0x80 &&
                  (pixel[1] == kCraftedGreens[0] || pixel[1] == kCraftedGreens[1]))
          << "row " << y << " pixel " << x;
    }
  }
  for (const int32_t y : {kept, image.height / 2, image.height - 1}) EXPECT_TRUE(rowIsZero(image, y)) << "row " << y;
  EXPECT_LT(grown, int64_t{64} << 20);
}

// An animation's first frame is shown without indexing every frame after it:
// the demuxer keeps a record per frame it is given, so 200000 frames of a
// few bytes took tens of megabytes (a million, 146 MB and 1.6 s) before.
TEST(WebpLoader, FirstFrameOfAHugeAnimationIndexesNoMoreThanItNeeds) {
  const Bytes file = manyFramedAnimation(200000);
  const int64_t before = residentBytes();
  const CapturedDecode decoded = decodeCapturing(decodeWebp, file);
  const int64_t grown = residentBytes() - before;
  ASSERT_NE(decoded.image, nullptr) << decoded.messages;
  EXPECT_EQ(decoded.image->header.biWidth, 1);
  EXPECT_EQ(decoded.image->height, 1);
  EXPECT_LT(grown, int64_t{4} << 20);
}

}  // namespace
