// The JPEG loader against libjpeg-turbo's own djpeg, over files made at test
// time with cjpeg and ImageMagick: every pixel byte and every message must match.
#include "image/decode/jpeg_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/raster_image_ptr.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// loadJpeg with the standard error stream captured into `messages`.
ImagePtr loadCapturing(const std::string& path, const std::string& capturePath, std::string& messages) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int capture = open(capturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(capture, 2);
  close(capture);
  ImagePtr image(loadJpeg(path.c_str()));
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  messages = text(readFile(capturePath));
  return image;
}

// A decoded PNM file (P5 grey or P6 red-green-blue, maxval 255).
struct Pnm {
  int width = 0, height = 0, channels = 0;
  Bytes samples;
};

Pnm parsePnm(const Bytes& file) {
  Pnm pnm;
  std::istringstream header(text(file));
  std::string magic;
  int maxval = 0;
  header >> magic >> pnm.width >> pnm.height >> maxval;
  pnm.channels = magic == "P5" ? 1 : 3;
  const auto start = static_cast<size_t>(header.tellg()) + 1;  // one whitespace byte after maxval
  pnm.samples.assign(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
  return pnm;
}

// djpeg's decode of a file: its output and its messages.
struct Reference {
  Pnm pnm;
  std::string messages;
  bool succeeded = false;
};

Reference decodeWithDjpeg(const ScratchDir& dir, const std::string& jpeg) {
  Reference reference;
  const std::string out = dir.file("djpeg.pnm"), err = dir.file("djpeg.err");
  // djpeg exits with 2 when it decoded the image but met warnings.
  const int status =
      std::system(("djpeg -pnm -outfile '" + out + "' '" + jpeg + "' 2>'" + err + "'").c_str());
  reference.succeeded = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2);
  reference.messages = text(readFile(err));
  if (reference.succeeded) reference.pnm = parsePnm(readFile(out));
  return reference;
}

// A smooth picture with some texture, so every subsampling and DCT path has work.
void writePicture(const std::string& path, int width, int height) {
  std::ostringstream out;
  out << "P6\n" << width << " " << height << "\n255\n";
  uint32_t noise = 99;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      out.put(static_cast<char>((x * 255) / (width > 1 ? width - 1 : 1)));
      out.put(static_cast<char>((y * 255) / (height > 1 ? height - 1 : 1)));
      out.put(static_cast<char>(((x ^ y) * 8 + (noise >> 28)) & 255));
    }
  }
  const std::string data = out.str();
  writeFile(path, Bytes(data.begin(), data.end()));
}

struct Encoding {
  const char* name;
  int width, height;
  const char* command;  // with {in} and {out}
};

std::string fill(std::string command, const std::string& in, const std::string& out) {
  command.replace(command.find("{in}"), 4, "'" + in + "'");
  command.replace(command.find("{out}"), 5, "'" + out + "'");
  return command;
}

const Encoding kEncodings[] = {
    {"baseline 4:2:0", 173, 97, "cjpeg -quality 85 -sample 2x2 -outfile {out} {in}"},
    {"4:4:4", 173, 97, "cjpeg -quality 85 -sample 1x1 -outfile {out} {in}"},
    {"4:2:2", 61, 33, "cjpeg -quality 85 -sample 2x1 -outfile {out} {in}"},
    {"progressive", 173, 97, "cjpeg -quality 85 -progressive -outfile {out} {in}"},
    {"greyscale", 173, 97, "cjpeg -quality 85 -grayscale -outfile {out} {in}"},
    {"greyscale width 5", 5, 3, "cjpeg -grayscale -outfile {out} {in}"},
    {"restart every row", 95, 41, "cjpeg -restart 1 -outfile {out} {in}"},
    {"restart every 2 blocks", 95, 41, "cjpeg -restart 2B -progressive -outfile {out} {in}"},
    {"arithmetic", 77, 51, "cjpeg -arithmetic -outfile {out} {in}"},
    {"red-green-blue components", 41, 17, "cjpeg -rgb -outfile {out} {in}"},
    {"width 1", 1, 19, "cjpeg -outfile {out} {in}"},
    {"width 5", 5, 5, "cjpeg -sample 2x2 -outfile {out} {in}"},
    {"ImageMagick 4:2:0", 203, 67, "convert {in} -quality 80 -sampling-factor 4:2:0 {out}"},
    {"ImageMagick progressive", 99, 100, "convert {in} -quality 92 -interlace Plane {out}"},
};

TEST(JpegLoader, EveryPixelMatchesDjpegInBlueGreenRedOrder) {
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(encoding.name);
    ScratchDir dir;
    const std::string picture = dir.file("in.ppm"), jpeg = dir.file("in.jpg");
    writePicture(picture, encoding.width, encoding.height);
    run(fill(encoding.command, picture, jpeg));
    const Reference reference = decodeWithDjpeg(dir, jpeg);
    ASSERT_TRUE(reference.succeeded) << reference.messages;

    std::string messages;
    ImagePtr image = loadCapturing(jpeg, dir.file("stderr"), messages);
    ASSERT_NE(image, nullptr) << messages;
    EXPECT_EQ(messages, reference.messages);
    const Pnm& pnm = reference.pnm;
    ASSERT_EQ(image->header.biWidth, pnm.width);
    ASSERT_EQ(image->height, pnm.height);
    EXPECT_EQ(image->header.biHeight, -pnm.height);
    ASSERT_EQ(image->header.biBitCount, 8 * pnm.channels);
    const int32_t stride = (pnm.width * pnm.channels + 3) / 4 * 4;
    for (int32_t y = 0; y < image->height; ++y) {
      ASSERT_EQ(image->rows[y], image->bits + size_t(y) * size_t(stride));
      const uint8_t* expected = pnm.samples.data() + size_t(y) * size_t(pnm.width * pnm.channels);
      for (int32_t x = 0; x < pnm.width; ++x, expected += pnm.channels) {
        const uint8_t* got = image->rows[y] + x * pnm.channels;
        if (pnm.channels == 1) {
          ASSERT_EQ(got[0], expected[0]) << x << ", " << y;
        } else {
          ASSERT_EQ((Bytes{got[0], got[1], got[2]}), (Bytes{expected[2], expected[1], expected[0]}))
              << x << ", " << y;
        }
      }
    }
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD c = image->colours[i];
      const int level = pnm.channels == 1 ? i : 0;
      ASSERT_EQ((Bytes{c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved}),
                (Bytes{uint8_t(level), uint8_t(level), uint8_t(level), 0}))
          << "colour " << i;
    }
  }
}

TEST(JpegLoader, PureRedPixelIsStoredBlueGreenRed) {
  ScratchDir dir;
  // Red-green-blue components at quality 100: a flat block survives exactly.
  run("convert -size 8x8 xc:'#ff0000' -depth 8 '" + dir.file("red.ppm") + "'");
  run(fill("cjpeg -rgb -quality 100 -outfile {out} {in}", dir.file("red.ppm"), dir.file("red.jpg")));
  std::string messages;
  ImagePtr image = loadCapturing(dir.file("red.jpg"), dir.file("stderr"), messages);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ((Bytes{image->bits[0], image->bits[1], image->bits[2]}), (Bytes{0, 0, 255}));
}

// Four-component files keep the library's four samples.  djpeg turns them into
// red-green-blue as c × k / 255 rounded, ImageMagick's raw dump gives each
// sample inverted (the file carries Adobe's inverted CMYK): both must agree.
TEST(JpegLoader, CmykKeepsTheFourSamples) {
  ScratchDir dir;
  const std::string picture = dir.file("in.ppm"), jpeg = dir.file("cmyk.jpg"), raw = dir.file("cmyk.raw");
  writePicture(picture, 37, 29);
  run("convert '" + picture + "' -colorspace CMYK -quality 90 '" + jpeg + "'");
  run("convert '" + jpeg + "' -depth 8 'cmyk:" + raw + "'");
  const Reference reference = decodeWithDjpeg(dir, jpeg);
  ASSERT_TRUE(reference.succeeded) << reference.messages;
  const Bytes samples = readFile(raw);

  std::string messages;
  ImagePtr image = loadCapturing(jpeg, dir.file("stderr"), messages);
  ASSERT_NE(image, nullptr) << messages;
  EXPECT_EQ(messages, "");
  ASSERT_EQ(image->header.biBitCount, 32);
  ASSERT_EQ(image->header.biWidth, 37);
  ASSERT_EQ(image->height, 29);
  ASSERT_EQ(samples.size(), size_t(37 * 29 * 4));
  for (int32_t y = 0; y < 29; ++y) {
    for (int32_t x = 0; x < 37; ++x) {
      const uint8_t* got = image->rows[y] + 4 * x;
      const size_t at = size_t(y * 37 + x);
      for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], 255 - samples[4 * at + size_t(k)]) << x << ", " << y;
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(reference.pnm.samples[3 * at + size_t(k)], uint8_t(got[k] * got[3] / 255.0 + 0.5))
            << x << ", " << y;
      }
    }
  }
}

TEST(JpegLoader, TruncatedFileGivesFullSizeImageAndTheLibrarysWarning) {
  for (const char* options : {"-sample 2x2", "-progressive"}) {
    SCOPED_TRACE(options);
    ScratchDir dir;
    const std::string picture = dir.file("in.ppm"), whole = dir.file("whole.jpg"), cut = dir.file("cut.jpg");
    writePicture(picture, 120, 80);
    run(fill(std::string("cjpeg ") + options + " -outfile {out} {in}", picture, whole));
    Bytes bytes = readFile(whole);
    bytes.resize(bytes.size() / 2);
    writeFile(cut, bytes);
    const Reference reference = decodeWithDjpeg(dir, cut);
    ASSERT_TRUE(reference.succeeded);

    std::string messages;
    ImagePtr image = loadCapturing(cut, dir.file("stderr"), messages);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(messages, "Premature end of JPEG file\n");
    EXPECT_EQ(messages, reference.messages);
    ASSERT_EQ(image->header.biWidth, 120);
    ASSERT_EQ(image->height, 80);
    for (int32_t y = 0; y < 80; ++y) {
      for (int32_t x = 0; x < 120; ++x) {
        const uint8_t* got = image->rows[y] + 3 * x;
        const uint8_t* expected = reference.pnm.samples.data() + 3 * (y * 120 + x);
        ASSERT_EQ((Bytes{got[0], got[1], got[2]}), (Bytes{expected[2], expected[1], expected[0]}))
            << x << ", " << y;
      }
    }
  }
}

// Refused files: nothing comes back and the library's message, as djpeg shows
// it, is the only output.  ASan's leak check covers "nothing stays allocated".
TEST(JpegLoader, RefusedFilesLeaveTheLibrarysMessage) {
  ScratchDir dir;
  run("convert -size 4x4 xc:blue '" + dir.file("picture.gif") + "'");
  writeFile(dir.file("empty.jpg"), {});
  writeFile(dir.file("tables-only.jpg"), {0xFF, 0xD8, 0xFF, 0xD9});
  const Bytes sofWithoutScan = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10,
                                0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
  writeFile(dir.file("frame-only.jpg"), sofWithoutScan);
  struct Case {
    const char* file;
    const char* message;  // nullptr: whatever djpeg says
  };
  const Case cases[] = {{"picture.gif", "Not a JPEG file: starts with 0x47 0x49\n"},
                        {"empty.jpg", "Empty input file\n"},
                        {"tables-only.jpg", nullptr},
                        {"frame-only.jpg", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Reference reference = decodeWithDjpeg(dir, dir.file(c.file));
    EXPECT_FALSE(reference.succeeded);
    std::string messages;
    EXPECT_EQ(loadCapturing(dir.file(c.file), dir.file("stderr"), messages), nullptr);
    EXPECT_EQ(messages, reference.messages);
    if (c.message) {
      EXPECT_EQ(messages, c.message);
    }
  }
}

TEST(JpegLoader, MissingFileIsReportedByPath) {
  ScratchDir dir;
  const std::string path = dir.file("no such file.jpg");
  std::string messages;
  EXPECT_EQ(loadCapturing(path, dir.file("stderr"), messages), nullptr);
  EXPECT_EQ(messages, "can't open " + path + "\n");
}

// Bytes of a JPEG file: the start of the first marker of `type` at or after `from`.
size_t findMarker(const Bytes& bytes, uint8_t type, size_t from = 2) {
  for (size_t at = from; at + 1 < bytes.size(); ++at)
    if (bytes[at] == 0xFF && bytes[at + 1] == type) return at;
  return bytes.size();
}

// A small file made by command whose frame header then claims width × height:
// a few kilobytes that promise a huge picture.
Bytes claimingSize(const ScratchDir& dir, const char* command, uint8_t frameType, int width, int height) {
  const std::string picture = dir.file("small.ppm"), jpeg = dir.file("small.jpg");
  writePicture(picture, 16, 16);
  run(fill(command, picture, jpeg));
  Bytes bytes = readFile(jpeg);
  const size_t frame = findMarker(bytes, frameType);
  if (frame + 9 > bytes.size()) {
    ADD_FAILURE() << "no frame header of type " << int(frameType);
    return bytes;
  }
  bytes[frame + 5] = uint8_t(height >> 8);  // big-endian height, then width
  bytes[frame + 6] = uint8_t(height);
  bytes[frame + 7] = uint8_t(width >> 8);
  bytes[frame + 8] = uint8_t(width);
  return bytes;
}

// A progressive file whose last scan comes again `repeats` times before the end.
Bytes withRepeatedLastScan(const ScratchDir& dir, int repeats) {
  const std::string picture = dir.file("small.ppm"), jpeg = dir.file("small.jpg");
  writePicture(picture, 16, 16);
  run(fill("cjpeg -progressive -outfile {out} {in}", picture, jpeg));
  const Bytes bytes = readFile(jpeg);
  size_t lastScan = bytes.size();
  for (size_t at = findMarker(bytes, 0xDA); at < bytes.size(); at = findMarker(bytes, 0xDA, at + 2)) lastScan = at;
  const size_t end = findMarker(bytes, 0xD9, lastScan);
  Bytes flood(bytes.begin(), bytes.begin() + std::ptrdiff_t(end));
  for (int i = 0; i < repeats; ++i)
    flood.insert(flood.end(), bytes.begin() + std::ptrdiff_t(lastScan), bytes.begin() + std::ptrdiff_t(end));
  flood.insert(flood.end(), {0xFF, 0xD9});
  return flood;
}

// Files of a few kilobytes that claim pictures too large to decode: each is
// refused before its pixels (or the library's coefficient buffers) are had,
// with a message that says why.  Before the limits the first took 2.7 GB and
// seconds, the second everything the machine had.
TEST(JpegLoader, DecompressionBombsAreRefusedWithAMessage) {
  ScratchDir dir;
  struct Case {
    const char* name;
    Bytes file;
    std::string message;
  };
  const Case cases[] = {
      {"baseline 30000 x 30000", claimingSize(dir, "cjpeg -baseline -outfile {out} {in}", 0xC0, 30000, 30000),
       "picture of 30000 x 30000 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"progressive 64250 x 64250",
       claimingSize(dir, "cjpeg -progressive -outfile {out} {in}", 0xC2, 64250, 64250),
       "picture of 64250 x 64250 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      // 1.2 GB of pixels is within the limit, but 4:4:4 coefficients take 2.4 GB:
      // the library's own memory cap refuses them.
      {"progressive 4:4:4 20000 x 20000",
       claimingSize(dir, "cjpeg -progressive -sample 1x1 -outfile {out} {in}", 0xC2, 20000, 20000),
       sizeof(size_t) == 8 ? "Backing store not supported\n" : ""},
      {"600 scans", withRepeatedLastScan(dir, 600), "JPEG file has more than 500 scans\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("bomb.jpg"), c.file);
    std::string messages;
    EXPECT_EQ(loadCapturing(dir.file("bomb.jpg"), dir.file("stderr"), messages), nullptr);
    EXPECT_NE(messages, "");
    // Warnings about the doctored data may come first; the refusal ends the report.
    if (!c.message.empty()) {
      EXPECT_GE(messages.size(), c.message.size());
      EXPECT_EQ(messages.substr(messages.size() - std::min(messages.size(), c.message.size())), c.message);
    }
  }
}

TEST(JpegLoader, ScansUpToTheLimitStillDecode) {
  ScratchDir dir;
  writeFile(dir.file("scans.jpg"), withRepeatedLastScan(dir, 400));
  std::string messages;
  const ImagePtr image = loadCapturing(dir.file("scans.jpg"), dir.file("stderr"), messages);
  ASSERT_NE(image, nullptr) << messages;
  EXPECT_EQ(image->header.biWidth, 16);
  EXPECT_EQ(image->height, 16);
}

}  // namespace
